// Texture packs without a GPU: names inside a pack, the zip pack's index and loads (with members
// whose sizes lie), the resolution of database entries to files of folder and zip packs, and
// loading, editing and saving packs through a texture cache without device.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "pack_test_support.h"
#include "prism/common/tmem_hasher.h"
#include "prism/texture_cache/file_system_zip.h"
#include "prism/texture_cache/replacement_paths.h"
#include "prism/texture_cache/texture_cache.h"
#include "tezo_test/allocation_watch.h"
#include "texture_cache_probe.h"

namespace Prism {
namespace {

using namespace prism_packs;
using prism_zip::Member;

// Copies of one test program may run the same test at once (a loaded machine, several runners):
// the other copy's folder is its own, and making or removing it leaves this one's files.
TEST(PackTestFolders, TheSameTestInAnotherProcessHasAFolderOfItsOwn) {
    // This folder exists before the fork, so the child makes and removes its own while this one is
    // in use.
    TestFolder mine;
    writeFile(mine.path / "prism.json", bytesOf("mine"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool own = false;
        {
            // The inner block removes the child's folder before _exit, which runs no destructors.
            // That removal is part of the test, since it must not touch the parent's files.
            TestFolder theirs;
            writeFile(theirs.path / "prism.json", bytesOf("theirs"));
            own = theirs.path != mine.path;
        }
        // _exit ends the child at once, without the parent's exit handlers and without going on to
        // the remaining tests. The exit code carries the result, 0 for a folder of its own.
        _exit(own ? 0 : 1);
    }
    int status = 0;
    // The wait also orders the last check: the child has written and removed its folder by the
    // time the parent reads its file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(mine.path / "prism.json"), "mine");
}

// A name passes when no prefix of it climbs above the root. "a/b/../../c.png" goes through depths
// 1, 2, 1, 0 and passes, while "a/../../b.png" goes 1, 0, -1 and is refused. A passing name keeps
// its dots, as "./a/../b.png" shows; only backslashes are changed. Absolute names, names with a
// drive and the empty name are refused.
TEST(PackPaths, NamesInsideThePackPassAndOthersAreRefused) {
    const struct {
        const char *name;
        const char *expected; // null: refused
    } cases[] = {
        {"a/b.png", "a/b.png"},        {"a\\b.png", "a/b.png"},      {"./a/../b.png", "./a/../b.png"}, {"a/b/../../c.png", "a/b/../../c.png"},
        {"../b.png", nullptr},         {"a/../../b.png", nullptr},   {"..\\..\\etc\\passwd", nullptr}, {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},    {"C:/x.png", nullptr},        {"", nullptr},                    {"a/..", "a/.."},
        {"a/./../..", nullptr},        {"..", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<std::string> result = packRelativePath(c.name);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << c.name;
        } else {
            EXPECT_EQ(result.value_or("<refused>"), c.expected) << c.name;
        }
    }
}

// Without the shifted term the bytes would repeat every 256. It adds one per 512 bytes, so with
// seed 3 byte 0 is 3 and byte 512 is 4, and data copied from the wrong block is noticed.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = uint8_t(i * 7 + seed + (i >> 9));
    return bytes;
}

// Sizes, checksum and flags keep the defaults of Member; a test that wants them to be wrong sets
// them afterwards.
Member member(const std::string &name, std::vector<uint8_t> data, uint16_t method) {
    Member m;
    m.name = name;
    m.data = std::move(data);
    m.method = method;
    return m;
}

TEST(ZipPack, IndexFollowsNamesBasePathsMethodsAndDirectoryOrder) {
    TestFolder folder;
    const auto big = pattern(70000, 3);
    // The list mixes members that must be indexed with ones that must not: a directory entry, two
    // with other compression methods and an encrypted one. "dup.png" appears twice with contents
    // of different length, and "packs/a.png" shares its first letters with the base "pack".
    std::vector<Member> members = {
        member("Tex\\Stone.png", bytesOf("stone"), prism_zip::Stored),
        member("pack/prism.json", bytesOf("{}"), prism_zip::Deflate),
        member("packs/a.png", bytesOf("a"), prism_zip::Stored),
        member("prism.json", bytesOf("root"), prism_zip::Stored),
        member("textures/", {}, prism_zip::Stored),
        member("textures/big.dds", big, prism_zip::Deflate),
        member("textures/z.dds", big, prism_zip::Zstd),
        member("lzma.png", bytesOf("l"), 14),
        member("bzip2.png", bytesOf("b"), 12),
        member("dup.png", bytesOf("first"), prism_zip::Stored),
        member("dup.png", bytesOf("second!"), prism_zip::Deflate),
        member("secret.png", bytesOf("s"), prism_zip::Stored),
        member("pack/sub/x.png", bytesOf("x"), prism_zip::Zstd),
    };
    // Index 11 is secret.png. A member inserted before it would move the flag to another file.
    members[11].flags = 1; // encrypted
    const fs::path file = folder.path / "pack.rtz";
    writeFile(file, prism_zip::zipFile(members));

    const struct {
        const char *base;
        const char *name;
        // Since empty contents mean absence, a member that is present but empty cannot be
        // expressed in this table.
        std::vector<uint8_t> contents; // empty: absent
    } cases[] = {
        {"", "Tex/Stone.png", bytesOf("stone")},
        {"", "Tex\\Stone.png", {}},
        {"", "tex/stone.png", {}},
        {"", "textures/", {}},
        {"", "textures", {}},
        {"", "textures/big.dds", big},
        {"", "textures/z.dds", big},
        {"", "lzma.png", {}},
        {"", "bzip2.png", {}},
        {"", "dup.png", bytesOf("second!")},
        {"", "secret.png", {}},
        {"", "prism.json", bytesOf("root")},
        {"pack", "prism.json", bytesOf("{}")},
        {"pack", "sub/x.png", bytesOf("x")},
        {"pack", "packs/a.png", {}},
        {"pack", "s/a.png", {}},
        {"pack", "Tex/Stone.png", {}},
        {"pack/", "prism.json", {}},
    };
    // Lookup is exact: the stored backslash became a slash in the index, but a name asked for with
    // a backslash or in other case is not found. The base "pack" covers names below "pack/" only.
    // The row "s/a.png" would succeed if the base were cut from "packs/a.png" without looking for
    // the slash. A base written "pack/" finds nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " : " + c.name);
        const std::unique_ptr<FileSystem> zip = FileSystemZip::create(file, c.base);
        // A pack is made even when its base matches no member, as for "pack/"; the lookups then
        // come back empty.
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->exists(c.name), !c.contents.empty());
        // The size of an absent name is 0, the same as that of an empty file, so exists has to
        // tell them apart.
        EXPECT_EQ(zip->getSize(c.name), c.contents.size());
        // This holds for absent names too: making a name canonical does not look for the file, and
        // it leaves backslashes alone.
        EXPECT_EQ(zip->makeCanonical(c.name), c.name);
        std::vector<uint8_t> loaded;
        EXPECT_EQ(zip->load(c.name, loaded), !c.contents.empty());
        if (!c.contents.empty()) {
            EXPECT_EQ(loaded, c.contents);
        }
    }
    // Names are contained in the pack as a directory pack's are: the lexical form, none for a
    // name that leads out of the root.
    const std::unique_ptr<FileSystem> packed = FileSystemZip::create(file, "pack");
    ASSERT_NE(packed, nullptr);
    // The base "pack" is the root here. "../prism.json" is refused although the archive has a
    // prism.json at that place, because it lies outside the base.
    const std::pair<const char *, const char *> canonical[] = {
        {"sub/../sub/./x.png", "sub/x.png"}, {"../prism.json", ""}, {"sub/../../prism.json", ""}, {"/prism.json", ""},
    };
    for (const auto &[name, expected] : canonical) EXPECT_EQ(packed->makeCanonical(name), expected) << name;
    // The canonical form is the one the index knows, so callers convert a name with dots before
    // they look it up.
    EXPECT_TRUE(packed->exists(packed->makeCanonical("sub/../sub/./x.png")));

