// The per-frame scene dispatch and the helpers the scene routines share: angle wrap, step toward
// zero, a sprite frame's sounds, the scene sprite pool, the two-choice prompt and the rewind of a button sequence.
#ifndef GAME_SCENES_SCENE_DISPATCH_H
#define GAME_SCENES_SCENE_DISPATCH_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr Global<uint16_t> SceneRoutineIndex{0x801A30C0};
inline constexpr GuestAddr kSceneUpdateTable = 0x800DC058u;
inline constexpr GuestAddr kSceneRoutineTable = 0x800DD438u;
inline constexpr Global<int16_t> SceneState{0x801A8C38};
inline constexpr Global<uint32_t> SceneTextTable{0x801A7284};
inline constexpr Global<uint32_t> SceneSpritePool{0x801A72B8};
inline constexpr Global<uint32_t> HeadingSprite{0x80182634};
// The angle wrap's limit and the turns it takes off and adds.
inline constexpr Global<double> AngleWrapLimit{0x800EE970}, AngleWrapDown{0x800EE978}, AngleWrapUp{0x800EE980};

inline constexpr uint32_t kScenePoolSlots = 10;
inline constexpr uint32_t kScenePoolSize = 4176;
inline constexpr uint32_t kScenePoolSlotStride = 416;
inline constexpr uint32_t kScenePoolObjects = 16;
inline constexpr uint32_t kScenePoolSpriteOffset = 352;

// Prompt states in SceneState.
namespace prompt {
inline constexpr int16_t kIdle = 0, kDone = 1, kAsked = 2, kAnswered = 3;
inline constexpr uint32_t kRewardFlag = 13;
inline constexpr int16_t kNoRewardArea = 9;
}  // namespace prompt

// A pad-press matcher.
struct ButtonSequence {
    static constexpr uint32_t kSize = 0x14;
    static constexpr Field<float> limit{0x0}, elapsed{0x4};
    static constexpr Field<int16_t> count{0x8}, position{0xA};
    static constexpr Field<uint16_t> status{0xC};
    static constexpr Field<uint32_t> presses{0x10};
};
static_assert(fits<ButtonSequence>(ButtonSequence::presses));

}  // namespace game

extern "C" {
void func_80034310(uint8_t* rdram, recomp_context* ctx);  // run the scene's frame
void func_80033CF0(uint8_t* rdram, recomp_context* ctx);  // wrap an angle one turn
void func_80034230(uint8_t* rdram, recomp_context* ctx);  // step a float toward zero
void func_80033C60(uint8_t* rdram, recomp_context* ctx);  // the sounds of a sprite's frame
void func_80043E20(uint8_t* rdram, recomp_context* ctx);  // create the scene sprite pool
void func_80033D78(uint8_t* rdram, recomp_context* ctx);  // take a pool slot
void func_80034360(uint8_t* rdram, recomp_context* ctx);  // one step of the two-choice prompt
void func_80044444(uint8_t* rdram, recomp_context* ctx);  // create the heading sprite
void func_80048F40(uint8_t* rdram, recomp_context* ctx);  // rewind a button sequence
}

#endif
