// Keys are made from a workload's draw calls, so this part builds with the interpreter.
#include "prism/interpreter/draw_call.h"
#include "prism/interpreter/workload.h"
#include "prism/presets/preset_draw_call.h"

namespace Prism {

DrawCallKey DrawCallKey::fromDrawCall(const DrawCall &call, const DrawData &drawData, const TextureCache *) {
    DrawCallKey key;
    key.combineL = call.colorCombiner[0];
    key.combineH = call.colorCombiner[1];
    key.otherModeL = call.otherModeL;
    key.otherModeH = call.otherModeH;
    key.geometryMode = call.geometryMode;
    // A call samples at most eight tiles; a longer run keys its first eight. Tiles past the draw
    // data's end (a damaged list) key as none.
    const uint64_t tiles = drawData.callTiles.size();
    for (uint32_t i = 0; i < call.tileCount && i < TileSlots; i++) {
        const uint64_t t = uint64_t(call.tileIndex) + i;
        if (t >= tiles) break;
        const DrawCallTile &tile = drawData.callTiles[t];
        if (!tile.tileCopyUsed) key.tmemHashes[i] = tile.tmemHashOrID;
    }
    return key;
}

} // namespace Prism
