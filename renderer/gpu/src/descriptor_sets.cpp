/*
 * Lays out the descriptor sets of the framebuffer renderer: common parameters and buffers, the
 * texture array, and the inputs taken from a frame buffer. Each constructor adds its ranges in
 * binding order, keeps the indices that callers need, and creates the set last, once the layout is
 * complete. With a null device only the layout is built.
 */
#include "prism/gpu/descriptor_sets.h"

#include "prism/gpu/raster_interface.h"
#include "prism/gpu/shader_library.h"

#include <algorithm>

namespace Prism {

using RT = rhi::RenderDescriptorRangeType;

FramebufferRendererDescriptorCommonSet::FramebufferRendererDescriptorCommonSet(const SamplerLibrary &samplerLibrary, bool raytracing, rhi::RenderDevice *device) {
    frParams = addRange(RT::CONSTANT_BUFFER, 1);
    instanceRDPParams = addRange(RT::STRUCTURED_BUFFER, 2);
    rdpTiles = addRange(RT::STRUCTURED_BUFFER, 3);
    gpuTiles = addRange(RT::STRUCTURED_BUFFER, 4);
    instanceRenderIndices = addRange(RT::STRUCTURED_BUFFER, 5);
    dynamicRenderParams = addRange(RT::STRUCTURED_BUFFER, 6);
    for (uint32_t i = 0; i < 9; i++) samplers[i] = addRange(RT::SAMPLER, 7 + i, 1, samplerLibrary.linear.rasterSampler(i));
    // The nine linear samplers hold bindings 7 to 15 and the nine nearest ones 16 to 24, so the
    // second half of the array mirrors the first.
    for (uint32_t i = 0; i < 9; i++) samplers[9 + i] = addRange(RT::SAMPLER, 16 + i, 1, samplerLibrary.nearest.rasterSampler(i));
    rtParams = addRange(RT::CONSTANT_BUFFER, 25);
    // Without raytracing binding 26 stays absent; the bindings after it keep their numbers.
    if (raytracing) accelerationStructure = addRange(RT::ACCELERATION_STRUCTURE, 26);
    rawBuffers = addRange(RT::BYTE_ADDRESS_BUFFER, 27);
    // Only the index of the first range in such a run is kept.
    for (uint32_t b = 28; b <= 34; b++) addRange(RT::BYTE_ADDRESS_BUFFER, b);
    structuredBuffers = addRange(RT::STRUCTURED_BUFFER, 35);
    for (uint32_t b = 36; b <= 39; b++) addRange(RT::STRUCTURED_BUFFER, b);
    rwFormattedBuffers = addRange(RT::READ_WRITE_FORMATTED_BUFFER, 40);
    for (uint32_t b = 41; b <= 43; b++) addRange(RT::READ_WRITE_FORMATTED_BUFFER, b);
    rwTextures = addRange(RT::READ_WRITE_TEXTURE, 44);
    for (uint32_t b = 45; b <= 66; b++) addRange(RT::READ_WRITE_TEXTURE, b);
    texture67 = addRange(RT::TEXTURE, 67);
    if (device != nullptr) create(device);
}

FramebufferRendererDescriptorTextureSet::FramebufferRendererDescriptorTextureSet(uint32_t slotsNeeded, const rhi::RenderDeviceCapabilities &caps, rhi::RenderDevice *device) {
    // Half as many slots again are reserved, at least 1 and at most the array maximum: 100 needed
    // give 150. Without descriptor indexing the need is ignored and the smaller fallback size
    // applies.
    capacity = caps.descriptorIndexing ? std::min<uint32_t>(RasterTextureArrayMaxSize, std::max<uint32_t>(1, (slotsNeeded * 3) / 2))
                                       : std::min<uint32_t>(RasterTextureArrayFallbackSize, caps.boundlessRangeFallbackSize);
    textures = addBoundlessRange(RT::TEXTURE, 0, RasterTextureArrayMaxSize, capacity);
    if (device != nullptr) create(device);
}

FramebufferRendererDescriptorFramebufferSet::FramebufferRendererDescriptorFramebufferSet(rhi::RenderDevice *device) {
    fbParams = addRange(RT::CONSTANT_BUFFER, 0);
    texture = addRange(RT::TEXTURE, 1);
    backgroundDepth = addRange(RT::TEXTURE, 2);
    if (device != nullptr) create(device);
}

} // namespace Prism