    // The walk visits every indexed name once; a buffer one short fails, a larger one takes
    // exactly the member.
    const std::unique_ptr<FileSystem> zip = FileSystemZip::create(file, "");
    // A multiset keeps repeated visits visible, where a set would hide them. Of 13 members 8
    // remain: the directory, the two unsupported methods, the encrypted file and the first of the
    // two "dup.png" drop out.
    std::multiset<std::string> walked;
    for (FileSystemIterator it = zip->begin(), end = zip->end(); it != end; ++it) walked.insert(*it);
    EXPECT_EQ(walked, (std::multiset<std::string>{"Tex/Stone.png", "pack/prism.json", "packs/a.png", "prism.json", "textures/big.dds", "textures/z.dds",
                                                  "dup.png", "pack/sub/x.png"}));
    // The fill value shows where writing stops. The first load gets 69999 bytes for a member of
    // 70000 and fails; the second gets 70005, and the byte at index 70000 must still be 0xEE.
    std::vector<uint8_t> buffer(big.size() + 5, 0xEE);
    EXPECT_FALSE(zip->load("textures/big.dds", buffer.data(), big.size() - 1));
    EXPECT_TRUE(zip->load("textures/z.dds", buffer.data(), buffer.size()));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), buffer.begin()));
    EXPECT_EQ(buffer[big.size()], 0xEE);
}

