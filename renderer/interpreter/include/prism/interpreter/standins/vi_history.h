#pragma once

// Stand-in for the screen update and the video-interface history: VI records are kept as the
// application hands them in, and each screen update is recorded instead of being presented. The
// screen-update and VI-renderer work replaces this file.

#include <cstdint>
#include <vector>

namespace Prism {

struct VI {
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t xScale = 0;
    uint32_t yScale = 0;

    bool visible() const { return (status & 3) != 0 && origin != 0; }
    uint32_t fbAddress() const { return origin & 0xFFFFFF; }
    uint8_t fbSiz() const { return (status & 3) == 3 ? 3 : 2; }
    // Width and height of the shown image.
    uint32_t fbWidth() const { return width; }
    uint32_t fbHeight() const { return ((yScale & 0xFFF) * 240u) >> 10; }
};

struct VIHistory {
    std::vector<VI> records;

    void push(const VI &vi) { records.push_back(vi); }
    const VI *top() const { return records.empty() ? nullptr : &records.back(); }
    // No frame factors are kept yet: no rate.
    uint32_t logicalRateFromFactors() const { return 0; }
};

struct ScreenUpdate {
    VI vi;
    bool early = false;
};

} // namespace Prism
