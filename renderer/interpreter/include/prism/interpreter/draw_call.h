#pragma once

// The interpreter's rules over draw calls (the records themselves are the GPU side's input).

#include <cstdint>

#include "prism/gpu/draw_call.h"

namespace Prism {

// Tiles a call samples: the LOD level count with texture LOD, else what the cycle type and the
// combiner's texel inputs ask for.
uint32_t drawCallTileCount(const DrawCall &call);
// Whether the combiner reads texture 0 and texture 1 (in two-cycle mode the second cycle's texels
// are exchanged).
void combinerTextureUse(uint32_t w0, uint32_t w1, uint32_t cycleType, bool &texture0, bool &texture1);

// Blender cycles the raster program emulates (0-2); `unsupported` when the render mode has no
// fast path.
uint32_t blenderApproximation(uint32_t otherModeL, uint32_t otherModeH, bool &unsupported);

// Scale of a tile's 4-bit shift: 2^-n up to 10, then 32, 16, 8, 4, 2.
inline constexpr float ShiftScaleMap[16] = {1.0f,          1.0f / 2,   1.0f / 4,   1.0f / 8,  1.0f / 16, 1.0f / 32,
                                            1.0f / 64,     1.0f / 128, 1.0f / 256, 1.0f / 512, 1.0f / 1024, 32.0f,
                                            16.0f,         8.0f,       4.0f,       2.0f};

} // namespace Prism
