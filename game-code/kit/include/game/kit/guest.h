// Typed access to guest memory for hand-written translated game code.
//
// Every access goes through the runtime's checked helpers (byte swizzle, range check), so a
// wrong address raises recomp::guest::GuestAccessError instead of touching host memory.
//
//   Global<float> FrameStep{0x8018257C};          // one guest variable, defined once per module
//   FrameStep(rdram) = 1.0f;                       // read and write through a reference proxy
//
//   struct SysMemBlock {                           // a guest record: named offsets, checked size
//       static constexpr uint32_t kSize = 16;
//       static constexpr Field<uint32_t> next{0x4};
//   };
//   View<SysMemBlock> block{rdram, addr};
//   block[SysMemBlock::next] = 0x80225800;
#ifndef GAME_KIT_GUEST_H
#define GAME_KIT_GUEST_H

#include <bit>
#include <cstdint>
#include <type_traits>

#include "recomp.h"
#include "recomp/guest_memory.h"

namespace game {

using GuestAddr = uint32_t;

// Guest address of the first byte past the console's 4 MiB of RAM.
inline constexpr GuestAddr kRamEnd = 0x80400000u;

inline bool in_console_ram(GuestAddr addr) { return addr >= 0x80000000u && addr < kRamEnd; }

// ---- scalar loads and stores -------------------------------------------------------------

template <typename T>
inline constexpr bool kGuestScalar =
    std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

template <typename T>
inline T load(const uint8_t* rdram, GuestAddr addr) {
    static_assert(kGuestScalar<T>);
    namespace g = recomp::guest;
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(g::load_u8(rdram, addr));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(g::load_u16(rdram, addr));
    } else if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(g::load_u32(rdram, addr));
    } else {
        return std::bit_cast<T>(g::load_u64(rdram, addr));
    }
}

template <typename T>
inline void store(uint8_t* rdram, GuestAddr addr, T value) {
    static_assert(kGuestScalar<T>);
    namespace g = recomp::guest;
    if constexpr (sizeof(T) == 1) {
        g::store_u8(rdram, addr, static_cast<uint8_t>(value));
    } else if constexpr (sizeof(T) == 2) {
        g::store_u16(rdram, addr, static_cast<uint16_t>(value));
    } else if constexpr (sizeof(T) == 4) {
        g::store_u32(rdram, addr, std::bit_cast<uint32_t>(value));
    } else {
        g::store_u64(rdram, addr, std::bit_cast<uint64_t>(value));
    }
}

// ---- reference proxy -----------------------------------------------------------------------

// A guest scalar seen through its address. Integer compound assignments wrap like the
// console's 32-bit arithmetic (done in the unsigned type, so no signed overflow).
template <typename T>
class Ref {
public:
    Ref(uint8_t* rdram, GuestAddr addr) : rdram_(rdram), addr_(addr) {}

    operator T() const { return load<T>(rdram_, addr_); }
    T get() const { return load<T>(rdram_, addr_); }
    GuestAddr addr() const { return addr_; }

    const Ref& operator=(T value) const {
        store<T>(rdram_, addr_, value);
        return *this;
    }
    const Ref& operator=(const Ref& other) const { return *this = other.get(); }

    const Ref& operator+=(T v) const { return *this = apply(get(), v, [](auto a, auto b) { return a + b; }); }
    const Ref& operator-=(T v) const { return *this = apply(get(), v, [](auto a, auto b) { return a - b; }); }
    const Ref& operator|=(T v) const requires std::is_integral_v<T> { return *this = static_cast<T>(get() | v); }
    const Ref& operator&=(T v) const requires std::is_integral_v<T> { return *this = static_cast<T>(get() & v); }
    const Ref& operator^=(T v) const requires std::is_integral_v<T> { return *this = static_cast<T>(get() ^ v); }

private:
    template <typename Op>
    static T apply(T a, T b, Op op) {
        if constexpr (std::is_integral_v<T>) {
            using U = std::make_unsigned_t<T>;
            return static_cast<T>(static_cast<U>(op(static_cast<U>(a), static_cast<U>(b))));
        } else {
            return op(a, b);
        }
    }

    uint8_t* rdram_;
    GuestAddr addr_;
};

