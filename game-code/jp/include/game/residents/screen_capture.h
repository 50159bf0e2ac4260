// The screen capture: turns an object into a copy of a 320 x 240 picture cut into 40 tiles of
// 64 x 32, drawn through camera 6. The capture layer and the frame-rectangle wipe show the
// previous screen with it; map navigation takes one on its own process.
#ifndef GAME_RESIDENTS_SCREEN_CAPTURE_H
#define GAME_RESIDENTS_SCREEN_CAPTURE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct CaptureTile {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<int16_t> x{0x0}, y{0x2}, width{0x4}, height{0x6};
    static constexpr Field<uint32_t> pixels{0x8};
};
static_assert(fits<CaptureTile>(CaptureTile::pixels));

inline constexpr uint32_t kCaptureWidth = 320, kCaptureHeight = 240;
inline constexpr uint32_t kCaptureTileWidth = 64, kCaptureTileHeight = 32;
inline constexpr uint32_t kCaptureTileColumns = 5, kCaptureTileRows = 8;
inline constexpr uint32_t kCaptureImageBytes = 0x28000;
inline constexpr uint32_t kCaptureListBytes = 492;
inline constexpr uint32_t kCaptureFlags = 0x1108;
inline constexpr uint16_t kCaptureCameraMask = 64;
inline constexpr int16_t kCaptureListEnd = static_cast<int16_t>(0x8000);
// Lock modes: plain blocks, blocks the heap purge keeps, or no capture at all.
inline constexpr uint32_t kCapturePlain = 0, kCaptureLocked = 1;

}  // namespace game

extern "C" {
void func_800198F8(uint8_t* rdram, recomp_context* ctx);  // capture the frame buffer shown
void func_80019C20(uint8_t* rdram, recomp_context* ctx);  // capture a given picture
void func_80019F4C(uint8_t* rdram, recomp_context* ctx);  // unlock and free a capture's blocks
}

#endif
