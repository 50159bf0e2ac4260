// Stand-ins of the sprite and model-matrix resources the start-up and the main loop call.
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {

void func_800B1A50(uint8_t*, recomp_context* ctx) { record("sprite tables", a0(ctx), a1(ctx), a2(ctx)); }

void func_800AFB28(uint8_t*, recomp_context*) {}

void func_800B1B04(uint8_t*, recomp_context* ctx) { record("sprite reset", a0(ctx), a1(ctx)); }

// Loads nothing; reports the sprite loaded.
void func_800B1F0C(uint8_t*, recomp_context* ctx) {
    record("sprite load", a0(ctx), a2(ctx), a3(ctx));
    set_v0(ctx, 1);
}

void func_800B1BC8(uint8_t*, recomp_context* ctx) { record("sprite free", a0(ctx), a1(ctx)); }

}  // extern "C"