TEST(ZipPack, MembersWhoseSizesOrBytesLieAreRefusedWithAWarning) {
    TestFolder folder;
    const auto data = pattern(5000, 9);
    const auto deflated = prism_zip::deflateRaw(data);
    // A valid stream of 4000 bytes, put in a member that declares 5000.
    const auto shortStream = prism_zip::deflateRaw(std::vector<uint8_t>(data.begin(), data.begin() + 4000));
    // One byte less than the declared 5000, so a comparison that is off by one would let the frame
    // through.
    const auto otherFrame = prism_zip::zstdFrame(std::vector<uint8_t>(data.begin(), data.begin() + 4999));
    struct Case {
        const char *what;
        Member m;
    };
    std::vector<Case> cases;
    // Each case starts as a correct member of 5000 bytes and changes one thing. Some changes store
    // the address of shortStream or otherFrame, so both must outlive the list of cases.
    auto add = [&](const char *what, uint16_t method, auto change) {
        Member m = member("m.png", data, method);
        change(m);
        cases.push_back({what, m});
    };
    add("huge uncompressed size", prism_zip::Deflate, [](Member &m) { m.uncompressedSize = 0xF0000000; });
    // Deflate expands by at most about 1032 to 1, so a claim of 1100 times the compressed size is
    // impossible whatever the stream holds, and can be refused from the sizes alone.
    add("expanding beyond what deflate can", prism_zip::Deflate, [&](Member &m) { m.uncompressedSize = int64_t(deflated.size()) * 1100; });
    add("expanding beyond what zstd can", prism_zip::Zstd, [&](Member &m) { m.uncompressedSize = int64_t(otherFrame.size() + 1) * 40000; });
    // A stored member is not compressed, so its two sizes must agree; here they are 5000 and 4000.
    add("stored sizes unequal", prism_zip::Stored, [](Member &m) { m.uncompressedSize = 4000; });
    add("stored checksum wrong", prism_zip::Stored, [](Member &m) { m.crc = 1234; });
    add("deflate checksum wrong", prism_zip::Deflate, [](Member &m) { m.crc = 1234; });
    add("short inflate", prism_zip::Deflate, [&](Member &m) { m.rawData = &shortStream; });
    add("zstd frame of another size", prism_zip::Zstd, [&](Member &m) { m.rawData = &otherFrame; });
    // The second member adds far less than 100000 bytes, so the claimed range runs past the end of
    // the archive and not just into its neighbour.
    add("compressed size past the end", prism_zip::Deflate, [&](Member &m) { m.compressedSize = int64_t(deflated.size()) + 100000; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder.path / "lie.rtz";
        // The sound second member shows that refusing one file does not spoil the others of the
        // same archive.
        writeFile(file, prism_zip::zipFile({c.m, member("good.png", data, prism_zip::Deflate)}));
        const std::unique_ptr<FileSystem> zip = FileSystemZip::create(file, "");
        ASSERT_NE(zip, nullptr);
        // The index accepts the member as it is described; the refusal comes with the load. Code
        // that finds a name present must still expect the load to fail.
        EXPECT_TRUE(zip->exists("m.png"));
        std::vector<uint8_t> loaded;
        testing::internal::CaptureStderr();
        // The reset comes right before the load and the value is read right after it, before the
        // captured text is fetched, so allocations of the test itself stay out of the measurement.
        tezo_test::reset_largest_allocation();
        EXPECT_FALSE(zip->load("m.png", loaded));
        const size_t largest = tezo_test::largest_allocation;
        const std::string warning = testing::internal::GetCapturedStderr();
        // Refused before a buffer of the claimed size is made.
        if (c.m.uncompressedSize > int64_t(data.size())) {
            // Checked just for claims above the real 5000 bytes. For a smaller or unset size the
            // comparison would say nothing, since an ordinary load needs a buffer too.
            EXPECT_LT(largest, uint64_t(c.m.uncompressedSize));
        }
        // The warning has to name both the archive and the member. Claims above MaxPackFileSize
        // are left out: there the load must fail, but its message is not checked.
        if (c.m.uncompressedSize < 0 || uint64_t(c.m.uncompressedSize) <= MaxPackFileSize) {
            EXPECT_NE(warning.find("lie.rtz, file m.png"), std::string::npos) << warning;
        }
        EXPECT_TRUE(zip->load("good.png", loaded));
        EXPECT_EQ(loaded, data);
    }
}

// Each kind of failure gives a null pointer and no exception. An empty file opens but cannot be
// mapped, since mmap refuses a length of zero, so its message differs from that of a missing file.
TEST(ZipPack, FilesThatAreNoZipMakeNoPack) {
    TestFolder folder;
    writeFile(folder.path / "empty.rtz", {});
    writeFile(folder.path / "text.rtz", bytesOf("not a zip at all, just text"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(folder.path / "empty.rtz", ""), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("mmap failed with error"), std::string::npos);
    EXPECT_EQ(FileSystemZip::create(folder.path / "text.rtz", ""), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(folder.path / "missing.rtz", ""), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("open for"), std::string::npos);
}

// Builds the pack both ways and resolves the database over each.
struct ResolutionCase {
    const char *what;
    std::vector<std::string> files;
    // The complete JSON text, parsed anew for the folder and for the zip.
    std::string database;
    bool onlyDDS = false;
    // Expected file and operation for each hash. A hash that must not resolve is simply left out,
    // because the whole map is compared.
    std::map<uint64_t, std::pair<std::string, ReplacementOperation>> resolved;
    std::set<std::string> preload;
    // A vector, so the order counts as well: hashes are expected in the order of their entries,
    // and a hash can be listed here and still be resolved by a later entry.
    std::vector<uint64_t> missing;
};

TEST(PackResolution, EntriesFindTheirFilesInFolderAndZipPacks) {
    using Op = ReplacementOperation;
    // Both prefixes leave the textures array open; each case adds its entries and closes it with
    // "]}".
    const std::string prism = R"({"configuration":{"autoPath":"prism","defaultOperation":"stream"},"textures":[)";
    const std::string rice = R"({"configuration":{"autoPath":"rice","defaultOperation":"stall"},"textures":[)";
    // In the rice case "GAME#1A2B3C4D#3#1_all.png" yields the key "1a2b3c4d#3#1". The file's key
    // is lowered but the entry's is not, so hash 0x12, written in upper case, finds nothing.
    // "x_y#z.png" has its last underscore before the first #, hence no key. For paths,
    // "chars/hero.png" resolves to the dds beside it, and "Chars/Hero" is missing because ".PNG"
    // is not tried. Missing counts entries with a path only: an entry found by key, a refused
    // path, or a png passed over for dds is not reported.
    const std::vector<ResolutionCase> cases = {
        {"file names are keys up to the first dot; extensions in any case",
         {"a.b.png", "abc.PNG", "abd.bmp", "sub/00000000000000ff.dds"},
         prism + R"({"hashes":{"prism":"a"}},{"hashes":{"prism":"abc"}},{"hashes":{"prism":"abd"}},{"hashes":{"prism":"00000000000000ff"}},)"
                 R"({"hashes":{"prism":"00000000000000FF"}}]})",
         false,
         {{0xa, {"a.b.png", Op::Stream}}, {0xabc, {"abc.PNG", Op::Stream}}, {0xff, {"sub/00000000000000ff.dds", Op::Stream}}},
         {},
         {}},
        {"rice names carry the key between the first # and the last _",
         {"GAME#1A2B3C4D#3#1_all.png", "name_all.png", "x_y#z.png"},
         rice + R"({"hashes":{"prism":"11","rice":"1a2b3c4d#3#1"}},{"hashes":{"prism":"12","rice":"1A2B3C4D#3#1"}},)"
                R"({"hashes":{"prism":"13","rice":"name"}},{"hashes":{"prism":"14","rice":"z"}}]})",
         false,
         {{0x11, {"GAME#1A2B3C4D#3#1_all.png", Op::Stall}}},
         {},
         {}},
        {"a path prefers dds, appends lower-case extensions, reports missing files",
         {"chars/hero.png", "chars/hero.dds", "Chars/Hero.PNG", "only/png.png"},
         prism + R"({"path":"chars/hero.png","hashes":{"prism":"1"}},{"path":"Chars/Hero","hashes":{"prism":"2"}},)"
                 R"({"path":"gone/file","hashes":{"prism":"3"}},{"hashes":{"prism":"4"}},{"path":"only/png","hashes":{"prism":"5"}}]})",
         false,
         {{1, {"chars/hero.dds", Op::Stream}}, {5, {"only/png.png", Op::Stream}}},
         {},
         {2, 3}},
        {"only dds: a png alone is neither resolved nor missing",
         {"only/png.png"},
         prism + R"({"path":"only/png","hashes":{"prism":"5"}}]})",
         true,
         {},
         {},
         {}},
        {"the first entry of a hash that resolves is kept",
         {"x.png", "y.png"},
         prism + R"({"path":"none","hashes":{"prism":"7"}},{"path":"x","hashes":{"prism":"7"}},{"path":"y","hashes":{"prism":"7"}}]})",
         false,
         {{7, {"x.png", Op::Stream}}},
         {},
         {7}},
        {"filters resolve auto; preloads are collected",
         {"t/a.dds", "t/b.png", "t/c.dds"},
         R"({"configuration":{"defaultOperation":"stream"},"operationFilters":[{"wildcard":"*.dds","operation":"preload"}],"textures":[)"
         R"({"path":"t/a","hashes":{"prism":"a"}},{"path":"t/b","hashes":{"prism":"b"}},{"path":"t/c","hashes":{"prism":"c"},"operation":"stall"}]})",
         false,
         {{0xa, {"t/a.dds", Op::Preload}}, {0xb, {"t/b.png", Op::Stream}}, {0xc, {"t/c.dds", Op::Stall}}},
         {"t/a.dds"},
         {}},
        {"a pack without images",
         {"readme.txt"},
         prism + R"({"path":"a","hashes":{"prism":"1"}},{"path":"b","hashes":{"prism":"2"}},{"hashes":{"prism":"3"}}]})",
         false,
         {},
         {},
         {1, 2}},
        {"paths leading out of the pack are refused",
         {"in.png"},
         prism + R"({"path":"../out","hashes":{"prism":"1"}},{"path":"/etc/passwd","hashes":{"prism":"2"}},{"path":"a\\..\\..\\in","hashes":{"prism":"3"}}]})",
         false,
         {},
         {},
         {}},
    };
    for (const ResolutionCase &c : cases) {
        // Both forms of a pack must give the same result, so one expectation serves the two.
        for (bool zip : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (zip ? " (zip)" : " (folder)"));
            TestFolder folder(zip ? "_zip" : "_dir");
            Files files;
            // Resolution works on names alone; the contents are not images and need not be.
            for (const std::string &name : c.files) files[name] = bytesOf("x");
            if (!zip) writeFolder(folder.path / "pack", files);
            if (zip) writeZip(folder.path / "pack.rtz", files);
            // With this folder in place, "a/../../in" is a path the file system itself could
            // follow, so the refusal cannot come from a missing step.
            fs::create_directories(folder.path / "pack" / "a");
            const std::unique_ptr<FileSystem> fileSystem =
                zip ? FileSystemZip::create(folder.path / "pack.rtz", "") : std::make_unique<FileSystemDirectory>(folder.path / "pack");
            ASSERT_NE(fileSystem, nullptr);
            ReplacementDatabase database = nlohmann::json::parse(c.database).get<ReplacementDatabase>();
            std::unordered_map<uint64_t, ReplacementResolvedPath> map;
            std::unordered_set<std::string> preload;
            std::vector<uint64_t> missing;
            testing::internal::CaptureStderr();
            // The index 3 is arbitrary and must come back in each resolved path, which shows that
            // it is passed through and not counted up inside.
            database.resolvePaths(fileSystem.get(), 3, map, c.onlyDDS, &missing, &preload);
            testing::internal::GetCapturedStderr();
            // Copied into an ordered map so that it can be compared with the expectation in one
            // step.
            std::map<uint64_t, std::pair<std::string, ReplacementOperation>> got;
            for (const auto &[hash, path] : map) {
                got[hash] = {path.relativePath, path.operation};
                EXPECT_EQ(path.directoryIndex, 3u);
                EXPECT_EQ(path.hash, hash);
            }
            EXPECT_EQ(got, c.resolved);
            EXPECT_EQ(std::set<std::string>(preload.begin(), preload.end()), c.preload);
            EXPECT_EQ(missing, c.missing);
            // A second call into the same map replaces nothing.
            if (!map.empty()) {
                // This is a copy of the string. A reference would follow the change that the check
                // is meant to detect.
                auto before = map.begin()->second.relativePath;
                // The new entry stands first in the database and names the case's first file, so
                // order inside the database cannot be what protects the earlier result. The last
                // two arguments are null, which the call accepts when the caller wants neither
                // list.
                database.textures.insert(database.textures.begin(), ReplacementTexture{c.files[0], {ReplacementDatabase::hashToString(map.begin()->first), ""}});
                database.resolvePaths(fileSystem.get(), 4, map, false, nullptr, nullptr);
                EXPECT_EQ(map.begin()->second.relativePath, before);
            }
        }
    }
}

// Both names reduce to the key 0123456789abcdef. They differ in folder, in case and in extension,
// and none of these decides: the dds is not preferred here as it is for an entry with a path.
TEST(PackResolution, TheLaterOfTwoFilesOfOneKeyInWalkOrderIsUsed) {
    for (bool zip : {false, true}) {
        TestFolder folder(zip ? "_zip" : "_dir");
        const Files files = {{"tex/0123456789ABCDEF.dds", bytesOf("1")}, {"0123456789abcdef.png", bytesOf("2")}};
        if (zip) writeZip(folder.path / "p.rtz", files);
        if (!zip) writeFolder(folder.path / "p", files);
        const std::unique_ptr<FileSystem> fileSystem =
            zip ? FileSystemZip::create(folder.path / "p.rtz", "") : std::make_unique<FileSystemDirectory>(folder.path / "p");
        // A directory has no fixed walking order, so the expected file cannot be written down. The
        // test walks the pack itself and takes the last name.
        std::string last;
        for (FileSystemIterator it = fileSystem->begin(), end = fileSystem->end(); it != end; ++it) last = *it;
        ReplacementDatabase database;
        // The empty path sends the entry through the search by file name.
        database.textures.push_back(ReplacementTexture{"", {"0123456789abcdef", ""}});
        std::unordered_map<uint64_t, ReplacementResolvedPath> map;
        database.resolvePaths(fileSystem.get(), 0, map, false, nullptr, nullptr);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.begin()->second.relativePath, last);
    }
}

