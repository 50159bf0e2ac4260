#include "english_rom.h"
#include "rom_verify.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tezo_launcher {
namespace {

namespace fs = std::filesystem;
using launcher_test::Bytes;
using launcher_test::english_image;
using launcher_test::english_patch;
using launcher_test::japanese_image;
using launcher_test::list_names;
using launcher_test::read_bytes;
using launcher_test::TempDir;
using launcher_test::write_bytes;
using launcher_test::write_text;

class LauncherEnglishRom : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir_ / "in");
        fs::create_directory(dir_ / "out");
        write_bytes(jp(), japanese_image());
        write_bytes(patch(), english_patch());
    }
    fs::path jp() const { return dir_ / "in" / "tezo.j1.z64"; }
    fs::path patch() const { return dir_ / "in" / "Tezoe_v1_z64.ips"; }
    fs::path out() const { return dir_ / "out" / "tezo.en.z64"; }
    Config config() const
    {
        Config c;
        c.jp_rom = jp();
        c.ips_patch = patch();
        c.en_rom = out();
        return c;
    }

    TempDir dir_;
};

// Literal and run-length records, overlaps and the zero gap after the Japanese data.
TEST_F(LauncherEnglishRom, MakesTheExactEnglishImage)
{
    std::string error;
    ASSERT_TRUE(apply_ips(jp(), patch(), out(), &error)) << error;
    const Bytes made = read_bytes(out());
    ASSERT_EQ(made.size(), kEnglishRomSize);
    EXPECT_TRUE(made == english_image());
    EXPECT_EQ(made[0x2100], 'o');             // later record over the earlier run
    EXPECT_EQ(made[0x2000], 0x20);            // run record
    EXPECT_EQ(made[0x820000], 0);             // gap nobody covers
    EXPECT_EQ(list_names(dir_ / "out"), std::vector<std::string>{"tezo.en.z64"});
    EXPECT_EQ(read_bytes(jp()), japanese_image()); // input only read
}

TEST_F(LauncherEnglishRom, PatchEndingWithoutTrailerOrWithExtraBytesIsAccepted)
{
    Bytes no_trailer = english_patch();
    no_trailer.resize(no_trailer.size() - 3);
    Bytes extra = english_patch();
    extra.insert(extra.end(), {0x88, 0x00, 0x00});
    for (const Bytes& p : {no_trailer, extra}) {
        write_bytes(patch(), p);
        fs::remove(out());
        std::string error;
        ASSERT_TRUE(apply_ips(jp(), patch(), out(), &error)) << error;
        EXPECT_TRUE(read_bytes(out()) == english_image());
    }
}

struct BadPatch {
    const char* name;
    Bytes bytes;
    std::string message; // "@" is replaced by the patch path
};

Bytes with_records(std::initializer_list<std::function<void(Bytes&)>> steps)
{
    Bytes p = launcher_test::ips_header();
    for (const auto& step : steps) {
        step(p);
    }
    return p;
}

