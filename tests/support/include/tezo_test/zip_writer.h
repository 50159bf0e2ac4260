// A small zip writer for tests: stored (uncompressed) members with correct CRCs, or with sizes
// and names that lie, as hostile archives have them.
#ifndef TEZO_TEST_ZIP_WRITER_H
#define TEZO_TEST_ZIP_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace tezo_test {

// With declared_size set, only the header sizes change: the data is still written in full and its
// CRC is the real one.
struct ZipMember {
    std::string name;
    std::string data;
    // Sizes written in the headers in place of the real ones.
    std::optional<uint32_t> declared_size;
};

// Writes each local header with its data to `out` and collects the directory entries in `central`,
// which is appended at the end. One member "a" holding "hi" takes 30 + 1 + 2 = 33 bytes, so the
// directory starts at 33. It is 47 bytes long, and the 22-byte end record brings the archive to
// 102.
inline std::vector<uint8_t> make_zip(const std::vector<ZipMember>& members) {
    std::vector<uint8_t> out, central;
    // Lowest byte first, as zip requires. Only 16 bits are kept, so name lengths and the member
    // count must stay below 65536.
    auto u16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        u16(v, x & 0xFFFF);
        u16(v, x >> 16);
    };
    for (const ZipMember& m : members) {
        // Taken before the header is written, because the directory entry must point at the start
        // of the local header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
        const uint32_t size = m.declared_size.value_or(static_cast<uint32_t>(m.data.size()));
        // Local header.
        u32(out, 0x04034b50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
        // The same size is written twice, as compressed and uncompressed, since stored data has
        // equal sizes.
        u32(out, crc); u32(out, size); u32(out, size);
        u16(out, static_cast<uint32_t>(m.name.size())); u16(out, 0);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), m.data.begin(), m.data.end());
        // Central directory entry.
        u32(central, 0x02014b50); u16(central, 20); u16(central, 10); u16(central, 0); u16(central, 0);
        u16(central, 0); u16(central, 0x21);
        u32(central, crc); u32(central, size); u32(central, size);
        u16(central, static_cast<uint32_t>(m.name.size())); u16(central, 0); u16(central, 0);
        u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset);
        central.insert(central.end(), m.name.begin(), m.name.end());
    }
    // Read before the directory is appended, as the end record needs the position where it begins.
    const uint32_t central_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
    u16(out, static_cast<uint32_t>(members.size())); u16(out, static_cast<uint32_t>(members.size()));
    u32(out, static_cast<uint32_t>(central.size())); u32(out, central_offset); u16(out, 0);
    return out;
}

}  // namespace tezo_test

#endif