// The configuration text goes between the braces unchanged, so an empty string leaves the defaults
// in force. The textures are entries joined by commas, without one at the end.
std::string databaseJson(const std::string &configuration, const std::string &textures) {
    return R"({"configuration":{)" + configuration + R"(},"textures":[)" + textures + "]}";
}
// The hash is hexadecimal, so "10" is found as 0x10. Nothing is escaped: a quote or backslash in
// an argument would break the JSON.
std::string entry(const std::string &path, const std::string &hash, const std::string &operation = "auto") {
    return R"({"path":")" + path + R"(","hashes":{"prism":")" + hash + R"(","rice":""},"operation":")" + operation + R"(","shift":"auto"})";
}

// A texture cache without device: packs load, resolve and save; no texture is made.
class PackLoading : public ::testing::Test {
  protected:
    // The folder is declared before the cache, so the cache is destroyed first and its packs are
    // closed before their files are removed.
    TestFolder folder;
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    // A reference into the cache, so it shows the state after each load without being fetched
    // again.
    ReplacementMap &map = TextureCacheProbe::replacements(cache);

    fs::path pack(const std::string &name, const Files &files) {
        writeFolder(folder.path / name, files);
        fs::create_directories(folder.path / name);
        return folder.path / name;
    }
    // Reports the first of the paths found, which is the one that wins when several packs answer.
    // On failure path is left untouched, so a caller may see the value of an earlier call. The
    // size, format and tile passed here have to match the ones a test hashes with, and a filter of
    // 0 means no filter.
    bool resolves(uint64_t hash, std::string *path = nullptr, uint64_t filter = 0, const std::vector<uint8_t> &tmem = {}, bool decode = false) {
        std::vector<ReplacementResolvedPath> out;
        TextureCacheProbe::addResolvedPaths(cache, hash, 8, 8, 0, LoadTile{}, tmem, decode, out, filter);
        if (path != nullptr && !out.empty()) *path = out[0].relativePath;
        return !out.empty();
    }
};

