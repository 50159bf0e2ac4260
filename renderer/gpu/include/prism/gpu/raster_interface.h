// What every raster pipeline is built from: the creation record, the fixed vertex input and the
// multisampling pattern. The raster shaders themselves build on these.
#pragma once

#include "rhi/rhi.h"

#include <cstdint>
#include <vector>

namespace Prism {

struct PipelineCreation {
    rhi::RenderDevice *device = nullptr;
    const rhi::RenderPipelineLayout *pipelineLayout = nullptr;
    const rhi::RenderShader *vertexShader = nullptr;
    const rhi::RenderShader *pixelShader = nullptr;
    bool alphaBlend = false;
    bool culling = false;
    bool NoN = false;
    bool zCmp = false;
    bool zUpd = false;
    bool cvgAdd = false;
    bool usesHDR = false;
    std::vector<rhi::RenderSpecConstant> specConstants;
    rhi::RenderMultisampling multisampling;
};

// Three per-vertex buffers: position (4 floats), texture coordinate (2 floats), colour (4 floats).
extern const rhi::RenderInputSlot RasterInputSlots[3];
extern const rhi::RenderInputElement RasterInputElements[3];

// Sample pattern for a sample count. Devices without custom sample locations get one sample,
// whatever was asked for; 2, 4 and 8 samples get the fixed tables, other counts above 1 zeros.
rhi::RenderMultisampling generateMultisamplingPattern(uint32_t sampleCount, bool sampleLocationsSupported);

// Raster-module texture slots per array on a device without descriptor indexing (the modules
// declare exactly this many).
constexpr uint32_t RasterTextureArrayFallbackSize = 32;
// Texture slots a raster array declares on a device with descriptor indexing.
constexpr uint32_t RasterTextureArrayMaxSize = 8192;

} // namespace Prism
