/*
 * Generates the test ROMs and the IPS patch between them, with no real dump involved. A single
 * edit list drives both english_image, which applies the changes directly, and english_patch,
 * which encodes them as records, so applying the patch to the Japanese image should give the
 * English one byte for byte. The images and the patch are built once on first use and returned as
 * shared constants. The remaining functions reorder bytes, append IPS records, and read or write
 * whole files, throwing when a file cannot be opened.
 */
#include "synthetic_roms.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace launcher_test {

namespace {

constexpr uint32_t kJapaneseSize = 0x800000;
constexpr uint32_t kEnglishSize = 0x880000;

// One change the English patch makes: literal bytes, or a run of one byte.
struct Edit {
    // A non-zero run_length selects the run and literal is then ignored; otherwise the literal
    // bytes are used and must not be empty.
    uint32_t offset;
    Bytes literal;
    uint16_t run_length = 0;
    uint8_t fill = 0;
};

Bytes text_bytes(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// List order is part of the result: edits may overlap, and both users replay them from first to
// last.
const std::vector<Edit>& edits()
{
    static const std::vector<Edit> list = [] {
        std::vector<Edit> e;
        e.push_back({0x20, text_bytes("FALVANE ENGLISH     "), 0, 0});        // internal name
        // This lies inside the checksummed area that starts at 0x1000, so the English boot
        // checksum differs from the Japanese one.
        e.push_back({0x1040, text_bytes("Once upon a time, in the west..."), 0, 0}); // checksummed code
        e.push_back({0x2000, {}, 0x300, 0x20});                              // blank a text block
        // It falls within the run before it, which covers 0x2000 to 0x22FF. A patcher that
        // reordered records would blank this text.
        e.push_back({0x2100, text_bytes("overlap"), 0, 0});                  // later record wins
        // Eight bytes from 0x7FFFF8 end exactly at 0x800000, the last place inside the Japanese
        // size.
        e.push_back({0x7FFFF8, text_bytes("ENDOFJP!"), 0, 0});
        // 0xFFFF is the longest run a 16-bit length can hold. It ends at 0x80FFFE, so the byte at
        // 0x80FFFF stays zero.
        e.push_back({0x800000, {}, 0xFFFF, 0xFF});                           // new data area
        e.push_back({0x810000, {}, 0x1234, 0xA5});
        // 0x811234 .. 0x87FFEF stays zero: nothing covers it.
        e.push_back({0x87FFF0, text_bytes("LAST SIXTEEN BYT"), 0, 0});      // ends at the English size
        return e;
    }();
    return list;
}

// A xorshift step. A state of zero would stay zero for good, so the seed must be non-zero.
uint32_t next_random(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

const Bytes& japanese_image()
{
    static const Bytes image = [] {
        Bytes b(kJapaneseSize);
        // The fixed seed makes the data repeatable, so the checksum generator and the tests, as
        // separate programs, see the same image.
        uint32_t state = 0x1234567u;
        for (std::size_t i = 0; i < b.size(); i += 4) {
            const uint32_t v = next_random(state);
            std::memcpy(&b[i], &v, 4);
        }
        // Written over the random data after the fill; 80 37 12 40 is the header word that marks
        // z64 order.
        const uint8_t header[] = {0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F, 0x80, 0x00, 0x04, 0x00};
        std::memcpy(b.data(), header, sizeof header);
        const Bytes name = text_bytes("FALVANE TEST ROM    ");
        std::memcpy(&b[0x20], name.data(), name.size());
        return b;
    }();
    return image;
}

const Bytes& english_image()
{
    static const Bytes image = [] {
        Bytes b = japanese_image();
        // The image must grow before the edits run, because several write past 0x800000. The added
        // bytes are zero, and a patcher has to fill uncovered gaps the same way.
        b.resize(kEnglishSize, 0);
        for (const Edit& e : edits()) {
            if (e.run_length != 0) {
                std::memset(&b[e.offset], e.fill, e.run_length);
            } else {
                std::memcpy(&b[e.offset], e.literal.data(), e.literal.size());
            }
        }
        return b;
    }();
    return image;
}

const Bytes& english_patch()
{
    static const Bytes patch = [] {
        Bytes p = ips_header();
        for (const Edit& e : edits()) {
            if (e.run_length != 0) {
                ips_run(p, e.offset, e.run_length, e.fill);
            } else {
                ips_literal(p, e.offset, e.literal);
            }
        }
        ips_eof(p);
        return p;
    }();
    return patch;
}

Bytes to_v64(std::span<const uint8_t> z64)
{
    Bytes out(z64.begin(), z64.end());
    // Pairs are swapped, so 80 37 12 40 becomes 37 80 40 12. An odd last byte stays where it is.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        std::swap(out[i], out[i + 1]);
    }
    return out;
}

Bytes to_n64(std::span<const uint8_t> z64)
{
    Bytes out(z64.begin(), z64.end());
    // Whole words are reversed, so 80 37 12 40 becomes 40 12 37 80. Up to three trailing bytes
    // stay unchanged.
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        std::swap(out[i], out[i + 3]);
        std::swap(out[i + 1], out[i + 2]);
    }
    return out;
}

Bytes ips_header()
{
    return text_bytes("PATCH");
}

void ips_literal(Bytes& patch, uint32_t offset, std::span<const uint8_t> data)
{
    // In IPS a size of zero marks a run record, so an empty literal would be misread, and the size
    // field has only 16 bits.
    if (data.empty() || data.size() > 0xFFFF) {
        throw std::invalid_argument("ips_literal: size must be 1..65535");
    }
    // Offset and size are big-endian: 8 bytes at 0x7FFFF8 give 7F FF F8 00 08. The offset field
    // keeps 24 bits, so it must stay below 0x1000000.
    const uint8_t head[] = {uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset),
                            uint8_t(data.size() >> 8), uint8_t(data.size())};
    patch.insert(patch.end(), std::begin(head), std::end(head));
    patch.insert(patch.end(), data.begin(), data.end());
}

void ips_run(Bytes& patch, uint32_t offset, uint16_t length, uint8_t fill)
{
    // The two zero bytes stand in the size field and announce a run. 0x300 bytes of 0x20 at 0x2000
    // become 00 20 00 00 00 03 00 20.
    const uint8_t rec[] = {uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset), 0, 0,
                           uint8_t(length >> 8),  uint8_t(length),      fill};
    patch.insert(patch.end(), std::begin(rec), std::end(rec));
}

void ips_eof(Bytes& patch)
{
    patch.insert(patch.end(), {'E', 'O', 'F'});
}

void write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Bytes read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    in.seekg(0, std::ios::end);
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string read_text(const std::filesystem::path& path)
{
    const Bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    write_bytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace launcher_test
