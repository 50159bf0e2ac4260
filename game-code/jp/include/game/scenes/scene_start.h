// The start of an area's scene: records the scene index and runs its set-up routine, named by
// the ROM's SceneRoutineTable.
#ifndef GAME_SCENES_SCENE_START_H
#define GAME_SCENES_SCENE_START_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The matrix pool an area gets when its scene names no set-up that can run; the loader gives
// scene-less areas the same.
inline constexpr int32_t kSceneFallbackPool = 60;

}  // namespace game

extern "C" {
void func_80043DC0(uint8_t* rdram, recomp_context* ctx);  // start a scene routine
}

#endif
