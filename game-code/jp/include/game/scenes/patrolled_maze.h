// The patrolled maze's frame: the avatar walks a maze of 200-unit tiles in steps and quarter
// turns, the camera rides behind it, patrolling walkers and sliding gates take their turn,
// and a marked cell ahead leads out of the maze or into a side area and back.
#ifndef GAME_SCENES_PATROLLED_MAZE_H
#define GAME_SCENES_PATROLLED_MAZE_H

#include "game/kit/guest.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// The scene words as the maze uses them.
inline constexpr const auto& PatrolActionState = CharacterLastAction;
inline constexpr const auto& PatrolCells = SceneRecord;  // cell destinations, 3 bytes each
inline constexpr const auto& PatrolMessages = SceneTextTable;  // a text a pair of entry points
inline constexpr const auto& PatrolDecorations = SceneCreature;
// CreaturePan non-zero: blue fog and the near overlay.

// Game data: degrees to radians for the camera, the overlay's height.
inline constexpr Global<double> PatrolCameraRadians{0x800EEC60};
inline constexpr Global<float> PatrolOverlayHeight{0x800EEC68};

namespace patrol {
// Action states.
inline constexpr int16_t kFree = 0, kEntering = 1, kTurningBack = 2, kAway = 3, kBack = 4, kLeaving = 5;
// Avatar images in SceneStep.
inline constexpr uint16_t kStanding = 39, kTurning = 89, kWalking = 144;
// Maze-map cells: free, the exit, a wall; any other value leads to a side area.
inline constexpr uint32_t kOpen = 0, kExit = 3, kWall = 15;
inline constexpr uint32_t kMapRowBytes = 80;
inline constexpr float kCell = 10.0f, kTile = 200.0f, kAhead = 4.0f;
inline constexpr uint32_t kTilesPerSide = 8;
inline constexpr float kStickPush = 50.0f, kTurnRate = 10.0f, kStepLength = 10.0f;
inline constexpr float kCellWalk = 50.0f, kReturnWalk = 70.0f, kExitWalk = 70.0f, kCameraLift = 12.0f;
inline constexpr uint16_t kCaught = 0x8000;  // SceneFlags: the stick is ignored
inline constexpr int16_t kExitEvent = 59, kCaughtEvent = 58;
inline constexpr int16_t kSideAreaA = 12, kSideAreaB = 6;
inline constexpr int16_t kSideAreaFlag = 8;  // of AreaTransitionFlags
inline constexpr uint32_t kTurnBackSound = 63;
inline constexpr uint32_t kViewCamera = 5, kListCamera = 0x20;
inline constexpr uint32_t kOverlayList = 0x01000158u, kOverlayModel = 0x010002D8u;
inline constexpr uint32_t kDecorationEnd = 0xFF;
inline constexpr float kDecorationRadius = 40.0f;
}  // namespace patrol

// A decoration of the maze: a model turned about Y.
struct PatrolDecoration {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<float> angle{0x0}, x{0x4}, z{0x8};
    static constexpr Field<uint8_t> model{0xC};
};
static_assert(fits<PatrolDecoration>(PatrolDecoration::model));

// Where a marked cell leads: the entry point in the side area.
struct PatrolDestination {
    static constexpr uint32_t kSize = 3;
    static constexpr Field<uint8_t> entry{0x2};
};
static_assert(fits<PatrolDestination>(PatrolDestination::entry));

}  // namespace game

extern "C" {
void func_8003E700(uint8_t* rdram, recomp_context* ctx);  // the patrolled maze's frame
}

#endif
