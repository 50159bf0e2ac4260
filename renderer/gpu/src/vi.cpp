/*
 * Decodes the packed video interface registers into the address, size, scale and gamma of the
 * image to show. Small helpers extract the bit fields, and the VI methods combine them. VIHistory
 * keeps recent states and factors in rings and derives a frame rate from the factors.
 */
#include "prism/gpu/vi.h"

#include <cmath>

namespace Prism {

namespace {

// Ranges pack the start in bits 16 to 25 and the end in bits 0 to 9: 0x006C02EC runs from 108 to
// 748.
uint32_t rangeStart(uint32_t reg) { return (reg >> 16) & 0x3FF; }
uint32_t rangeEnd(uint32_t reg) { return reg & 0x3FF; }
uint32_t scaleOf(uint32_t reg) { return reg & 0xFFF; }
uint32_t offsetOf(uint32_t reg) { return (reg >> 16) & 0xFFF; }

constexpr uint32_t StatusGamma = 1u << 3;
constexpr uint32_t StatusSerrate = 1u << 6;

} // namespace

float VI::gamma() const { return (status & StatusGamma) != 0 ? 1.0f / 2.2f : 1.0f; }

bool VI::visible() const { return pixelType() != 0 && rangeStart(hStart) != 0; }

uint8_t VI::fbSiz() const {
    switch (pixelType()) {
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

uint32_t VI::fbAddress() const {
    const uint32_t type = pixelType();
    if (type != 2 && type != 3) {
        return origin;
    }
    // One line in bytes, or two on the odd field of a serrated signal. At width 320, type 2 gives
    // 640 bytes, so origin 0x100280 yields 0x100000.
    uint64_t lineBytes = uint64_t(width) << (type == 2 ? 1 : 2);
    if ((status & StatusSerrate) != 0 && (vCurrent & 1) != 0) {
        lineBytes *= 2;
    }
    // An origin smaller than the step back would wrap below zero, so it is returned unchanged.
    return origin < lineBytes ? origin : uint32_t(origin - lineBytes);
}

VI::Size VI::fbSize() const {
    const uint32_t ys = scaleOf(yScale);
    if (width == 0 || ys == 0) {
        return {};
    }
    uint32_t w = width;
    if ((status & StatusSerrate) != 0) {
        const uint32_t xs = scaleOf(xScale);
        const float shown = xs == 0 ? 0.0f : float(int32_t(rangeEnd(hStart)) - int32_t(rangeStart(hStart))) / (1024.0f / float(xs));
        // Halves the width when far fewer pixels are shown than a line holds: width 640, a range
        // of 640 and scale 512 show 320, below 640 / 1.875 = 341.3.
        if (float(width) / 1.875f > shown) {
            w = width >> 1;
        }
    }
    const float lines = float(int32_t(rangeEnd(vStart)) - int32_t(rangeStart(vStart)));
    const float h = std::round(lines / ((2048.0f / float(ys)) * (float(w) / float(width))));
    // A range that ends before it starts shows nothing.
    if (!(h > 0.0f) || w == 0) {
        return {};
    }
    // Pads by two lines and rounds to a multiple of 4: a range of 474 at scale 1024 with full
    // width gives 237, then 239 / 4 rounds to 60, hence 240.
    return {w, uint32_t(4.0f * std::round((h + 2.0f) * 0.25f))};
}

float VI::xScaleFloat() const { return 1024.0f / float(scaleOf(xScale)); }
float VI::xOffsetFloat() const { return float(offsetOf(xScale)) / 1024.0f; }
float VI::yScaleFloat() const { return 1024.0f / float(scaleOf(yScale)); }
float VI::yOffsetFloat() const { return float(offsetOf(yScale)) / 1024.0f; }

// Compares geometry only. origin and status play no part, so images at different addresses can
// match.
bool VI::compatibleWith(const VI &o) const {
    return width == o.width && rangeStart(hStart) == rangeStart(o.hStart) && rangeEnd(hStart) == rangeEnd(o.hStart) &&
           rangeStart(vStart) == rangeStart(o.vStart) && rangeEnd(vStart) == rangeEnd(o.vStart) && scaleOf(xScale) == scaleOf(o.xScale) &&
           offsetOf(xScale) == offsetOf(o.xScale) && scaleOf(yScale) == scaleOf(o.yScale) && offsetOf(yScale) == offsetOf(o.yScale);
}

void VIHistory::pushVI(const VI &vi, uint32_t width) {
    viIndex = (viIndex + 1) % Size;
    entries[size_t(viIndex)] = {vi, width};
}

void VIHistory::pushFactor(uint32_t factor) {
    factorIndex = (factorIndex + 1) % Size;
    factors[size_t(factorIndex)] = factor;
}

uint32_t VIHistory::logicalRateFromFactors() const {
    // Needs three equal, nonzero factors: 2, 2, 2 gives 30, while 2, 3, 2 gives 0 for no steady
    // rate.
    if (factors[0] == 0 || factors[0] != factors[1] || factors[1] != factors[2]) {
        return 0;
    }
    return 60 / factors[0];
}

} // namespace Prism
