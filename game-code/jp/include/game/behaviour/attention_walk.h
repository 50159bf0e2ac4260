// The character's going to the attention point: it turns, walks (or, asked again, runs) and
// settles what stops it: a new request, a bump or collision, a special reaction, a command or
// an obstacle ahead.
#ifndef GAME_BEHAVIOUR_ATTENTION_WALK_H
#define GAME_BEHAVIOUR_ATTENTION_WALK_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Bits 0x40 and 0x80 make a bump count towards the obstacle look-ahead.
inline constexpr uint16_t kCountingBumpBits = 0xC0;
inline constexpr uint8_t kLookAheadAfterBumps = 2, kMostBumps = 3;
inline constexpr float kLookAhead = 60.0f;

// The pending-request test: a request the body serves itself.
bool request_pending(uint8_t* rdram, recomp_context* ctx);

}  // namespace game

extern "C" {
void func_800527C4(uint8_t* rdram, recomp_context* ctx);  // go to the attention point
}

#endif
