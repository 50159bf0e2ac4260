#include "prism/common/fixed_matrix.h"

#include "prism/common/fixed_rect.h"

namespace Prism {

float4x4 FixedMatrix::toMatrix4x4() const {
    float4x4 m;
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            m[int(i)][int(j)] = toFloat(i, j);
        }
    }
    return m;
}

namespace {

int32_t elementToFixed(float value) {
    int32_t f = 0;
    truncateToInt32(value * 65536.0f, f);
    return f;
}

} // namespace

void FixedMatrix::modifyMatrix4x4Integer(float4x4 &m, uint32_t i, uint32_t j, int16_t integer) {
    const int32_t f = elementToFixed(m[int(i)][int(j)]);
    const int32_t v = int32_t((uint32_t(uint16_t(integer)) << 16) | (uint32_t(f) & 0xFFFFu));
    m[int(i)][int(j)] = float(v) * OneOver65536;
}

void FixedMatrix::modifyMatrix4x4Fraction(float4x4 &m, uint32_t i, uint32_t j, uint16_t fraction) {
    const int32_t f = elementToFixed(m[int(i)][int(j)]);
    const int32_t v = int32_t((uint32_t(f) & 0xFFFF0000u) | fraction);
    m[int(i)][int(j)] = float(v) * OneOver65536;
}

} // namespace Prism
