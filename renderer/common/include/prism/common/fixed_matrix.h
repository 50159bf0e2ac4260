#pragma once

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

// The console's s15.16 matrix exactly as it lies in guest memory: 16 integer halves, then 16
// fraction halves. Guest words are stored in host order, so the two halves of every word trade
// places: element (i, j) lives at index 4i + (j ^ 1) of each block.
struct FixedMatrix {
    int16_t integer[16];
    uint16_t fraction[16];

    static constexpr float OneOver65536 = 1.0f / 65536.0f;

    static float fixedToFloat(int16_t integer, uint16_t fraction) {
        const int32_t v = int32_t((uint32_t(uint16_t(integer)) << 16) | fraction);
        return float(v) * OneOver65536;
    }
    float toFloat(uint32_t i, uint32_t j) const {
        const uint32_t k = 4 * i + (j ^ 1);
        return fixedToFloat(integer[k], fraction[k]);
    }
    float4x4 toMatrix4x4() const;
    static void modifyMatrix4x4Integer(float4x4 &m, uint32_t i, uint32_t j, int16_t integer);
    static void modifyMatrix4x4Fraction(float4x4 &m, uint32_t i, uint32_t j, uint16_t fraction);
};
static_assert(sizeof(FixedMatrix) == 64);

} // namespace Prism
