// A scene sound whose volume falls off with the source's distance and whose pan follows its
// side as seen along a heading.
#ifndef GAME_SCENES_POSITIONAL_SOUND_H
#define GAME_SCENES_POSITIONAL_SOUND_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr Global<double> ScenePanCentre{0x800EEC58};
inline constexpr uint32_t kEmitterSoundControl = 0x100;

// The volume and pan of a source at distance d, seen along heading h (degrees) at offsets x, z.
struct SceneSoundLevel {
    int16_t volume, pan;
};
SceneSoundLevel scene_sound_level(uint8_t* rdram, recomp_context* ctx, float d, float heading, float x_off, float z_off);

}  // namespace game

extern "C" {
void func_8003E568(uint8_t* rdram, recomp_context* ctx);  // play a sound from a position
}

#endif
