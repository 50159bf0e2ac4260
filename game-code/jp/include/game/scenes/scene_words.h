// Scene words that several scene routines share, each giving them its own meaning: timers and
// turn budgets, the step word, the scene flags, the camera distance and look-at record, and the
// pointer words to the lists a set-up builds.
#ifndef GAME_SCENES_SCENE_WORDS_H
#define GAME_SCENES_SCENE_WORDS_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<float> SceneTimer{0x801A50C8};
inline constexpr Global<float> SceneAuxA{0x801A50D0}, SceneAuxB{0x801A50D8};
inline constexpr Global<uint16_t> SceneStep{0x801A70E0};
inline constexpr Global<uint16_t> SceneFlags{0x801A728E};
inline constexpr Global<float> SceneCameraDistance{0x801A720C};
inline constexpr GuestAddr kSceneLookAt = 0x801A7158u;  // a LookAtRecord
inline constexpr Global<uint32_t> SceneDisplayLists{0x801A722C};
inline constexpr Global<uint32_t> SceneGate{0x801A7220};
inline constexpr Global<uint32_t> SceneMarkers{0x801A7240};
inline constexpr Global<uint32_t> SceneCreature{0x801A724C};
inline constexpr Global<uint32_t> SceneGoalRecord{0x801A7260};
inline constexpr Global<uint32_t> SceneCatchTarget{0x801A726C};
inline constexpr Global<uint32_t> SceneViewpoint{0x801A7278};
inline constexpr Global<uint32_t> SceneShotPool{0x801A7298};
inline constexpr Global<uint32_t> SceneTargetList{0x801A72A4};
inline constexpr Global<uint32_t> SceneExtraObjects{0x801A72C8};
// The missile table, race state, lights block or cell destinations, by scene.
inline constexpr Global<uint32_t> SceneTableWord{0x801A7214};

// The look-at record a view is built from.
struct LookAtRecord {
    static constexpr uint32_t kSize = 48;
    static constexpr Field<float> target(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> eye(uint32_t axis) { return {0xC + 4 * axis}; }
    static constexpr Field<float> scale(uint32_t axis) { return {0x18 + 4 * axis}; }
    static constexpr Field<float> up(uint32_t axis) { return {0x24 + 4 * axis}; }
};
static_assert(fits<LookAtRecord>(LookAtRecord::up(2)));

}  // namespace game

#endif
