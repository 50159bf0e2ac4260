// The shooting scene's frame machinery: the effect pool's draw, the Z-button twin-shot burst and
// its shots' flight, one target's state machine and the missiles the targets fire.
#ifndef GAME_SCENES_SHOOTING_GALLERY_H
#define GAME_SCENES_SHOOTING_GALLERY_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/target_shooting.h"
#include "recomp.h"

namespace game {

// The shooting scene keeps its missile table in the scene's own record word.
inline constexpr const auto& SceneMissileTable = SceneRecord;

struct SceneShot {
    static constexpr uint32_t kSize = 464;
    static constexpr Field<float> pos(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<uint16_t> active{0x0C};
    static constexpr Field<float> remaining{0x28};
    static constexpr uint32_t kMotion = 0x10, kObject = 0x30;
};
static_assert(fits<SceneShot>(SceneShot::remaining));

struct ShotPool {
    static constexpr uint32_t kShots = 6;
    static constexpr uint32_t kSize = 0xAE8;
    static constexpr Field<uint16_t> burst{0xAE0};
    static constexpr Field<float> timer{0xAE4};
};
static_assert(fits<ShotPool>(ShotPool::timer));

// The same shot block as the target-shooting scene's ShotBlock, seen shot by shot.
static_assert(SceneShot::kSize == ShotBlock::kShotStride && SceneShot::active.offset == ShotBlock::kActive &&
              SceneShot::kMotion == ShotBlock::kPath && ShotPool::kShots == ShotBlock::kShots && ShotPool::kSize == ShotBlock::kSize &&
              ShotPool::burst.offset == ShotBlock::volley.offset && ShotPool::timer.offset == ShotBlock::volley_timer.offset);

struct MissileTable {
    static constexpr uint32_t kMissiles = 10, kEntries = 12, kEntrySize = 20;
    static constexpr uint32_t kSize = kEntries + kMissiles * kEntrySize;
};
struct Missile {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<float> life{0x0};
    static constexpr Field<int16_t> slot{0x4};
    static constexpr Field<float> velocity(uint32_t axis) { return {8 + 4 * axis}; }
};
static_assert(fits<Missile>(Missile::velocity(2)));

// A stationary target's data record (its TargetNode::data).
struct TargetBlock {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<float> timer{0x0};
    static constexpr Field<uint16_t> flash{0x4}, hits{0x6}, cooldown{0x8};
};
static_assert(fits<TargetBlock>(TargetBlock::cooldown));

namespace shooting {
inline constexpr uint16_t kSecondPair = 2, kThirdPair = 4;
// A stationary target's states (TargetNode::state).
inline constexpr uint16_t kTargetReady = 0, kTargetFlashing = 1, kTargetDestroyed = 2, kTargetGone = 3;
inline constexpr uint32_t kShotSound = 86, kMissileSound = 33, kHitSound = 87, kDestroySound = 53;
inline constexpr int32_t kDestroyScore = 10;
inline constexpr uint32_t kTallyParameter = 0x48;  // CharacterParams byte offset
}  // namespace shooting

}  // namespace game

extern "C" {
void func_80033EFC(uint8_t* rdram, recomp_context* ctx);  // draw and animate the effect pool
void func_8003A0A4(uint8_t* rdram, recomp_context* ctx);  // the shot burst and the shots' flight
void func_8003A7F0(uint8_t* rdram, recomp_context* ctx);  // one target's frame
void func_8003AEB0(uint8_t* rdram, recomp_context* ctx);  // the missiles' flight and hit
}

#endif
