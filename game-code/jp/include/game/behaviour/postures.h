// The character's postures: the transitions a motion needs before it plays (with the place
// the character stands at), the way back to the neutral posture, and the choice of the
// standing motion and of a look towards the attention point.
#ifndef GAME_BEHAVIOUR_POSTURES_H
#define GAME_BEHAVIOUR_POSTURES_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint64_t kStateA = 0x10, kPlaceTransitionPlayed = 0x00100000, kStateAHigh = 1ull << 34;
// A motion's header attribute: bit 7 needs state A; bits 8-9 the posture it needs.
inline constexpr uint16_t kNeedsStateA = 0x80;
inline uint32_t needed_posture(uint16_t attribute) { return (attribute >> 8) & 3u; }
// Game data of the look: the replacement dx and dy of a zero vector, and the angle divisor.
inline constexpr GuestAddr LookZeroDx = 0x800EEF50u, LookZeroDy = 0x800EEF54u, LookAngleDivisor = 0x800EEF58u;

}  // namespace game

extern "C" {
void func_80051804(uint8_t* rdram, recomp_context* ctx);  // the posture a motion needs
void func_8005218C(uint8_t* rdram, recomp_context* ctx);  // back to the neutral posture
void func_80051700(uint8_t* rdram, recomp_context* ctx);  // the standing motion of the posture
void func_8005151C(uint8_t* rdram, recomp_context* ctx);  // a look towards the attention point
}

#endif
