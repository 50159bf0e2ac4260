// Fixed sequences of the character's actions, run on the action coroutine's thread: the end of
// a world-object interaction broken off by a bump or a collision, the exchange of the object
// the character stands at for its current sprite variant, the rest, the fall that forces the
// return area, and the prop sequence of areas (1, 2) and (2, 89).
#ifndef GAME_BEHAVIOUR_SCRIPTED_SEQUENCES_H
#define GAME_BEHAVIOUR_SCRIPTED_SEQUENCES_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Game read-only data: the rest's frame limits and each fall's two heights.
inline constexpr Global<double> RestStartLimit{0x800EEF20}, RestFrames{0x800EEF28};
inline constexpr Global<double> FallHighStart{0x800EEF30}, FallHighEnd{0x800EEF38};
inline constexpr Global<double> FallLowStart{0x800EEF40}, FallLowEnd{0x800EEF48};

inline constexpr int16_t kExchangeAction = 98, kRestAction = 178;
// The object kinds that stand for the sprite variants 0-3; variant 4 is kind 25.
inline constexpr int16_t kFirstVariantKind = 36, kVariantFourKind = 25, kVariantFour = 4;
inline constexpr uint16_t kKeptObjectSprite = 349;
inline constexpr int32_t kRestBgm = 14, kAfterRestBgm = 10;
inline constexpr int32_t kRestCounterCost = 50;

}  // namespace game

extern "C" {
void func_8004F8CC(uint8_t* rdram, recomp_context* ctx);  // an interaction broken off
void func_8004FAB0(uint8_t* rdram, recomp_context* ctx);  // exchange the object for the variant
void func_8004FE20(uint8_t* rdram, recomp_context* ctx);  // the rest
void func_8005007C(uint8_t* rdram, recomp_context* ctx);  // the fall
void func_8005031C(uint8_t* rdram, recomp_context* ctx);  // the prop sequence
}

#endif