TEST_F(PackLoading, LocationsLoadInOrderAndTheLaterPackWins) {
    // Hash 0x10 is in both folder packs with different files, and 0x11 in the first alone. With
    // both loaded, 0x10 gives c.png from the later pack while 0x11 still gives b.png from the
    // earlier.
    const fs::path first = pack("first", {{"prism.json", bytesOf(databaseJson("", entry("a", "10") + "," + entry("b", "11")))},
                                          {"a.png", bytesOf("a")}, {"b.png", bytesOf("b")}});
    const fs::path second = pack("second", {{"prism.json", bytesOf(databaseJson("", entry("c", "10")))}, {"c.png", bytesOf("c")}});
    writeZip(folder.path / "third.rtz", {{"in/prism.json", bytesOf(databaseJson("", entry("z", "12")))}, {"in/z.png", bytesOf("z")}});
    const fs::path sixth = pack("sixth", {{"prism.json", bytesOf(databaseJson(R"("hashVersion":6)", entry("s", "13")))}, {"s.png", bytesOf("s")}});

    struct Case {
        const char *what;
        std::vector<ReplacementDirectory> directories;
        // True for just one of the cases: a single folder whose hash version is accepted. An empty
        // list, two packs, a zip and a newer version all forbid editing.
        bool editable;
        std::map<uint64_t, std::string> found; // hash to file, "" for none
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false, {{0x10, ""}}},
        {"one folder", {{first, ""}}, true, {{0x10, "a.png"}, {0x11, "b.png"}}},
        {"two folders", {{first, ""}, {second, ""}}, false, {{0x10, "c.png"}, {0x11, "b.png"}}},
        {"one zip with a base folder", {{folder.path / "third.rtz", "in"}}, false, {{0x12, "z.png"}, {0x10, ""}}},
        {"a newer hash version contributes nothing", {{sixth, ""}}, false, {{0x13, ""}}},
    };
    // The cases share one cache, so each also checks that the pack before it is gone: 0x10 must be
    // unknown once the zip has replaced the two folders.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        // Loading an empty list succeeds, and so does a pack of a newer hash version, without a
        // message.
        EXPECT_TRUE(cache.loadReplacementDirectories(c.directories));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(map.databaseEditable, c.editable);
        // The pack of the newer version is still listed and keeps its file system; it just
        // resolves no hash.
        ASSERT_EQ(map.packs.size(), c.directories.size());
        for (size_t i = 0; i < map.packs.size(); i++) {
            EXPECT_EQ(map.packs[i].directory.path, c.directories[i].path) << i;
            EXPECT_NE(map.packs[i].fileSystem, nullptr) << i;
        }
        EXPECT_EQ(map.directories.size(), c.directories.size());
        if (!c.editable) {
            // Without the right to edit, the cache holds no entries for editing, although the
            // packs themselves resolve.
            EXPECT_TRUE(map.database.textures.empty());
        }
        for (const auto &[hash, file] : c.found) {
            // Declared inside the loop so that it is empty again for each hash; resolves does not
            // clear it.
            std::string path;
            EXPECT_EQ(resolves(hash, &path), !file.empty()) << hash;
            EXPECT_EQ(path, file);
            EXPECT_EQ(cache.hasReplacement(hash), !file.empty());
        }
    }
    // Nothing of the last load answers after a clear.
    ASSERT_TRUE(cache.loadReplacementDirectory({first, ""}));
    cache.clearReplacementDirectories();
    EXPECT_FALSE(cache.hasReplacement(0x10));
    EXPECT_FALSE(resolves(0x10));
    EXPECT_TRUE(map.packs.empty());
    EXPECT_TRUE(map.database.textures.empty());
    EXPECT_FALSE(map.databaseEditable);
}

