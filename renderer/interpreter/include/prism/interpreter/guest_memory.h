#pragma once

#include <cstdint>
#include <cstring>

#include "recomp/guest_memory.h"

namespace Prism {

// Checked view of guest memory as the renderer addresses it: RDRAM offsets from 0. Every read
// and write the interpreter makes of guest memory, including the cursor's, goes through here,
// so addresses taken from commands never reach host memory outside the block.
class GuestMemory {
public:
    GuestMemory() = default;
    // Guest bytes lie swizzled within aligned 4-byte groups, so a trailing part-group could send a
    // checked byte read past the block: only whole groups are addressable.
    GuestMemory(uint8_t *base, uint32_t size) : base(base), size(size & ~3u) {}

    uint8_t *data() const { return base; }
    uint32_t bytes() const { return size; }
    bool valid(uint32_t offset, uint64_t count) const {
        return base != nullptr && offset <= size && count <= uint64_t(size) - offset;
    }

    // Guest-order accessors (bytes at v ^ 3, halfwords at v ^ 2); out-of-range reads give 0.
    uint32_t readU32(uint32_t offset) const {
        return valid(offset, 4) ? recomp::guest::raw_load_u32(base, toGuest(offset)) : 0;
    }
    uint16_t readU16(uint32_t offset) const {
        return valid(offset, 2) ? recomp::guest::raw_load_u16(base, toGuest(offset)) : 0;
    }
    uint8_t readU8(uint32_t offset) const { return valid(offset, 1) ? recomp::guest::raw_load_u8(base, toGuest(offset)) : 0; }
    int16_t readS16(uint32_t offset) const { return int16_t(readU16(offset)); }
    float readF32(uint32_t offset) const {
        const uint32_t bits = readU32(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool writeU32(uint32_t offset, uint32_t value) {
        if (!valid(offset, 4)) {
            return false;
        }
        recomp::guest::raw_store_u32(base, toGuest(offset), value);
        return true;
    }
    // Copies bytes exactly as they lie in host memory (guest words in host order); false and
    // nothing copied when the range leaves the block.
    bool copyHost(uint32_t offset, void *dst, uint32_t count) const {
        if (!valid(offset, count)) {
            return false;
        }
        std::memcpy(dst, base + offset, count);
        return true;
    }

private:
    static uint32_t toGuest(uint32_t offset) { return offset + recomp::guest::base_address; }

    uint8_t *base = nullptr;
    uint32_t size = 0;
};

} // namespace Prism
