// Sprite images and palettes: puts the image of a part's current frame and a palette on its
// graphics object, each loaded into one of three heap buffers used in turn, or (palette ids
// with bit 15) pointed at the palette block of the current area view.
#ifndef GAME_SPRITE_IMAGES_H
#define GAME_SPRITE_IMAGES_H

#include "game/kit/guest.h"

namespace game {

inline constexpr uint32_t kSpritePaletteSize = 512;

}  // namespace game

extern "C" {
void func_800B4F68(uint8_t* rdram, recomp_context* ctx);  // image and palette of the frame
void LoadPalette(uint8_t* rdram, recomp_context* ctx);
}

#endif
