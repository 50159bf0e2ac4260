// Resident type 12, the frame-rectangle wipe: the new scene's camera 5 grows in from an edge,
// a corner or the centre while camera 6, showing a capture of the previous picture, is squeezed
// out, both inside a frame that leaves borders around the picture.
#ifndef GAME_RESIDENTS_FRAME_RECT_WIPE_H
#define GAME_RESIDENTS_FRAME_RECT_WIPE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct FrameRectWipe {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<int32_t> mode{0x1AC};
    static constexpr Field<float> time_left{0x1E8};
    static constexpr Field<float> float_1ec{0x1EC}, float_1f0{0x1F0}, float_1f4{0x1F4};
    static constexpr Field<uint32_t> word_20c{0x20C}, word_210{0x210};
};
static_assert(fits<FrameRectWipe>(FrameRectWipe::word_210));

// Shared by the arming and the update: the rates of camera 5's and camera 6's viewport terms
// (centre x, width, centre y, height), then the outer and the inner frame (x0, y0, x1, y1).
struct FrameRectState {
    static constexpr uint32_t kSize = 64;
    static constexpr Field<float> rate(uint32_t camera_slot, uint32_t term) { return {16 * camera_slot + 4 * term}; }
    static constexpr Field<float> outer(uint32_t i) { return {0x20 + 4 * i}; }
    static constexpr Field<float> inner(uint32_t i) { return {0x30 + 4 * i}; }
};
inline constexpr GlobalRecord<FrameRectState> FrameRectStates{0x801AA640};

inline constexpr uint32_t kWipeNewCamera = 5, kWipeOldCamera = 6;
inline constexpr int16_t kWideFrameFlag = 0x2000;  // GameStateFlags: the frame without the letterbox

}  // namespace game

extern "C" {
void func_80017B00(uint8_t* rdram, recomp_context* ctx);  // init
void func_80017B80(uint8_t* rdram, recomp_context* ctx);  // arm: mode, duration (float bits)
void func_80018380(uint8_t* rdram, recomp_context* ctx);  // update
}

#endif
