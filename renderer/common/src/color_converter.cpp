#include "prism/common/color_converter.h"

#include <algorithm>

namespace Prism {

namespace {

// 0..1 to 0..255; exact halves round down. NaN compares false everywhere and lands on 0.
uint32_t quantise(float v) {
    const float x = v * 255.0f;
    if (x > 255.0f) {
        return 255;
    }
    if (!(x > 0.0f)) {
        return 0;
    }
    const uint32_t t = uint32_t(x);
    return (x - float(t) > 0.5f) ? t + 1 : t;
}

} // namespace

uint16_t ColorConverter::RGBA16::toRGBA(float4 c) {
    const uint32_t r = quantise(c.x), g = quantise(c.y), b = quantise(c.z), a = quantise(c.w);
    return uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a != 0 ? 1 : 0));
}

float4 ColorConverter::RGBA16::toRGBAF(uint16_t v) {
    const auto widen = [](uint32_t c5) { return float((c5 << 3) | (c5 >> 2)) / 255.0f; };
    return {widen((v >> 11) & 0x1F), widen((v >> 6) & 0x1F), widen((v >> 1) & 0x1F), (v & 1) ? 1.0f : 0.0f};
}

uint32_t ColorConverter::RGBA32::toRGBA(float4 c) {
    return (quantise(c.x) << 24) | (quantise(c.y) << 16) | (quantise(c.z) << 8) | quantise(c.w);
}

float4 ColorConverter::RGBA32::toRGBAF(uint32_t v) {
    return {float(v >> 24) / 255.0f, float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
            float(v & 0xFF) / 255.0f};
}

float ColorConverter::D16::toF(uint16_t v) {
    const uint32_t e = v >> 13;
    const uint32_t m = (v >> 2) & 0x7FF;
    const uint32_t value = (m << (6 - std::min(e, 6u))) + 0x40000 - (0x40000 >> e);
    return float(double(value) / 262143.0);
}

} // namespace Prism
