// Checked access to guest memory from host code.
//
// Guest addresses are 32-bit KSEG0 addresses based at 0x80000000. The host block keeps guest
// 32-bit words in host byte order, so a guest byte at v lives at host offset (v ^ 3) and a
// halfword at (v ^ 2). Every helper here rejects addresses outside the readable and writable
// window, so input that names guest memory never reaches host memory outside it.
//
// Throwing forms (load_*/store_*/copy_*) raise GuestAccessError; try_* forms return false and
// leave guest memory untouched. Nothing here depends on the rest of the runtime.
#ifndef RECOMP_GUEST_MEMORY_H
#define RECOMP_GUEST_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <recomp/byteswap.h>

namespace recomp::guest {

// Guest address of host offset 0.
inline constexpr uint32_t base_address = 0x80000000u;
// Readable and writable part of the reservation.
inline constexpr uint32_t memory_size = 512u * 1024u * 1024u;
// Address space reserved for guest memory (the rest stays inaccessible, so any 32-bit
// offset computed by translated code stays inside the reservation).
inline constexpr uint64_t reservation_size = 4ull * 1024u * 1024u * 1024u;
// First guest address past the window.
inline constexpr uint64_t end_address = uint64_t{base_address} + memory_size;

// True when [addr, addr + size) lies inside guest memory. Size 0 is valid at any address
// inside the window or at its end.
constexpr bool is_valid_range(uint32_t addr, uint64_t size) {
    return addr >= base_address && addr <= end_address && size <= end_address - addr;
}

constexpr bool is_valid_address(uint32_t addr) { return is_valid_range(addr, 1); }

// The guest (KSEG0) address of a physical address as display lists and DMA registers carry them.
constexpr uint32_t from_physical(uint32_t physical) { return (physical & 0x1FFFFFFFu) | base_address; }

// The guest address held in a register (low 32 bits of the sign-extended value).
constexpr uint32_t from_register(uint64_t reg) { return static_cast<uint32_t>(reg); }

// Host offset of guest address addr (unchecked; callers check first).
constexpr uint32_t offset_of(uint32_t addr) { return addr - base_address; }

class GuestAccessError : public std::out_of_range {
public:
    GuestAccessError(uint32_t addr, uint64_t size)
        : std::out_of_range(describe(addr, size)), addr_(addr), size_(size) {}
    uint32_t address() const { return addr_; }
    uint64_t size() const { return size_; }

    static std::string describe(uint32_t addr, uint64_t size) {
        char text[96];
        std::snprintf(text, sizeof(text), "guest range 0x%08X + 0x%llX lies outside guest memory",
                      addr, static_cast<unsigned long long>(size));
        return text;
    }

private:
    uint32_t addr_;
    uint64_t size_;
};

inline void check_range(uint32_t addr, uint64_t size) {
    if (!is_valid_range(addr, size)) throw GuestAccessError(addr, size);
}

namespace detail {
inline uint32_t bswap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint32_t load_host32(const uint8_t* p) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
}
inline void store_host32(uint8_t* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }

// Unchecked byte-order conversions between a stream in guest order and guest memory.
inline void stream_to_guest(uint8_t* rdram, uint32_t addr, const uint8_t* src, size_t size) {
    uint32_t off = offset_of(addr);
    // Head bytes up to a word boundary.
    while (size != 0 && (off & 3u) != 0) {
        rdram[off ^ 3u] = *src++;
        ++off;
        --size;
    }
    // Whole words: the stream's big-endian word is the host word.
    const size_t words = size / 4;
    recomp::byteswap::reverse_words(rdram + off, src, words);
    src += words * 4;
    off += static_cast<uint32_t>(words * 4);
    size -= words * 4;
    while (size != 0) {
        rdram[off ^ 3u] = *src++;
        ++off;
        --size;
    }
}

inline void guest_to_stream(const uint8_t* rdram, uint32_t addr, uint8_t* dst, size_t size) {
    uint32_t off = offset_of(addr);
    while (size != 0 && (off & 3u) != 0) {
        *dst++ = rdram[off ^ 3u];
        ++off;
        --size;
    }
    const size_t words = size / 4;
    recomp::byteswap::reverse_words(dst, rdram + off, words);
    dst += words * 4;
    off += static_cast<uint32_t>(words * 4);
    size -= words * 4;
    while (size != 0) {
        *dst++ = rdram[off ^ 3u];
        ++off;
        --size;
    }
}
}  // namespace detail

