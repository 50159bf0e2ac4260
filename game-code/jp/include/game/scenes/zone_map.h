// The tile field and its zone map: a map of 4-bit cells (two a byte, the even cell in the high
// nibble) built from 20 x 20-bit tile masks, zone rectangles ORed in, and read under a point.
#ifndef GAME_SCENES_ZONE_MAP_H
#define GAME_SCENES_ZONE_MAP_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct TileField {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> grid{0x0};
    static constexpr Field<uint32_t> map{0x4};
};
static_assert(fits<TileField>(TileField::map));

inline constexpr Global<uint32_t> CurrentTileField{0x801A71FC};
// The drawing grid the tile drawer reads: its address and tiles per row, tile width and depth.
inline constexpr Global<uint32_t> TileDrawGrid{0x801AC594};
inline constexpr Global<uint16_t> TileDrawRow{0x801AC590};
inline constexpr Global<float> TileDrawWidth{0x801AC588}, TileDrawDepth{0x801AC58C};

inline constexpr uint32_t kTileCells = 20;            // cells a tile side
inline constexpr uint32_t kTileMaskBytes = 60;        // 20 rows of 3 bytes
inline constexpr uint32_t kTileMapBytes = 200;        // 20 rows of 10 bytes a tile
inline constexpr uint8_t kNoTile = 255;
inline constexpr uint32_t kBlockedCell = 15;

// A set-up's tile-field record with a tile map of `map_bytes`, made current (no zone map yet);
// with no room for either, no record: warns "<scene>: no room for the tile map; <then>" and
// answers 0.
GuestAddr make_tile_field(uint8_t* rdram, recomp_context* ctx, uint32_t map_bytes, const char* scene, const char* then);

}  // namespace game

extern "C" {
void func_80043F14(uint8_t* rdram, recomp_context* ctx);  // build the zone map
void func_80044248(uint8_t* rdram, recomp_context* ctx);  // OR a zone into a rectangle
void func_800346E4(uint8_t* rdram, recomp_context* ctx);  // the cell under a point
void func_800345E0(uint8_t* rdram, recomp_context* ctx);  // draw one tile's model
}

#endif
