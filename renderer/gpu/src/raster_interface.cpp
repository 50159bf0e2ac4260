/*
 * Describes the vertex input of the raster pipelines, three separate streams of position, texture
 * coordinate and colour, and builds their multisampling setup.
 */
#include "prism/gpu/raster_interface.h"

namespace Prism {

const rhi::RenderInputSlot RasterInputSlots[3] = {
    {0, 16, rhi::RenderInputSlotClassification::PER_VERTEX},
    {1, 8, rhi::RenderInputSlotClassification::PER_VERTEX},
    {2, 16, rhi::RenderInputSlotClassification::PER_VERTEX},
};

// Each element sits alone in its own slot, so the slot strides equal the format sizes: four floats
// take 16 bytes, two take 8.
const rhi::RenderInputElement RasterInputElements[3] = {
    {"POSITION", 0, 0, rhi::RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, rhi::RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, rhi::RenderFormat::R32G32B32A32_FLOAT, 2, 0},
};

rhi::RenderMultisampling generateMultisamplingPattern(uint32_t sampleCount, bool sampleLocationsSupported) {
    rhi::RenderMultisampling ms;
    // Without support for custom sample locations, or for a count of 0 or 1, the default
    // description is returned and sampleCount isn't applied.
    if (!sampleLocationsSupported || sampleCount <= 1) return ms;
    ms.sampleCount = sampleCount;
    ms.sampleLocationsEnabled = true;
    static const rhi::RenderMultisamplingLocation two[] = {{2, 2}, {6, 6}};
    static const rhi::RenderMultisamplingLocation four[] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static const rhi::RenderMultisamplingLocation eight[] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    const rhi::RenderMultisamplingLocation *table = nullptr;
    uint32_t count = 0;
    if (sampleCount == 2) table = two, count = 2;
    if (sampleCount == 4) table = four, count = 4;
    if (sampleCount == 8) table = eight, count = 8;
    for (uint32_t i = 0; i < count; i++) ms.sampleLocations[i] = table[i];
    return ms;
}

} // namespace Prism
