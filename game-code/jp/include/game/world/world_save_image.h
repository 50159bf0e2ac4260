// The world objects' part of a save: the held kinds and the objects of four areas, packed into
// 90 bytes at +10 of the save payload, and the pool rebuilt from them after a load.
#ifndef GAME_WORLD_WORLD_SAVE_IMAGE_H
#define GAME_WORLD_WORLD_SAVE_IMAGE_H

#include "game/kit/guest.h"

namespace game {

inline constexpr uint32_t kWorldImageOffset = 10;
inline constexpr uint32_t kWorldImageSize = 90;
inline constexpr uint8_t kGroupMarker = 0x80;
// The saved areas, in the order their groups follow the held section.
inline constexpr int16_t kSavedAreas[4][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}};

}  // namespace game

extern "C" {
void func_80028F74(uint8_t* rdram, recomp_context* ctx);  // write the image into a payload
void func_80028DF8(uint8_t* rdram, recomp_context* ctx);  // write one area group
void func_80028B94(uint8_t* rdram, recomp_context* ctx);  // rebuild the pool from a payload
void func_80028A20(uint8_t* rdram, recomp_context* ctx);  // read one area group
}

#endif
