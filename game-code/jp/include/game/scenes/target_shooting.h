// The target-shooting flight scene: banking and climbing over a wrapping ground, paired shots on
// Z at orbiting and stationary targets, enemy projectiles, and an end at the goal cone, on flying
// into a target, on the last hit, or through the two-choice prompt.
#ifndef GAME_SCENES_TARGET_SHOOTING_H
#define GAME_SCENES_TARGET_SHOOTING_H

#include "game/kit/guest.h"
#include "game/system/mathutil.h"
#include "recomp.h"

namespace game {

struct TargetNode {
    static constexpr uint32_t kSize = 336;
    static constexpr Field<uint16_t> kind{0x0}, state{0x2};
    static constexpr Field<float> place(uint32_t axis) { return {0x10 + 4 * axis}; }
    static constexpr Field<float> scale{0x28};
    static constexpr uint32_t kObject = 0x30;
    static constexpr Field<int16_t> blink(uint32_t i) { return {0x30 + 0xCC + 2 * i}; }
    static constexpr Field<uint32_t> display_list{0x108};
    static constexpr Field<uint32_t> data{0x148}, next{0x14C};
};
static_assert(fits<TargetNode>(TargetNode::next));

struct TargetHitRecord {
    static constexpr uint32_t kSize = 0x14;
    static constexpr Field<float> rate{0x0}, blink_timer{0x4}, base_angle{0x8};
    static constexpr Field<uint16_t> direction{0xC}, blink_count{0xE}, absorbs{0x10};
};
static_assert(fits<TargetHitRecord>(TargetHitRecord::absorbs));

struct SceneryNode {
    static constexpr uint32_t kSize = 0x12C;
    static constexpr Field<float> x{0x0}, z{0x4}, angle{0x8};
    static constexpr uint32_t kObject = 0x10;
    static constexpr Field<uint32_t> next{0x128};
};
static_assert(fits<SceneryNode>(SceneryNode::next));

struct ShotBlock {
    static constexpr uint32_t kShots = 6, kShotStride = 0x1D0;
    static constexpr uint32_t kSize = 0xAE8;
    static constexpr uint32_t shot(uint32_t i) { return kShotStride * i; }
    static constexpr uint32_t kActive = 0xC, kPath = 0x10;
    static constexpr Field<uint16_t> volley{0xAE0};
    static constexpr Field<float> volley_timer{0xAE4};
};
static_assert(fits<ShotBlock>(ShotBlock::volley_timer));

// The anchor record whose +0x14C is the first target node.
inline constexpr uint32_t kTargetAnchorFirst = 0x14C;

namespace shooting {
inline constexpr uint16_t kOrbiting = 1, kStationary = 2, kDestroyed = 0;
inline constexpr uint16_t kBlinking = 1, kHidden = 2, kAlternative = 3;
inline constexpr int32_t kTargetPoints = 10;
inline constexpr uint16_t kLevelFlags[3] = {502, 503, 504};
inline constexpr int16_t kPromptEvent = 53;
inline constexpr float kGoalX = 11.0f, kGoalZ = -79.0f;
inline constexpr uint32_t kPoints = 0x46, kDestroyedCount = 0x48;  // CharacterParams s16 offsets
inline constexpr GuestAddr kCamera5Matrix = 0x801567F0u;  // camera 5's fixed matrix, buffer 0
}  // namespace shooting

// Game data of the target-shooting scene.
inline constexpr Global<float> ShootingLevel3{0x800EEB18}, ShootingLevel3Value{0x800EEB1C};
inline constexpr Global<float> ShootingFar{0x800EEB50}, ShootingControlBase{0x800EEB54};
inline constexpr Global<double> ShootingYawPerRoll{0x800EEB58}, ShootingYawLimit{0x800EEB60}, ShootingYawDown{0x800EEB68},
    ShootingYawUp{0x800EEB70};
inline constexpr Global<float> ShootingPitchRelax{0x800EEB78};
inline constexpr Global<double> ShootingGoalHeight{0x800EEB80}, ShootingGoalSlope{0x800EEB88};
// World wrap per axis: upper limit, vehicle shift, ground shift, lower limit, vehicle shift,
// ground shift.
inline constexpr GuestAddr kShootingWrapX = 0x800EEB90u, kShootingWrapZ = 0x800EEBC0u;

}  // namespace game

extern "C" {
void func_8003B160(uint8_t* rdram, recomp_context* ctx);  // the target-shooting scene's frame
void func_8003A52C(uint8_t* rdram, recomp_context* ctx);  // an orbiting target's hits
void func_80039C5C(uint8_t* rdram, recomp_context* ctx);  // shots within reach of a point
void func_80039F78(uint8_t* rdram, recomp_context* ctx);  // aim one shot
}

#endif