// Every malformed patch is refused with its message and nothing is written.
TEST_F(LauncherEnglishRom, MalformedPatchesWriteNothing)
{
    using namespace launcher_test;
    const uint8_t four[] = {1, 2, 3, 4};
    const BadPatch cases[] = {
        {"seven bytes", {'P', 'A', 'T', 'C', 'H', 'E', 'O'}, "not an IPS patch: @"},
        {"bad header", {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, "not an IPS patch: @"},
        {"record header cut off", with_records({[](Bytes& p) { p.insert(p.end(), {0, 0x10, 0, 0}); }}),
         "truncated IPS record"},
        {"data shorter than size",
         with_records({[](Bytes& p) { p.insert(p.end(), {0, 0x10, 0, 0, 9, 1, 2, 3}); }}), "truncated IPS record"},
        {"run cut after its size", with_records({[](Bytes& p) { p.insert(p.end(), {0, 0x10, 0, 0, 0, 0, 4}); }}),
         "truncated IPS RLE record"},
        {"zero-length run", with_records({[](Bytes& p) { ips_run(p, 0x10, 0, 0xAA); }, ips_eof}),
         "zero-length IPS RLE record"},
        {"no records", with_records({ips_eof}), "IPS output size 0 does not match canonical English ROM"},
        {"output too short", with_records({[&](Bytes& p) { ips_literal(p, 0x800000, four); }, ips_eof}),
         "IPS output size 8388612 does not match canonical English ROM"},
        {"record ends past the target", with_records({[](Bytes& p) { ips_run(p, 0x8F0000, 0xFFFF, 1); },
                                                      [](Bytes& p) { ips_run(p, 0x8FFFFF, 1, 1); }, ips_eof}),
         "IPS output size 9437184 does not match canonical English ROM"},
    };
    for (const BadPatch& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(patch(), c.bytes);
        std::string error;
        EXPECT_FALSE(apply_ips(jp(), patch(), out(), &error));
        std::string want = c.message;
        if (const auto at = want.find('@'); at != std::string::npos) {
            want.replace(at, 1, patch().string());
        }
        EXPECT_EQ(error, want);
        EXPECT_TRUE(list_names(dir_ / "out").empty());

        // Through ensure_en_rom not even the output folder is made.
        Config c = config();
        c.en_rom = dir_ / "new" / "tezo.en.z64";
        EXPECT_FALSE(ensure_en_rom(c, true, &error));
        EXPECT_FALSE(fs::exists(dir_ / "new"));
    }
}

// Run records are counted, not expanded: a patch of a few MB that would expand to many GB is
// refused at once with the size it asks for.
TEST_F(LauncherEnglishRom, HugeRunRecordsAreNotExpanded)
{
    Bytes p = launcher_test::ips_header();
    for (int i = 0; i < 200000; ++i) {
        launcher_test::ips_run(p, 0xFF0000, 0xFFFF, 0x11);
    }
    launcher_test::ips_eof(p);
    write_bytes(patch(), p);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(apply_ips(jp(), patch(), out(), &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(error, "IPS output size 16777215 does not match canonical English ROM");
}

// A patch of the right size but another checksum: the bad image never reaches the output path.
TEST_F(LauncherEnglishRom, OutputThatDoesNotVerifyIsNotPutInPlace)
{
    Bytes p = english_patch();
    p.resize(p.size() - 3);
    const uint8_t changed[] = {0x12, 0x34};
    launcher_test::ips_literal(p, 0x5000, changed);
    launcher_test::ips_eof(p);
    write_bytes(patch(), p);
    std::string error;
    EXPECT_FALSE(apply_ips(jp(), patch(), out(), &error));
    EXPECT_EQ(error.rfind("English ROM CIC mismatch: ", 0), 0u) << error;
    EXPECT_TRUE(list_names(dir_ / "out").empty());
}

// Writing the English ROM over the user's only Japanese dump, under whatever name, is refused.
TEST_F(LauncherEnglishRom, OutputNamingTheJapaneseRomIsRefused)
{
    fs::create_hard_link(jp(), dir_ / "out" / "hard.z64");
    fs::create_symlink(jp(), dir_ / "out" / "soft.z64");
    for (const fs::path& target : {jp(), dir_ / "in" / "." / "tezo.j1.z64", dir_ / "out" / "hard.z64",
                                   dir_ / "out" / "soft.z64"}) {
        SCOPED_TRACE(target.string());
        std::string error;
        EXPECT_FALSE(apply_ips(jp(), patch(), target, &error));
        EXPECT_EQ(error, "English ROM path names the same file as the Japanese ROM: " + target.string());
        EXPECT_EQ(read_bytes(jp()), japanese_image());
    }
    EXPECT_EQ(list_names(dir_ / "out"), (std::vector<std::string>{"hard.z64", "soft.z64"}));
}

// A file at the English path that is not the English ROM (here the user's own English dump in
// another byte order) is kept under another name, byte for byte.
TEST_F(LauncherEnglishRom, NonVerifyingFileAtOutputIsKeptAside)
{
    const Bytes own_dump = launcher_test::to_v64(english_image());
    write_bytes(out(), own_dump);
    write_bytes(dir_ / "out" / "tezo.en.z64.invalid", Bytes{1, 2, 3}); // an earlier one stays too
    std::string error;
    ASSERT_TRUE(ensure_en_rom(config(), true, &error)) << error;
    EXPECT_TRUE(read_bytes(out()) == english_image());
    EXPECT_TRUE(read_bytes(dir_ / "out" / "tezo.en.z64.invalid.1") == own_dump);
    EXPECT_EQ(read_bytes(dir_ / "out" / "tezo.en.z64.invalid"), (Bytes{1, 2, 3}));
}

// The temporary file is created new: a link planted under the old fixed name is never followed.
TEST_F(LauncherEnglishRom, TemporaryFileNeverFollowsAPlantedLink)
{
    write_text(dir_ / "victim", "keep me");
    fs::create_symlink(dir_ / "victim", out().string() + ".tmp");
    std::string error;
    ASSERT_TRUE(apply_ips(jp(), patch(), out(), &error)) << error;
    EXPECT_EQ(launcher_test::read_text(dir_ / "victim"), "keep me");
    EXPECT_EQ(list_names(dir_ / "out"), (std::vector<std::string>{"tezo.en.z64", "tezo.en.z64.tmp"}));
}

TEST_F(LauncherEnglishRom, FailedRenameRemovesTheTemporaryFile)
{
    fs::create_directory(out()); // a folder where the ROM should go
    write_text(out() / "inside", "x");
    std::string error;
    EXPECT_FALSE(apply_ips(jp(), patch(), out(), &error));
    EXPECT_EQ(error.rfind("cannot replace " + out().string() + ": ", 0), 0u) << error;
    EXPECT_EQ(list_names(dir_ / "out"), std::vector<std::string>{"tezo.en.z64"});
}

TEST_F(LauncherEnglishRom, EnsureLeavesAValidRomAloneAndNeedsPermissionToMake)
{
    std::string error;
    EXPECT_FALSE(ensure_en_rom(config(), false, &error));
    EXPECT_EQ(error, "English ROM is invalid; use --make-en or the Generate button");
    EXPECT_TRUE(list_names(dir_ / "out").empty());

    Config c = config();
    c.en_rom = dir_ / "new" / "folder" / "tezo.en.z64";
    ASSERT_TRUE(ensure_en_rom(c, true, &error)) << error;
    fs::remove(patch()); // a valid English ROM needs no patch
    error.clear();
    EXPECT_TRUE(ensure_en_rom(c, false, &error));
    EXPECT_TRUE(ensure_en_rom(c, true, &error));
    EXPECT_TRUE(error.empty());
}

TEST_F(LauncherEnglishRom, InputProblemsCarryTheReadersMessages)
{
    std::string error;
    EXPECT_FALSE(apply_ips(dir_ / "in" / "none.z64", patch(), out(), &error));
    EXPECT_EQ(error, "cannot open " + (dir_ / "in" / "none.z64").string());
    EXPECT_FALSE(apply_ips(jp(), dir_ / "in" / "none.ips", out(), &error));
    EXPECT_EQ(error, "cannot open " + (dir_ / "in" / "none.ips").string());
    write_bytes(dir_ / "in" / "wrong.z64", english_image());
    EXPECT_FALSE(apply_ips(dir_ / "in" / "wrong.z64", patch(), out(), &error));
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + (dir_ / "in" / "wrong.z64").string() +
                         " (8,912,896 bytes; 8,388,608 expected)");
    EXPECT_TRUE(list_names(dir_ / "out").empty());
}

TEST_F(LauncherEnglishRom, BareFileNameIsWrittenInTheWorkingDirectory)
{
    const auto old = fs::current_path();
    fs::current_path(dir_ / "out");
    std::string error;
    const bool ok = apply_ips(jp(), patch(), "tezo.en.z64", &error);
    fs::current_path(old);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(list_names(dir_ / "out"), std::vector<std::string>{"tezo.en.z64"});
}

// A writer killed mid-write leaves its temporary file (8.5 MiB for the English ROM); the next
// write removes such files once nobody holds them and nothing has touched them for a while.
TEST_F(LauncherEnglishRom, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite)
{
    const std::string base = out().string() + ".tmp.";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto leave = [&](const std::string& name, bool aged) {
        write_text(base + name, "partial");
        if (aged) {
            fs::last_write_time(base + name, old);
        }
    };
    leave("Abc123", true);  // abandoned
    leave("Live01", true);  // a writer still holds it
    leave("Fresh1", false); // just made: its writer may not have locked it yet
    leave("notes.txt", true); // not of the pattern
    const int live = ::open((base + "Live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    std::string error;
    ASSERT_TRUE(apply_ips(jp(), patch(), out(), &error)) << error;
    EXPECT_FALSE(fs::exists(base + "Abc123"));
    EXPECT_TRUE(fs::exists(base + "Live01"));
    EXPECT_TRUE(fs::exists(base + "Fresh1"));
    EXPECT_TRUE(fs::exists(base + "notes.txt"));
    ::close(live);
}

} // namespace
} // namespace tezo_launcher
