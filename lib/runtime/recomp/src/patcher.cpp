#include <recomp/patcher.h>

#include <array>
#include <cstring>
#include <limits>

namespace recomp::patcher {

namespace {

constexpr size_t footer_size = 12;

constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

// Relative offsets are signed 64-bit; a change that would overflow is malformed.
bool add_offset(int64_t& offset, int64_t delta) { return !__builtin_add_overflow(offset, delta, &offset); }

struct Patcher {
    std::span<const uint8_t> patch;
    std::span<const uint8_t> source;
    std::vector<uint8_t> output;
    uint64_t target_size = 0;
    size_t position = 0;
    int64_t source_offset = 0;
    int64_t target_offset = 0;

    // An action may not grow the image past the size the header promised.
    bool fits(uint64_t length) const { return length <= target_size - output.size(); }

    bool source_read(uint64_t length) {
        if (!fits(length)) return false;
        const uint64_t start = output.size();
        if (length > source.size() || start > source.size() - length) return false;
        output.insert(output.end(), source.begin() + static_cast<ptrdiff_t>(start),
                      source.begin() + static_cast<ptrdiff_t>(start + length));
        return true;
    }

    bool target_read(uint64_t length) {
        if (!fits(length)) return false;
        if (length > patch.size() - position) return false;
        output.insert(output.end(), patch.begin() + static_cast<ptrdiff_t>(position),
                      patch.begin() + static_cast<ptrdiff_t>(position + length));
        position += length;
        return true;
    }

    bool source_copy(uint64_t length) {
        if (position >= patch.size()) return false;
        int64_t delta = 0;
        if (!read_signed_number(patch, position, delta) || !add_offset(source_offset, delta)) return false;
        if (!fits(length)) return false;
        if (source_offset < 0 || length > source.size() || static_cast<uint64_t>(source_offset) > source.size() - length)
            return false;
        const auto from = source.begin() + source_offset;
        output.insert(output.end(), from, from + static_cast<ptrdiff_t>(length));
        source_offset += static_cast<int64_t>(length);
        return true;
    }

    bool target_copy(uint64_t length) {
        if (position >= patch.size()) return false;
        int64_t delta = 0;
        if (!read_signed_number(patch, position, delta) || !add_offset(target_offset, delta)) return false;
        if (!fits(length)) return false;
        if (target_offset < 0 || static_cast<uint64_t>(target_offset) >= output.size()) return false;
        // Byte by byte: a distance shorter than the length repeats a pattern.
        size_t from = static_cast<size_t>(target_offset);
        for (uint64_t i = 0; i < length; ++i) output.push_back(output[from++]);
        target_offset += static_cast<int64_t>(length);
        return true;
    }
};

}  // namespace

bool read_number(std::span<const uint8_t> data, size_t& position, uint64_t& value) {
    uint64_t result = 0;
    uint64_t factor = 1;
    size_t at = position;
    while (true) {
        if (at >= data.size()) return false;
        const uint8_t b = data[at++];
        result += (b & 0x7Fu) * factor;
        if (b & 0x80u) break;
        factor <<= 7;
        result += factor;
    }
    position = at;
    value = result;
    return true;
}

bool read_signed_number(std::span<const uint8_t> data, size_t& position, int64_t& value) {
    uint64_t raw = 0;
    if (!read_number(data, position, raw)) return false;
    const int64_t magnitude = static_cast<int64_t>(raw >> 1);
    value = (raw & 1) ? -magnitude : magnitude;
    return true;
}

bool read_u32(std::span<const uint8_t> data, size_t& position, uint32_t& value) {
    if (position > data.size() || data.size() - position < 4) return false;
    value = uint32_t{data[position]} | uint32_t{data[position + 1]} << 8 | uint32_t{data[position + 2]} << 16 |
            uint32_t{data[position + 3]} << 24;
    position += 4;
    return true;
}

uint32_t calculate_crc32(std::span<const uint8_t> data) {
    if (data.empty()) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) crc = crc_table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

int patch_rom(std::span<const uint8_t> rom, std::span<const uint8_t> patch, std::vector<uint8_t>& patched_rom) {
    if (patch.size() <= 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) return PatchMalformed;

    Patcher p{patch, rom, {}, 0, 4, 0, 0};
    uint64_t source_size = 0, metadata_size = 0;
    for (uint64_t* field : {&source_size, &p.target_size, &metadata_size}) {
        if (!read_number(patch, p.position, *field) || p.position >= patch.size()) return PatchMalformed;
    }
    if (metadata_size >= patch.size() - p.position) return PatchMalformed;
    p.position += metadata_size;

    if (source_size != rom.size()) return PatchWrongSource;
    if (p.target_size > max_target_size) return PatchMalformed;
    p.output.reserve(p.target_size);

    const size_t actions_end = patch.size() >= footer_size ? patch.size() - footer_size : 0;
    while (p.position < actions_end) {
        uint64_t action = 0;
        if (!read_number(patch, p.position, action)) return PatchMalformed;
        const uint64_t length = (action >> 2) + 1;
        bool ok = false;
        switch (action & 3) {
            case 0: ok = p.source_read(length); break;
            case 1: ok = p.target_read(length); break;
            case 2: ok = p.source_copy(length); break;
            case 3: ok = p.target_copy(length); break;
        }
        if (!ok || p.position > patch.size()) return PatchMalformed;
    }

    if (patch.size() < footer_size || p.position != actions_end) return PatchMalformed;
    uint32_t source_crc = 0, target_crc = 0, patch_crc = 0;
    if (!read_u32(patch, p.position, source_crc) || !read_u32(patch, p.position, target_crc) ||
        !read_u32(patch, p.position, patch_crc))
        return PatchMalformed;
    if (p.output.size() != p.target_size || source_crc != calculate_crc32(rom) ||
        target_crc != calculate_crc32(p.output) || patch_crc != calculate_crc32(patch.first(patch.size() - 4)))
        return PatchMalformed;

    patched_rom = std::move(p.output);
    return PatchApplied;
}

}  // namespace recomp::patcher
