// Resident type 14, the clip-rectangle transition: opens the clip rectangle from a point or a
// line to the full picture, or closes it onto a point, and keeps it inside its limits every
// frame while registered.
#ifndef GAME_RESIDENTS_CLIP_RECT_TRANSITION_H
#define GAME_RESIDENTS_CLIP_RECT_TRANSITION_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct ClipRectTransition {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<float> point_x{0xCC}, point_y{0xD0};  // -1.0 while opening
    static constexpr Field<uint32_t> word_1ac{0x1AC};
    static constexpr Field<float> time_left{0x1E8}, duration{0x1EC};
    static constexpr Field<float> change_x0{0x1F0}, change_x1{0x1F4}, change_y0{0x1F8}, change_y1{0x1FC};
};
static_assert(fits<ClipRectTransition>(ClipRectTransition::change_y1));

namespace clip_mode {
inline constexpr uint32_t kX = 1, kY = 2, kOpen = 4, kClose = 8;
}

}  // namespace game

extern "C" {
void func_80016B10(uint8_t* rdram, recomp_context* ctx);  // init
void func_80016BF4(uint8_t* rdram, recomp_context* ctx);  // start: f12, f14 = point, a2 = mode, a3 = frames (float bits)
void func_80016F80(uint8_t* rdram, recomp_context* ctx);  // update
}

#endif
