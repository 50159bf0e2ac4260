// Stand-ins of the character behaviour: the per-frame logic, the exit hand-over reset, the
// bodies of the behaviour threads (each registers, waits its frames on the chain and records
// them), the action coroutine (it takes the frames a test gives, then posts its end), and the
// motion starts and reaction lookups the area set-up and the rule engine call, the character's
// action request and long-idle check, and the area-geometry query over a fixture's boxes.
#include <algorithm>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/kit/heap.h"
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

constexpr uint64_t kStepped = 0x4;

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
void func_8004DEA4(uint8_t*, recomp_context*) { record("behaviour logic"); }

void func_8004D768(uint8_t* rdram, recomp_context* ctx) { body(rdram, ctx, "worker", false); }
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

void func_8004EF90(uint8_t* rdram, recomp_context* ctx) {
    record("character motion", a0(ctx), a1(ctx));
    const GuestAddr character = CharacterObject(rdram);
    if (character != 0) {
        const View<BehaviourActor> a(rdram, character);
        a[BehaviourActor::motion] = static_cast<uint16_t>(a0(ctx));
        set_actor_flags(a, kStepped);
    }
}
void func_8004F3E8(uint8_t* rdram, recomp_context* ctx) {
    record("actor animation", a0(ctx), a1(ctx), a2(ctx));
    const View<BehaviourActor> a(rdram, a0(ctx));
    a[BehaviourActor::motion] = static_cast<uint16_t>(a2(ctx));
    set_actor_flags(a, kStepped);
}
void func_8005A144(uint8_t*, recomp_context* ctx) { set_v0(ctx, -1); }
void func_80056E88(uint8_t*, recomp_context* ctx) { set_v0(ctx, static_cast<int32_t>(static_cast<int16_t>(a0(ctx)))); }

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
// The segment query against the boxes a test or scenario gives: the first box the segment's
// extent meets answers; its name goes to the caller in a heap block (class-1 queries only, the
// caller frees it).
void func_800782A8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr q = a0(ctx);
    const float ax = as_float(a1(ctx)), ay = as_float(a2(ctx)), bx = as_float(a3(ctx)), by = as_float(stack_arg(rdram, ctx, 0));
    const int32_t cls = static_cast<int32_t>(stack_arg(rdram, ctx, 1));
    game::store<int16_t>(rdram, q + 0x14, -1);
    if (answers().geometry.empty()) return set_v0(ctx, 0);
    const float x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    for (const game::standins::GeometryBox& b : answers().geometry) {
        if (b.polygon_class != 0 && b.polygon_class != cls) continue;
        if (x1 < b.x0 || x0 > b.x1 || y1 < b.y0 || y0 > b.y1) continue;
        game::store<float>(rdram, q + 0x00, b.x0);
        game::store<float>(rdram, q + 0x08, b.x1);
        game::store<uint8_t>(rdram, q + 0x16, b.hotspot);
        GuestAddr name = 0;
        if (cls == 1 && !b.name.empty()) {
            name = game::heap_alloc(rdram, ctx, static_cast<uint32_t>(b.name.size() + 1));
            for (size_t i = 0; name != 0 && i <= b.name.size(); ++i) {
                game::store<uint8_t>(rdram, name + static_cast<uint32_t>(i), i < b.name.size() ? static_cast<uint8_t>(b.name[i]) : 0);
            }
        }
        game::store<uint32_t>(rdram, q + 0x18, name);
        return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}
}
