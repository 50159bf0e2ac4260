// Stand-ins of the scene routines and props the frame loops and the area entry run.
#include "game/kit/call.h"
#include "game/resources/model_matrices.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {
void func_80034310(uint8_t*, recomp_context*) { record("scene routine"); }
void func_80082958(uint8_t* rdram, recomp_context* ctx) {
    record("props");
    if (game::standins::answers().props_frame) game::standins::answers().props_frame(rdram, ctx);
}
void func_800821A0(uint8_t*, recomp_context*) { record("build props"); }
// A scene routine sets up its own matrix pool; the frames need one.
void func_80043DC0(uint8_t* rdram, recomp_context* ctx) {
    record("start scene routine", a0(ctx));
    call(func_800AF060, rdram, ctx, {60u});
}
// Starting the props of an id only records it.
void func_8008308C(uint8_t*, recomp_context* ctx) { record("start props", a0(ctx)); }
}
