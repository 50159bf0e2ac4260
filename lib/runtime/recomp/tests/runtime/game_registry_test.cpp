/*
 * Takes ROM images from a source file to the stored copy and checks what is recognised,
 * normalised, hashed, stored, loaded or deleted on the way. The fixture points the config path at
 * its own temporary directory and registers one game before each test body, so select_rom() and
 * load_stored_rom() work on the file that stored() names. Its tests put bytes at source() or
 * stored(), make the call, then compare the result code with what is left on disk. The plain tests
 * cover byte order, file reads, save types and version parsing, and use no registered game.
 */
#include <recomp/game_registry.h>
#include <recomp/mods.h>
#include <recomp/rom_image.h>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using namespace recomp;
using recomp_test::make_rom;
using recomp_test::read_bytes;
using recomp_test::write_bytes;

// Works on its own copy, so the caller's bytes stay as they were. The byte at index i comes from
// index i ^ x: with x = 3 the word 1 2 3 4 becomes 4 3 2 1, with x = 1 it becomes 2 1 4 3, and x =
// 0 changes nothing.
std::vector<uint8_t> swapped(std::vector<uint8_t> d, size_t x) {
    byteswap_data(d, x);
    return d;
}

struct Registry : ::testing::Test {
    recomp_test::TempDir dir;
    std::vector<uint8_t> rom = make_rom("Falvane");
    GameEntry entry;

    // A fresh game id per test: the registry lives for the process.
    void SetUp() override {
        register_config_path(dir.path());
        // The hash is taken over the big-endian image; select_rom() has to arrive at the same
        // value from any of the byte orders tested below.
        entry.rom_hash = rom_hash(rom);
        entry.internal_name = "Falvane";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        entry.game_id = std::u8string(name.begin(), name.end());
        register_game(entry);
    }
    std::filesystem::path stored() const { return dir.path() / entry.stored_filename(); }
    // The prefix marks input files, which share the directory with the stored copy.
    std::filesystem::path source(const std::string& name) const { return dir.path() / ("in_" + name); }
};