// ---- globals and arrays --------------------------------------------------------------------

// One guest variable at a fixed address.
template <typename T>
struct Global {
    GuestAddr addr;
    Ref<T> operator()(uint8_t* rdram) const { return Ref<T>(rdram, addr); }
};

// A fixed-size guest array of scalars; an index outside it is a guest access error.
template <typename T, uint32_t N, uint32_t Stride = sizeof(T)>
struct GlobalArray {
    GuestAddr addr;
    static constexpr uint32_t kCount = N;
    GuestAddr at(uint32_t index) const {
        if (index >= N) throw recomp::guest::GuestAccessError(addr + index * Stride, sizeof(T));
        return addr + index * Stride;
    }
    Ref<T> operator()(uint8_t* rdram, uint32_t index) const { return Ref<T>(rdram, at(index)); }
};

// ---- records -------------------------------------------------------------------------------

template <typename T>
struct Field {
    uint32_t offset;
};

// A record nested inside another at a fixed offset.
template <typename R>
struct SubRecord {
    uint32_t offset;
};

// A record repeated inside another (arrays of records).
template <typename R, uint32_t N>
struct RecordArray {
    uint32_t offset;
    static constexpr uint32_t kCount = N;
};

template <typename R, typename T>
constexpr bool fits(Field<T> f) {
    return f.offset + sizeof(T) <= R::kSize;
}
template <typename R, typename S>
constexpr bool fits(SubRecord<S> f) {
    return f.offset + S::kSize <= R::kSize;
}
template <typename R, typename S, uint32_t N>
constexpr bool fits(RecordArray<S, N> f) {
    return f.offset + S::kSize * N <= R::kSize;
}

// A guest record seen at an address. No host struct is laid over guest memory: every field
// access is a checked load or store at base + offset.
template <typename R>
class View {
public:
    View(uint8_t* rdram, GuestAddr addr) : rdram_(rdram), addr_(addr) {}

    GuestAddr addr() const { return addr_; }
    uint8_t* rdram() const { return rdram_; }

    template <typename T>
    Ref<T> operator[](Field<T> f) const {
        return Ref<T>(rdram_, addr_ + f.offset);
    }
    template <typename S>
    View<S> operator[](SubRecord<S> f) const {
        return View<S>(rdram_, addr_ + f.offset);
    }
    template <typename S, uint32_t N>
    View<S> at(RecordArray<S, N> f, uint32_t index) const {
        if (index >= N) throw recomp::guest::GuestAccessError(addr_ + f.offset + index * S::kSize, S::kSize);
        return View<S>(rdram_, addr_ + f.offset + index * S::kSize);
    }
    // Guest address of a field, for handing it on to another function.
    template <typename T>
    GuestAddr addr_of(Field<T> f) const {
        return addr_ + f.offset;
    }
    template <typename S>
    GuestAddr addr_of(SubRecord<S> f) const {
        return addr_ + f.offset;
    }

private:
    uint8_t* rdram_;
    GuestAddr addr_;
};

// A fixed array of records at a guest address (the thread slots, the controller records).
template <typename R, uint32_t N>
struct GlobalRecords {
    GuestAddr addr;
    static constexpr uint32_t kCount = N;
    GuestAddr at(uint32_t index) const {
        if (index >= N) throw recomp::guest::GuestAccessError(addr + index * R::kSize, R::kSize);
        return addr + index * R::kSize;
    }
    View<R> operator()(uint8_t* rdram, uint32_t index) const { return View<R>(rdram, at(index)); }
    GuestAddr end() const { return addr + N * R::kSize; }
};

// A single record at a fixed guest address.
template <typename R>
struct GlobalRecord {
    GuestAddr addr;
    View<R> operator()(uint8_t* rdram) const { return View<R>(rdram, addr); }
};

// ---- byte blocks ---------------------------------------------------------------------------

inline uint8_t load_byte(const uint8_t* rdram, GuestAddr addr) { return recomp::guest::load_u8(rdram, addr); }
inline void store_byte(uint8_t* rdram, GuestAddr addr, uint8_t v) { recomp::guest::store_u8(rdram, addr, v); }

}  // namespace game

#endif
