// The console's video-interface registers as the renderer reads them at a retrace, and the short
// history of distinct register sets from which the game's own frame rate is derived.
#pragma once

#include <array>
#include <cstdint>

#include "prism/common/math_types.h"

namespace Prism {

struct VI {
    // The fourteen registers in the console's order.
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t vIntr = 0;
    uint32_t vCurrent = 0;
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0;
    uint32_t vStart = 0;
    uint32_t vBurst = 0;
    uint32_t xScale = 0;
    uint32_t yScale = 0;

    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const Size &) const = default;
        bool isEmpty() const { return width == 0 || height == 0; }
    };

    uint32_t pixelType() const { return status & 3; }
    pmath::float4 viewRectangle() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    pmath::float4 cropRectangle() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    float gamma() const;
    bool visible() const;
    // 2 for 16-bit pixels, 3 for 32-bit ones, 0 for a type that cannot be shown from memory.
    uint8_t fbSiz() const;
    // Guest address of the first shown line: ORIGIN points one line (two with serrate on the
    // second field) past it.
    uint32_t fbAddress() const;
    // Width and height in pixels of the shown image; (0, 0) when the registers describe none
    // (WIDTH 0, a Y scale of 0, or a vertical range that ends before it starts).
    Size fbSize() const;
    float xScaleFloat() const;
    float xOffsetFloat() const;
    float yScaleFloat() const;
    float yOffsetFloat() const;
    // Same kind of image: width, horizontal and vertical ranges, scales and offsets.
    bool compatibleWith(const VI &other) const;
    bool operator==(const VI &) const = default;
};
static_assert(sizeof(VI) == 14 * 4);

struct VIHistory {
    struct Entry {
        VI vi;
        // Width of the frame buffer shown with the registers.
        uint32_t width = 0;
    };
    static constexpr int32_t Size = 3;

    std::array<Entry, Size> entries{};
    int32_t viIndex = 0;
    std::array<uint32_t, Size> factors{};
    int32_t factorIndex = 0;

    void pushVI(const VI &vi, uint32_t width);
    // VI interrupts between two changes of what the screen shows.
    void pushFactor(uint32_t factor);
    // 60 / factor when the last three factors agree (and are not 0); otherwise 0.
    uint32_t logicalRateFromFactors() const;
    const Entry &top() const { return entries[size_t(viIndex)]; }
};

} // namespace Prism
