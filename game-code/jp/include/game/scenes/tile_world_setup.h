// The set-ups of the tile world (the flight scene over its tile map and collision bitmap) and of
// the shooting scene (its shot pool, target chain, markers, ground image and missiles): pools,
// lights, fog and clip settings, the model tables, the text blocks and every record their frames
// read through the shared scene words.
#ifndef GAME_SCENES_TILE_WORLD_SETUP_H
#define GAME_SCENES_TILE_WORLD_SETUP_H

#include "game/kit/guest.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/shooting_gallery.h"
#include "game/scenes/target_shooting.h"
#include "recomp.h"

namespace game {

// One of the tile world's seven pickup places, converted from four s16 of the game data.
struct PickupPlace {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<float> value(uint32_t i) { return {4 * i}; }
};
static_assert(fits<PickupPlace>(PickupPlace::value(3)));

// A node of the shooting scene's marker chain: three placement words (the scene's frame reads
// them as x, depth and turn), its prepared-list object and the next node.
struct MarkerNode {
    static constexpr uint32_t kSize = 304;
    static constexpr Field<float> place(uint32_t i) { return {4 * i}; }
    static constexpr uint32_t kObject = 0x10;
    static constexpr Field<uint32_t> next{0x128};
};
static_assert(fits<MarkerNode>(MarkerNode::next));
static_assert(MarkerNode::place(0).offset == SceneryNode::x.offset && MarkerNode::place(1).offset == SceneryNode::z.offset &&
              MarkerNode::place(2).offset == SceneryNode::angle.offset && MarkerNode::kObject == SceneryNode::kObject &&
              MarkerNode::next.offset == SceneryNode::next.offset);

// The head of the target chain: a node whose first halfword is 0 and whose link is the first
// target.
inline constexpr uint32_t kTargetHeadSize = TargetNode::kSize;

namespace tile_world {
inline constexpr uint32_t kMatrices = 10, kDrawRecords = 250;
inline constexpr GuestAddr kLights = 0x800DD410u;
inline constexpr GuestAddr kModelList = 0x800DD4ACu;  // u16 model numbers ended by 0xFFFF
inline constexpr uint32_t kModels = 20;
inline constexpr GuestAddr kPathList = 0x800DD4D8u;  // words: asset-area addresses of the text blocks
inline constexpr uint32_t kPaths = 12, kPathBytes = 80;
inline constexpr GuestAddr kButtonMasks = 0x800DD4A0u;  // five u16, the last 0xFFFF
inline constexpr uint32_t kButtonWords = 5;
inline constexpr float kSequenceLimit = 600.0f;
inline constexpr GuestAddr kPickupTable = 0x800DD468u;  // 8-byte entries of four s16
inline constexpr GuestAddr kModelPack = 0x80A3BF54u;    // compiled
inline constexpr GuestAddr kTilePack = 0x80A3BCD4u;     // loaded: the tiles' models
inline constexpr GuestAddr kTileMap = 0x80A3C310u;
inline constexpr uint32_t kMapBytes = 100;
// Per layer, a word naming a list of 100 asset-area addresses of 32-byte strips.
inline constexpr GuestAddr kStripLists = 0x800DD0F4u;
inline constexpr uint32_t kStripBytes = 32, kStripsASide = 10, kStripRows = 16;
inline constexpr uint32_t kGroundObjects = 4, kGroundModel = 5;
inline constexpr uint32_t kHudImage = 174u << 16 | 593u;
// The viewpoint's start: area b 10 enters at the first place, every other area at the second.
inline constexpr int16_t kFirstPlaceArea = 10, kIdleResetArea = 8;
inline constexpr Global<float> FirstStartX{0x800EEE80}, FirstStartZ{0x800EEE84}, SecondStartX{0x800EEE88},
    SecondStartZ{0x800EEE8C};
}  // namespace tile_world

namespace shooting_setup {
inline constexpr uint32_t kMatrices = 6, kDrawRecords = 10;
inline constexpr GuestAddr kLights = 0x800DC030u;
inline constexpr GuestAddr kModelList = 0x800DD508u;  // u16 model numbers ended by 0xFFFF
inline constexpr uint32_t kModels = 12;
inline constexpr GuestAddr kPaths[3] = {0x80A3E430u, 0x80A3E45Cu, 0x80A3E4E8u};
inline constexpr uint32_t kPathBytes = 80;
// The placement tables, each ending where the next table of the game data begins: orbiting
// targets (s16 angle, x, z, byte direction; ended by an angle of 0), stationary targets and
// markers (s16 x, y, z; ended by an x of 0).
inline constexpr GuestAddr kOrbitingTable = 0x800DBF50u, kStationaryTable = 0x800DBFA8u, kMarkerTable = 0x800DBFC8u,
                           kMarkerTableEnd = 0x800DC000u;
inline constexpr uint32_t kOrbitingEntry = 8, kPlaceEntry = 6;
inline constexpr uint32_t kTargetModel = 0, kMarkerModel = 1;
inline constexpr uint16_t kStationaryHits = 2;
inline constexpr uint32_t kShotImage = 105u << 16 | 482u, kDrifterImage = 105u << 16 | 543u;
inline constexpr uint32_t kHudImage = 174u << 16 | 594u;
inline constexpr int16_t kGroundTexture = 0xF4;
inline constexpr float kViewpointX = 150.0f, kViewpointY = 50.0f, kViewpointZ = 180.0f;
// Game data: the shots' depth scale, the orbit rate per unit of entry angle, the two kinds'
// scales, the drifting object's depth scale.
inline constexpr Global<float> ShotDepthScale{0x800EEE94};
inline constexpr Global<double> OrbitRateFactor{0x800EEE98};
inline constexpr Global<float> OrbitingScale{0x800EEEA0}, StationaryScale{0x800EEEA4}, DrifterDepthScale{0x800EEEA8};
}  // namespace shooting_setup

}  // namespace game

extern "C" {
void func_80044530(uint8_t* rdram, recomp_context* ctx);  // set the tile world up
void func_80045318(uint8_t* rdram, recomp_context* ctx);  // set the shooting scene up
}

#endif
