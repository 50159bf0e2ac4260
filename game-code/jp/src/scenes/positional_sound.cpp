/*
 * Turns the distance and offset of a sound source into a volume and a pan, which func_8003E568
 * passes on to the sound control call for one emitter.
 */
#include "game/scenes/positional_sound.h"

#include <algorithm>

#include "game/audio/interface.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace game {

SceneSoundLevel scene_sound_level(uint8_t* rdram, recomp_context* ctx, float d, float heading, float x_off, float z_off) {
    // Distance 250 gives 8192 and distance 100 gives 23192. From 4.25 inwards the cap of 32767
    // holds, the most an int16_t can take.
    const int32_t volume = std::min(trunc_w((250.0f - d) * 100.0f + 8192.0f), 32767);
    float side = 0.0f;
    // The pan comes from the sideways part of the offset, turned by -heading. With a full matrix
    // stack side stays 0 and the sound is centred.
    if (call(MtxUtil_PushIdentity, rdram, ctx) != -1) {
        call(MtxUtil_RotateY, rdram, ctx, {-heading});
        call(MtxUtil_TranslateLocal, rdram, ctx, {x_off, 0.0f, float_bits(z_off)});
        side = load<float>(rdram, MatrixStackCurrent(rdram) + MtxF::at(3, 0).offset);
        call(MtxUtil_Pop, rdram, ctx);
    }
    side = std::clamp(side, -127.0f, 127.0f);
    // With a centre of 127, side values from -127 to 127 map to 0 to 127.
    const int32_t pan = trunc_w((static_cast<double>(side) + ScenePanCentre(rdram)) * 0.5);
    return {static_cast<int16_t>(volume), static_cast<int16_t>(pan)};
}

}  // namespace game

extern "C" {

void func_8003E568(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = a0(ctx) & 0xFFFFu;
    const float d = as_float(a2(ctx)), heading = as_float(a3(ctx));
    const float x_off = as_float(stack_arg(rdram, ctx, 0)), z_off = as_float(stack_arg(rdram, ctx, 1));
    const SceneSoundLevel level = scene_sound_level(rdram, ctx, d, heading, x_off, z_off);
    call(func_80031C90, rdram, ctx,
         {kEmitterSoundControl, id, static_cast<int32_t>(level.volume), static_cast<int32_t>(level.pan)});
}
}