TEST_F(PackLoading, OlderHashVersionsAndFilterHashesChooseThePack) {
    std::vector<uint8_t> tmem(TMEMByteCount);
    for (size_t i = 0; i < tmem.size(); i++) tmem[i] = uint8_t(i * 13);
    // The old hash is computed from the memory with version 3, using the same size, format and
    // tile as resolves. The current one is an arbitrary number, so the two packs share no hash and
    // just the bytes connect them.
    const uint64_t current = 0x5555, old = TMEMHasher::hash(tmem.data(), LoadTile{}, 8, 8, 0, 3);
    const fs::path v3 = pack("v3", {{"prism.json", bytesOf(databaseJson(R"("hashVersion":3)", entry("old", ReplacementDatabase::hashToString(old))))},
                                    {"old.png", bytesOf("o")}});
    const fs::path v5 = pack("v5", {{"prism.json", bytesOf(databaseJson(R"("hashVersion":5)", entry("new", ReplacementDatabase::hashToString(current))))},
                                    {"new.png", bytesOf("n")}});
    // The older pack is loaded last and therefore has priority whenever its hash can be computed.
    ASSERT_TRUE(cache.loadReplacementDirectories({{v5, ""}, {v3, ""}}));
    // The versions come out in ascending order although the packs were given as 5, then 3.
    EXPECT_EQ(map.hashVersions, (std::vector<uint32_t>{3, 5}));
    std::string path;
    // With decode set, the version 3 hash is computed from the memory and the later pack answers.
    // Without it, just the current hash is tried, which only the v5 pack knows.
    EXPECT_TRUE(resolves(current, &path, 0, tmem, true));
    EXPECT_EQ(path, "old.png");
    EXPECT_TRUE(resolves(current, &path, 0, tmem, false));
    EXPECT_EQ(path, "new.png");
    // The filter limits the answer to the given database hash. It equals the current hash here, so
    // the older pack is passed over in spite of its priority; 0x1234 matches neither pack.
    EXPECT_TRUE(resolves(current, &path, current, tmem, true));
    EXPECT_EQ(path, "new.png");
    EXPECT_FALSE(resolves(current, &path, 0x1234, tmem, true));
    // The interpreter's question takes the hash unchanged: an older pack's own hash differs.
    ASSERT_TRUE(cache.loadReplacementDirectory({v3, ""}));
    EXPECT_FALSE(cache.hasReplacement(current));
    // The v3 pack does have a file for this texture, but it takes the memory to find it, which
    // hasReplacement is not given.
    EXPECT_TRUE(resolves(current, &path, 0, tmem, true));
}

TEST_F(PackLoading, FailedLocationsLeaveNothingLoaded) {
    const fs::path clean = pack("clean", {{"prism.json", bytesOf(databaseJson("", entry("a", "10")))}, {"a.png", bytesOf("a")}});
    const fs::path good = pack("good", {{"prism.json", bytesOf(databaseJson("", entry("a", "10")))}, {"a.png", bytesOf("a")}});
    writeFile(folder.path / "broken.rtz", bytesOf("no zip"));
    fs::create_directories(good / "loop");
    // The link points to itself, so following it fails with an error and not with "not found".
    // This makes the walk over the pack fail, though its database and image are sound.
    fs::create_symlink("self.png", good / "loop" / "self.png");
    const struct {
        const char *what;
        std::vector<ReplacementDirectory> directories;
        const char *message;
    } cases[] = {
        {"missing location", {{clean, ""}, {folder.path / "missing", ""}}, "Failed to identify what type of filesystem the path is.\n"},
        {"broken zip", {{clean, ""}, {folder.path / "broken.rtz", ""}}, "Failed to load file system as a pack for replacements.\n"},
        {"walk error", {{good, ""}}, "could not be read: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round begins with a working pack, so the checks below show that a failed load also
        // drops what was there before.
        ASSERT_TRUE(cache.loadReplacementDirectory({clean, ""}));
        ASSERT_TRUE(cache.hasReplacement(0x10));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cache.loadReplacementDirectories(c.directories));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
        EXPECT_FALSE(cache.hasReplacement(0x10));
        EXPECT_FALSE(map.databaseEditable);
        EXPECT_TRUE(map.database.textures.empty());
        // The requested locations are remembered although no pack was kept, so the two lists
        // differ in length after a failure. Code that walks them together must not assume equal
        // sizes.
        EXPECT_EQ(map.directories.size(), c.directories.size());
        EXPECT_TRUE(map.packs.empty()) << "a failed load keeps no pack";
        EXPECT_FALSE(cache.saveReplacementDatabase());
    }
}

