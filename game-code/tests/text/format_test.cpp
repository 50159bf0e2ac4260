/*
 * Runs the game's formatter on emulated memory and compares the bytes it writes with expected
 * strings. A format is read from kText and its values from a word list, and the result holds plain
 * text mixed with control codes that the renderer later interprets. Variables named by 0xE0 pull
 * in further text, sometimes through a temporary heap block, and EUC pairs may be converted on the
 * way. The later tests pin down the limits: how much is written into a heap block or elsewhere,
 * and what happens with huge widths, huge precisions and unreadable addresses.
 */
#include <chrono>
#include <limits>
#include <variant>

#include "text/test_support.h"

using namespace game;
using game::testing::TextTest;
using Bytes = std::string;

namespace {

using Value = std::variant<uint32_t, double>;

// Keeps the argument list and the output at fixed addresses away from each other, so that a test
// can also call the formatter directly and inspect raw bytes where format() would stop at a zero.
class TextFormatTest : public TextTest {
protected:
    static constexpr uint32_t kArgs = 0x80320000u, kDest = 0x80330000u;

    // Lays the values out as a caller's argument list would be: words on 4, doubles on 8.
    Bytes format(const Bytes& fmt, const std::vector<Value>& values = {}) {
        uint32_t p = kArgs;
        for (const Value& v : values) {
            if (const auto* w = std::get_if<uint32_t>(&v)) {
                poke<uint32_t>(p, *w);
                p += 4;
            } else {
                // Rounds up to the next multiple of 8. For "%d %f %d" the first word sits at
                // offset 0, the double at 8 rather than 4, and the last word at 16.
                p = (p + 7) & ~7u;
                poke<double>(p, std::get<double>(v));
                p += 8;
            }
        }
        put_text(fmt);
        // The non-zero filling makes a missing terminator visible: the string read back would run
        // on into 0xEE bytes instead of ending by luck on an old zero.
        recomp::guest::fill_guest(rdram, kDest, 0xEE, 2048);
        run(vsprintf_recomp, {kDest, kText, kArgs});
        return recomp::guest::load_string(rdram, kDest);
    }
};

struct Case {
    const char* what;
    Bytes format;
    std::vector<Value> values;
    uint16_t flags;
    Bytes expected;
};

Bytes spaces(size_t n) { return Bytes(n, ' '); }

TEST_F(TextFormatTest, FormatsByTheGamesRules) {
    // Variable 3 prints this word, so the number row below expects 77.
    poke<uint32_t>(game::testing::kFixtureNumberWord, 77u);
    // The rows follow the game's rules, not C's. Two-digit numbers weigh the first digit by
    // eleven: "%.11f" gives 1 * 11 + 1 = 12 decimals, and "%20d" gives 22, which prints 21
    // columns. A width on %f covers the integer part alone, so "%3.1f" of 9.96 is " 10" followed
    // by ".0". Literals such as "\xE0\x05" "b" are split because a hex escape would otherwise
    // swallow the following b as another digit.
    const Case cases[] = {
        {"decimal zero", "%d", {0u}, 0, "0"},
        {"decimal negative", "%d", {uint32_t(-42)}, 0, "-42"},
        {"width 3", "%3d", {5u}, 0, "  5"},
        {"width 3, sign not counted", "%3d", {uint32_t(-5)}, 0, "  -5"},
        {"width past 11", "%12d", {7u}, 0, spaces(11) + "7"},
        {"two digits times eleven", "%10d", {3u}, 0, spaces(9) + "3"},
        {"width 22", "%20d", {1u}, 0, spaces(11 + 9) + "1"},
        {"most negative", "%d", {0x80000000u}, 0, "-2147483648"},
        {"ten digits", "%d", {1234567890u}, 0, "1234567890"},
        {"point takes the zero", "%.05d", {42u}, 0, "   42"},
        {"hex zero pad", "%05x", {0x1Fu}, 0, "0001f"},
        {"hex spaces", "%5x", {0x1Fu}, 0, "   1f"},
        {"hex upper", "%X", {255u}, 0, "FF"},
        {"hex zero", "%x", {0u}, 0, "0"},
        {"hex full", "%x", {0xDEADBEEFu}, 0, "deadbeef"},
        {"hex past 9", "%012x", {0xABu}, 0, "0000000000ab"},
        {"fixed default", "%f", {1.5}, 0, "1.50000"},
        {"fixed no point", "%.0f", {2.4}, 0, "2"},
        {"fixed rounds", "%.0f", {2.5}, 0, "3"},
        {"fixed negative below one", "%.2f", {-0.25}, 0, "-0.25"},
        {"fixed precision 12", "%.11f", {0.5}, 0, "0.500000000000"},
        {"fixed with width", "%3.1f", {9.96}, 0, " 10.0"},
        {"words and doubles in order", "%d %f %d", {1u, 2.25, 3u}, 0, "1 2.25000 3"},
        {"string", "[%s]", {game::testing::kFixtureVariableText0}, 0, "[NAME]"},
        {"tab width code", "%t", {4u}, 0, "\x01\x04"},
        {"colour code", "%l", {0x1F5u}, 0, "\x02\xF5"},
        {"background code", "%bx", {7u}, 0, "\x03\x07x"},
        {"gradient code", "%g", {9u}, 0, "\x04\x09"},
        {"set flags", "%a", {0x0480u}, 0, "\x05\x04\x80"},
        {"clear flags", "%n", {0x0201u}, 0, "\x06\x02\x01"},
        {"fixed variables", "\xE0\x01-\xE0\x02", {}, 0, "NAME-PLACE"},
        {"number variable", "<\xE0\x03>", {}, 0, "<77>"},
        {"empty variable", "a\xE0\x05" "b", {}, 0, "ab"},
        {"variable 0 ends", "ab\xE0", {}, 0, "ab"},
        {"EUC pair converted", "\xA4\xA2", {}, 0, "\x82\x5B"},
        {"EUC pair kept for the 10x10 font", "\xA4\xA2", {}, kTextFont10, "\xA4\xA2"},
        {"6x12 converts even with 10x10", "\xA4\xA2", {}, kTextFont10 | kTextFont6x12, "\x82\x5B"},
        {"lone first byte ends", "ab\xA4", {}, 0, "ab"},
        {"control sequence", "\xE1\x05z", {}, 0, "\xE1\x05z"},
        {"delay sequence", "\xE3\x06" "AB", {}, 0, "\xE3\x06" "AB"},
        {"sequence without argument ends", "x\xE1", {}, 0, "x"},
        {"point at the end", "a%.", {}, 0, "a"},
        {"percent at the end", "a%", {}, 0, "a"},
        {"percent before width at the end", "a%5", {}, 0, "a"},
        {"unknown conversion", "%q%5q", {}, 0, "%q%5q"},
        {"percent percent", "%%d", {}, 0, "%%d"},
        {"percent before a pair", "%\xA4\xA2", {}, 0, "%\x82\x5B"},
    };
    for (const Case& c : cases) {
        // Set before formatting because the font flags decide whether an EUC pair is converted or
        // copied unchanged.
        TextFlags(rdram) = c.flags;
        EXPECT_EQ(format(c.format, c.values), c.expected) << c.what;
    }
}

TEST_F(TextFormatTest, ArgumentBytesOfZeroAreData) {
    // A delay's bytes are copied whatever they are; the format goes on after them.
    put_text(Bytes("\xE2\x06", 2) + Bytes("\x00\x3C", 2) + "Z");
    run(vsprintf_recomp, {kDest, kText, kArgs});
    // Compared as raw bytes, since reading a string would stop at the zero inside the delay. The
    // source text was built with explicit lengths for the same reason.
    EXPECT_EQ(peek_bytes(kDest, 6), (std::vector<uint8_t>{0xE2, 0x06, 0x00, 0x3C, 'Z', 0}));
    // The high byte of this flag word is zero, so a formatter that took it for the end of the text
    // would lose both the 0x80 and the "!".
    poke<uint32_t>(kArgs, 0x0080u);
    put_text("%a!");
    run(vsprintf_recomp, {kDest, kText, kArgs});
    EXPECT_EQ(peek_bytes(kDest, 5), (std::vector<uint8_t>{0x05, 0x00, 0x80, '!', 0}));
}

TEST_F(TextFormatTest, NumberVariableUsesAFreshHeapBlockEachTime) {
    const int32_t free_before = run(SysMem_GetFreeSpace);
    poke<uint32_t>(game::testing::kFixtureNumberWord, 12345u);
    EXPECT_EQ(format("\xE0\x03"), "12345");
    poke<uint32_t>(game::testing::kFixtureNumberWord, 9u);
    // Two uses within one format, after the word has changed from 12345 to 9: leftover digits from
    // an earlier block would show up here.
    EXPECT_EQ(format("\xE0\x03\xE0\x03"), "99");
    EXPECT_EQ(run(SysMem_GetFreeSpace), free_before);  // each block freed after its copy

    // No heap left: the variable writes nothing and the format goes on.
    const uint32_t hog = static_cast<uint32_t>(run(SysMem_HeapAlloc, {static_cast<uint32_t>(free_before - 16)}));
    // The request leaves 16 bytes of the measured free space. If it failed, the heap would still
    // have room and the next check would not exercise the failure path.
    ASSERT_NE(hog, 0u);
    EXPECT_EQ(format("a\xE0\x03" "b"), "ab");
    run(SysMem_Free, {hog});
}

TEST_F(TextFormatTest, OneShotVariableIsFreedAndClearedAfterItsFirstUse) {
    const uint32_t block = static_cast<uint32_t>(run(SysMem_HeapAlloc, {8u}));
    put_text("once", block);
    // The byte after 0xE0 is the entry number plus one, because a zero there ends the text; 0x0A
    // therefore names entry 9.
    const View<TextVariable> v = TextVariableTable(rdram, 9);
    v[TextVariable::text] = block;
    v[TextVariable::mode] = 3;
    // Measured after the block is allocated, so a rise in free space can be put down to the
    // formatter releasing it.
    const int32_t free_before = run(SysMem_GetFreeSpace);
    EXPECT_EQ(format("[\xE0\x0A]"), "[once]");
    EXPECT_EQ(v[TextVariable::text].get(), 0u);
    EXPECT_GT(run(SysMem_GetFreeSpace), free_before);
    EXPECT_EQ(format("[\xE0\x0A]"), "[]");  // the freed block is not read again
}

TEST_F(TextFormatTest, ConversionFunctions) {
    poke_bytes(kText, {0xA4, 0xA2});
    // With a destination of 0 the converted pair comes back as the return value; with a real
    // address, as further down, it is stored there and the call returns 0.
    const int32_t sjis = run(func_80095E78, {0u, kText});
    EXPECT_EQ(sjis, 0x82A0);
    // The second step turns the code into a linear number: 0x8140 + 94 * (0xA4 - 0xA1) + (0xA2 -
    // 0xA1) = 0x8140 + 283 = 0x825B. This is the pair that the format rows above expect.
    EXPECT_EQ(run(func_80095F9C, {static_cast<uint32_t>(sjis)}), 0x825B);
    EXPECT_EQ(run(func_80095E78, {kDest, kText}), 0);
    EXPECT_EQ(peek_bytes(kDest, 2), (std::vector<uint8_t>{0x82, 0xA0}));
    // The first character of the table (A1 A1) is glyph 320 once bit 15 is dropped.
    EXPECT_EQ(euc_pair_to_linear(0xA1, 0xA1) & 0x7FFF, 320);
    // The row from 0xDF on lies 12,032 higher than the linear run before it suggests.
    EXPECT_EQ(euc_pair_to_linear(0xDF, 0xA1), 0x8140 + 94 * (0xDF - 0xA1) + 12032);
    // A row below 0xDF gets no extra offset: 0x8140 + 94 * 15 = 0x86C2.
    EXPECT_EQ(euc_pair_to_linear(0xB0, 0xA1), 0x8140 + 94 * (0xB0 - 0xA1));
}

TEST_F(TextFormatTest, SprintfTakesValuesFromRegistersThenTheStack) {
    put_text("%d,%d,%x,%s,%d");
    const uint32_t dest = kDest;
    // Destination and format take the first two registers, so 1 and 2 travel in a2 and a3, and the
    // values from 0xAB on are read from the stack.
    run(func_8008ED4C, {dest, kText, 1u, 2u, 0xABu, game::testing::kFixtureVariableText1, uint32_t(-7)});
    EXPECT_EQ(recomp::guest::load_string(rdram, dest), "1,2,ab,PLACE,-7");
    // A double as the first value sits in a2/a3, aligned to 8 in the argument slots.
    const uint64_t bits = std::bit_cast<uint64_t>(3.75);
    put_text("%.2f|%d");
    // The high half goes first, matching the guest's byte order. The double uses up both remaining
    // registers, which makes 42 the first stack word.
    run(func_8008ED4C, {dest, kText, static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits), 42u});
    EXPECT_EQ(recomp::guest::load_string(rdram, dest), "3.75|42");
}

