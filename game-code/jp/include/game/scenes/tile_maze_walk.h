// The tile maze's frame: an avatar walking 10-unit steps and quarter turns through the maze map
// under an orbiting camera, two circling lights, the creature heard by distance and met up
// close, the beacon that pulses and leads to the next level once ten items are found, the
// level-2 gate that slides open, and the exit.
#ifndef GAME_SCENES_TILE_MAZE_WALK_H
#define GAME_SCENES_TILE_MAZE_WALK_H

#include "game/kit/guest.h"
#include "game/rules/rule_engine.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// The frames waited since the creature's sound last played (its gap is SceneCreatureSoundGap).
inline constexpr const auto& CreatureSoundWaited = CharacterPositionY;

// Game-data doubles of the maze's frame: heading to the orbit's sine argument, the beacon's
// pulse (alpha, then green with all items found, blue before) and swell rates, and how fast the
// eye backs away after a meeting.
inline constexpr Global<double> MazeOrbitRadians{0x800EECC8};
inline constexpr Global<double> BeaconAlphaGate{0x800EECD0}, BeaconAlphaRise{0x800EECD8}, BeaconAlphaFall{0x800EECE0};
inline constexpr Global<double> BeaconGreenGate{0x800EECE8}, BeaconGreenRise{0x800EECF0}, BeaconGreenFall{0x800EECF8};
inline constexpr Global<double> BeaconBlueGate{0x800EED00}, BeaconBlueRise{0x800EED08}, BeaconBlueFall{0x800EED10};
inline constexpr Global<double> BeaconSwellX{0x800EED18}, BeaconSwellY{0x800EED20}, BeaconSwellZ{0x800EED28};
inline constexpr Global<double> MazeEyeRetreat{0x800EED60};

// The maze's lights block: an ambient light, then two directional ones whose directions the
// frame turns.
struct MazeLights {
    static constexpr uint32_t kSize = 64;
    static constexpr Field<int8_t> direction(uint32_t light, uint32_t axis) { return {0x10 + 0x10 * light + axis}; }
};
static_assert(fits<MazeLights>(MazeLights::direction(1, 2)));

namespace maze {
// The maze's states in CharacterLastAction; in state 3 (set by no one here) the goal waits.
inline constexpr int16_t kFree = 0, kApproach = 1, kMet = 2, kGoalHeld = 3, kLeaving = 5, kGoal = 10, kSpin = kSpinAction;
// The creature's states.
inline constexpr uint8_t kCreatureRoaming = 0, kCreatureMet = 1, kCreatureGone = 2;
// Avatar images in SceneStep, and the creature's image once met.
inline constexpr uint16_t kStanding = 0x27, kWalking = 0x90, kTurning = 0x59;
inline constexpr uint32_t kMetImage = 0x10049;
// Maze cell values: free, the exit, a wall; any other starts an approach.
inline constexpr uint32_t kFreeCell = 0, kExitCell = 1, kWallCell = 15;
// Where the frame leads: the meeting area (10, 7), the next level's area (12, 7), the exit's event.
inline constexpr int16_t kMeetingArea = 10, kLevelArea = 12, kMazeAreaB = 7, kExitEvent = 57;
inline constexpr uint32_t kGoalSound = 95, kGateSound = 70, kCreatureSound = 103;
inline constexpr uint16_t kGoalSpin = 720;
inline constexpr int16_t kGateLevel = 2;
inline constexpr uint32_t kListCamera = 0x20, kViewCamera = 5;
// Gate states: shut, opening, open, closing.
inline constexpr uint16_t kGateShut = 0, kGateOpening = 1, kGateOpen = 2, kGateClosing = 3;
}  // namespace maze

}  // namespace game

extern "C" {
void func_80040D08(uint8_t* rdram, recomp_context* ctx);  // one frame of the tile maze
}

#endif
