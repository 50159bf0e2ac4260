// The action coroutine: plays an action script of the rule data step by step on its own
// thread (the step's motion or animation, its message, a listening phase for the player's
// answer, the wait for the step's completion), then tidies the actor's interaction flags and
// tells its parent that the action has ended.
#ifndef GAME_BEHAVIOUR_ACTION_COROUTINE_H
#define GAME_BEHAVIOUR_ACTION_COROUTINE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// A step: command word (id in bits 0-12, then sound, continue, and the animation's flag bit),
// then the s16 message id (-1: none). Bank 1 shows its messages from the second bank.
struct ActionStep {
    static constexpr uint32_t kSize = 4;
    static constexpr Field<uint16_t> command{0};
    static constexpr Field<int16_t> message{2};
};
inline constexpr GuestAddr ActionStepBank0 = 0x809EB978u, ActionStepBank1 = 0x809F0F74u;
inline constexpr uint16_t kStepIdMask = 0x1FFF, kStepSound = 0x2000, kStepContinues = 0x4000, kStepAnimationFlag = 0x8000;
inline constexpr int16_t kSecondBankMessages = 10000;

}  // namespace game

extern "C" {
void func_8004BB74(uint8_t* rdram, recomp_context* ctx);  // the action coroutine's body
}

#endif
