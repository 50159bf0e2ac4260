// View of the RSP's 4 KiB data memory. DMEM holds big-endian data as host-order 32-bit words,
// like guest RAM: byte a lives at host byte (a & 0xFFF) ^ 3, an even halfword at
// (a & 0xFFF) ^ 2. Every address wraps at 4 KiB, so no access leaves the block.
#ifndef RSP_DMEM_H
#define RSP_DMEM_H

#include <cstdint>
#include <cstring>

namespace rsp {

inline constexpr uint32_t kDmemSize = 0x1000;
inline constexpr uint32_t kDmemMask = kDmemSize - 1;

class Dmem {
public:
    explicit Dmem(uint8_t* bytes) : p_(bytes) {}

    uint8_t* data() const { return p_; }

    uint8_t u8(uint32_t a) const { return p_[(a & kDmemMask) ^ 3u]; }
    void set_u8(uint32_t a, uint8_t v) const { p_[(a & kDmemMask) ^ 3u] = v; }

    uint16_t u16(uint32_t a) const {
        if ((a & 1u) == 0) {
            uint16_t v;
            std::memcpy(&v, p_ + ((a & kDmemMask) ^ 2u), 2);
            return v;
        }
        return static_cast<uint16_t>((u8(a) << 8) | u8(a + 1));
    }
    int16_t s16(uint32_t a) const { return static_cast<int16_t>(u16(a)); }
    void set_u16(uint32_t a, uint16_t v) const {
        if ((a & 1u) == 0) {
            std::memcpy(p_ + ((a & kDmemMask) ^ 2u), &v, 2);
            return;
        }
        set_u8(a, static_cast<uint8_t>(v >> 8));
        set_u8(a + 1, static_cast<uint8_t>(v));
    }

    uint32_t u32(uint32_t a) const {
        if ((a & 3u) == 0) {
            uint32_t v;
            std::memcpy(&v, p_ + (a & kDmemMask), 4);
            return v;
        }
        return (uint32_t{u16(a)} << 16) | u16(a + 2);
    }
    void set_u32(uint32_t a, uint32_t v) const {
        if ((a & 3u) == 0) {
            std::memcpy(p_ + (a & kDmemMask), &v, 4);
            return;
        }
        set_u16(a, static_cast<uint16_t>(v >> 16));
        set_u16(a + 2, static_cast<uint16_t>(v));
    }

    // Aligned 16-byte line <-> eight elements (element i = the halfword at a + 2i).
    void load_line(uint16_t* e, uint32_t a) const {
        uint16_t h[8];
        std::memcpy(h, p_ + (a & kDmemMask & ~15u), 16);
        for (unsigned i = 0; i < 8; ++i) e[i] = h[i ^ 1];
    }
    void store_line(uint32_t a, const uint16_t* e) const {
        uint16_t h[8];
        for (unsigned i = 0; i < 8; ++i) h[i] = e[i ^ 1];
        std::memcpy(p_ + (a & kDmemMask & ~15u), h, 16);
    }

private:
    uint8_t* p_;
};

}  // namespace rsp

#endif
