#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Prism {

struct State;

// One 64-bit command read in place: guest words lie in host order, so no swapping is needed.
struct DisplayList {
    uint32_t w0 = 0;
    uint32_t w1 = 0;

    uint32_t p0(uint8_t bitOffset, uint8_t bitCount) const { return field(w0, bitOffset, bitCount); }
    uint32_t p1(uint8_t bitOffset, uint8_t bitCount) const { return field(w1, bitOffset, bitCount); }

private:
    static uint32_t field(uint32_t w, uint8_t offset, uint8_t count) {
        if (offset >= 32) {
            return 0;
        }
        const uint32_t shifted = w >> offset;
        return count >= 32 ? shifted : shifted & ((1u << count) - 1u);
    }
};
static_assert(sizeof(DisplayList) == 8);

using GBIFunction = void (*)(State *, DisplayList **);
using GBIResetFunction = void (*)(State *);

enum class GBIUCode : uint32_t {
    Unknown = 0,
    RDP = 1,
    F3D = 2,
    F3DGOLDEN = 3,
    F3DPD = 4,
    F3DWAVE = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
};
constexpr uint32_t GBIUCodeCount = 12;

// Identifiers of the constants whose numeric value differs between families.
enum class F3DENUM : uint32_t {
    G_MTX_MODELVIEW = 0,
    G_MTX_PROJECTION = 1,
    G_MTX_MUL = 2,
    G_MTX_LOAD = 3,
    G_MTX_NOPUSH = 4,
    G_MTX_PUSH = 5,
    G_TEXTURE_ENABLE = 6,
    G_SHADING_SMOOTH = 7,
    G_CULL_FRONT = 8,
    G_CULL_BACK = 9,
    G_CULL_BOTH = 10,
};

struct GBIFlags {
    bool lx = false;
    bool noN = false;
    bool rej = false;
    bool computeMVP = false;
    bool pointLighting = false;
    bool operator==(const GBIFlags &) const = default;
};

// The command table of one microcode family.
struct GBI {
    GBIUCode ucode = GBIUCode::Unknown;
    GBIResetFunction resetFromTask = nullptr;
    GBIResetFunction resetFromLoad = nullptr;
    std::array<GBIFunction, 256> map{};
    std::unordered_map<F3DENUM, uint32_t> constants;
    GBIFlags flags;

};

} // namespace Prism
