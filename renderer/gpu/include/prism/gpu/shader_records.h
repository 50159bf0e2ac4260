// Records shared between the CPU and the embedded shaders; layouts are fixed by the shaders.
#pragma once

#include "prism_math/matrix.h"

#include <cstddef>
#include <cstdint>

namespace Prism {

// The byte count asserted after a block is a contract with the shader that reads it: a field
// added, removed or resized here needs the same change there.
struct FrameParams {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};
static_assert(sizeof(FrameParams) == 12);

struct FramebufferParams {
    pmath::float2 resolution;
    pmath::float2 resolutionScale;
    float horizontalMisalignment = 0.0f;
};
static_assert(sizeof(FramebufferParams) == 20);

// Five 32-bit words, 20 bytes, with no padding between them.
struct RenderIndices {
    uint32_t instanceIndex = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0;
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0;
};
static_assert(sizeof(RenderIndices) == 20);

struct RasterParams {
    uint32_t renderIndex = 0;
    // Pushes screenScale to offset 16: 4 bytes of renderIndex plus 12 of padding. The two float2
    // that follow bring the block to 32 bytes.
    uint32_t padding[3] = {};
    pmath::float2 screenScale;
    pmath::float2 screenOffset;
};
static_assert(sizeof(RasterParams) == 32 && offsetof(RasterParams, screenScale) == 16);

// Same five words in the same order as ShaderDescription, so a specialised shader's key and the
// uber shader's per-draw record describe a call alike.
struct RenderParams {
    uint32_t ccL = 0, ccH = 0, omL = 0, omH = 0, flags = 0;
};
static_assert(sizeof(RenderParams) == 20);

// Relies on float3 being 12 bytes with no tail padding: 32 bytes up to primDepth, 48 for the three
// colours, 24 for the two key vectors and 24 for convertK make 128.
struct RDPParams {
    pmath::float4 primColor;
    pmath::float2 primLOD;
    pmath::float2 primDepth;
    pmath::float4 envColor;
    pmath::float4 fogColor;
    pmath::float4 blendColor;
    pmath::float3 keyCenter;
    pmath::float3 keyScale;
    int32_t convertK[6] = {};
};
static_assert(sizeof(RDPParams) == 128);

// Seven integers, six floats and three integers of 4 bytes each, 64 in all. Shifts and tile bounds
// are floats, while masks and modes stay integers.
struct RDPTile {
    uint32_t fmt = 0, siz = 0, stride = 0, address = 0, palette = 0, masks = 0, maskt = 0;
    float shifts = 0, shiftt = 0, uls = 0, ult = 0, lrs = 0, lrt = 0;
    uint32_t cms = 0, cmt = 0, nativeSampler = 0;
};
static_assert(sizeof(RDPTile) == 64);

namespace interop {
struct GPUTile {
    pmath::float2 ulScale;
    pmath::float2 tcScale;
    pmath::uint2 texelShift;
    pmath::uint2 texelMask;
    uint32_t textureIndex = 0;
    // Starts at offset 36, straight after textureIndex, so the shader side must pack it tightly
    // too; aligning it to 16 bytes would move it and flags.
    pmath::float3 textureDimensions;
    uint32_t flags = 0;
};
static_assert(sizeof(GPUTile) == 52);

struct RSPLookAt {
    pmath::float3 x;
    pmath::float3 y;
};
static_assert(sizeof(RSPLookAt) == 24);

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};
static_assert(sizeof(RSPFog) == 8);

// Point lights keep the microcode's attenuation words as integers.
struct RSPLight {
    pmath::float3 posDir;
    pmath::float3 col;
    pmath::float3 colc;
    uint32_t kc = 0, kl = 0, kq = 0;
};
static_assert(sizeof(RSPLight) == 48);
} // namespace interop
using interop::GPUTile;
using interop::RSPFog;
using interop::RSPLight;
using interop::RSPLookAt;

// Viewport of one projection record: screen = ndc * scale + translate.
struct RSPViewport {
    // With scale.x 160 and translate.x 160, an ndc x of -1 gives 0 and +1 gives 320.
    pmath::float3 scale;
    pmath::float3 translate;
};
static_assert(sizeof(RSPViewport) == 24);

// Push-constant blocks of the fixed programs.
struct RSPProcessCB {
    uint32_t vertexStart = 0, vertexCount = 0;
    // The defaults give the current frame full weight and the previous one none.
    float prevFrameWeight = 0.0f, curFrameWeight = 1.0f;
};
using RSPWorldCB = RSPProcessCB;
// The world stage shares RSPProcessCB through the alias above, so a field added there changes the
// push constants of both stages.
struct RSPModifyCB {
    uint32_t modifyCount = 0;
};
struct RSPSmoothNormalCB {
    uint32_t indexStart = 0, indexCount = 0;
};
struct RSPVertexTestZCB {
    pmath::float2 resolutionScale;
    uint32_t vertexIndex = 0, srcIndexStart = 0, dstIndexStart = 0, indexCount = 0;
};
static_assert(sizeof(RSPVertexTestZCB) == 24);
struct FbCommonCB {
    pmath::uint2 offset;
    pmath::uint2 resolution;
    // usesHDR is a full 32-bit word, as a C++ bool would take one byte and break the layout.
    uint32_t fmt = 0, siz = 0, ditherPattern = 0, ditherRandomSeed = 0, usesHDR = 0;
};
static_assert(sizeof(FbCommonCB) == 36);
struct FbReinterpretCB {
    pmath::uint2 resolution;
    float sampleScale = 1.0f;
    uint32_t srcSiz = 0, srcFmt = 0, dstSiz = 0, dstFmt = 0, tlutFormat = 0, ditherPattern = 0, ditherRandomSeed = 0;
    // Lands at offset 40: 8 bytes of resolution, 4 of sampleScale and seven words of 4. A word
    // inserted before it fails the assert even if another is dropped after it.
    pmath::uint2 ditherOffset;
    uint32_t usesHDR = 0;
};
static_assert(sizeof(FbReinterpretCB) == 52 && offsetof(FbReinterpretCB, ditherOffset) == 40);
struct FbChangesDrawCommonCB {
    pmath::uint2 Resolution;
};
struct RenderTargetCopyCB {
    uint32_t usesHDR = 0;
};
struct TextureCopyCB {
    pmath::float2 uvScroll;
    pmath::float2 uvScale;
};
struct TextureDecodeCB {
    // Two words here and six below give the asserted 32 bytes.
    pmath::uint2 Resolution;
    uint32_t fmt = 0, siz = 0, address = 0, stride = 0, tlut = 0, palette = 0;
};
static_assert(sizeof(TextureDecodeCB) == 32);
struct VideoInterfaceCB {
    pmath::float2 videoResolution;
    pmath::float2 textureResolution;
    float gamma = 1.0f;
};
static_assert(sizeof(VideoInterfaceCB) == 20);
struct BoxFilterCB {
    // Signed, unlike the resolutions in the other blocks.
    pmath::int2 Resolution;
    pmath::int2 ResolutionScale;
    pmath::int2 Misalignment;
};
static_assert(sizeof(BoxFilterCB) == 24);
struct BicubicCB {
    pmath::uint2 InputResolution;
    pmath::uint2 OutputResolution;
};

} // namespace Prism
