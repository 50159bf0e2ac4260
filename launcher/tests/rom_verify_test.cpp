#include "boot_checksum.h"
#include "rom_verify.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tezo_launcher {
namespace {

using launcher_test::Bytes;
using launcher_test::english_image;
using launcher_test::japanese_image;
using launcher_test::TempDir;
using launcher_test::write_bytes;

// All-zero data leaves every accumulator at the seed except t1, which adds the seed once a word.
TEST(LauncherRomVerify, BootChecksumOfZeroDataHasClosedForm)
{
    const Bytes zeros(kBootChecksumMinSize, 0);
    const uint32_t seed = 0xF8CA4DDCu;
    const uint32_t t1 = seed + seed * 0x40000u;
    EXPECT_EQ(boot_checksum(zeros), (BootChecksum{seed, t1}));
}

TEST(LauncherRomVerify, EachImagePassesOnlyItsOwnRelease)
{
    TempDir dir;
    write_bytes(dir / "jp.z64", japanese_image());
    write_bytes(dir / "en.z64", english_image());
    std::string error;
    EXPECT_TRUE(verify_jp_rom(dir / "jp.z64", &error)) << error;
    EXPECT_TRUE(verify_en_rom(dir / "en.z64", &error)) << error;
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(verify_en_rom(dir / "jp.z64", &error));
    EXPECT_EQ(error, "English ROM missing or wrong size: " + (dir / "jp.z64").string());
    EXPECT_FALSE(verify_jp_rom(dir / "en.z64", &error));
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + (dir / "en.z64").string());
}

TEST(LauncherRomVerify, OtherByteOrdersAndContentsAreMismatches)
{
    TempDir dir;
    const std::pair<const char*, Bytes> cases[] = {
        {"v64", launcher_test::to_v64(japanese_image())},
        {"n64", launcher_test::to_n64(japanese_image())},
        {"zeros", Bytes(kJapaneseRomSize, 0)},
    };
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        write_bytes(path, image);
        const BootChecksum sum = boot_checksum(image);
        std::string error;
        EXPECT_FALSE(verify_jp_rom(path, &error));
        EXPECT_EQ(error, "Japanese ROM CIC mismatch: " + hex32(sum.crc1) + " " + hex32(sum.crc2));
        EXPECT_EQ(error.size(), std::string("Japanese ROM CIC mismatch: ").size() + 17);
    }
}

TEST(LauncherRomVerify, AbsentEmptyAndFolderPathsFailTheSizeTest)
{
    TempDir dir;
    for (const std::filesystem::path& p : {std::filesystem::path(), dir / "missing.z64", dir.path()}) {
        std::string error;
        EXPECT_FALSE(verify_jp_rom(p, &error));
        EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + p.string());
        EXPECT_FALSE(verify_en_rom(p, nullptr));
    }
}

TEST(LauncherRomVerify, ChecksumCoversOnlyTheMegabyteAfterTheBootCode)
{
    TempDir dir;
    Bytes image = japanese_image();
    image[0x10] ^= 0xFF;      // header
    image[0xFFF] ^= 0xFF;     // boot code
    image[0x101000] ^= 0xFF;  // first byte past the checksummed area
    image.back() ^= 0xFF;
    write_bytes(dir / "a.z64", image);
    EXPECT_TRUE(verify_jp_rom(dir / "a.z64", nullptr));
    image[0x100FFF] ^= 0x01;  // last checksummed byte
    write_bytes(dir / "b.z64", image);
    EXPECT_FALSE(verify_jp_rom(dir / "b.z64", nullptr));
}

TEST(LauncherRomVerify, CicHashNeedsTheWholeChecksummedArea)
{
    TempDir dir;
    const Bytes& jp = japanese_image();
    write_bytes(dir / "exact", std::span(jp.data(), kBootChecksumMinSize));
    write_bytes(dir / "short", std::span(jp.data(), kBootChecksumMinSize - 1));
    std::string error;
    EXPECT_EQ(cic_hash(dir / "exact", &error), boot_checksum(jp));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(cic_hash(dir / "short", &error), BootChecksum{});
    EXPECT_EQ(error, "ROM is too small for CIC checksum: " + (dir / "short").string());
    EXPECT_EQ(cic_hash(dir / "none", &error), BootChecksum{});
    EXPECT_EQ(error, "cannot open " + (dir / "none").string());
}

// The size is known from the file system: a huge file is refused without reading it.
TEST(LauncherRomVerify, WrongSizeIsRefusedUnread)
{
    TempDir dir;
    const auto huge = dir / "huge.z64";
    { std::ofstream(huge).put('x'); }
    ASSERT_EQ(::truncate(huge.c_str(), off_t{64} << 30), 0);
    std::string error;
    EXPECT_FALSE(verify_jp_rom(huge, &error));
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + huge.string());
}

TEST(LauncherRomVerify, Hex32IsEightLowerCaseDigits)
{
    EXPECT_EQ(hex32(255), "000000ff");
    EXPECT_EQ(hex32(0xDEADBEEF), "deadbeef");
    EXPECT_EQ(hex32(0), "00000000");
}

} // namespace
} // namespace tezo_launcher
