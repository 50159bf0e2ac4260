// The behaving actors the event system spawns for its figures: the spawn (sprite set 1 makes
// the record the character and starts an event-driven reaction on the running character body;
// any other set gets an actor thread of its own) and the poll that tells when its behaviour has
// ended.
#ifndef GAME_BEHAVIOUR_EVENT_SYSTEM_ACTORS_H
#define GAME_BEHAVIOUR_EVENT_SYSTEM_ACTORS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Game data: per character-table number the guest address of the table's pointer word; per
// spawn row of table 3 a word that picks the world object; per place a region side code.
inline constexpr GuestAddr SpawnTablePointerWords = 0x800DD79Cu;
inline constexpr GuestAddr SpawnObjectRowWords = 0x800DD724u;
inline constexpr GuestAddr SpawnPlaceSides = 0x800E2D50u;
inline constexpr uint32_t kSpawnTableCount = 11;

// The region hit a table-8 spawn gives the character as its place.
inline constexpr GuestAddr SpawnPlaceHit = 0x801811B0u;

inline constexpr int16_t kCharacterSpawnSet = 1;
inline constexpr uint8_t kSpawnObjectTable = 3, kSpawnPlaceTable = 8;

}  // namespace game

extern "C" {
void func_80049A00(uint8_t* rdram, recomp_context* ctx);  // spawn a behaving actor for a figure
void func_8004A054(uint8_t* rdram, recomp_context* ctx);  // has that actor's behaviour ended
}

#endif
