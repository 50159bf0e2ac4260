// Scene set-up routines reached through the game data's SceneRoutineTable: the tile field's
// (field, zone map and rectangles, walker sprite, models, the layout's item, marker and figure
// lists, texts).
#ifndef GAME_SCENES_SCENE_SETUPS_H
#define GAME_SCENES_SCENE_SETUPS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The tile field's layout tables of the game data, indexed by layout (variant >> 1).
namespace tile_layout {
inline constexpr uint32_t kLayouts = 8;
inline constexpr GuestAddr kGrids = 0x800DC2B4u;            // words: asset-area address of the 64-byte grid
inline constexpr GuestAddr kRectangleCounts = 0x800DC3A0u;  // bytes
inline constexpr GuestAddr kRectangles = 0x800DC3A8u;       // words: lists of 4 x u16
inline constexpr GuestAddr kExitTables = 0x800DC400u;       // words
inline constexpr GuestAddr kItemCounts = 0x800DD120u, kItems = 0x800DD20Cu;      // 8-byte sources
inline constexpr GuestAddr kMarkerCounts = 0x800DD22Cu, kMarkers = 0x800DD3B4u;  // 8-byte sources
inline constexpr GuestAddr kFigureCounts = 0x800DBED0u, kFigures = 0x800DBF2Cu;  // 6-byte sources
inline constexpr GuestAddr kLights = 0x800DC030u;
inline constexpr GuestAddr kMaskTable = 0x800DC2D4u;
inline constexpr GuestAddr kModelPack = 0x80A3BED4u;  // compiled
inline constexpr GuestAddr kTilePack = 0x80A367D0u;   // loaded: the tiles' models
inline constexpr GuestAddr kTexts = 0x80A3E370u;
inline constexpr uint16_t kModels[8] = {0x40, 0x41, 0x42, 0x44, 0x43, 0x45, 0x3E, 0x3F};
// Game-data floats: the walker sprite's depth scale, variant 0's start z, the scene speed, the
// figures' depth scale.
inline constexpr Global<float> WalkerDepthScale{0x800EEEC0}, StartZ{0x800EEEC4}, Speed{0x800EEEC8},
    FigureDepthScale{0x800EEECC};
inline constexpr float kStartX = 470.0f, kWalkerY = 40.0f;
}  // namespace tile_layout

struct SceneItem {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> value{0xC};
    static constexpr Field<int16_t> state{0x10};
    static constexpr Field<uint16_t> id{0x12};
    static constexpr Field<uint32_t> next{0x14};
};
static_assert(fits<SceneItem>(SceneItem::next));

struct SceneMarker {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<float> c{0x0}, a{0x4}, b{0x8};
    static constexpr Field<uint8_t> kind{0xC};
    static constexpr uint8_t kEnd = 0xFF;
};
static_assert(fits<SceneMarker>(SceneMarker::kind));

struct SceneFigure {
    static constexpr uint32_t kSize = 464;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<uint32_t> word0C{0xC}, word14{0x14}, image{0x18};
    static constexpr Field<int16_t> half1C{0x1C}, half1E{0x1E}, half20{0x20};
    static constexpr uint32_t kObject = 0x28, kRecord = 0x188;
    static constexpr Field<uint32_t> next{0x1C8};
};
static_assert(fits<SceneFigure>(SceneFigure::next));

}  // namespace game

extern "C" {
void func_80046980(uint8_t* rdram, recomp_context* ctx);  // the tile field's set-up
}

#endif
