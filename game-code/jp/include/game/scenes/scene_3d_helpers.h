// The small helpers of the 3D scenes: the soft stick limit that turns a held push into one
// pulse, the 3x3 tile block drawn around a point, the occupancy bitmap test and the catch test.
#ifndef GAME_SCENES_SCENE_3D_HELPERS_H
#define GAME_SCENES_SCENE_3D_HELPERS_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// The soft limit's memory: bit 0 second value below -50, bit 1 first below -50, bit 2 first
// above 50 at the last call.
inline constexpr Global<uint8_t> SceneBoundsFlags{0x801A72AE};
// The occupancy test's scales of y (layer), x (column byte) and z (row).
inline constexpr Global<double> OccupancyLayerScale{0x800EE988}, OccupancyColumnScale{0x800EE990},
    OccupancyRowScale{0x800EE998};

inline constexpr float kSoftLimit = 50.0f;

// The occupancy bitmap: layers of 160 rows of 20 bytes, each byte 400 units of x, bit 7 first.
inline constexpr uint32_t kOccupancyLayers = 8, kOccupancyRows = 160, kOccupancyRowBytes = 20;
inline constexpr uint32_t kOccupancyLayerBytes = kOccupancyRows * kOccupancyRowBytes;

struct CatchTarget {
    static constexpr uint32_t kSize = 0x1C9;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> readiness{0x0C};
    static constexpr Field<uint8_t> state{0x1C8};
};
static_assert(fits<CatchTarget>(CatchTarget::state));

namespace catch_target {
inline constexpr uint8_t kFree = 1, kCaught = 2;
inline constexpr float kRadius = 15.0f, kReady = 5.0f;
}  // namespace catch_target

}  // namespace game

extern "C" {
void func_80034048(uint8_t* rdram, recomp_context* ctx);  // soft limit of two stick values
void func_800349C0(uint8_t* rdram, recomp_context* ctx);  // draw the tiles around a point
void func_80034CA0(uint8_t* rdram, recomp_context* ctx);  // is a point occupied
void func_80034E9C(uint8_t* rdram, recomp_context* ctx);  // catch the catchable object
}

#endif
