// The item a shaken world object may throw: the roll when the character's shake reaches its
// frame, and the item's flight until it has fallen out of the picture.
#ifndef GAME_BEHAVIOUR_DROP_ITEM_H
#define GAME_BEHAVIOUR_DROP_ITEM_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint32_t kDropItemSlot = 7;
inline constexpr int16_t kDropItemSpriteSet = 34, kDropItemAnimation = 323;
// Game data: six-byte records {area id 1, area id 2, chance of zone 0-3 in per cent}, ended by
// a record whose first or second byte is 0.
inline constexpr GuestAddr DropChanceTable = 0x800E2BB0u;
inline constexpr Global<double> DropSpinLimit{0x800EF150}, DropSpinWrap{0x800EF158};
// Items thrown so far: ScriptTally (game/events/script.h).

}  // namespace game

extern "C" {
void func_80058824(uint8_t* rdram, recomp_context* ctx);  // the roll of a shake
void func_80058B4C(uint8_t* rdram, recomp_context* ctx);  // one frame of the item's flight
}

#endif
