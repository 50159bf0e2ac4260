// Resident type 13, the transition views: one level from 0 to 255 fades the objects of one
// list out and those of another in, each up to a target alpha of its own, with a set of flag
// bits added to every listed object while it runs.
#ifndef GAME_RESIDENTS_TRANSITION_VIEWS_H
#define GAME_RESIDENTS_TRANSITION_VIEWS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct TransitionViews {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> word_1ac{0x1AC};
    static constexpr Field<float> level{0x1E8}, change{0x1EC}, float_1f0{0x1F0}, float_1f4{0x1F4};
    static constexpr Field<uint32_t> fade_out_list{0x20C}, fade_in_list{0x210};
};
static_assert(fits<TransitionViews>(TransitionViews::fade_in_list));

// The list link and the target alpha of a listed object (its own fields are GfxObject's).
struct TransitionViewObject {
    static constexpr uint32_t kSize = 352;
    static constexpr Field<int16_t> target_alpha{0x120};
    static constexpr Field<uint32_t> link{0x150};
};
static_assert(fits<TransitionViewObject>(TransitionViewObject::link));

inline constexpr Global<uint32_t> TransitionFlagBits{0x801AA5B0};

}  // namespace game

extern "C" {
void func_800173D0(uint8_t* rdram, recomp_context* ctx);  // init
void func_800177D8(uint8_t* rdram, recomp_context* ctx);  // add to the fade-out list
void func_800178D4(uint8_t* rdram, recomp_context* ctx);  // add to the fade-in list with a target alpha
void func_80017A20(uint8_t* rdram, recomp_context* ctx);  // start: f12 = change, a1 = flag bits
void func_80017448(uint8_t* rdram, recomp_context* ctx);  // update
}

#endif
