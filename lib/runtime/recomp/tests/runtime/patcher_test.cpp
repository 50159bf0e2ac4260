/*
 * Applies small BPS patches to an eight-byte image and checks that each one either gives the exact
 * target or is refused with its result code and the output buffer left as it was. The patches sit
 * in a table of functions, run one by one by the first test, and most are built with BpsWriter so
 * that the footer matches the images it is given. The second test feeds the number, word and
 * checksum readers directly with known values. The source image and the mixed target must stay
 * above the table, which copies them during static initialisation.
 */
#include <recomp/patcher.h>

#include <gtest/gtest.h>
#include <tezo_test/bps_writer.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using recomp::patcher::calculate_crc32;
using recomp::patcher::patch_rom;
using Bytes = std::vector<uint8_t>;
using tezo_test::BpsWriter;

// A string_view made from a literal ends at the first zero byte, so bytes after a zero have to be
// appended by other means.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

const Bytes rom = text("ABCDEFGH");

// Patches whose footer is right, so only the case's own fault decides.
struct Case {
    const char* name;
    std::function<Bytes()> patch;
    // 0 means applied, 2 a source of another size than the patch was made for, and 1 the other
    // refusals.
    int result;
    Bytes output;  // expected image when the result is 0
};

// The target is what the footer vouches for, even when the actions do not produce it.
Bytes with_footer(const BpsWriter& w, const Bytes& target) { return w.finish(rom, target); }

Bytes metadata_wrap_patch() {
    // Header with a metadata size of 2^64 - 1: the position plus it wraps to just before itself.
    Bytes p = text("BPS1");
    BpsWriter::append_number(p, 8);
    BpsWriter::append_number(p, 0);
    // Added to the position p this gives p - 1, so a check that compares the plain sum with the
    // patch length would let it through.
    BpsWriter::append_number(p, std::numeric_limits<uint64_t>::max());
    // Fills the room of the three four-byte checksums, so the patch is not merely too short.
    for (int i = 0; i < 12; ++i) p.push_back(0);
    return p;
}

const Bytes target_mixed = text("ABxyxyxyEFCD");

// In the handwritten headers a set high bit ends a number: \x88 is 8 and \x80 is 0, while \x08
// leaves its number unfinished. Copy actions take the length first, then a signed move of the
// source or target offset.
const Case cases[] = {
    {"short magic", [] { return text("BPS"); }, 1, {}},
    {"other magic", [] { return text("BPS2\x88\x80\x80"); }, 1, {}},
    {"bare magic", [] { return text("BPS1"); }, 1, {}},
    {"truncated header", [] { return text("BPS1\x08"); }, 1, {}},
    {"nothing after the metadata size", [] { return text("BPS1\x88\x80\x80"); }, 1, {}},
    {"made for another size",
     [] { return BpsWriter(4, 4).source_read(4).finish(text("ABCD"), text("ABCD")); }, 2, {}},
    {"no actions, empty target", [] { return with_footer(BpsWriter(8, 0), {}); }, 0, {}},
    {"metadata is skipped", [] { return with_footer(BpsWriter(8, 8, "<meta/>").source_read(8), rom); }, 0, rom},
    {"every kind of action",
     [] {
         const Bytes xy = text("xy");
         // Source read gives AB and target read adds xy. The target copy starts at 2 and overlaps
         // itself, adding xyxy. The first source copy takes EF from 4 and leaves its offset at 6;
         // moving by -4 then takes CD from 2.
         return with_footer(BpsWriter(8, 12).source_read(2).target_read(xy).target_copy(4, 2).source_copy(2, 4)
                                .source_copy(2, -4),
                            target_mixed);
     },
     0, target_mixed},
    {"target copy repeats one byte",
     [] {
         const Bytes x = text("x");
         // Four bytes are copied when one exists, so each must be read after the one before it was
         // written. A block copy would not repeat the x.
         return with_footer(BpsWriter(8, 5).target_read(x).target_copy(4, 0), text("xxxxx"));
     },
     0, text("xxxxx")},
    {"target read into the footer",
     [] {
         // The action announces 16 literal bytes but none follow, so reading them would run into
         // the 12-byte footer.
         Bytes p = BpsWriter(8, 16).action(BpsWriter::TargetRead, 16).finish(rom, rom);
         return p;
     },
     1, {}},
    {"source copy before the source", [] { return with_footer(BpsWriter(8, 1).source_copy(1, -1), text("A")); }, 1, {}},
    {"source copy past the source", [] { return with_footer(BpsWriter(8, 2).source_copy(2, 7), text("H?")); }, 1, {}},
    {"source read past the source", [] { return with_footer(BpsWriter(8, 9).source_read(9), rom); }, 1, {}},
    {"target copy at the start", [] { return with_footer(BpsWriter(8, 1).target_copy(1, -1), text("A")); }, 1, {}},
    {"target copy of bytes not yet written",
     [] { return with_footer(BpsWriter(8, 2).source_read(1).target_copy(1, 1), text("AA")); }, 1, {}},
    {"truncated action number",
     [] {
         Bytes p = text("BPS1");
         for (uint64_t n : {8, 1, 0}) BpsWriter::append_number(p, n);
         // Eight bytes of actions and twelve in the footer's place. A zero byte does not end a
         // number, so the action number is still open where the actions stop.
         p.resize(p.size() + 20, 0x00);
         return p;
     },
     1, {}},
    {"image shorter than the target size", [] { return with_footer(BpsWriter(8, 8).source_read(4), rom); }, 1, {}},
    {"target size above the limit",
     [] { return with_footer(BpsWriter(8, recomp::patcher::max_target_size + 1).source_read(8), rom); }, 1, {}},
    {"copy longer than the target size",
     [] {
         const Bytes x = text("x");
         // The copy reads what it has just written, so the source of bytes does not run out; the
         // length has to be held against the target size of 4.
         return with_footer(BpsWriter(8, 4).target_read(x).target_copy(uint64_t{1} << 40, 0), text("xxxx"));
     },
     1, {}},
    {"wrong source checksum",
     [] {
         Bytes p = with_footer(BpsWriter(8, 8).source_read(8), rom);
         // The footer holds the source, target and patch checksums in that order, so the source
         // one begins 12 bytes from the end.
         p[p.size() - 12] ^= 1;
         return p;
     },
     1, {}},
    {"wrong target checksum", [] { return BpsWriter(8, 8).source_read(8).finish(rom, text("ABCDEFGX")); }, 1, {}},
    {"wrong patch checksum",
     [] {
         Bytes p = with_footer(BpsWriter(8, 8).source_read(8), rom);
         p.back() ^= 0x80;
         return p;
     },
     1, {}},
    // Checked arithmetic: these wrap or overflow signed offsets when added naively.
    {"metadata size wraps the position", metadata_wrap_patch, 1, {}},
    {"source offset overflows",
     [] {
         // The first copy leaves the source offset at 2, and adding the largest int64_t to that
         // overflows.
         return with_footer(BpsWriter(8, 2).source_copy(1, 1).source_copy(1, std::numeric_limits<int64_t>::max()),
                            text("BC"));
     },
     1, {}},
    {"source offset plus length overflows",
     [] {
         // Here the offset itself still fits; it is the end, offset plus 4, that does not.
         return with_footer(BpsWriter(8, 4).source_copy(4, std::numeric_limits<int64_t>::max() - 1), text("ABCD"));
     },
     1, {}},
    {"target offset overflows",
     [] {
         const Bytes x = text("x");
         return with_footer(
             BpsWriter(8, 3).target_read(x).target_copy(1, 0).target_copy(1, std::numeric_limits<int64_t>::max()),
             text("xxx"));
     },
     1, {}},
};

