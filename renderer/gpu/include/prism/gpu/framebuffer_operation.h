// Work on frame buffers that the interpreter and frame state describe and a recording thread
// turns into GPU commands: writing CPU changes, copying a tile, reinterpreting a copy.
#pragma once

#include "prism/gpu/framebuffer.h"
#include "prism_math/matrix.h"

#include <cstdint>

namespace Prism {

struct FramebufferOperation {
    enum class Type : uint32_t { None = 0, WriteChanges = 1, TileCopy = 2, Reinterpret = 3 };

    struct WriteChanges {
        uint32_t address = 0;
        uint64_t changeId = 0;
    };
    struct TileCopy {
        uint32_t address = 0;
        uint64_t tileCopyId = 0;
        FramebufferTile tile;
    };
    struct Reinterpret {
        uint64_t srcTileCopyId = 0;
        uint8_t srcSiz = 0, srcFmt = 0;
        uint64_t dstTileCopyId = 0;
        uint8_t dstSiz = 0, dstFmt = 0;
        bool ulScaleS = false;
        bool ulScaleT = false; // carried, not read
        pmath::uint2 texelShift;
        pmath::uint2 texelMask;
        uint64_t tlutHash = 0;
        uint32_t tlutFormat = 0;
    };

    Type type = Type::None;
    WriteChanges writeChanges;
    TileCopy tileCopy;
    Reinterpret reinterpret;
};

FramebufferOperation makeTileCopyTMEM(uint64_t tileCopyId, const FramebufferTile &tile);
FramebufferOperation makeTileReintepretation(uint64_t srcId, uint8_t srcSiz, uint8_t srcFmt, uint64_t dstId, uint8_t dstSiz, uint8_t dstFmt,
                                             bool ulScaleS, bool ulScaleT, pmath::uint2 texelShift, pmath::uint2 texelMask, uint64_t tlutHash,
                                             uint32_t tlutFormat);

} // namespace Prism
