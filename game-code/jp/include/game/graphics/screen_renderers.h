// Renderers of screen-placed objects and of screen layers: screen-placed images and piece
// lists, and tile-mapped layers in screen and 3D placement.
#ifndef GAME_SCREEN_RENDERERS_H
#define GAME_SCREEN_RENDERERS_H

#include "game/kit/guest.h"
#include "game/system/mtxutil.h"

namespace game {

// The frame's perspective projection, computed each frame.
inline constexpr GlobalRecord<MtxF> FrameProjection{0x801601E0};
// Game data: the view scale of a camera that gives none, and the band of perspective factors
// that place an image as if at the projection plane.
inline constexpr Global<float> DefaultViewScaleX{0x800EF80C}, DefaultViewScaleY{0x800EF810};
inline constexpr Global<double> ScaleSnapLow{0x800EF818}, ScaleSnapHigh{0x800EF820};
// The same for images made of pieces.
inline constexpr Global<float> PieceViewScaleX{0x800EF84C}, PieceViewScaleY{0x800EF850};
inline constexpr Global<double> PieceSnapLow{0x800EF858}, PieceSnapHigh{0x800EF860};
// The same for screen layers.
inline constexpr Global<float> LayerViewScaleX{0x800EF8B0}, LayerViewScaleY{0x800EF8B4};
inline constexpr Global<double> LayerSnapLow{0x800EF8B8}, LayerSnapHigh{0x800EF8C0};

}  // namespace game

extern "C" {
void func_8009DB6C(uint8_t* rdram, recomp_context* ctx);  // screen-placed image
void func_800A19B0(uint8_t* rdram, recomp_context* ctx);  // screen-placed piece list
void func_800A9564(uint8_t* rdram, recomp_context* ctx);  // screen-placed tile map
void func_800A735C(uint8_t* rdram, recomp_context* ctx);  // tile-map layer in 3D placement
}

#endif