TEST(RomStart, ByteOrderFromTheFirstWord) {
    struct Case { std::vector<uint8_t> bytes; RomByteOrder order; };
    // The fourth case differs from a big-endian start in the last bit alone, so the whole word has
    // to match. The fifth has three bytes, too few for a word, and must be refused without reading
    // a fourth.
    const Case cases[] = {
        {{0x80, 0x37, 0x12, 0x40}, RomByteOrder::BigEndian},
        {{0x40, 0x12, 0x37, 0x80}, RomByteOrder::LittleEndian},
        {{0x37, 0x80, 0x40, 0x12}, RomByteOrder::ByteSwapped},
        {{0x80, 0x37, 0x12, 0x41}, RomByteOrder::NotARom},
        {{0x80, 0x37, 0x12}, RomByteOrder::NotARom},
    };
    for (const Case& c : cases) EXPECT_EQ(check_rom_start(c.bytes), c.order);
    std::vector<uint8_t> d{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swapped(d, 3), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_EQ(swapped(d, 1), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
    EXPECT_EQ(swapped(d, 2), (std::vector<uint8_t>{3, 4, 1, 2, 7, 8, 5, 6}));
}

// Every byte order gives the big-endian image and the hash of it, at any whole number of words.
TEST(RomStart, NormaliseAndHashMatchesTheBigEndianImage) {
    // The second size is 196620 bytes: a whole number of words, but 12 bytes past a multiple of 64
    // KiB, so the tail after the large blocks is covered too.
    for (size_t size : {size_t{4096}, size_t{3 * 65536 + 12}}) {
        std::vector<uint8_t> big(size);
        // i * 7 alone repeats every 256 bytes. The shift adds one for every 512 bytes, so byte 0
        // of the pattern is 0 and byte 512 is 1, and a block put in the wrong place shows up in
        // the comparison.
        for (size_t i = 0; i < size; ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        // Without this first word the byte order could not be recognised and no hash would come
        // back.
        big[0] = 0x80, big[1] = 0x37, big[2] = 0x12, big[3] = 0x40;
        for (size_t x : {size_t{0}, size_t{1}, size_t{3}}) {
            std::vector<uint8_t> image = swapped(big, x);
            // Normalises in place: image goes in swapped and must come out equal to big.
            const std::optional<uint64_t> hash = normalise_rom_and_hash(image);
            ASSERT_TRUE(hash.has_value()) << size << " " << x;
            EXPECT_EQ(image, big) << size << " " << x;
            EXPECT_EQ(*hash, rom_hash(big)) << size << " " << x;
        }
    }
}

TEST_F(Registry, FirstRegistrationWinsAndModIdsReachTheModContext) {
    // SetUp() already registered this id. The second call still returns true, but the entry found
    // afterwards is the first one.
    GameEntry other = entry;
    other.internal_name = "Other";
    EXPECT_TRUE(register_game(other));
    EXPECT_EQ(find_game(entry.game_id)->internal_name, "Falvane");

    // Compared as a difference, because games registered by earlier tests in the same process are
    // still counted.
    const size_t games = mods::get_mod_context().mod_game_ids.size();
    GameEntry with_mods = entry;
    with_mods.game_id += u8"_mods";
    // A mod game id no other test registers: the mod context lives for the process.
    with_mods.mod_game_id = "registry_test_game";
    register_game(with_mods);
    EXPECT_EQ(mods::get_mod_context().mod_game_ids.size(), games + 1);
}

TEST_F(Registry, SelectRomStoresNormalisedImages) {
    for (size_t x : {size_t{0}, size_t{1}, size_t{3}}) {
        // Without this, the copy stored by the previous round could satisfy the comparison even if
        // nothing was written.
        std::filesystem::remove(stored());
        write_bytes(source("rom"), swapped(rom, x));
        EXPECT_EQ(select_rom(source("rom"), entry.game_id), RomSelectResult::Good) << x;
        EXPECT_EQ(read_bytes(stored()), rom) << x;
        EXPECT_FALSE(std::filesystem::exists(stored().string() + ".temp"));
    }
}

TEST_F(Registry, SelectRomTellsImagesApart) {
    std::vector<uint8_t> changed = rom;
    // Flipping a bit in the last byte leaves the title intact, so the image counts as the right
    // game in another version. A different title makes it the wrong ROM instead.
    changed.back() ^= 1;
    write_bytes(source("changed"), changed);
    write_bytes(source("other"), make_rom("Another Game"));
    write_bytes(source("empty"), {});
    write_bytes(source("short"), {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0});
    write_bytes(source("junk"), std::vector<uint8_t>(0x100, 0x11));

    EXPECT_EQ(select_rom(source("changed"), entry.game_id), RomSelectResult::IncorrectVersion);
    EXPECT_EQ(select_rom(source("other"), entry.game_id), RomSelectResult::IncorrectRom);
    // An empty file gets the same answer as a missing one, not NotARom.
    EXPECT_EQ(select_rom(source("empty"), entry.game_id), RomSelectResult::FailedToOpen);
    EXPECT_EQ(select_rom(source("missing"), entry.game_id), RomSelectResult::FailedToOpen);
    // Shorter than the header: no title to compare, so no ROM.
    EXPECT_EQ(select_rom(source("short"), entry.game_id), RomSelectResult::NotARom);
    EXPECT_EQ(select_rom(source("junk"), entry.game_id), RomSelectResult::NotARom);
    EXPECT_EQ(select_rom(source("changed"), u8"nobody"), RomSelectResult::UnknownGame);
    // None of the refused images may leave a stored copy behind.
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

TEST_F(Registry, SelectRomReportsAFailedWrite) {
    write_bytes(source("rom"), rom);
    // The stored copy's folder is gone: the good image cannot be stored.
    register_config_path(dir.path() / "missing" / "folder");
    EXPECT_EQ(select_rom(source("rom"), entry.game_id), RomSelectResult::FailedToWrite);
    register_config_path(dir.path());
}

TEST_F(Registry, StoredCopyIsCheckedDeletedOnlyWhenWholeAndWrong) {
    write_bytes(stored(), rom);
    // Marks the game valid from the file on disk; the load after it is what fills get_rom().
    check_all_stored_roms();
    EXPECT_TRUE(is_rom_valid(entry.game_id));
    ASSERT_TRUE(load_stored_rom(entry.game_id));
    EXPECT_TRUE(std::equal(get_rom().begin(), get_rom().end(), rom.begin(), rom.end()));

    // A copy that cannot be read is reported and kept (here: something unreadable as a file).
    std::filesystem::remove(stored());
    // A directory in the copy's place makes the read fail without showing that the contents are
    // wrong, so it must survive the failed load.
    std::filesystem::create_directory(stored());
    EXPECT_FALSE(load_stored_rom(entry.game_id));
    EXPECT_TRUE(std::filesystem::exists(stored()));
    std::filesystem::remove(stored());

    // A whole copy with one changed byte is deleted.
    std::vector<uint8_t> changed = rom;
    changed.back() ^= 0x80;
    write_bytes(stored(), changed);
    EXPECT_FALSE(load_stored_rom(entry.game_id));
    EXPECT_FALSE(std::filesystem::exists(stored()));
    EXPECT_FALSE(load_stored_rom(u8"nobody"));
}

TEST_F(Registry, StartCheckDropsAMismatchingCopy) {
    std::vector<uint8_t> changed = rom;
    // The byte lies behind the header, so it is the hash and not the title that gives the change
    // away.
    changed[0x1000] ^= 1;
    write_bytes(stored(), changed);
    check_all_stored_roms();
    EXPECT_FALSE(is_rom_valid(entry.game_id));
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

TEST(FileRead, TellsMissingFromUnreadable) {
    recomp_test::TempDir dir;
    EXPECT_EQ(read_file(dir.path() / "none").status, ReadStatus::Missing);
    // A directory exists but cannot be read as a file, hence Error and not Missing.
    EXPECT_EQ(read_file(dir.path()).status, ReadStatus::Error);
    write_bytes(dir.path() / "f", {1, 2, 3});
    const FileContents f = read_file(dir.path() / "f");
    EXPECT_EQ(f.status, ReadStatus::Ok);
    EXPECT_EQ(f.data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SaveTypes, QueriesFollowTheSaveType) {
    struct Case { SaveType type; bool eeprom, sram, flash; };
    for (Case c : {Case{SaveType::AllowAll, true, true, true}, Case{SaveType::Sram, false, true, false},
                   Case{SaveType::None, false, false, false}, Case{SaveType::Eeprom16k, true, false, false},
                   Case{SaveType::Flashram, false, false, true}}) {
        set_save_type(c.type);
        EXPECT_EQ(eeprom_allowed(), c.eeprom);
        EXPECT_EQ(sram_allowed(), c.sram);
        EXPECT_EQ(flashram_allowed(), c.flash);
    }
    // The save type is set for the whole process, so it is put back for the tests that follow.
    set_save_type(SaveType::None);
}

TEST(Versions, ParseAndRefuse) {
    Version v;
    ASSERT_TRUE(Version::from_string("1.2.3", v));
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 2);
    EXPECT_EQ(v.patch, 3);
    EXPECT_EQ(v.suffix, "");
    ASSERT_TRUE(Version::from_string("1.2.3-beta", v));
    // The suffix keeps its leading sign, '-' or '+'.
    EXPECT_EQ(v.suffix, "-beta");
    ASSERT_TRUE(Version::from_string("1.2.3+x", v));
    EXPECT_EQ(v.suffix, "+x");
    // In turn: a part too few, an empty part, a suffix without its sign, a number too large for 16
    // bits, a letter for a number, an empty last part and a negative number.
    for (const char* bad : {"1.2", "1..3", "1.2.3beta", "1.2.70000", "a.2.3", "1.2.", "-1.2.3"}) {
        // Filled with marker values to show that a refused string leaves the major number alone.
        Version keep{9, 9, 9, "k"};
        EXPECT_FALSE(Version::from_string(bad, keep)) << bad;
        EXPECT_EQ(keep.major, 9) << bad;
    }
}

}  // namespace