TEST(BpsPatcher, PatchesAreAppliedOrRefusedLeavingTheOutputAlone) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes patch = c.patch();
        // A known content shows whether a refused patch cleared or partly filled the buffer.
        Bytes out = text("untouched");
        EXPECT_EQ(patch_rom(rom, patch, out), c.result);
        EXPECT_EQ(out, c.result == 0 ? c.output : text("untouched"));
    }
}

TEST(BpsPatcher, NumbersAndChecksums) {
    using recomp::patcher::read_number;
    using recomp::patcher::read_signed_number;
    using recomp::patcher::read_u32;
    struct NumberCase {
        Bytes data;
        bool ok;
        uint64_t value;
        size_t end;
    };
    // A byte that continues the number adds an implied one to the next group: {0x01, 0x81} is 1 +
    // 0x80 + 1 * 0x80 = 0x101. Unfinished input fails and leaves the position at 0.
    const NumberCase numbers[] = {
        {{0x80}, true, 0, 1},        {{0xFF}, true, 0x7F, 1},    {{0x00, 0x80}, true, 0x80, 2},
        {{0x01, 0x81}, true, 0x101, 2}, {{0x00}, false, 0, 0}, {{}, false, 0, 0},
    };
    for (const NumberCase& n : numbers) {
        size_t position = 0;
        uint64_t value = 99;
        EXPECT_EQ(read_number(n.data, position, value), n.ok);
        if (n.ok) {
            EXPECT_EQ(value, n.value);
        }
        EXPECT_EQ(position, n.end);
    }
    for (int64_t v : {int64_t{0}, int64_t{5}, int64_t{-1}, int64_t{-300}, std::numeric_limits<int64_t>::max()}) {
        Bytes data;
        const uint64_t magnitude = v < 0 ? uint64_t(-v) : uint64_t(v);
        // The sign goes in the lowest bit: -300 becomes 300 * 2 + 1 = 601. The smallest int64_t is
        // not in the list, since -v would overflow for it.
        BpsWriter::append_number(data, magnitude << 1 | (v < 0));
        size_t position = 0;
        int64_t value = 0;
        ASSERT_TRUE(read_signed_number(data, position, value));
        EXPECT_EQ(value, v);
    }
    const Bytes three{1, 2, 3}, four{0x78, 0x56, 0x34, 0x12};
    size_t position = 0;
    uint32_t word = 0;
    // The failed read must not move the position, because the next read goes on from it and is
    // expected to end at 4.
    EXPECT_FALSE(read_u32(three, position, word));
    EXPECT_TRUE(read_u32(four, position, word));
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_EQ(position, 4u);

    // The standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(calculate_crc32(text("123456789")), 0xCBF43926u);
    EXPECT_EQ(calculate_crc32({}), 0u);
}

}  // namespace
