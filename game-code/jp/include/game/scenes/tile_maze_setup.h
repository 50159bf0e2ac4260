// The tile maze's set-up: lights, the 4 x 4 tile map and its maze map, the goal, beacon,
// creature, gate and avatar records, and the avatar's start by level.
#ifndef GAME_SCENES_TILE_MAZE_SETUP_H
#define GAME_SCENES_TILE_MAZE_SETUP_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// The beacons found.
inline constexpr const auto& SceneFoundCount = SceneCounter;

struct MazeGoal {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<uint16_t> spin{0x00};
    static constexpr uint32_t kTiles = 0x02;
    static constexpr Field<float> beacon_x{0x14}, beacon_z{0x18};
};
static_assert(fits<MazeGoal>(MazeGoal::beacon_z));

struct MazeBeacon {
    static constexpr uint32_t kSize = 288;
    static constexpr Field<int16_t> x{0x0}, z{0x2};
    static constexpr uint32_t kObject = 0x08;
};
struct MazeCreature {
    static constexpr uint32_t kSize = 432;
    static constexpr Field<int16_t> x{0x0}, z{0x2};
    static constexpr uint32_t kObject = 0x08, kRecord = 0x168;
    static constexpr Field<uint8_t> state{0x1A8};
};
static_assert(fits<MazeCreature>(MazeCreature::state));
struct MazeGate {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<float> x{0x0}, z{0x4}, opening{0xC};
    static constexpr Field<uint16_t> state{0x10};
};
static_assert(fits<MazeGate>(MazeGate::state));

namespace maze {
inline constexpr uint32_t kCell = 200, kCellOffset = 70, kAllFound = 10;
inline constexpr GuestAddr kFirstLayout = 0x800DD3F0, kLaterLayout = 0x800DD400, kTileOfLayout = 0x800DD3E0,
                           kTilePatterns = 0x800DC420;
inline constexpr GuestAddr kModelList = 0x80A3BF30, kModelPack = 0x80A37648;
inline constexpr uint8_t kExitTile = 17, kEntryTile = 18;
inline constexpr uint16_t kArrivalSpin = 360;
inline constexpr int16_t kSpinAction = 11;

// The maze's exit lets the goal record go: a later entry no longer takes it for its own.
void forget_goal();
}  // namespace maze

}  // namespace game

extern "C" {
void func_80047808(uint8_t* rdram, recomp_context* ctx);  // set the tile maze up
}

#endif
