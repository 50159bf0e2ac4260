// The world objects' frame: every object of the current area's run advances its state (the
// animated states behaviour code starts end in motion, removal or a pick-up), falls, meets the
// walls and the ground, and goes into the draw lists.
#ifndef GAME_WORLD_WORLD_OBJECT_FRAME_H
#define GAME_WORLD_WORLD_OBJECT_FRAME_H

#include "game/kit/guest.h"

namespace game {

// Game data the physics is tuned with (doubles).
inline constexpr Global<double> HeavyGravityFactor{0x800EE6A8}, HeavyGravityBase{0x800EE6B0};
inline constexpr Global<double> WallHalfFactor{0x800EE6B8};
inline constexpr Global<double> SpinBounceLift{0x800EE6C0}, SpinDamping{0x800EE6C8}, SpinSlideDamping{0x800EE6D0},
    SpinSlideRight{0x800EE6D8}, SpinSlideLeft{0x800EE6E0};
inline constexpr Global<double> BounceLift{0x800EE6E8};

namespace object_state {
inline constexpr uint16_t kRest = 0, kPinned = 1, kLastAnimated = 55;
}

}  // namespace game

extern "C" {
void func_8002A39C(uint8_t* rdram, recomp_context* ctx);  // the world objects' frame
}

#endif
