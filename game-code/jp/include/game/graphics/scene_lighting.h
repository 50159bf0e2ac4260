// The scene's directional lights, ambient colour and fog, kept between frames and written at
// the front of every frame's 3D drawing.
#ifndef GAME_SCENE_LIGHTING_H
#define GAME_SCENE_LIGHTING_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<int32_t> SceneLightCount{0x801A8D98};
inline constexpr GuestAddr SceneLights = 0x801A8DA0u;  // ambient, then directional lights
inline constexpr uint32_t kMaxSceneLights = 7;
inline constexpr Global<int32_t> FogNear{0x801A8E18}, FogFar{0x801A8E1C};
inline constexpr GlobalArray<int32_t, 4> FogColour{0x801A8E20};  // r, g, b, a
inline constexpr uint32_t kSceneLightsSet = 0x1, kSceneFogSet = 0x2;  // bits of SceneLightingFlags

}  // namespace game

extern "C" {
void func_800A5624(uint8_t* rdram, recomp_context* ctx);  // set lights
void func_800A57C4(uint8_t* rdram, recomp_context* ctx);  // set fog
void func_800A5854(uint8_t* rdram, recomp_context* ctx);  // emit lights and fog
}

#endif
