// The tile-map walk's set-up: the 8 x 8 tile map of the area's map and its maze map with the
// exits and zones marked, the model packs, the three-part group sprite and the avatar, and the
// avatar's start by entry.
#ifndef GAME_SCENES_TILE_MAP_WALK_SETUP_H
#define GAME_SCENES_TILE_MAP_WALK_SETUP_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// The walk keeps its creature's sound gap in the word the character's x is elsewhere.
inline constexpr const auto& SceneCreatureSoundGap = CharacterPositionX;

namespace tile_walk {
inline constexpr GuestAddr kTileMaps = 0x800DC0B0, kEntryLists = 0x800DC18C, kZoneCounts = 0x800DC240,
                           kZoneLists = 0x800DC248, kSceneWords = 0x800DC2A0, kLights = 0x800DC030,
                           kTilePatterns = 0x800DC0C4;
inline constexpr GuestAddr kModelList = 0x80A3BE78, kModelPack = 0x80A3560C;
inline constexpr uint32_t kMapBytes = 64, kColumns = 8, kRows = 8, kMazeRowBytes = 80;
inline constexpr uint32_t kGroupParts = 3, kAvatarImage = 0x10027, kAvatarParam = 33;
}  // namespace tile_walk

}  // namespace game

extern "C" {
void func_8004629C(uint8_t* rdram, recomp_context* ctx);  // set the tile-map walk up
}

#endif
