/*
 * Checks ROM verification from the outside: the file-based tests write images into a fresh
 * TempDir, call verify_jp_rom, verify_en_rom or cic_hash, and compare the result and usually the
 * full error text. The tests can pass only when the expected checksums built into the launcher
 * belong to the synthetic images, since those are the files accepted here. The size is judged
 * before the checksum, so a test that wants a checksum message must supply a file of exactly the
 * release size. Message wording, digit grouping and line breaks are pinned, so a change of text in
 * the verifier has to be made here too.
 */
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
    // 0x40000 words of four bytes make the 1 MiB checksummed area. The arithmetic wraps at 32
    // bits: seed * 0x40000 leaves 0x37700000, and adding the seed gives 0x303A4DDC.
    const uint32_t t1 = seed + seed * 0x40000u;
    EXPECT_EQ(boot_checksum(zeros), (BootChecksum{seed, t1}));
}

// The two images differ in size, so swapping them is caught by the size check and the checksum
// never enters the message.
TEST(LauncherRomVerify, EachImagePassesOnlyItsOwnRelease)
{
    TempDir dir;
    write_bytes(dir / "jp.z64", japanese_image());
    write_bytes(dir / "en.z64", english_image());
    std::string error;
    EXPECT_TRUE(verify_jp_rom(dir / "jp.z64", &error)) << error;
    EXPECT_TRUE(verify_en_rom(dir / "en.z64", &error)) << error;
    // Both successful calls must leave the string empty, so a caller can treat any text in it as a
    // failure.
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(verify_en_rom(dir / "jp.z64", &error));
    EXPECT_EQ(error, "English ROM missing or wrong size: " + (dir / "jp.z64").string() +
                         " (8,388,608 bytes; 8,912,896 expected)");
    EXPECT_FALSE(verify_jp_rom(dir / "en.z64", &error));
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + (dir / "en.z64").string() +
                         " (8,912,896 bytes; 8,388,608 expected)");
}

// A mismatch names the words found and the pair expected, and a dump in another byte order says
// so: the launcher reads z64 order only.
TEST(LauncherRomVerify, MismatchesNameBothPairsAndAForeignByteOrder)
{
    TempDir dir;
    // This is the same function over the same image that gen_test_checksums uses, so it reproduces
    // the expected pair without repeating constants here.
    const BootChecksum want = boot_checksum(japanese_image());
    const std::string expected = " (expected " + hex32(want.crc1) + " " + hex32(want.crc2) + ")";
    // The release size gets this image past the size check. Only its first word looks like v64,
    // which shows that the byte-order hint rests on that word and not on the rest of the data.
    Bytes header_only(kJapaneseRomSize, 0);
    header_only[0] = 0x37; // a v64 header word on data that is not otherwise a v64 dump
    header_only[1] = 0x80;
    header_only[2] = 0x40;
    header_only[3] = 0x12;
    const struct {
        const char* name;
        Bytes image;
        const char* second_line; // nullptr: the message is one line
    } cases[] = {
        {"v64", launcher_test::to_v64(japanese_image()),
         "The file is a byte-swapped (.v64) dump; the launcher takes z64 (big-endian) order only: convert it to a "
         ".z64 file."},
        {"n64", launcher_test::to_n64(japanese_image()),
         "The file is a little-endian (.n64) dump; the launcher takes z64 (big-endian) order only: convert it to a "
         ".z64 file."},
        {"v64 header word", header_only,
         "The file is a byte-swapped (.v64) dump; the launcher takes z64 (big-endian) order only: convert it to a "
         ".z64 file."},
        {"zeros", Bytes(kJapaneseRomSize, 0), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        write_bytes(path, c.image);
        // The sum is taken over the bytes as stored, without undoing the swap, because the message
        // reports what was found in the file. For a v64 dump it is therefore not the pair of the
        // z64 image.
        const BootChecksum sum = boot_checksum(c.image);
        std::string error;
        EXPECT_FALSE(verify_jp_rom(path, &error));
        std::string want_text = "Japanese ROM CIC mismatch: " + hex32(sum.crc1) + " " + hex32(sum.crc2) + expected;
        // The hint is joined by a newline with nothing after it. The zeros case has no known
        // header word, so its message must end after the expected pair.
        if (c.second_line != nullptr) {
            want_text += std::string("\n") + c.second_line;
        }
        EXPECT_EQ(error, want_text);
    }
}

// The size message says which: no path, no file, a folder, or the size found against the one
// expected.
TEST(LauncherRomVerify, SizeMessagesSayWhatIsWrong)
{
    TempDir dir;
    write_bytes(dir / "empty.z64", Bytes{});
    write_bytes(dir / "one.z64", Bytes{1});
    write_bytes(dir / "short.z64", Bytes(kJapaneseRomSize - 1, 0));
    // Each entry pairs a path with the text expected in the parentheses. A path below a regular
    // file counts as missing, /dev/null exists but is not a regular file, and a single byte takes
    // the singular form.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {{}, "no path given"},
        {dir / "missing.z64", "no such file"},
        {dir / "empty.z64" / "below", "no such file"},
        {dir.path(), "a folder, not a file"},
        {"/dev/null", "not a regular file"},
        {dir / "empty.z64", "0 bytes; 8,388,608 expected"},
        {dir / "one.z64", "1 byte; 8,388,608 expected"},
        {dir / "short.z64", "8,388,607 bytes; 8,388,608 expected"},
    };
    for (const auto& [path, what] : cases) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_FALSE(verify_jp_rom(path, &error));
        EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + path.string() + " (" + what + ")");
        EXPECT_FALSE(verify_en_rom(path, &error));
        // rfind with position 0 tests for a prefix. The rest is left open because the English
        // check expects another size, so the size cases end differently from the texts in the
        // table.
        EXPECT_EQ(error.rfind("English ROM missing or wrong size: " + path.string() + " (", 0), 0u) << error;
    }
}