TEST_F(TextFormatTest, SprintfIsBoundedByItsHeapBlockOnElementBoundaries) {
    const uint32_t block = static_cast<uint32_t>(run(SysMem_HeapAlloc, {5u}));  // 16 bytes of room
    ASSERT_NE(block, 0u);
    const uint32_t next_header = block + 16;
    // The header of the following block lies directly behind the 16 bytes, so a change in it would
    // reveal a write past the end.
    const std::vector<uint8_t> header_before = peek_bytes(next_header, 16);
    put_text("ab\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2");  // 2 + 14 bytes
    run(func_8008ED4C, {block, kText});
    // Two letters and six pairs make 14 bytes, and the terminator brings that to 15. A seventh
    // pair would need 17 with its terminator, so it is left out whole and the last byte stays
    // unused.
    EXPECT_EQ(recomp::guest::load_string(rdram, block).size(), 14u);  // not inside the seventh pair
    EXPECT_EQ(peek_bytes(next_header, 16), header_before);

    // Outside the heap the bound is 1,024 bytes, and a code keeps its argument bytes.
    put_text(Bytes(1021, 'x') + "%a");
    poke<uint32_t>(kArgs, 0x0101u);
    recomp::guest::fill_guest(rdram, kDest, 0xEE, 1100);
    run(vsprintf_recomp, {kDest, kText, kArgs});
    // The three-byte code would end at byte 1,024 and leave no room for the terminator, so none of
    // it is written. The terminator lands at offset 1021 and the byte after it keeps its 0xEE.
    EXPECT_EQ(recomp::guest::load_string(rdram, kDest), Bytes(1021, 'x'));
    EXPECT_EQ(peek<uint8_t>(kDest + 1022), 0xEE);
}

