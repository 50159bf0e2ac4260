// Scene words that several scene routines share between their set-up and their frames, each
// giving them its own meaning: timers and turn budgets, the step word, the scene flags, the
// camera distance and look-at record, and the pointer words to the records a set-up builds.
#ifndef GAME_SCENES_SCENE_WORDS_H
#define GAME_SCENES_SCENE_WORDS_H

#include "game/kit/guest.h"
#include "game/world/character.h"

namespace game {

inline constexpr Global<float> SceneTimer{0x801A50C8}, SceneAuxA{0x801A50D0}, SceneAuxB{0x801A50D8};
inline constexpr Global<uint16_t> SceneStep{0x801A70E0};
inline constexpr Global<uint16_t> SceneFlags{0x801A728E};
inline constexpr Global<float> SceneCameraDistance{0x801A720C};
inline constexpr Global<float> SceneTimerB{0x801A8948};
// The value of the marked maze cell being entered.
inline constexpr Global<uint16_t> SceneCellValue{0x801A7236};
// The maze creature's sound emitter, kept in the character's words: its volume and its pan
// (the patrolled maze reads a non-zero pan as its blue fog and near overlay).
inline constexpr const auto& CreatureVolume = CharacterButtonMask;
inline constexpr const auto& CreaturePan = LabelShowFrames;
inline constexpr Global<float> SceneAvatarX{0x801A8C14}, SceneAvatarY{0x801A8C20}, SceneAvatarZ{0x801A8C2C};
inline constexpr Global<float> SceneAvatarHeading{0x801A7324};  // degrees, 0 to 360
inline constexpr Global<float> ScenePitch{0x801A72E8}, SceneRoll{0x801A733C};
inline constexpr Global<uint32_t> SceneDisplayLists{0x801A722C}, SceneMarkers{0x801A7240};
inline constexpr Global<uint32_t> SceneGate{0x801A7220};
inline constexpr Global<uint32_t> SceneCreature{0x801A724C};
inline constexpr Global<uint32_t> SceneGoalRecord{0x801A7260};
inline constexpr Global<uint32_t> SceneCatchTarget{0x801A726C};
inline constexpr Global<uint32_t> SceneViewpoint{0x801A7278};
inline constexpr Global<uint32_t> SceneShotPool{0x801A7298};
inline constexpr Global<uint32_t> SceneTargetList{0x801A72A4};
inline constexpr Global<uint32_t> SceneExtraObjects{0x801A72C8};
// A small count: the maze's beacons found, the flight scenes' jingle state.
inline constexpr Global<uint8_t> SceneCounter{0x801A7256};
// A sprite's object and record (the avatar's, the walker's ground sprite), and a sprite group's
// part arrays, part count and parts drawn (-1 none).
inline constexpr Global<uint32_t> SceneAvatarObject{0x801A8C48}, SceneAvatarRecord{0x801A8C4C};
inline constexpr Global<uint32_t> SceneGroupObjects{0x801A8C60}, SceneGroupRecords{0x801A8C64};
inline constexpr Global<int16_t> SceneGroupParts{0x801A8C68}, SceneGroupDrawn{0x801A8C6A};
// Turn budgets in degrees: the right and left totals, or what a hover turn still rises and falls.
inline constexpr Global<float> SceneTurnTotalRight{0x801AC580}, SceneTurnTotalLeft{0x801AC584};
// The scene's own record: the race state, the missile table, a lights block or cell
// destinations, by scene.
inline constexpr Global<uint32_t> SceneRecord{0x801A7214};

// The camera's look-at record: look-at point, eye, axis scale, up vector.
struct SceneLookAtRecord {
    static constexpr uint32_t kSize = 48;
    static constexpr Field<float> at(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> eye(uint32_t axis) { return {0x0C + 4 * axis}; }
    static constexpr Field<float> scale(uint32_t axis) { return {0x18 + 4 * axis}; }
    static constexpr Field<float> up(uint32_t axis) { return {0x24 + 4 * axis}; }
};
static_assert(fits<SceneLookAtRecord>(SceneLookAtRecord::up(2)));
inline constexpr GlobalRecord<SceneLookAtRecord> SceneLookAt{0x801A7158};

}  // namespace game

#endif
