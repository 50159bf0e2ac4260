/*
 * Runs stage_rom on small made-up ROM images in a temporary directory, then compares the stored
 * copy byte for byte with what should be there. The fixture supplies a good image, its hash and a
 * path where nothing is stored yet, so a test that needs an existing copy writes one first. The
 * last argument of stage_rom is true for a source the user named and false for the default one,
 * which is passed over when a good copy is already stored.
 */
#include "tezo/rom_staging.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <fstream>
#include <iterator>

#include "guest_fixture.h"

using namespace tezo;
namespace fs = std::filesystem;

namespace {

// The seed shifts each byte after the four-byte header, so images with different seeds share a
// valid big-endian header and size but hash differently: byte 4 is 53 for seed 1 and 54 for seed
// 2.
std::vector<uint8_t> make_rom(uint8_t seed) {
    std::vector<uint8_t> rom(0x2000);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 13 + seed);
    rom[0] = 0x80, rom[1] = 0x37, rom[2] = 0x12, rom[3] = 0x40;
    return rom;
}

void write_file(const fs::path& p, const std::vector<uint8_t>& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint64_t hash_of(const std::vector<uint8_t>& d) { return XXH3_64bits(d.data(), d.size()); }

class RomStagingTest : public ::testing::Test {
protected:
    fs::path stored() const { return dir.path / "tezo_jp.z64"; }
    tezo::test::TempDir dir;
    const std::vector<uint8_t> good = make_rom(1);
    // Must stay declared after the image it hashes, because members are initialised in declaration
    // order.
    const uint64_t expected = hash_of(good);
};

}  // namespace

// A bad or unreadable file named by TEZO_ROM must never destroy a good stored copy.
TEST_F(RomStagingTest, BadSourcesLeaveTheStoredCopy) {
    write_file(stored(), good);
    // Still begins with the valid header, so the header alone cannot give it away.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 100);
    write_file(dir.path / "other.z64", make_rom(2));
    // Sparse: takes no disk, but reading it whole would take 300 MiB of memory.
    { std::ofstream(dir.path / "huge.iso"); }
    fs::resize_file(dir.path / "huge.iso", uintmax_t(300) << 20);
    write_file(dir.path / "short.z64", truncated);
    fs::create_directory(dir.path / "folder.z64");
    struct Case {
        fs::path source;
        RomStageResult expected;
    } cases[] = {
        {dir.path / "other.z64", RomStageResult::WrongRom},
        {dir.path / "short.z64", RomStageResult::WrongRom},
        {dir.path / "folder.z64", RomStageResult::SourceUnusable},
        {dir.path / "huge.iso", RomStageResult::SourceUnusable},
        {dir.path / "missing.z64", RomStageResult::SourceMissing},
    };
    // The cases share one stored copy, so each also relies on the one before having left it whole.
    for (const Case& c : cases) {
        const RomStaging r = stage_rom(c.source, stored(), expected, true);
        EXPECT_EQ(r.result, c.expected) << c.source;
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(read_file(stored()), good) << c.source;
        // A refused source must not leave a partial copy beside the stored one either.
        EXPECT_FALSE(fs::exists(stored().string() + ".temp"));
    }
}

TEST_F(RomStagingTest, GoodSourcesAreStoredBigEndian) {
    write_file(stored(), make_rom(9));  // an old, wrong copy
    write_file(dir.path / "good.z64", good);
    RomStaging r = stage_rom(dir.path / "good.z64", stored(), expected, true);
    EXPECT_EQ(r.result, RomStageResult::Stored);
    EXPECT_NE(r.message.find("stored copy refreshed"), std::string::npos);
    EXPECT_EQ(read_file(stored()), good);

    // A byte-swapped dump and a little-endian one are stored in big-endian order.
    for (size_t x : {size_t(1), size_t(3)}) {
        std::vector<uint8_t> swapped = good;
        // Within each four-byte word, index j moves to j ^ x. The header 80 37 12 40 becomes 37 80
        // 40 12 for x = 1 and 40 12 37 80 for x = 3.
        for (size_t i = 0; i < swapped.size(); i += 4)
            for (size_t j = 0; j < 4; ++j) swapped[i + (j ^ x)] = good[i + j];
        write_file(dir.path / "swapped.n64", swapped);
        // Without this the good copy from the previous round could satisfy the comparison below.
        fs::remove(stored());
        r = stage_rom(dir.path / "swapped.n64", stored(), expected, true);
        EXPECT_EQ(r.result, RomStageResult::Stored) << x;
        EXPECT_EQ(read_file(stored()), good) << x;
    }
}

TEST_F(RomStagingTest, DefaultSourceOnlyFillsAMissingCopy) {
    write_file(dir.path / "input.z64", good);
    RomStaging r = stage_rom(dir.path / "input.z64", stored(), expected, false);
    EXPECT_EQ(r.result, RomStageResult::Stored);
    EXPECT_NE(r.message.find("Copied ROM to"), std::string::npos);

    // The source is now wrong, yet the result is KeptExisting and not WrongRom, since the stored
    // copy already matches the hash.
    write_file(dir.path / "input.z64", make_rom(5));
    r = stage_rom(dir.path / "input.z64", stored(), expected, false);
    EXPECT_EQ(r.result, RomStageResult::KeptExisting);
    EXPECT_EQ(read_file(stored()), good);
}

// A wrong stored copy (an old dump, a damaged file) gives way to a good default source, so the
// user's fix of putting the ROM in "input" works; a wrong default source changes nothing.
TEST_F(RomStagingTest, DefaultSourceReplacesAWrongStoredCopy) {
    write_file(stored(), make_rom(9));
    write_file(dir.path / "input.z64", make_rom(5));
    RomStaging r = stage_rom(dir.path / "input.z64", stored(), expected, false);
    EXPECT_EQ(r.result, RomStageResult::WrongRom);
    EXPECT_EQ(read_file(stored()), make_rom(9));

    write_file(dir.path / "input.z64", good);
    r = stage_rom(dir.path / "input.z64", stored(), expected, false);
    EXPECT_EQ(r.result, RomStageResult::Stored);
    EXPECT_EQ(read_file(stored()), good);
}
