// The image blitter: a 16-bit RGBA image of up to 2,048 texels on one textured quad whose
// texture scrolls a little at every draw, with its own double-buffered command list.
#ifndef GAME_WORLD_IMAGE_BLITTER_H
#define GAME_WORLD_IMAGE_BLITTER_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// A prepared-display-list graphics object with the quad behind its head.
struct ImageQuad {
    static constexpr uint32_t kSize = 280;
    static constexpr Field<uint32_t> flags{0xC0};
    static constexpr Field<uint16_t> cameraMask{0xC4};
    static constexpr Field<uint32_t> display_list{0xD8};
    static constexpr Field<uint32_t> buffer(uint32_t k) { return {0xE0 + 4 * k}; }
    static constexpr Field<uint32_t> image{0xE8};
    static constexpr Field<int16_t> x0{0xEC}, y0{0xEE}, x1{0xF0}, y1{0xF2};
    static constexpr Field<float> width{0xF4}, height{0xF8};
    static constexpr Field<float> s{0xFC}, t{0x100};
    static constexpr Field<float> ds{0x104}, dt{0x108};
};
static_assert(fits<ImageQuad>(ImageQuad::dt));

inline constexpr uint32_t kImageQuadBufferSize = 1024;
inline constexpr uint32_t kImageQuadCommands = 13;
inline constexpr uint32_t kImageQuadFlags = 0x104000;

// The built-in noise test image and its flag word.
inline constexpr GuestAddr kTestImageQuad = 0x801AB460u;
inline constexpr GuestAddr kTestImagePixels = 0x801AB578u;
inline constexpr Global<uint32_t> TestImageReady{0x800DB880};

// The texture mask of a side: log2(size / 4) + 1 when size / 4 is a power of two of 1..128,
// else 0.
uint32_t image_quad_mask(float size);

}  // namespace game

extern "C" {
void func_8003276C(uint8_t* rdram, recomp_context* ctx);  // set up an image quad
void func_80032844(uint8_t* rdram, recomp_context* ctx);  // start its scrolling
void func_8003288C(uint8_t* rdram, recomp_context* ctx);  // write this frame's list
void func_80033614(uint8_t* rdram, recomp_context* ctx);  // the noise test image
}

#endif