// The checksummed area runs from 0x1000 up to but not including 0x101000. Changes on either side
// of it must pass, and a change to its last byte must fail.
TEST(LauncherRomVerify, ChecksumCoversOnlyTheMegabyteAfterTheBootCode)
{
    TempDir dir;
    // A copy is needed because japanese_image returns a shared constant that other tests also
    // read.
    Bytes image = japanese_image();
    // An N64 header keeps its own checksum words from 0x10, so passing with this byte changed also
    // shows that the stored words are not what gets compared.
    image[0x10] ^= 0xFF;      // header
    image[0xFFF] ^= 0xFF;     // boot code
    image[0x101000] ^= 0xFF;  // first byte past the checksummed area
    image.back() ^= 0xFF;
    write_bytes(dir / "a.z64", image);
    // A null error pointer is allowed, both on success here and on the failure below.
    EXPECT_TRUE(verify_jp_rom(dir / "a.z64", nullptr));
    // The earlier edits stay in place, so b.z64 differs from the accepted a.z64 in this single
    // bit.
    image[0x100FFF] ^= 0x01;  // last checksummed byte
    write_bytes(dir / "b.z64", image);
    EXPECT_FALSE(verify_jp_rom(dir / "b.z64", nullptr));
}

TEST(LauncherRomVerify, CicHashNeedsTheWholeChecksummedArea)
{
    TempDir dir;
    const Bytes& jp = japanese_image();
    // The file ends exactly where the checksummed area does. Its hash must equal that of the whole
    // image, as later bytes play no part.
    write_bytes(dir / "exact", std::span(jp.data(), kBootChecksumMinSize));
    write_bytes(dir / "short", std::span(jp.data(), kBootChecksumMinSize - 1));
    std::string error;
    EXPECT_EQ(cic_hash(dir / "exact", &error), boot_checksum(jp));
    EXPECT_TRUE(error.empty());
    // Failure returns a default BootChecksum, so the error text is what tells a caller why there
    // is no sum.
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
    // Extending with truncate gives the file its length without writing the data. The off_t
    // operand matters: 64 << 30 is 68,719,476,736, which does not fit a 32-bit int.
    ASSERT_EQ(::truncate(huge.c_str(), off_t{64} << 30), 0);
    std::string error;
    EXPECT_FALSE(verify_jp_rom(huge, &error));
    EXPECT_EQ(error, "Japanese ROM missing or wrong size: " + huge.string() + " (68,719,476,736 bytes; 8,388,608 expected)");
}

// Leading zeros are kept, so 255 becomes 000000ff and the checksum words in messages have a fixed
// width.
TEST(LauncherRomVerify, Hex32IsEightLowerCaseDigits)
{
    EXPECT_EQ(hex32(255), "000000ff");
    EXPECT_EQ(hex32(0xDEADBEEF), "deadbeef");
    EXPECT_EQ(hex32(0), "00000000");
}

} // namespace
} // namespace tezo_launcher
