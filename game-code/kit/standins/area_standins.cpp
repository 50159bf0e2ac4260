// Stand-ins of the front end, the area entry, the alternate mode loops and the area views.
#include "game/game_state.h"
#include "game/gfx_objects.h"
#include "game/gfx_setup.h"
#include "game/kit/call.h"
#include "game/model_matrices.h"
#include "game/standins.h"
#include "game/sysmem.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

namespace {

void run_hook(const std::function<void(uint8_t*, recomp_context*)>& hook, uint8_t* rdram, recomp_context* ctx) {
    if (hook) hook(rdram, ctx);
}

}  // namespace

extern "C" {

// The front end: what it leaves behind for the main loop (graphics mode, draw-list flags).
void func_8000A2C0(uint8_t* rdram, recomp_context* ctx) {
    record("front end", a0(ctx), DmaModeFlags(rdram));
    call(func_800BCB54, rdram, ctx);
    call(func_800BDC70, rdram, ctx, {0u, 60u, 100u, 1u});
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;
}

// The area entry: graphics mode and the 60-matrix pool (without which the projection writes
// into freed heap), the area as requested, and the pending entry cleared so frames are drawn.
void func_80002F20(uint8_t* rdram, recomp_context* ctx) {
    record("area entry", static_cast<uint16_t>(CurrentAreaId.a(rdram).get()), static_cast<uint16_t>(CurrentAreaId.b(rdram).get()));
    call(func_800BCB54, rdram, ctx);
    call(func_800BDC70, rdram, ctx, {0u, 200u, 0u, 1u});
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;
    call(func_800AF060, rdram, ctx, {60u});
    NextAreaId.copy_from(rdram, CurrentAreaId);
    GameStateFlags(rdram) &= static_cast<int16_t>(~game_flag::kAreaEntryPending);
    run_hook(answers().after_area_entry, rdram, ctx);
    set_v0(ctx, 0);
}

void func_800077A0(uint8_t*, recomp_context* ctx) { record("map navigation", a0(ctx)); }

// The event-scene loop clears both requests before it returns.
void func_80005880(uint8_t* rdram, recomp_context* ctx) {
    record("event scene", a0(ctx), static_cast<uint16_t>(GameStateFlags(rdram).get()));
    GameStateFlags(rdram) &= static_cast<int16_t>(~(game_flag::kStatusScreen | game_flag::kEventScene));
    run_hook(answers().event_scene, rdram, ctx);
}

void func_800065BC(uint8_t* rdram, recomp_context* ctx) {
    record("status screen", a0(ctx));
    GameStateFlags(rdram) &= static_cast<int16_t>(~(game_flag::kStatusScreen | game_flag::kInspector));
    run_hook(answers().status_screen, rdram, ctx);
}

void func_80005460(uint8_t*, recomp_context*) { record("release view"); }

void func_80005124(uint8_t*, recomp_context* ctx) {
    record("load view");
    set_v0(ctx, 0);
}

}  // extern "C"
