// Text sprites: Process-shaped records whose object shows an 8-bit texture the text console
// draws into. The resident one (type 1) has one 256 x 224 texture; a plain one, owned by its
// caller, has a texture per frame buffer, sized by the caller. Drawing into either is a bracket
// of begin and end that keeps the caller's text state.
#ifndef GAME_RESIDENTS_TEXT_SPRITES_H
#define GAME_RESIDENTS_TEXT_SPRITES_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The fields a text sprite adds to its Process record (the object's are GfxObject's: the
// texture shown at +0x128, the two frame textures at +0x12C and +0x130, the palette at +0x138).
struct TextSprite {
    static constexpr uint32_t kSize = 568;
    static constexpr SubRecord<GfxObject> object{0x000};
    static constexpr Field<uint32_t> state{0x1A8};  // 1 for the resident sprite
    static constexpr Field<uint32_t> word_1ac{0x1AC};
    static constexpr Field<float> width_in{0x1B0}, height_in{0x1B4};  // a plain sprite's size, set before creation
    static constexpr Field<float> float_1e8{0x1E8}, float_1ec{0x1EC};
    static constexpr Field<uint32_t> text_state{0x20C};  // its own 60-byte TextState
};
static_assert(fits<TextSprite>(TextSprite::text_state));

inline constexpr uint32_t kTextSpriteFlags = 0x84C;
inline constexpr int16_t kResidentTextWidth = 256, kResidentTextHeight = 224;
inline constexpr uint32_t kTextSpritePaletteEntries = 256;

}  // namespace game

extern "C" {
void func_8001A690(uint8_t* rdram, recomp_context* ctx);  // create a text sprite (type-1 init)
void func_8001ABEC(uint8_t* rdram, recomp_context* ctx);  // begin drawing into a plain sprite
void func_8001ACDC(uint8_t* rdram, recomp_context* ctx);  // end drawing into a plain sprite
void func_8001AB84(uint8_t* rdram, recomp_context* ctx);  // begin drawing into the resident one
void func_8001AC74(uint8_t* rdram, recomp_context* ctx);  // end drawing into the resident one
void func_8001ADBC(uint8_t* rdram, recomp_context* ctx);  // add a sprite to the draw lists
void func_8001AE90(uint8_t* rdram, recomp_context* ctx);  // free a plain sprite's blocks
void func_8001AD24(uint8_t* rdram, recomp_context* ctx);  // resident palette entry, colour converted
void func_8001AD98(uint8_t* rdram, recomp_context* ctx);  // palette entry, colour as given
}

#endif
