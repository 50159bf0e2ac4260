// Stand-ins of the character behaviour: the exit hand-over reset, the bodies of the character
// and actor threads (each registers, waits its frames on the chain and records them), the
// action coroutine (it takes the frames a test gives, then posts its end), the reaction motion,
// the vital change (no collapse), the interaction sprite, the fight contact and separation,
// and the character's action request and long-idle check.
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
void func_80057E00(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "character", false); }
void func_8005A9A0(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "character", false); }
void func_8004B770(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "actor", true); }
void func_80057AB8(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "actor", true); }
void func_8005ADB8(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "actor", true); }

// The coroutine: its frames on the chain, then its end posted to its parent; it stops itself.
void func_8004BB74(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr own = a0(ctx);
    const View<BehaviourThread> d(rdram, own);
    const View<ThreadSlot> words(rdram, d[BehaviourThread::slot_address]);
    record("coroutine", own, uint32_t(int32_t{words[ThreadSlot::first_arg]}), words[ThreadSlot::actor]);
    call(func_80098754, rdram, ctx, {slot_of(rdram, own)});
    for (int n = 0; n < answers().coroutine_frames; ++n) {
        frame(rdram, ctx, "coroutine frame", own);
        call(func_800499B0, rdram, ctx, {own});
    }
    record("coroutine ends", own, FrameCounter(rdram));
    call(Thread_SendMesgNoBlock, rdram, ctx, {slot_of(rdram, d[BehaviourThread::link]), CoroutineEndMessage});
    call(func_80098AD8, rdram, ctx, {slot_of(rdram, own)});
    call(Thread_StopThread, rdram, ctx, {slot_of(rdram, own)});
    for (;;) call(func_80032410, rdram, ctx, {own});
}

void func_80056E88(uint8_t*, recomp_context* ctx) {
    record("reaction motion", a0(ctx), a1(ctx));
    set_v0(ctx, static_cast<int32_t>(static_cast<int16_t>(a0(ctx))));
}

// The vital values take their changes, clamped at 0, and give the vital state; the collapse
// is the real function's.
void func_80052508(uint8_t* rdram, recomp_context* ctx) {
    record("vital change", a0(ctx), a1(ctx), a2(ctx));
    const GuestAddr params = CharacterParamsPointer(rdram);
    if (params == 0) return set_v0(ctx, 0);
    const Ref<int16_t> v0(rdram, params), v1(rdram, params + 2);
    auto change = [](const Ref<int16_t>& v, uint32_t by) {
        const auto next = static_cast<int16_t>(static_cast<uint32_t>(v.get()) + by);
        v = next < 0 ? int16_t{0} : next;
    };
    change(v0, a1(ctx));
    change(v1, a2(ctx));
    set_v0(ctx, v0 <= 60 ? 1 : (v1 <= 60 ? 2 : 0));
}
void func_80056848(uint8_t* rdram, recomp_context* ctx) {
    record("interaction sprite", a0(ctx));
    if (answers().worker_step) answers().worker_step(rdram, ctx);
}
void func_8005C304(uint8_t*, recomp_context*) { record("fight contact"); }
void func_8005CDBC(uint8_t*, recomp_context*) { record("fighters apart"); }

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

// The exit hand-over is reset unless a scene has claimed it (0xFE).
void func_80059D48(uint8_t* rdram, recomp_context*) {
    record("exit hand-over reset");
    if (game::load<uint8_t>(rdram, 0x80180D94u) != 0xFE) game::store<uint8_t>(rdram, 0x80180D94u, 0);
    game::store<int16_t>(rdram, 0x80180DA4u, 31);
}

// The action request: stored for the behaviour threads while there is a CharacterObject to act
// (action 10, the long idle, also marks it); without one the request goes nowhere.
void func_80055FB8(uint8_t* rdram, recomp_context* ctx) {
    const int16_t action = static_cast<int16_t>(a0(ctx));
    record("request action", static_cast<uint32_t>(action));
    const GuestAddr actor = CharacterObject(rdram);
    if (actor == 0) return;
    RequestedAction(rdram) = action;
    if (action == 10) game::store<uint32_t>(rdram, actor + 4, game::load<uint32_t>(rdram, actor + 4) | 0x1000u);
}
// The long idle is refused (1) unless both parameter icons stand above 60.
void func_8005618C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr p = CharacterParamsPointer(rdram);
    const bool fit = p != 0 && game::load<int16_t>(rdram, p) > 60 && game::load<int16_t>(rdram, p + 2) > 60;
    set_v0(ctx, fit ? 0 : 1);
}
}
