// The model-viewer scene: four model arrangements lit by raw light commands, turned by the
// stick, sized by the D-pad, cycled by L; and its set-up.
#ifndef GAME_SCENES_MODEL_VIEWER_H
#define GAME_SCENES_MODEL_VIEWER_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// The shared scene words (game/scenes/scene_words.h) as the viewer uses them.
inline constexpr const auto& ScenePosX = SceneAvatarX;
inline constexpr const auto& ScenePosY = SceneAvatarY;
inline constexpr const auto& ScenePosZ = SceneAvatarZ;
inline constexpr const auto& SceneTurnX = ScenePitch;
inline constexpr const auto& SceneTurnY = SceneAvatarHeading;
inline constexpr const auto& SceneTurnZ = SceneRoll;
inline constexpr const auto& SceneSpeed = SceneTimerB;
inline constexpr GlobalArray<uint32_t, 8> ViewerModels{0x801AC5A0};
inline constexpr Global<float> ViewerSwing{0x800DC000}, ViewerNod{0x800DC004};
inline constexpr Global<double> ViewerSwingWrap{0x800EEAF0}, ViewerNodRate{0x800EEAF8}, ViewerNodAmplitude{0x800EEB00};
inline constexpr Global<double> ViewerScaleUp{0x800EEB08}, ViewerScaleDown{0x800EEB10};
inline constexpr Global<float> ViewerStartScale{0x800EEE90};
inline constexpr GuestAddr kViewerLights = 0x800DC008u;
inline constexpr GuestAddr kViewerSetupList = 0x800DB808u;
inline constexpr uint16_t kViewerModelIds[8] = {0xB1, 0xB3, 0xB4, 0xB5, 0xB6, 0xFE, 0x3F, 0xA3};

}  // namespace game

extern "C" {
void func_800392F8(uint8_t* rdram, recomp_context* ctx);  // the model viewer's frame
void func_800451C0(uint8_t* rdram, recomp_context* ctx);  // the model viewer's set-up
}

#endif
