// The key of a specialised raster shader: the call's combine words, other-mode words and render
// flags. The uber shader reads the same five words per draw from its RenderParams buffer.
#pragma once

#include <cstdint>
#include <string>

namespace Prism {

// Bits of ShaderDescription::flags.
namespace RenderFlag {
enum : uint32_t {
    Rect = 1u << 0,
    NoN = 1u << 1,
    Culling = 1u << 2,
    SmoothShade = 1u << 3,
    LinearFiltering = 1u << 4,
    BlenderApproximationShift = 5,
    BlenderApproximationMask = 3u << 5,
    DynamicTiles = 1u << 7,
    RawTMEM = 1u << 8,
    Tile0CmsShift = 9,
    Tile0CmtShift = 11,
    Tile1CmsShift = 13,
    Tile1CmtShift = 15,
    UsesTexture0 = 1u << 17,
    UsesTexture1 = 1u << 18,
    Tile0NativeSamplerShift = 19,
    Tile1NativeSamplerShift = 23,
    Upscale2D = 1u << 27,
    UpscaleLOD = 1u << 28,
    UsesHDR = 1u << 29,
    SampleCountShift = 30,
    // What a call without tiles keeps.
    UntexturedMask = 0xF806017Fu,
};
}

struct ShaderDescription {
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    uint32_t flags = 0;

    // XXH3-64 of the 20 bytes as one block.
    uint64_t hash() const;
    void maskUnusedParameters() {}
    // The description as source text of a RenderParams initialiser.
    std::string toShader() const;

    bool operator==(const ShaderDescription &) const = default;
};
static_assert(sizeof(ShaderDescription) == 20);

} // namespace Prism
