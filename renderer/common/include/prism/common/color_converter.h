#pragma once

#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

// Conversions between float colours and the console's packed pixels and compressed depth.
struct ColorConverter {
    struct RGBA16 {
        static uint16_t toRGBA(float4 c);
        static float4 toRGBAF(uint16_t v);
    };
    struct RGBA32 {
        static uint32_t toRGBA(float4 c);
        static float4 toRGBAF(uint32_t v);
    };
    struct D16 {
        static float toF(uint16_t v);
    };
};

} // namespace Prism