// Unchecked single accesses, for callers that checked the whole range already.
inline uint8_t raw_load_u8(const uint8_t* rdram, uint32_t addr) { return rdram[offset_of(addr) ^ 3u]; }
inline void raw_store_u8(uint8_t* rdram, uint32_t addr, uint8_t v) { rdram[offset_of(addr) ^ 3u] = v; }
inline uint16_t raw_load_u16(const uint8_t* rdram, uint32_t addr) {
    if ((addr & 1u) == 0) {
        uint16_t v;
        __builtin_memcpy(&v, rdram + (offset_of(addr) ^ 2u), 2);
        return v;
    }
    return static_cast<uint16_t>((raw_load_u8(rdram, addr) << 8) | raw_load_u8(rdram, addr + 1));
}
inline void raw_store_u16(uint8_t* rdram, uint32_t addr, uint16_t v) {
    if ((addr & 1u) == 0) {
        __builtin_memcpy(rdram + (offset_of(addr) ^ 2u), &v, 2);
        return;
    }
    raw_store_u8(rdram, addr, static_cast<uint8_t>(v >> 8));
    raw_store_u8(rdram, addr + 1, static_cast<uint8_t>(v));
}
inline uint32_t raw_load_u32(const uint8_t* rdram, uint32_t addr) {
    if ((addr & 3u) == 0) return detail::load_host32(rdram + offset_of(addr));
    uint8_t b[4];
    detail::guest_to_stream(rdram, addr, b, 4);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
inline void raw_store_u32(uint8_t* rdram, uint32_t addr, uint32_t v) {
    if ((addr & 3u) == 0) {
        detail::store_host32(rdram + offset_of(addr), v);
        return;
    }
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    detail::stream_to_guest(rdram, addr, b, 4);
}

// Checked single accesses. Misaligned addresses are served byte by byte in guest order.
inline uint8_t load_u8(const uint8_t* rdram, uint32_t addr) {
    check_range(addr, 1);
    return raw_load_u8(rdram, addr);
}
inline uint16_t load_u16(const uint8_t* rdram, uint32_t addr) {
    check_range(addr, 2);
    return raw_load_u16(rdram, addr);
}
inline uint32_t load_u32(const uint8_t* rdram, uint32_t addr) {
    check_range(addr, 4);
    return raw_load_u32(rdram, addr);
}
// Doubleword: high word at addr, low word at addr + 4.
inline uint64_t load_u64(const uint8_t* rdram, uint32_t addr) {
    check_range(addr, 8);
    return (uint64_t{raw_load_u32(rdram, addr)} << 32) | raw_load_u32(rdram, addr + 4);
}
inline float load_f32(const uint8_t* rdram, uint32_t addr) {
    uint32_t bits = load_u32(rdram, addr);
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
}

inline void store_u8(uint8_t* rdram, uint32_t addr, uint8_t v) {
    check_range(addr, 1);
    raw_store_u8(rdram, addr, v);
}
inline void store_u16(uint8_t* rdram, uint32_t addr, uint16_t v) {
    check_range(addr, 2);
    raw_store_u16(rdram, addr, v);
}
inline void store_u32(uint8_t* rdram, uint32_t addr, uint32_t v) {
    check_range(addr, 4);
    raw_store_u32(rdram, addr, v);
}
inline void store_u64(uint8_t* rdram, uint32_t addr, uint64_t v) {
    check_range(addr, 8);
    raw_store_u32(rdram, addr, static_cast<uint32_t>(v >> 32));
    raw_store_u32(rdram, addr + 4, static_cast<uint32_t>(v));
}
inline void store_f32(uint8_t* rdram, uint32_t addr, float f) {
    uint32_t bits;
    __builtin_memcpy(&bits, &f, 4);
    store_u32(rdram, addr, bits);
}

// Non-throwing forms.
inline bool try_load_u8(const uint8_t* rdram, uint32_t addr, uint8_t& out) {
    if (!is_valid_range(addr, 1)) return false;
    out = raw_load_u8(rdram, addr);
    return true;
}
inline bool try_load_u16(const uint8_t* rdram, uint32_t addr, uint16_t& out) {
    if (!is_valid_range(addr, 2)) return false;
    out = raw_load_u16(rdram, addr);
    return true;
}
inline bool try_load_u32(const uint8_t* rdram, uint32_t addr, uint32_t& out) {
    if (!is_valid_range(addr, 4)) return false;
    out = raw_load_u32(rdram, addr);
    return true;
}
inline bool try_store_u8(uint8_t* rdram, uint32_t addr, uint8_t v) {
    if (!is_valid_range(addr, 1)) return false;
    raw_store_u8(rdram, addr, v);
    return true;
}
inline bool try_store_u16(uint8_t* rdram, uint32_t addr, uint16_t v) {
    if (!is_valid_range(addr, 2)) return false;
    raw_store_u16(rdram, addr, v);
    return true;
}
inline bool try_store_u32(uint8_t* rdram, uint32_t addr, uint32_t v) {
    if (!is_valid_range(addr, 4)) return false;
    raw_store_u32(rdram, addr, v);
    return true;
}

// Byte streams in guest order (src[i] is the guest byte at addr + i), as the console's DMA
// sees memory.
inline bool try_copy_to_guest(uint8_t* rdram, uint32_t addr, const void* src, size_t size) {
    if (!is_valid_range(addr, size)) return false;
    detail::stream_to_guest(rdram, addr, static_cast<const uint8_t*>(src), size);
    return true;
}
inline bool try_copy_from_guest(const uint8_t* rdram, void* dst, uint32_t addr, size_t size) {
    if (!is_valid_range(addr, size)) return false;
    detail::guest_to_stream(rdram, addr, static_cast<uint8_t*>(dst), size);
    return true;
}
inline void copy_to_guest(uint8_t* rdram, uint32_t addr, const void* src, size_t size) {
    check_range(addr, size);
    detail::stream_to_guest(rdram, addr, static_cast<const uint8_t*>(src), size);
}
inline void copy_from_guest(const uint8_t* rdram, void* dst, uint32_t addr, size_t size) {
    check_range(addr, size);
    detail::guest_to_stream(rdram, addr, static_cast<uint8_t*>(dst), size);
}

// Guest-to-guest copy with memmove semantics, byte order kept.
inline void copy_within_guest(uint8_t* rdram, uint32_t dst, uint32_t src, size_t size) {
    check_range(dst, size);
    check_range(src, size);
    if (((dst | src) & 3u) == 0 && (size & 3u) == 0) {
        __builtin_memmove(rdram + offset_of(dst), rdram + offset_of(src), size);
        return;
    }
    if (dst <= src || dst >= src + size) {
        for (size_t i = 0; i < size; ++i)
            raw_store_u8(rdram, dst + static_cast<uint32_t>(i), raw_load_u8(rdram, src + static_cast<uint32_t>(i)));
    } else {
        for (size_t i = size; i-- > 0;)
            raw_store_u8(rdram, dst + static_cast<uint32_t>(i), raw_load_u8(rdram, src + static_cast<uint32_t>(i)));
    }
}

inline void fill_guest(uint8_t* rdram, uint32_t addr, uint8_t value, size_t size) {
    check_range(addr, size);
    // Whole words hold the same bytes in either order.
    if (((addr | size) & 3u) == 0) {
        __builtin_memset(rdram + offset_of(addr), value, size);
        return;
    }
    for (size_t i = 0; i < size; ++i) raw_store_u8(rdram, addr + static_cast<uint32_t>(i), value);
}

// Host pointer to the aligned guest word at addr, for callers that work on whole words.
inline uint32_t* word_pointer(uint8_t* rdram, uint32_t addr) {
    check_range(addr, 4);
    if ((addr & 3u) != 0) throw GuestAccessError(addr, 4);
    return reinterpret_cast<uint32_t*>(rdram + offset_of(addr));
}

// Reads a NUL-terminated guest string of at most max_len bytes.
inline std::string load_string(const uint8_t* rdram, uint32_t addr, size_t max_len = 4096) {
    std::string out;
    for (size_t i = 0; i < max_len; ++i) {
        uint8_t c = load_u8(rdram, addr + static_cast<uint32_t>(i));
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace recomp::guest

#endif
