// The raster programs' interface: push constants, the common set (0), the texture arrays
// (1, 2) and the framebuffer set (3). Records are declared with scalar members so their
// strides match the CPU layouts (RDPParams 128, RDPTile 64, GPUTile 52, RenderIndices and
// RenderParams 20 bytes).
#ifndef PRISM_RASTER_INTERFACE_GLSL
#define PRISM_RASTER_INTERFACE_GLSL

// Texture slots a raster module declares: a specialisation constant, so a device with descriptor
// indexing reaches every slot of the set. The default suits a device without it (this many per
// array keeps a raster layout within 128 resources per stage).
layout(constant_id = 5) const uint rpTextureArraySize = 32u;

layout(push_constant) uniform RasterParams {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} gRaster;

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    float keyCenter[3];
    float keyScale[3];
    int convertK[6];
};
struct RDPTile {
    uint fmt, siz, stride, address, palette, masks, maskt;
    float shifts, shiftt, uls, ult, lrs, lrt;
    uint cms, cmt, nativeSampler;
};
struct GPUTile {
    float ulScaleX, ulScaleY, tcScaleX, tcScaleY;
    uint texelShiftX, texelShiftY, texelMaskX, texelMaskY;
    uint textureIndex;
    float textureDimensionsX, textureDimensionsY, textureDimensionsZ;
    uint flags;
};
struct RenderIndices { uint instanceIndex, faceIndicesStart, rdpTileIndex, rdpTileCount, highlightColor; };
struct RenderParams { uint ccL, ccH, omL, omH, flags; };

layout(std140, set = 0, binding = 1) uniform FrParams { uint frameCount; uint viewUbershaders; float ditherNoiseStrength; } gFrame;
layout(std430, set = 0, binding = 2) readonly buffer InstanceRDPParams { RDPParams instanceRDPParams[]; };
layout(std430, set = 0, binding = 3) readonly buffer RDPTiles { RDPTile rdpTiles[]; };
layout(std430, set = 0, binding = 4) readonly buffer GPUTiles { GPUTile gpuTiles[]; };
layout(std430, set = 0, binding = 5) readonly buffer InstanceRenderIndices { RenderIndices instanceRenderIndices[]; };
layout(std430, set = 0, binding = 6) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };
layout(set = 0, binding = 15) uniform sampler gLinearClampClampSampler;
layout(set = 0, binding = 24) uniform sampler gNearestClampClampSampler;
#ifndef PRISM_UNSIZED_TEXTURE_ARRAYS
layout(set = 1, binding = 0) uniform texture2D gTextures[rpTextureArraySize];
layout(set = 2, binding = 0) uniform utexture1D gTMEM[rpTextureArraySize];
#endif
layout(std140, set = 3, binding = 0) uniform FbParams { vec2 resolution; vec2 resolutionScale; float horizontalMisalignment; } gFb;

#ifdef SPEC_CONSTANTS
layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
layout(constant_id = 4) const uint rpFlagsValue = 0u;
#endif

uint instanceIndex() { return instanceRenderIndices[gRaster.renderIndex].instanceIndex; }

RenderParams getRenderParams() {
#ifdef SPEC_CONSTANTS
    RenderParams rp;
    rp.ccL = rpColorCombinerL;
    rp.ccH = rpColorCombinerH;
    rp.omL = rpOtherModeL;
    rp.omH = rpOtherModeH;
    rp.flags = rpFlagsValue;
    return rp;
#else
    return DynamicRenderParams[instanceIndex()];
#endif
}

#endif
