// The flight scenes' world pieces, each run once a frame by the scene: the seven pickups, the
// launched object, the roaming creature and the pulsing screen overlay; and the scene words and
// records the two flight scenes share.
#ifndef GAME_SCENES_FLIGHT_HELPERS_H
#define GAME_SCENES_FLIGHT_HELPERS_H

#include <array>

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// The shared scene words as the flight scenes read them: SceneTimer the bump timer, SceneAuxA/B
// the jingle timer and length or wrap remainders, SceneFlags the flight flags, SceneCameraDistance
// the shake timer, SceneDisplayLists the model table, SceneGate the pickup places or the drifting
// object, SceneMarkers the scenery, SceneGoalRecord the GroundScroll, SceneCatchTarget the
// launched object, SceneViewpoint the FlightState, SceneShotPool the creature or the ShotBlock,
// SceneTargetList the landing sequence or the target anchor, SceneExtraObjects the ground quads
// or image, SceneRecord the flight scene's phase record.
// The pickups' and the creature's jingle: 0 none, 1 waiting, 2 playing.
inline constexpr const auto& FlightJingle = SceneCounter;

namespace flight {
inline constexpr uint16_t kStruck = 0x2, kHovering = 0x4, kEndRequested = 0x8, kEnded = 0x1, kDrifterShown = 0x4;
inline constexpr uint32_t kPickups = 7;
inline constexpr uint16_t kLastPickupFlag = 12, kLastPickupShown = 15, kTallyFlag = 13, kTallyDoneFlag = 157;
inline constexpr uint32_t kSkill = 0x4A, kTally = 0x4C;  // CharacterParams s16 offsets
}  // namespace flight

// The vehicle.
struct FlightState {
    static constexpr uint32_t kSize = 0x20;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> pitch{0xC}, yaw{0x10}, carried{0x14}, roll{0x18};
    static constexpr Field<uint16_t> hits{0x1C};
};
static_assert(fits<FlightState>(FlightState::hits));

struct LaunchedObject {
    static constexpr uint32_t kSize = 464;
    static constexpr Field<float> drawn(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> timer{0xC};
    static constexpr Field<float> lead(uint32_t axis) { return {0x10 + 4 * axis}; }
    static constexpr Field<float> velocity(uint32_t axis) { return {0x1C + 4 * axis}; }
    static constexpr uint32_t kObject = 0x28, kSprite = 0x188;
    static constexpr Field<uint8_t> state{0x1C8};
};
static_assert(fits<LaunchedObject>(LaunchedObject::state));

struct Creature {
    static constexpr uint32_t kSize = 60;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> pitch{0xC}, yaw{0x10}, speed{0x14}, turn{0x18}, anim_timer{0x1C}, cooldown{0x20},
        sound_timer{0x24}, wander{0x28};
    static constexpr Field<uint8_t> frame{0x2C}, state{0x2D}, kind{0x2E}, entered{0x2F};
};
static_assert(fits<Creature>(Creature::entered));

struct PulseOverlay {
    static constexpr uint32_t kSize = 432;
    static constexpr Field<float> level{0x0};
    static constexpr uint32_t kObject = 0x8, kSprite = 0x168;
    static constexpr Field<int16_t> alpha{0x126};
    static constexpr Field<uint8_t> phase{0x1A8};
};
static_assert(fits<PulseOverlay>(PulseOverlay::phase));

// Game data of the pickups and the creature.
inline constexpr GuestAddr kPickupFlags = 0x800DC088u, kPickupModels = 0x800DC098u, kCreatureFrames = 0x800DC0A0u;
inline constexpr Global<double> CreatureHeightLimit{0x800EE9E8}, CreatureDeceleration{0x800EE9F0},
    CreatureYawFactor{0x800EE9F8}, CreatureEntryAngleA{0x800EE9D0}, CreatureEntryAngleB{0x800EE9D8},
    CreatureEntryHeight{0x800EE9E0}, LaunchCeiling{0x800EE9C8};
inline constexpr Global<float> LaunchRise{0x800EE9C0};

namespace flight {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The current matrix applied to a point: a local translation read back off a pushed copy.
Vec3 transformed(uint8_t* rdram, recomp_context* ctx, Vec3 p);
// A point in the frame of a position turned by yaw then pitch (rotation only when `at` is 0).
Vec3 in_frame(uint8_t* rdram, recomp_context* ctx, const Vec3* at, float yaw, float pitch, Vec3 p);
// The scene's collision probe.
bool blocked(uint8_t* rdram, recomp_context* ctx, Vec3 p);
// The distance between two points within the sum of the radii, else -1.0.
float distance_within(uint8_t* rdram, recomp_context* ctx, Vec3 a, float ra, Vec3 b, float rb);
// The camera-space point of the current matrix (combined with the one below), and whether it
// lies inside the visibility volume.
bool visible_here(uint8_t* rdram, recomp_context* ctx, float radius, float* depth = nullptr);
// Event flag test and the scene's text a0 of the SceneTextTable (0 when there is no table).
bool flag_set(uint8_t* rdram, recomp_context* ctx, uint32_t flag);
GuestAddr scene_text_at(uint8_t* rdram, uint32_t byte_offset);
// The character's parameter s16 at an offset (nothing when there is no record).
int16_t param(uint8_t* rdram, uint32_t offset);
void set_param(uint8_t* rdram, uint32_t offset, int16_t v);

}  // namespace flight
}  // namespace game

extern "C" {
void func_80034F90(uint8_t* rdram, recomp_context* ctx);  // the pickups
void func_8003547C(uint8_t* rdram, recomp_context* ctx);  // the launched object
void func_80035D78(uint8_t* rdram, recomp_context* ctx);  // the roaming creature
void func_80037344(uint8_t* rdram, recomp_context* ctx);  // the overlay's pulse
void func_80035CF8(uint8_t* rdram, recomp_context* ctx);  // the overlay's bump on a strike
}

#endif
