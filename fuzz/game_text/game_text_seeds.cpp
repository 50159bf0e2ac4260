#include "fuzz_support.h"

// Format strings of every conversion with their arguments, the text variables, colour, speed and
// delay sequences, Shift-JIS and EUC-JP pairs, and the precisions and widths at the bounds.
namespace {

void put32(tezo::fuzz::Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put_double(tezo::fuzz::Bytes& b, double d) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    __builtin_memcpy(&bits, &d, sizeof bits);
    put32(b, static_cast<uint32_t>(bits >> 32));
    put32(b, static_cast<uint32_t>(bits));
}

// The font byte, an argument block of 64 bytes (words on 4, doubles on 8, as a caller lays
// them), then the format.
tezo::fuzz::Bytes input(uint8_t fonts, const tezo::fuzz::Bytes& args, std::string_view format) {
    tezo::fuzz::Bytes b{fonts};
    tezo::fuzz::Bytes block = args;
    block.resize(64, 0);
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), format.begin(), format.end());
    return b;
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    Bytes words;
    for (uint32_t v : {42u, 0xFFFFFFFFu, 0x80310000u, uint32_t{'A'}, 7u, 0x7FFFFFFFu}) put32(words, v);
    Bytes doubles;
    for (double d : {2.5, -0.25, 12345.678}) put_double(doubles, d);

    seeds.add("integers", input(0, words, "%d|%5d|%-5d|%05d|%x|%X|%8x|%u"));
    seeds.add("string_and_char", input(0, words, "[%s] %c %%"));
    seeds.add("fixed", input(0, doubles, "%.0f %.2f %10.3f"));
    seeds.add("huge_precision", input(0, doubles, "%.92102010000f"));
    seeds.add("huge_width", input(0, words, "%99999999d"));
    seeds.add("variables", input(0, words, "\xE0\x01 \xE0\x02 \xE0\x03"));
    seeds.add("colours_and_speed", input(0, words, "\xE1\x02" "A\xE1\x01" "B\xE2\x03" "C\xE2\x06\x01\x02" "D"));
    seeds.add("shift_jis", input(0x02, words, "\x82\xA0\x82\xA2 %d \x88\x9F"));
    seeds.add("euc_jp", input(0x02, words, "\xA4\xA2\xA4\xA4"));
    seeds.add("font_6x12", input(0x08, words, "note %d: %s"));
    seeds.add("font_10", input(0x01, words, "ten %x"));
    seeds.add("font_16", input(0x04, words, "sixteen"));
    seeds.add("eight_bit_target", input(0x10, words, "eight %d"));
    seeds.add("new_lines_and_tabs", input(0, words, "a\nb\tc\n\n%d"));
    seeds.add("lone_lead_byte", input(0, words, "ab\x82"));
}
