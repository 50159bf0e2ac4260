// Stand-ins of the character behaviour: the bodies of the character and actor threads (each
// registers, waits its frames on the chain and records them) and the lending of an event
// figure to a behaving actor.
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/loops/status_screen.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

namespace {

uint32_t slot_of(uint8_t* rdram, GuestAddr descriptor) { return View<BehaviourThread>(rdram, descriptor)[BehaviourThread::slot]; }

void frame(uint8_t* rdram, recomp_context* ctx, const char* who, GuestAddr descriptor) {
    record(who, descriptor, FrameCounter(rdram), slot_of(rdram, descriptor));
    if (answers().behaviour_frame) answers().behaviour_frame(rdram, ctx, who, descriptor);
}

// A body that lives for ever (the worker, the character) or, for actors, the frames a test
// gives: then it clears its running flag, passes the frame on, stops and only waits frames.
void body(uint8_t* rdram, recomp_context* ctx, const char* who, bool ends) {
    const GuestAddr own = a0(ctx);
    call(func_80098754, rdram, ctx, {slot_of(rdram, own)});
    while ((GameStateFlags(rdram) & 0x2) != 0) call(func_800499B0, rdram, ctx, {own});
    for (int n = 0; !ends || answers().actor_frames == 0 || n < answers().actor_frames; ++n) {
        frame(rdram, ctx, who, own);
        call(func_800499B0, rdram, ctx, {own});
    }
    record("actor ends", own, FrameCounter(rdram));
    View<BehaviourThread>(rdram, own)[BehaviourThread::running] = uint8_t{0};
    call(func_80049544, rdram, ctx, {own});
    call(Thread_StopThread, rdram, ctx, {slot_of(rdram, own)});
    for (;;) call(func_80032410, rdram, ctx, {own});
}

}  // namespace

extern "C" {
void func_8004A0B4(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "character", false); }
void func_8004B770(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "actor", true); }

// Lending an event figure: the fixture's behaving actor (0: none could be taken), with the
// arguments recorded; asking after it: the fixture's answer and parts drawn.
void func_80049A00(uint8_t* rdram, recomp_context* ctx) {
    record("behaving actor from figure", a0(ctx), a1(ctx), a2(ctx));
    record("behaving actor options", a3(ctx), stack_arg(rdram, ctx, 0), stack_arg(rdram, ctx, 1));
    record("behaving actor look", stack_arg(rdram, ctx, 2), stack_arg(rdram, ctx, 3), stack_arg(rdram, ctx, 4));
    set_v0_u(ctx, answers().behaving_actor);
}
void func_8004A054(uint8_t* rdram, recomp_context* ctx) {
    record("behaving actor idle", a0(ctx));
    if (a1(ctx) != 0) game::store<int16_t>(rdram, a1(ctx), answers().behaving_drawn_parts);
    set_v0(ctx, answers().behaving_idle ? 1 : 0);
}

}
