#include "prism/common/fixed_rect.h"

#include <cmath>

namespace Prism {

namespace {

// Whole-pixel bound scaled and rounded; huge products are already whole.
int32_t scaledBound(int32_t pixels, float scale, bool roundUp) {
    float v = float(pixels) * scale;
    if (std::fabs(v) < 8388608.0f) {
        v = roundUp ? std::ceil(v) : std::floor(v);
    }
    int32_t r = 0;
    if (!truncateToInt32(v, r)) {
        return roundUp ? INT32_MIN : INT32_MAX;
    }
    return int32_t(uint32_t(r) << 2);
}

} // namespace

FixedRect FixedRect::scaled(float sx, float sy) const {
    return FixedRect(scaledBound(left(false), sx, false), scaledBound(top(false), sy, false),
                     scaledBound(right(true), sx, true), scaledBound(bottom(true), sy, true));
}

} // namespace Prism
