/*
 * Moves the character along x to a target, walking or running, and turns it when the target is not
 * ahead. func_80053580 picks the gait, then calls func_800499B0 until the stop is reached or
 * way_interrupted() reports a request or reaction. What ended the loop is then handled in a fixed
 * order: collision, bump, request, end of a run. A run stops short of the target, and the function
 * calls itself to walk the rest.
 */
#include "game/behaviour/walking.h"

#include "game/behaviour/action_steps.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/kit/call.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_engine.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr int16_t kBumpMotion = 207, kBumpEndMotion = 208;
constexpr uint32_t kReactionsPending = 0x04040000;
constexpr uint32_t kParkedStartKey = 60;

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
// Only the low 13 bits are the motion number, so comparisons must go through this mask: 0x20CF
// yields 0xCF, which is 207.
int32_t motion_number(const Actor& c) { return static_cast<int32_t>(c[BehaviourActor::motion] & 0x1FFFu); }
// func_8004EF90 takes the motion first and the descriptor last, unlike the other motion calls
// here, which take the descriptor first.
void start(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t motion) {
    call(func_8004EF90, rdram, ctx, {motion, int32_t{param(rdram, kParamMotionVariant)}, 0, d});
}
void stamp(uint8_t* rdram, const Actor& c, Field<uint32_t> f) { store<uint32_t>(rdram, c.addr() + f.offset, FrameCounter(rdram)); }

// Request 5 does not stop the way, and neither do values outside 1 to 9. A last action of 3 stops
// it whatever the request is.
bool requested_stop(uint8_t* rdram) {
    const int16_t r = RequestedAction(rdram);
    return (r >= 1 && r <= 4) || (r >= 6 && r <= 9) || CharacterLastAction(rdram) == 3;
}

}  // namespace

namespace game {

bool way_interrupted(uint8_t* rdram) {
    return requested_stop(rdram) || (character(rdram)[BehaviourActor::flags] & kReactionsPending) != 0;
}

}  // namespace game

extern "C" {

void func_80053580(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    // The target arrives as the raw bits of a float in an integer register, so it is
    // reinterpreted, not converted.
    const float target = as_float(a1(ctx));
    const auto code = static_cast<int32_t>(a2(ctx));
    Actor c = character(rdram);
    const float x = c[BehaviourActor::x];
    const float dist = target > x ? target - x : x - target;
    const int32_t top = call(func_80061E14, rdram, ctx);
    if (x == target) return;
    // func_80052508 stands last so that it is reached only when nothing else has chosen walking.
    // Its zero change alters no positive vital, a low one forces a walk, and an empty one means
    // the call does not return.
    const bool walk = dist < kRunFrom || top == 25 || top == 26 || code == kNoRunning || call(func_80052508, rdram, ctx, {d, 0, 0}) != 0;
    c = character(rdram);
    if (walk) {
        const int32_t m = call(func_80056E88, rdram, ctx, {int32_t{kWalkReaction}, 0});
        // The motion is started only if it differs, so a character already walking does not begin
        // the motion afresh.
        if (m != motion_number(c)) start(rdram, ctx, d, m);
    } else {
        if (motion_number(c) != kRunMotion) start(rdram, ctx, d, kRunMotion);
        set_actor_flags(c, kRunningFlag);
        stamp(rdram, c, kRunStart);
    }
    const bool running = motion_number(c) == kRunMotion;
    const bool facing_minus = actor_flag_set(c, flag::kMirrored);
    const float stop = !running ? target : facing_minus ? target + kRunStopsShort : target - kRunStopsShort;
    auto short_of_stop = [&] {
        // The direction comes from the facing before the loop, not from the sign of the distance.
        // A character facing plus at 100 with a target of 80 is already past its stop, so the loop
        // body never runs; the character must face the target beforehand.
        const float now = character(rdram)[BehaviourActor::x];
        return facing_minus ? now > stop : now < stop;
    };
    while (short_of_stop() && !way_interrupted(rdram)) call(func_800499B0, rdram, ctx, {d});
    c = character(rdram);
    stamp(rdram, c, kRunEnd);
    if (actor_flag_set(c, kCollisionFlag)) return call(func_800543B0, rdram, ctx, {d}), void();
    if (actor_flag_set(c, flag::kBump)) {
        call(func_800507AC, rdram, ctx, {d, int32_t{kBumpMotion}});
        call(func_800507AC, rdram, ctx, {d, int32_t{kBumpEndMotion}});
        // The bump takes 10 from the first vital. If that empties it, the call does not return and
        // func_800543B0 below is not reached.
        call(func_80052508, rdram, ctx, {d, -10, 0});
        call(func_800543B0, rdram, ctx, {d});
        return;
    }
    if (requested_stop(rdram)) {
        if (motion_number(c) == kRunMotion) call(func_8005092C, rdram, ctx, {d, int32_t{kRunStopMotion}});
        call(func_800543B0, rdram, ctx, {d});
        start(rdram, ctx, d, call(func_80056E88, rdram, ctx, {int32_t{kStandingReaction}, 0}));
        return;
    }
    if (motion_number(c) == kRunMotion) {
        if (code == kExitParkA || code == kExitParkB) {
            // Parked at the exit: the thread ends with the area.
            set_actor_flags(c, flag::kParkedAtExit);
            CharacterStartOrderKey(rdram) = kParkedStartKey;
            for (;;) call(func_800499B0, rdram, ctx, {d});
        }
        call(func_8005092C, rdram, ctx, {d, int32_t{kRunStopMotion}});
        call(func_800543B0, rdram, ctx, {d});
        // The remaining distance is walked by a nested call, where kNoRunning forces the walking
        // branch. A pending reaction skips it, and the check after it returns without placing the
        // character on the target.
        if ((character(rdram)[BehaviourActor::flags] & kReactionsPending) == 0) call(func_80053580, rdram, ctx, {d, target, kNoRunning});
        if ((character(rdram)[BehaviourActor::flags] & kReactionsPending) != 0 || requested_stop(rdram)) return;
    }
    c = character(rdram);
    clear_actor_flags(c, static_cast<uint32_t>(flag::kBump));
    c[BehaviourActor::x] = target;
}

void func_8004F6E4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const Actor c = character(rdram);
    const float t = load<float>(rdram, c.addr() + kTargetX.offset);
    const float x = c[BehaviourActor::x];
    const float ox = load<float>(rdram, c[BehaviourActor::world_object] + 8);
    auto turn = [&] { call(func_80054198, rdram, ctx, {d, t}); };
    // Mirrored means facing towards smaller x. A target ahead needs nothing; one between x and the
    // float at offset 8 of the world object always causes a turn. Beyond that, a target nearer
    // than kStepOntoTarget is simply stepped onto: with x = 100, that float 120 and t = 110 it
    // turns, while t = 130 depends on the distance of 30.
    if (actor_flag_set(c, flag::kMirrored)) {
        if (t < x) return;
        if (t < ox) return turn();
    } else {
        if (t > x) return;
        if (t > ox) return turn();
    }
    const float dd = t > x ? t - x : x - t;
    if (dd < kStepOntoTarget) c[BehaviourActor::x] = t;
    else turn();
}

}  // extern "C"
