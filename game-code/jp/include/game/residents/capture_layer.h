// Resident type 11, the capture layer: shows a capture of the previous picture through camera
// A while that camera fades out, and fades camera B (the new scene) in after a delay.
#ifndef GAME_RESIDENTS_CAPTURE_LAYER_H
#define GAME_RESIDENTS_CAPTURE_LAYER_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct CaptureLayer {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> word_1ac{0x1AC};
    static constexpr Field<float> camera_a{0x1E8}, camera_b{0x1EC};  // camera indices, as floats
    static constexpr Field<float> fade_out_left{0x1F0}, delay_left{0x1F4}, fade_in_left{0x1F8};
    static constexpr uint32_t kFirstFloat = 0x1E8, kLastFloat = 0x204;
};
static_assert(CaptureLayer::kLastFloat + 4 <= CaptureLayer::kSize);

}  // namespace game

extern "C" {
void func_80019FA0(uint8_t* rdram, recomp_context* ctx);  // init
void func_8001A040(uint8_t* rdram, recomp_context* ctx);  // arm: cameras A and B, fade-out, delay, fade-in
void func_8001A210(uint8_t* rdram, recomp_context* ctx);  // update
}

#endif
