// A small zip writer for tests and fuzz seeds: stored, deflate and zstd members (the zip library
// of the machine writes no zstd), with every size, checksum and header field open to lies.
#pragma once

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace prism_zip {

constexpr uint16_t Stored = 0, Deflate = 8, Zstd = 93;

// One archive entry and the ways its headers may misstate it. The three int64_t overrides use -1
// for "tell the truth", so 0 is itself a lie that can be written, and a value of 0 or more is cut
// to 32 bits.
struct Member {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t method = Stored;
    uint16_t flags = 0;
    // Lies written into both headers instead of the true values, where set.
    int64_t uncompressedSize = -1;
    int64_t compressedSize = -1;
    int64_t crc = -1;
    // The bytes after the local header, when not the encoded data.
    const std::vector<uint8_t> *rawData = nullptr;
    bool badLocalSignature = false;
};

// Zip fields are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. Bits above
// the sixteenth are dropped, which means a name length or member count over 65535 wraps.
inline void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The negative window bits make zlib emit a bare deflate stream without its own header and
// trailer, as zip members require. The buffer is sized by deflateBound, so one Z_FINISH call
// completes the stream, and the resize then trims it to the bytes produced.
inline std::vector<uint8_t> deflateRaw(const std::vector<uint8_t> &data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef *>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::vector<uint8_t> zstdFrame(const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    return out;
}

// rawData wins over the method, so a header can claim deflate over arbitrary bytes. A method other
// than Deflate or Zstd stores the data unchanged, which also allows unknown method numbers.
inline std::vector<uint8_t> encode(const Member &m) {
    if (m.rawData != nullptr) return *m.rawData;
    if (m.method == Deflate) return deflateRaw(m.data);
    if (m.method == Zstd) return zstdFrame(m.data);
    return m.data;
}

inline std::vector<uint8_t> zipFile(const std::vector<Member> &members) {
    std::vector<uint8_t> out, central;
    for (const Member &m : members) {
        const std::vector<uint8_t> body = encode(m);
        // The checksum covers the plain data rather than the encoded body, and still does when
        // rawData replaces that body.
        const uint32_t crc = m.crc >= 0 ? uint32_t(m.crc) : uint32_t(crc32(0, m.data.data(), uInt(m.data.size())));
        const uint32_t compressed = m.compressedSize >= 0 ? uint32_t(m.compressedSize) : uint32_t(body.size());
        const uint32_t uncompressed = m.uncompressedSize >= 0 ? uint32_t(m.uncompressedSize) : uint32_t(m.data.size());
        // Taken before the local header is appended, because the central entry must point at the
        // header's first byte.
        const uint32_t offset = uint32_t(out.size());
        // The run of fields that local and central headers share in the same order, so any lie
        // appears identically in both.
        auto common = [&](std::vector<uint8_t> &b) {
            put16(b, 20);
            put16(b, m.flags);
            put16(b, m.method);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, crc);
            put32(b, compressed);
            put32(b, uncompressed);
            put16(b, uint32_t(m.name.size()));
            put16(b, 0);
        };
        put32(out, m.badLocalSignature ? 0x04034b51 : 0x04034b50);
        common(out);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), body.begin(), body.end());

        put32(central, 0x02014b50);
        put16(central, 0x031E);
        common(central);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.insert(central.end(), m.name.begin(), m.name.end());
    }
    // The directory starts where the last body ends, so this must be read before the directory is
    // appended.
    const uint32_t centralOffset = uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(members.size()));
    put16(out, uint32_t(members.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace prism_zip