// A user's file linked into a folder pack, by an entry's path or by its file name, is never
// resolved; a link to a file of the pack itself is.
TEST_F(PackLoading, LinksLeadingOutOfAFolderPackResolveNothing) {
    // Four ways to reach a link: the path "tex" names a linked file, "sub/in" goes through a
    // linked folder, hash 3 has no path and is found by file name, and "4" links to a file of the
    // same pack.
    const fs::path linked = pack("linked", {{"prism.json", bytesOf(databaseJson(R"("autoPath":"prism")",
                                                                                 entry("tex", "1") + "," + entry("sub/in", "2") + "," +
                                                                                     R"({"hashes":{"prism":"3"}},)" + entry("4", "4")))},
                                            {"own.png", bytesOf("o")}});
    // The folder "home" stands beside the pack and not inside it. Its files exist, so the refusals
    // below are not due to dangling links.
    writeFile(folder.path / "home" / "secret.png", bytesOf("s"));
    writeFile(folder.path / "home" / "in.png", bytesOf("i"));
    fs::create_symlink(folder.path / "home" / "secret.png", linked / "tex.png");
    fs::create_symlink(folder.path / "home" / "secret.png", linked / "3.png");
    fs::create_directory_symlink(folder.path / "home", linked / "sub");
    fs::create_symlink(linked / "own.png", linked / "4.png");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cache.loadReplacementDirectory({linked, ""}));
    testing::internal::GetCapturedStderr();
    for (uint64_t hash : {1, 2, 3}) EXPECT_FALSE(resolves(hash)) << hash;
    std::string path;
    EXPECT_TRUE(resolves(4, &path));
    // The resolved path is that of the link's target, not "4.png". Two names for one file thus end
    // in the same path.
    EXPECT_EQ(path, "own.png");
}

