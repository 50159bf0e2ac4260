/*
 * Sets up what text drawing needs in guest memory and offers ways to judge the result. Fonts are
 * filled with generated glyphs whose rows encode bits of the glyph's index; number formats and a
 * small table of text variables go in beside them. Drawn buffers can then be reduced to a hash for
 * comparison or written as an image for viewing.
 */
#include "game/testing/text_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/text/glyph_raster.h"
#include "game/kit/call.h"
#include "game/system/string_block.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/renderer.h"
#include "recomp/guest_memory.h"

namespace game::testing {

namespace {

void write_font(uint8_t* rdram, uint32_t base, uint32_t first, uint32_t count, uint32_t glyph_size, uint32_t row_bytes,
                uint32_t rows, uint32_t width) {
    for (uint32_t n = 0; n < count; ++n) {
        // Glyphs are glyph_size apart even where their rows fill less: a 10x10 glyph uses 20 of
        // its 32 bytes, and the rest is left untouched. One-byte rows keep the upper 8 bits of the
        // pattern, so width must not exceed 8 there.
        const uint32_t glyph = base + n * glyph_size;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint16_t bits = synthetic_glyph_row(first + n, r, width, rows);
            store<uint8_t>(rdram, glyph + r * row_bytes, static_cast<uint8_t>(bits >> 8));
            if (row_bytes == 2) store<uint8_t>(rdram, glyph + r * row_bytes + 1, static_cast<uint8_t>(bits));
        }
    }
}

void write_string(uint8_t* rdram, uint32_t addr, const std::string& s) {
    recomp::guest::copy_to_guest(rdram, addr, s.c_str(), s.size() + 1);
}

}  // namespace

uint16_t synthetic_glyph_row(uint32_t index, uint32_t row, uint32_t width, uint32_t rows) {
    // Bit 15 is the leftmost pixel. Width must lie between 4 and 16, since the bar below takes a
    // remainder by width - 3.
    const uint16_t box = static_cast<uint16_t>(0xFFFFu << (16 - width));
    if (row == 0 || row == rows - 1) return static_cast<uint16_t>(box & 0x7FFEu);  // open corners
    const uint16_t sides = static_cast<uint16_t>(0x8000u | (0x8000u >> (width - 1)));
    // Inside: one bit of the index per row, as a bar that moves across with the row.
    const uint32_t bit = (index >> ((row - 1) % 12)) & 1u;
    // Index 5 at width 8 has bits 0 and 2 set, so row 1 is 0xE100, row 2 the bare sides 0x8100 and
    // row 3 0x9900. An 8-row font has six inner rows, so indices that agree in their low six bits,
    // such as 1 and 65, look the same.
    const uint16_t bar = bit != 0 ? static_cast<uint16_t>(0x6000u >> ((row - 1) % (width - 3))) : uint16_t{0};
    return static_cast<uint16_t>((sides | bar) & box);
}

uint32_t install_text_fixture(uint8_t* rdram, recomp_context* ctx) {
    write_font(rdram, kImageFont8x8, 0, 128, 8, 1, 8, 8);
    write_font(rdram, kImageFont8x8Second, 32, 96, 8, 1, 8, 8);
    write_font(rdram, kImageFont10x10, 32, 96, 32, 2, 10, 10);

    // The start-up font block: 256 narrow glyphs, then full-width ones from index 192.
    const uint32_t block_size = 24 * (kFixtureLastFullWidth + 1 - 192);
    // The narrow glyphs take 256 x 12 = 3072 bytes, the room of full-width indices 192 to 319,
    // which is why the size is counted from 192 although none below 320 is written.
    const uint32_t block = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {block_size}));
    // Without a block its fonts are skipped, the rest of the set-up still runs and 0 is returned.
    if (block != 0) {
        write_font(rdram, block, 0, 256, 12, 1, 12, 8);
        // Full-width index n at 24 x (n - 192): the first in use, 320, right after the narrow part.
        write_font(rdram, block + 256 * 12, 320, kFixtureLastFullWidth + 1 - 320, 24, 2, 12, 12);
    }

    // Full-width forms of ' ' to '@': the ideographic space, then row 3 of the EUC-JP table.
    for (uint32_t c = 0x20; c <= 0x40; ++c) {
        store<uint8_t>(rdram, kFullWidthPairs + 2 * (c - 0x20), c == 0x20 ? 0xA1 : 0xA3);
        store<uint8_t>(rdram, kFullWidthPairs + 2 * (c - 0x20) + 1, static_cast<uint8_t>(c == 0x20 ? 0xA1 : c + 0x80));
    }
    write_string(rdram, kNumberFormat, "%d");
    store<double>(rdram, FixedFirstPlace.addr, 1.0e9);
    store<double>(rdram, FixedStartLimit.addr, 5.0e-10);
    store<double>(rdram, FixedEndLimit.addr, 5.0e-10);
    write_string(rdram, kFixtureVariableText0, "NAME");
    write_string(rdram, kFixtureVariableText1, "PLACE");

    call(func_8008E5A0, rdram, ctx);
    const auto entry = [&](uint32_t i, uint32_t text, uint32_t number, int32_t length, int32_t mode) {
        const View<TextVariable> v = TextVariableTable(rdram, i);
        v[TextVariable::text] = text;
        v[TextVariable::number_address] = number;
        v[TextVariable::length] = length;
        v[TextVariable::mode] = mode;
    };
    entry(0, kFixtureVariableText0, 0, 1, kVariableFixed);
    entry(1, kFixtureVariableText1, 0, 1, kVariableFixed);
    entry(2, 0, kFixtureNumberWord, 4, kVariableNumber);
    store<uint32_t>(rdram, kFixtureNumberWord, 0u);
    call(func_8008E630, rdram, ctx);
    FontData12Row(rdram) = block;
    FontData12x12(rdram) = block;
    return block;
}

// 64-bit FNV-1a: each byte is mixed in before the multiplication, so order matters; size 0 returns
// the starting value.
uint64_t hash_guest(const uint8_t* rdram, uint32_t addr, uint32_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t i = 0; i < size; ++i) {
        h ^= recomp::guest::load_u8(rdram, addr + i);
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string write_target_png(const uint8_t* rdram, uint32_t buffer, uint32_t width, uint32_t height, bool eight_bit,
                             const std::string& path) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t{width} * height * 3);
    // Copies the top three bits into the low ones so that the range reaches both ends: 31 becomes
    // 255, 16 becomes 132.
    auto expand5 = [](uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
    for (uint32_t i = 0; i < width * height; ++i) {
        uint16_t c;
        if (eight_bit) {
            c = load<uint16_t>(rdram, TextPalette.addr + 2u * recomp::guest::load_u8(rdram, buffer + i));
        } else {
            c = load<uint16_t>(rdram, buffer + 2 * i);
        }
        // Five bits each of red, green and blue from the top; the lowest bit is dropped.
        rgb.push_back(expand5(c >> 11 & 31));
        rgb.push_back(expand5(c >> 6 & 31));
        rgb.push_back(expand5(c >> 1 & 31));
    }
    const std::string raw = path + ".rgb";
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (f == nullptr) return {};
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose comes first in the test so that the file is closed even after a short write, and a
    // failure while flushing counts too.
    if (std::fclose(f) != 0 || !written) return {};
    const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                " -depth 8 rgb:'" + raw + "' -scale 400% '" + path + "'";
    const int status = std::system(command.c_str());
    std::remove(raw.c_str());
    return status == 0 ? path : std::string{};
}

}  // namespace game::testing
