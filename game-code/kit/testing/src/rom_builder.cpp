/*
 * Assembles ROM images for tests out of pieces placed at chosen offsets. The member writers end in
 * bytes, which enlarges the image when needed and overwrites what an earlier call put there, and
 * they return the builder so that calls can be chained. spi_container stands apart: it only
 * returns a packed container, which the caller then places.
 */
#include "game/testing/rom_builder.h"

namespace game::testing {

// Gaps below end read as zero, and a smaller end leaves the image as it is.
void RomBuilder::grow(size_t end) {
    if (end > bytes_.size()) bytes_.resize(end, 0);
}

RomBuilder& RomBuilder::bytes(uint32_t offset, const std::vector<uint8_t>& data) {
    // Widened before adding, so an offset near 4 GiB cannot wrap to a small size.
    grow(size_t{offset} + data.size());
    for (size_t i = 0; i < data.size(); ++i) bytes_[offset + i] = data[i];
    return *this;
}

RomBuilder& RomBuilder::text(uint32_t offset, std::string_view data) {
    return bytes(offset, std::vector<uint8_t>(data.begin(), data.end()));
}

RomBuilder& RomBuilder::u32(uint32_t offset, uint32_t value) {
    return bytes(offset, {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

RomBuilder& RomBuilder::words(uint32_t offset, const std::vector<uint32_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) u32(offset + 4 * static_cast<uint32_t>(i), values[i]);
    return *this;
}

// An 8-byte header, tag and big-endian length, precedes the raw data: 3 bytes of data take 11.
RomBuilder& RomBuilder::spi_stored(uint32_t offset, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c = {'S', 'P', 'I', 'N'};
    const uint32_t n = static_cast<uint32_t>(data.size());
    c.insert(c.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n)});
    c.insert(c.end(), data.begin(), data.end());
    return bytes(offset, c);
}

std::vector<uint8_t> spi_container(char method, uint32_t size, const std::vector<uint8_t>& flags,
                                   const std::vector<uint8_t>& nibbles, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> c = {'S', 'P', 'I', static_cast<uint8_t>(method)};
    auto put = [&](uint32_t v) {
        c.insert(c.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
    };
    // The size is written as given, not checked against the streams; their three lengths follow,
    // and the streams start at byte 20.
    put(size);
    put(static_cast<uint32_t>(flags.size()));
    put(static_cast<uint32_t>(nibbles.size()));
    put(static_cast<uint32_t>(bytes.size()));
    c.insert(c.end(), flags.begin(), flags.end());
    c.insert(c.end(), nibbles.begin(), nibbles.end());
    c.insert(c.end(), bytes.begin(), bytes.end());
    return c;
}

}  // namespace game::testing
