// Saving a pack's database when the system fails it: a write, flush, close or rename failure
// injected through a link-time seam (this program's write, fsync, close and rename go through
// the wrappers below) gives false and leaves "prism.json" whole; and the writer killed at random
// moments leaves a whole database, old or new.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "kill_trial.h"
#include "pack_test_support.h"
#include "prism/texture_cache/texture_cache.h"

// The link must wrap each of these four symbols: calls to write then land in __wrap_write, and
// __real_write reaches the system's own function. Without that option the __real_ names stay
// unresolved and the program does not link.
extern "C" ssize_t __real_write(int fd, const void *buffer, size_t count);
extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);
extern "C" int __real_rename(const char *from, const char *to);

namespace {

// None doubles as the disarmed state, which lets every wrapper pass straight through.
enum class Call { None, Write, Fsync, Close, Rename };

// One armed failure: the first call of its kind on a path holding the marker fails with EIO.
Call armedCall = Call::None;
// Matched as a substring. "prism.json.new" does not occur in "prism.json.old.new", so the two
// rename cases below hit different calls.
std::string armedMarker;
int faultHits = 0;

bool pathHasMarker(const std::string &path) { return path.find(armedMarker) != std::string::npos; }

// A descriptor carries no name, so the path comes from its link under /proc. readlink writes no
// terminating zero, hence the string is built from n; a failed or empty read counts as no match.
bool descriptorHasMarker(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && pathHasMarker(std::string(target, size_t(n)));
}

// Disarms before reporting, so one arming fails one call and any cleanup or later save runs
// normally. errno is set after the path lookup, which could itself change it.
bool fire(Call call, bool matches) {
    if (armedCall != call || !matches) return false;
    armedCall = Call::None;
    faultHits++;
    errno = EIO;
    return true;
}

} // namespace

extern "C" ssize_t __wrap_write(int fd, const void *buffer, size_t count) {
    // The kind is compared first so that the /proc lookup runs only while a write failure is
    // armed; other writes cost one comparison.
    if (armedCall == Call::Write && fire(Call::Write, descriptorHasMarker(fd))) return -1;
    return __real_write(fd, buffer, count);
}
extern "C" int __wrap_fsync(int fd) {
    if (armedCall == Call::Fsync && fire(Call::Fsync, descriptorHasMarker(fd))) return -1;
    return __real_fsync(fd);
}
extern "C" int __wrap_close(int fd) {
    if (armedCall == Call::Close && fire(Call::Close, descriptorHasMarker(fd))) {
        // The descriptor is really closed even though the caller is told otherwise, so an injected
        // failure leaks nothing.
        __real_close(fd);
        return -1;
    }
    return __real_close(fd);
}
extern "C" int __wrap_rename(const char *from, const char *to) {
    // Only the source name is looked at. The destination plays no part in the match.
    if (armedCall == Call::Rename && fire(Call::Rename, pathHasMarker(from))) return -1;
    return __real_rename(from, to);
}

namespace Prism {
namespace {

using namespace prism_packs;

// One texture and the operation "stream": the saves below write "stall" or "preload", so the old
// text and a new one can be told apart.
const std::string Original = R"({"configuration":{"hashVersion":5,"defaultOperation":"stream"},"textures":[{"path":"a","hashes":{"prism":"0000000000000010","rice":""}}]})";

TEST(PackSaving, InjectedFailuresReturnFalseAndLeaveTheDatabaseWhole) {
    const struct {
        const char *what;
        Call call;
        const char *marker;
    } cases[] = {
        {"write of the new file", Call::Write, "prism.json.new"},
        {"flush of the new file", Call::Fsync, "prism.json.new"},
        {"close of the new file", Call::Close, "prism.json.new"},
        {"rename of the previous file into place", Call::Rename, "prism.json.old.new"},
        {"rename of the new file over the database", Call::Rename, "prism.json.new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        writeFolder(folder.path, {{"prism.json", bytesOf(Original)}, {"a.png", bytesOf("a")}});
        TextureCache cache(nullptr, nullptr, 0, nullptr);
        ASSERT_TRUE(cache.loadReplacementDirectory({folder.path, ""}));
        // Makes the text to be saved differ from Original; otherwise a database replaced despite
        // the failure would pass the comparison below.
        cache.setReplacementDefaultOperation(ReplacementOperation::Stall);
        faultHits = 0;
        armedMarker = c.marker;
        // Armed last, once the folder is written and the pack loaded, so that only the save can
        // use up the failure.
        armedCall = c.call;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cache.saveReplacementDatabase());
        const std::string warning = testing::internal::GetCapturedStderr();
        // Disarms in case the save never made the armed call. The count below would then be 0 and
        // fail the case, instead of the failure leaking into the next save.
        armedCall = Call::None;
        EXPECT_EQ(faultHits, 1);
        EXPECT_NE(warning.find(folder.path.string()), std::string::npos) << warning;
        EXPECT_EQ(readText(folder.path / "prism.json"), Original);
        // A backup may or may not exist, depending on how far the save got; if it does, it must be
        // complete.
        if (fs::exists(folder.path / "prism.json.old")) {
            EXPECT_EQ(readText(folder.path / "prism.json.old"), Original);
        }
        // The next save goes through.
        EXPECT_TRUE(cache.saveReplacementDatabase());
        EXPECT_EQ(nlohmann::json::parse(readText(folder.path / "prism.json"))["configuration"]["defaultOperation"], "stall");
        EXPECT_EQ(readText(folder.path / "prism.json.old"), Original);
    }
}

TEST(PackSaving, KilledSavesLeaveAWholeDatabaseAndBackup) {
    tezo::testing::TrialFolder folder;
    // Reduces a file to its operation, or to "damaged". A missing or empty file reads as "", which
    // the parser rejects with an exception, so it counts as damaged too.
    const auto operationOf = [](const fs::path &file) -> std::string {
        try {
            const auto doc = nlohmann::json::parse(readText(file));
            if (doc["textures"].size() != 1) return "damaged";
            return doc["configuration"]["defaultOperation"].get<std::string>();
        } catch (const std::exception &) {
            return "damaged";
        }
    };
    writeFolder(folder.path, {{"prism.json", bytesOf(Original)}, {"a.png", bytesOf("a")}});
    tezo::testing::run_kill_trials(
        tezo::testing::kill_trial_rounds(), 20,
        [&](uint64_t n) {
            // Kept across calls, so a process loads the pack once and its later calls only change
            // the operation and save.
            static TextureCache *cache = nullptr;
            if (cache == nullptr) {
                cache = new TextureCache(nullptr, nullptr, 0, nullptr);
                cache->loadReplacementDirectory({folder.path, ""});
            }
            // Alternates by n, for example 6 gives stall and 7 gives preload, so consecutive saves
            // write different text.
            cache->setReplacementDefaultOperation(n % 2 == 0 ? ReplacementOperation::Stall : ReplacementOperation::Preload);
            cache->saveReplacementDatabase();
        },
        [&](int round) {
            const std::string current = operationOf(folder.path / "prism.json");
            // "stream" is allowed because the kill can come before any save has replaced the first
            // file.
            EXPECT_TRUE(current == "stall" || current == "preload" || current == "stream") << "round " << round << ": " << current;
            if (fs::exists(folder.path / "prism.json.old")) {
                const std::string previous = operationOf(folder.path / "prism.json.old");
                EXPECT_TRUE(previous == "stall" || previous == "preload" || previous == "stream") << "round " << round << ": " << previous;
            }
        });
}

} // namespace
} // namespace Prism
