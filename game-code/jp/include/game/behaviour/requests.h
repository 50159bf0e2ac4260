// Requests to the character and the motions its reactions call for: the request entry point,
// the tests of the character's condition, the reaction-to-motion mapping with its variant
// table, and the exit reactions of the posture motions.
#ifndef GAME_BEHAVIOUR_REQUESTS_H
#define GAME_BEHAVIOUR_REQUESTS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr int16_t kNoRequest = 5, kRequestDone = 7, kRequestToAttention = 6, kRequestSpecial = 10;
inline constexpr uint64_t kSpecialRequestFlag = 0x1000;
inline constexpr int16_t kLowVital = 60;
inline constexpr int16_t kCollapseMotion = 175;

// Game data: 18 rows of five s16 variants (column 0: no dominant parameter, 1-4: [24]-[27]).
inline constexpr GuestAddr ReactionVariantTable = 0x800DD86Cu;
inline constexpr uint32_t kReactionVariantRowBytes = 10;
// The reaction id of each row of ReactionVariantTable, in row order.
inline constexpr int16_t kReactionVariantIds[18] = {113, 35, 31, 105, 101, 155, 160, 200, 69, 73, 77, 81, 85, 90, 94, 284, 129, 143};

}  // namespace game

extern "C" {
void func_80055FB8(uint8_t* rdram, recomp_context* ctx);  // post a request
void func_8005618C(uint8_t* rdram, recomp_context* ctx);  // is a vital value low
void func_800560A4(uint8_t* rdram, recomp_context* ctx);  // low, or the top parameter at 700
void func_80056118(uint8_t* rdram, recomp_context* ctx);  // low, or the top parameter at 900
void func_80056E88(uint8_t* rdram, recomp_context* ctx);  // the motion of a reaction
void func_800574CC(uint8_t* rdram, recomp_context* ctx);  // the reaction leaving a posture motion
}

#endif
