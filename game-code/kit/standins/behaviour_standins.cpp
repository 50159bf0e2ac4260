// Stand-ins of the character behaviour: the bodies of the character and actor threads (each
// registers, waits its frames on the chain and records them), the interaction steps and the
// scripted sequences of the action coroutine, and the lending of an event figure to a
// behaving actor.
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

void func_80056848(uint8_t* rdram, recomp_context* ctx) {
    record("interaction sprite", a0(ctx));
    if (answers().worker_step) answers().worker_step(rdram, ctx);
}

// The interaction steps and the scripted sequences the action coroutine calls: each records
// its call and does the least the coroutine relies on.
void func_80056274(uint8_t* rdram, recomp_context* ctx) {
    record("object attributes", a0(ctx), a1(ctx));
    set_f0(ctx, answers().object_use_x);
}
void func_80056590(uint8_t*, recomp_context* ctx) { record("interaction fields", a0(ctx)); }
void func_80056B74(uint8_t* rdram, recomp_context* ctx) {
    record("interaction step end", a0(ctx));
    const View<BehaviourActor> c(rdram, CharacterObject(rdram));
    const uint32_t id = a0(ctx);
    if (id == 119 || id == 121 || id == 122 || id == 123 || id == 289 || actor_flag_set(c, actor_flag::kStruck)) {
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kWorldObjectTarget));
    }
}
void func_8004F8CC(uint8_t* rdram, recomp_context* ctx) {
    record("interaction ends", a0(ctx));
    clear_actor_flags(View<BehaviourActor>(rdram, CharacterObject(rdram)), static_cast<uint32_t>(actor_flag::kWorldObjectTarget | actor_flag::kBump));
}
void func_8005031C(uint8_t*, recomp_context* ctx) {
    record("prop step", a0(ctx), a2(ctx));
    set_v0(ctx, 0);
}
void func_8005007C(uint8_t*, recomp_context* ctx) { record("falling sequence", a0(ctx), a1(ctx)); }
void func_8004FAB0(uint8_t*, recomp_context* ctx) { record("exchange sequence", a0(ctx), a1(ctx)); }
void func_8004FE20(uint8_t*, recomp_context* ctx) { record("rest sequence", a0(ctx), a1(ctx)); }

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
