// Resident type 15, the fade overlay: a flat-coloured screen rectangle whose alpha is ramped to
// cover the picture or to uncover it, described by a FadeRequest when armed.
#ifndef GAME_RESIDENTS_FADE_OVERLAY_H
#define GAME_RESIDENTS_FADE_OVERLAY_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Read once when the fade is armed. A positive change uncovers the picture.
struct FadeRequest {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<float> change{0x00};
    static constexpr Field<int32_t> colour(uint32_t i) { return {0x04 + 4 * i}; }  // red, green, blue
    static constexpr Field<int32_t> width{0x10}, height{0x14};
    static constexpr Field<float> x_offset{0x18}, y{0x1C}, z{0x20};
    static constexpr Field<int32_t> order_key{0x24};
};
static_assert(fits<FadeRequest>(FadeRequest::order_key));

// Level 0 covers the picture, 255 leaves it clear; the overlay's alpha is 255 minus the level.
struct FadeOverlay {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> word_1ac{0x1AC};
    static constexpr Field<float> level{0x1E8}, change{0x1EC};
};
static_assert(fits<FadeOverlay>(FadeOverlay::change));

inline constexpr uint32_t kFadeIdleFlags = 0x40, kFadeArmedFlags = 0x8044;

}  // namespace game

extern "C" {
void func_80016430(uint8_t* rdram, recomp_context* ctx);  // init
void func_80016620(uint8_t* rdram, recomp_context* ctx);  // arm with a FadeRequest
void func_800168B4(uint8_t* rdram, recomp_context* ctx);  // update
}

#endif
