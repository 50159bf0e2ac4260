// Where the character goes when nothing calls it: a random place of the area or a random world
// object, and the lookups of a place's per-area record in PlaceTable.
#ifndef GAME_BEHAVIOUR_DESTINATIONS_H
#define GAME_BEHAVIOUR_DESTINATIONS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Game data: records of ten s16, ended by a record whose [0] is -1. The lookups answer with a
// record's position counted in halfwords (record r: 10r).
inline constexpr GuestAddr PlaceTable = 0x800E2C4Cu;
inline constexpr uint32_t kPlaceRecordBytes = 20;
inline constexpr uint32_t kPlaceArea1 = 0, kPlaceArea2 = 1, kPlaceCode = 2, kPlaceExitCode = 3, kPlaceRandomPick = 9;
// Field k of the record at halfword index e.
int16_t place_field(uint8_t* rdram, int32_t index, uint32_t k);

}  // namespace game

extern "C" {
void func_80057714(uint8_t* rdram, recomp_context* ctx);  // a random place of the area
void func_80057538(uint8_t* rdram, recomp_context* ctx);  // a random world object of the area
void func_80056C60(uint8_t* rdram, recomp_context* ctx);  // the area's record of a place hit
void func_80056D28(uint8_t* rdram, recomp_context* ctx);  // the area's record of a place code
void func_80056DF4(uint8_t* rdram, recomp_context* ctx);  // the first record of an exit code
}

#endif