TEST_F(TextFormatTest, HugePrecisionEndsItsRoundingOnceTheTermIsZero) {
    // Precisions of billions after the digits accumulate and wrap: no rounding is left, the
    // fraction's digits, then zeros up to the output's bound.
    for (const char* fmt : {"%.92102010000f", "%.9999999999f", "%.4000f"}) {
        SCOPED_TRACE(fmt);
        const auto start = std::chrono::steady_clock::now();
        // "0.5" and 1,020 zeros are 1,023 characters, which with the terminator fill the
        // 1,024-byte bound exactly.
        EXPECT_EQ(format(fmt, {0.5}), "0.5" + Bytes(1020, '0'));
        // Microseconds when the loop stops; billions of divisions take seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST_F(TextFormatTest, HugeWidthIsCutAtTheBound) {
    put_text("%99999999d");
    poke<uint32_t>(kArgs, 5u);
    recomp::guest::fill_guest(rdram, kDest, 0xEE, 1100);
    run(vsprintf_recomp, {kDest, kText, kArgs});
    // The padding alone uses up the bound, so the digit 5 never appears. Offset 1023 holds the
    // terminator, and 1024 is the first byte that must stay untouched.
    EXPECT_EQ(recomp::guest::load_string(rdram, kDest), spaces(1023));
    EXPECT_EQ(peek<uint8_t>(kDest + 1024), 0xEE);
}

TEST_F(TextFormatTest, TextArgumentsOutsideGuestMemoryFormatAsNothing) {
    // A patched ROM's text table may name any address: the rest of the format still runs.
    for (const uint32_t text : {0x39B4C8D6u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        // Read anew for every address, so each one has to produce exactly one warning of its own.
        const unsigned long before = warning_count();
        EXPECT_EQ(format("<%s>", {text}), "<>") << std::hex << text;
        EXPECT_EQ(warning_count(), before + 1) << std::hex << text;
    }
}

}  // namespace
