// Stand-ins of the game audio interface the start-up and the frame loops call.
#include "game/game_state.h"
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {

void AudioMgr_InitThread(uint8_t*, recomp_context*) { record("audio thread"); }

void AudioGeneral_PlayBGM(uint8_t* rdram, recomp_context* ctx) {
    record("play bgm", a0(ctx));
    CurrentBgmId(rdram) = static_cast<int32_t>(a0(ctx));
}

void AudioGeneral_BGMFadeOut(uint8_t*, recomp_context* ctx) { record("bgm fade out", a0(ctx)); }

void func_80021FF8(uint8_t*, recomp_context* ctx) { record("bgm ramp", a0(ctx), a1(ctx), a2(ctx)); }

// Idle: nothing plays.
void func_800BB578(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

}  // extern "C"