TEST_F(PackLoading, RefusedDatabasesAreNotEditableAndPreviousFilesStandIn) {
    const std::string broken = "{ not json";
    const fs::path refused = pack("refused", {{"prism.json", bytesOf(broken)}});
    const fs::path newer = pack("newer", {{"prism.json", bytesOf(databaseJson(R"("hashVersion":6)", ""))}});
    // There is a previous file but no prism.json at all. This counts as a usable database, unlike
    // one that is present and unreadable.
    const fs::path interrupted = pack("interrupted", {{"prism.json.old", bytesOf(databaseJson("", entry("a", "10")))}, {"a.png", bytesOf("a")}});
    const fs::path bare = pack("bare", {{"b.png", bytesOf("b")}});

    testing::internal::CaptureStderr();
    EXPECT_TRUE(cache.loadReplacementDirectory({refused, ""}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("JSON parsing error: "), std::string::npos);
    EXPECT_FALSE(map.databaseEditable);
    // Saving after a parse error would replace the user's text with an empty database, so it is
    // refused and the file must keep its bytes.
    EXPECT_FALSE(cache.saveReplacementDatabase());
    EXPECT_EQ(readText(refused / "prism.json"), broken);
    EXPECT_TRUE(cache.loadReplacementDirectory({newer, ""}));
    EXPECT_FALSE(map.databaseEditable);

    EXPECT_TRUE(cache.loadReplacementDirectory({interrupted, ""}));
    // The entries from the previous file may be edited, since no current file exists that a save
    // could destroy.
    EXPECT_TRUE(map.databaseEditable);
    EXPECT_TRUE(cache.hasReplacement(0x10));
    // A pack without a database starts an empty one, not the last pack's.
    EXPECT_TRUE(cache.loadReplacementDirectory({bare, ""}));
    EXPECT_TRUE(map.databaseEditable);
    // The load before this one had an entry, so an empty list shows that it was dropped.
    EXPECT_TRUE(map.database.textures.empty());
    // An empty database is saved as well, with an empty textures array.
    EXPECT_TRUE(cache.saveReplacementDatabase());
    EXPECT_EQ(nlohmann::json::parse(readText(bare / "prism.json"))["textures"].size(), 0u);
}

// A database that is there but cannot be read is not taken for a missing one: the previous file
// stands in when it can, and no save may replace either.
TEST_F(PackLoading, UnreadableDatabasesFallBackToThePreviousFileAndAreNotEditable) {
    const std::string previous = databaseJson("", entry("a", "10"));
    const struct {
        const char *what;
        bool withPrevious;
        // Puts something unreadable at the place of prism.json. The folder variants make a folder
        // that is not empty, which a file cannot be renamed over; the size variants lie one byte
        // above the cap.
        std::function<void(const fs::path &)> spoil;
    } cases[] = {
        {"a folder in its place", false, [](const fs::path &file) { fs::create_directories(file / "x"); }},
        {"a folder in its place, previous file", true, [](const fs::path &file) { fs::create_directories(file / "x"); }},
        // Sparse: nothing of its size is written.
        {"above the size cap", false, [](const fs::path &file) { writeFile(file, {}), fs::resize_file(file, MaxPackFileSize + 1); }},
        {"above the size cap, previous file", true, [](const fs::path &file) { writeFile(file, {}), fs::resize_file(file, MaxPackFileSize + 1); }},
        {"empty, previous file", true, [](const fs::path &file) { writeFile(file, {}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder caseFolder(std::string("_") + c.what);
        Files files = {{"a.png", bytesOf("a")}};
        if (c.withPrevious) files["prism.json.old"] = bytesOf(previous);
        writeFolder(caseFolder.path, files);
        const fs::path file = caseFolder.path / "prism.json";
        c.spoil(file);
        // Type and size are noted before the load so that they can be compared after the attempts
        // to save. The size is read for regular files only, because file_size reports an error for
        // a folder.
        const auto status = fs::status(file);
        const uintmax_t size = fs::is_regular_file(status) ? fs::file_size(file) : 0;

        testing::internal::CaptureStderr();
        EXPECT_TRUE(cache.loadReplacementDirectory({caseFolder.path, ""}));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the database prism.json cannot be read"), std::string::npos);
        // When a previous file exists it supplies the entry for 0x10, yet editing stays off.
        EXPECT_EQ(cache.hasReplacement(0x10), c.withPrevious);
        EXPECT_FALSE(map.databaseEditable);
        EXPECT_FALSE(cache.saveReplacementDatabase());
        // The second attempt shows that a refused save does not change the state in a way that
        // lets the next one pass.
        EXPECT_FALSE(cache.saveReplacementDatabase());
        EXPECT_EQ(fs::status(file).type(), status.type());
        if (fs::is_regular_file(status)) {
            EXPECT_EQ(fs::file_size(file), size);
        }
        if (c.withPrevious) {
            EXPECT_EQ(readText(caseFolder.path / "prism.json.old"), previous);
        } else {
            // A refused save must not leave a previous file behind where there was none.
            EXPECT_FALSE(fs::exists(caseFolder.path / "prism.json.old"));
        }
    }
}

TEST_F(PackLoading, EditsApplyToTheDatabaseAndThePackZeroResolutions) {
    // The entry "a" leaves its operation to the default, "gone" has no file, and "b" sets stall
    // itself, so each reacts differently to the edits below.
    const fs::path only = pack("only", {{"prism.json", bytesOf(databaseJson(R"("defaultOperation":"stream")",
                                                                            entry("a", "10") + "," + entry("gone", "11") + "," + entry("b", "12", "stall")))},
                                        {"a.png", bytesOf("a")}, {"b.png", bytesOf("b")}});
    writeZip(folder.path / "z.rtz", {{"prism.json", bytesOf(databaseJson("", entry("a", "10")))}, {"a.png", bytesOf("a")}});
    ASSERT_TRUE(cache.loadReplacementDirectory({folder.path / "z.rtz", ""}));
    // On a zip pack the edits are ignored without an error: 0x10 keeps the default operation,
    // stream.
    cache.setReplacementOperation(0x10, ReplacementOperation::Stall);
    cache.setReplacementDefaultShift(ReplacementShift::None);
    EXPECT_EQ(map.packs[0].resolvedPaths.at(0x10).operation, ReplacementOperation::Stream);
    EXPECT_FALSE(cache.saveReplacementDatabase());

    ASSERT_TRUE(cache.loadReplacementDirectory({only, ""}));
    // The reference reaches into the loaded pack and holds until the next load or clear.
    auto &resolved = map.packs[0].resolvedPaths;
    cache.setReplacementOperation(0x10, ReplacementOperation::Preload);
    EXPECT_EQ(resolved.at(0x10).operation, ReplacementOperation::Preload);
    // Two values are kept: the operation in force and the one written in the database. They agree
    // after an explicit edit and may differ when the database says auto.
    EXPECT_EQ(resolved.at(0x10).databaseOperation, ReplacementOperation::Preload);
    cache.setReplacementShift(0x11, ReplacementShift::None); // an entry without a file: the database only
    EXPECT_EQ(map.database.getReplacement(uint64_t(0x11)).shift, ReplacementShift::None);
    EXPECT_EQ(resolved.count(0x11), 0u);
    cache.setReplacementShift(0x99, ReplacementShift::None); // no entry: nothing
    EXPECT_EQ(map.database.textures.size(), 3u);
    // A new default reaches only entries set to auto. 0x10 was set to preload above and keeps it,
    // while its shift is still auto and follows the new default to none.
    cache.setReplacementDefaultOperation(ReplacementOperation::Stall);
    cache.setReplacementDefaultShift(ReplacementShift::None);
    EXPECT_EQ(resolved.at(0x12).operation, ReplacementOperation::Stall);
    EXPECT_EQ(resolved.at(0x10).operation, ReplacementOperation::Preload);
    EXPECT_EQ(resolved.at(0x10).shift, ReplacementShift::None);
    // Going back to auto resolves the operation again at once. The result is stall as before, but
    // now it comes from the default set above.
    cache.setReplacementOperation(0x12, ReplacementOperation::Auto);
    EXPECT_EQ(resolved.at(0x12).operation, ReplacementOperation::Stall);
    // An entry with a path is kept even when its file is absent, so "gone" survives and the count
    // stays at 3.
    cache.removeUnusedEntriesFromDatabase();
    EXPECT_EQ(map.database.textures.size(), 3u); // entries with a path stay
}

TEST_F(PackLoading, SavingKeepsThePreviousFileAsOld) {
    const std::string original = databaseJson("", entry("a", "10"));
    const fs::path saved = pack("saved", {{"prism.json", bytesOf(original)}, {"a.png", bytesOf("a")}});
    const fs::path fresh = pack("fresh", {{"a.png", bytesOf("a")}});

    ASSERT_TRUE(cache.loadReplacementDirectory({fresh, ""}));
    ASSERT_TRUE(cache.saveReplacementDatabase());
    // The first save of a pack has no previous file to keep, and the .new file must not remain
    // after a save that succeeded.
    EXPECT_FALSE(fs::exists(fresh / "prism.json.old"));
    EXPECT_FALSE(fs::exists(fresh / "prism.json.new"));
    // The comparison is with the exact text: an indent of four and a newline at the end.
    EXPECT_EQ(readText(fresh / "prism.json"), nlohmann::json(map.database).dump(4) + "\n");

    ASSERT_TRUE(cache.loadReplacementDirectory({saved, ""}));
    cache.setReplacementOperation(0x10, ReplacementOperation::Stall);
    ASSERT_TRUE(cache.saveReplacementDatabase());
    // The old file is the original byte for byte and not a rewritten form of it, so a user's own
    // formatting survives there.
    EXPECT_EQ(readText(saved / "prism.json.old"), original);
    const std::string first = readText(saved / "prism.json");
    EXPECT_EQ(first, nlohmann::json(map.database).dump(4) + "\n");
    cache.setReplacementOperation(0x10, ReplacementOperation::Preload);
    ASSERT_TRUE(cache.saveReplacementDatabase());
    // A second save replaces the .old file with the result of the first. One earlier state is
    // kept, and the original text is gone by now.
    EXPECT_EQ(readText(saved / "prism.json.old"), first);
    EXPECT_EQ(nlohmann::json::parse(readText(saved / "prism.json"))["textures"][0]["operation"], "preload");
    EXPECT_FALSE(fs::exists(saved / "prism.json.new"));
}

} // namespace
} // namespace Prism
