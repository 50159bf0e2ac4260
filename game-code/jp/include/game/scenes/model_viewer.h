// The model-viewer scene: four model arrangements lit by raw light commands, turned by the
// stick, sized by the D-pad, cycled by L; and its set-up.
#ifndef GAME_SCENES_MODEL_VIEWER_H
#define GAME_SCENES_MODEL_VIEWER_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr Global<float> ScenePosX{0x801A8C14}, ScenePosY{0x801A8C20}, ScenePosZ{0x801A8C2C};
inline constexpr Global<float> SceneTurnX{0x801A72E8}, SceneTurnY{0x801A7324}, SceneTurnZ{0x801A733C};
inline constexpr Global<float> SceneSpeed{0x801A8948};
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
