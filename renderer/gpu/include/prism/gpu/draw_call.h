#pragma once

// The draw call being assembled from RSP and RDP state, the record of which state changed since
// it was last loaded, and the per-tile records a call leaves in the workload: what the
// interpreter hands the GPU side for each call.

#include <cstdint>

#include "prism/common/fixed_rect.h"
#include "prism/common/load_records.h"
#include "prism/gpu/interop.h"
#include "prism/gpu/shader_records.h"

namespace Prism {

// A bit number in DrawStatus: what a command changed.
enum class DrawAttribute : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjRenderMode = 25,
    Extended = 26,
    ExtendedFlags = 27,
};

struct DrawStatus {
    uint32_t bits = 0;

    DrawStatus() = default;
    explicit DrawStatus(uint32_t mask) : bits(mask) {}
    void reset() { bits = 0; }
    void clearChanges() { bits = 0; }
    void clearChange(DrawAttribute a) { bits &= ~(1u << (uint32_t(a) & 31)); }
    void setChanged(DrawAttribute a) { bits |= 1u << (uint32_t(a) & 31); }
    bool isChanged(DrawAttribute a) const { return (bits >> (uint32_t(a) & 31)) & 1; }
    bool isChanged() const { return bits != 0; }
};

// Every attribute a draw call loads (bits 0-27).
inline constexpr uint32_t AllDrawAttributes = 0x0FFFFFFFu;

struct DrawCall {
    uint32_t callIndex = 0;
    uint16_t minTransformIndex = 0xFFFF;
    uint16_t maxTransformIndex = 0;
    uint32_t triangleCount = 0;
    FixedRect rect;
    int16_t rectDsdx = 0, rectDtdy = 0;
    uint16_t rectLeftOrigin = 0x800, rectRightOrigin = 0x800;
    FixedRect scissor;
    uint16_t scissorLeftOrigin = 0x800, scissorRightOrigin = 0x800;
    uint32_t colorCombiner[2] = {0, 0};
    uint32_t otherModeL = 0, otherModeH = 0;
    RDPParams rdpParams;
    uint32_t fillColor = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    uint32_t loadIndex = 0, loadCount = 0;
    uint8_t rectAspect = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t NoN = 0;
    uint32_t geometryMode = 0;
    uint32_t objRenderMode = 0;
    uint32_t cullBothMask = 0, shadingSmoothMask = 0;
    uint8_t vertexTestZ = 0;
    uint32_t vertexTestZIndex = 0;
    uint32_t extendedFlags = 0;
    interop::ExtraParams extraParams;
    DrawStatus drawStatus;

    // One texel per pixel in both directions (steps of exactly +-1.0 in s5.10).
    bool identityRectScale() const;
    uint64_t combine() const { return uint64_t(colorCombiner[1]) << 32 | colorCombiner[0]; }
    static const char *attributeName(DrawAttribute attribute);
};

// One tile of a draw call as the full sync and the texture uploads see it.
struct DrawCallTile {
    LoadTile tile;
    uint64_t tmemHashOrID = 0;
    uint32_t tlut = 0;
    uint32_t lineWidth = 0;
    uint16_t sampleWidth = 0, sampleHeight = 0;
    int32_t minS = 0x7FFFFFFF, minT = 0x7FFFFFFF;
    int32_t maxS = int32_t(0x80000000u), maxT = int32_t(0x80000000u);
    bool syncRequired = false;
    bool tileCopyUsed = false;
    uint16_t tileCopyWidth = 0, tileCopyHeight = 0;
    bool reinterpretTile = false;
    uint16_t reinterpretTlut = 0;
    uint8_t reinterpretSiz = 0, reinterpretFmt = 0;
    bool exceedsTMEM = false;
    bool valid = false;

    bool hasTexcoords() const { return maxS >= minS && maxT >= minT; }
};

} // namespace Prism
