/*
 * Runs the character's walk or run to the attention point as one call that returns when the
 * movement is over. After a turn and two early exits, a loop of Next states moves the character,
 * halts a run, or decides whether to go on. RequestedAction works in both directions: requests
 * arrive in it while the character moves, and at the end it is set to kRequestDone unless
 * something is still waiting to be served. Flags on the character report bumps, collisions and
 * finished animations.
 */
#include "game/behaviour/attention_walk.h"

#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/behaviour/walking.h"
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

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
void start(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t motion) {
    call(func_8004EF90, rdram, ctx, {motion, int32_t{param(rdram, kParamMotionVariant)}, 0, d});
}
// func_80056E88 turns the reaction number into a motion, and start adds the variant from the
// parameters.
void start_reaction(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t r) { start(rdram, ctx, d, call(func_80056E88, rdram, ctx, {r, 0})); }
void stamp(uint8_t* rdram, Field<uint32_t> f) { store<uint32_t>(rdram, CharacterObject(rdram) + f.offset, FrameCounter(rdram)); }
bool running(uint8_t* rdram) { return actor_flag_set(character(rdram), kRunningFlag); }
bool flag_on(uint8_t* rdram, uint64_t bit) { return actor_flag_set(character(rdram), bit); }

bool served_request(int16_t r) { return (r >= 1 && r <= 4) || r == 8 || r == 9; }

// The sprite's boxes moved 60 ahead against the walls.
bool obstacle_ahead(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    StackFrame locals(ctx, RegionHit::kSize);
    // A mirrored character looks towards low x. Wall regions take no shape block, so the local hit
    // can go with the frame without release_hit_shape.
    const float d = actor_flag_set(c, flag::kMirrored) ? -kLookAhead : kLookAhead;
    return call(func_80077FF0, rdram, ctx,
                {locals.addr(0), c[BehaviourActor::gfx_objects].get(), c[BehaviourActor::sprites].get(), 0u, d, 0.0f, uint32_t{kFindWalls}}) != 0;
}

// Stop7 posts kRequestDone and continues as Stop. LoopCheck ends on kRequestDone and otherwise
// goes back to Top, which drops the request that remains.
enum class Next { Top, End, LoopCheck, Stop, Stop7 };

}  // namespace

namespace game {

// Requests 1 to 4, 8 and 9 qualify, as does the special flag, provided func_80061F08 returns 0. A
// request value not above kNoRequest passes just in the areas that func_8005A578 accepts.
bool request_pending(uint8_t* rdram, recomp_context* ctx) {
    if (!served_request(RequestedAction(rdram)) && !flag_on(rdram, kSpecialRequestFlag)) return false;
    if (call(func_80061F08, rdram, ctx) != 0) return false;
    return RequestedAction(rdram) > kNoRequest || call(func_8005A578, rdram, ctx) != 0;
}

}  // namespace game

extern "C" {

void func_800527C4(uint8_t* rdram, recomp_context* ctx) {
    // a1 is 1 from the character body; any other value is taken the same way.
    const GuestAddr d = a0(ctx);
    auto turn = [&](float x) { return call(func_80054198, rdram, ctx, {d, x}); };
    auto tripped = [&] { return call(func_80054264, rdram, ctx, {d}) != 0; };
    auto vital = [&](int32_t by) { return call(func_80052508, rdram, ctx, {d, by, 0}); };
    // Both paths end the walk. A pending request is kept for the code that called, while without
    // one kRequestDone is stored.
    auto end_or_done = [&] {
        if (request_pending(rdram, ctx)) return Next::End;
        RequestedAction(rdram) = kRequestDone;
        return Next::End;
    };
    clear_actor_flags(character(rdram), kReactionsPending);
    turn(CharacterPositionX(rdram));
    // The two early returns come before CharacterMode becomes 3, so they leave the mode as it was.
    if (tripped()) {
        vital(-5);
        RequestedAction(rdram) = kRequestDone;
        return;
    }
    if (request_pending(rdram, ctx)) return;
    start_reaction(rdram, ctx, d, kWalkReaction);
    CharacterMode(rdram) = int16_t{3};

    Next next = Next::Top;
    while (next != Next::End) {
        switch (next) {
            case Next::Top: {
                // A request that came through LoopCheck unserved is forgotten here and has to be
                // made again.
                RequestedAction(rdram) = kNoRequest;
                bool ahead = false;
                // The loop itself changes none of the conditions it waits for; progress depends on
                // func_800499B0.
                for (;;) {
                    call(func_800499B0, rdram, ctx, {d});
                    // Once the bump count is high enough, a run is halted ahead of a wall and not
                    // against it.
                    if (RunBumpCount(rdram) > kLookAheadAfterBumps && running(rdram) && obstacle_ahead(rdram, ctx)) {
                        ahead = true;
                        break;
                    }
                    if (RequestedAction(rdram) != kNoRequest || CharacterLastAction(rdram) == 3 || call(func_80057960, rdram, ctx) != 0 ||
                        flag_on(rdram, kSpecialRequestFlag) || flag_on(rdram, flag::kBump) || flag_on(rdram, kCollisionFlag))
                        break;
                }
                if (ahead) {
                    next = Next::Stop7;
                    break;
                }
                if (call(func_80057960, rdram, ctx) != 0) {
                    RequestedAction(rdram) = kRequestDone;
                    next = Next::End;
                    break;
                }
                // Outside the areas func_8005A578 accepts, such a request is dropped, since Top
                // resets it. This comes before the collision and bump tests, which in turn come
                // before the positive choices below.
                if (RequestedAction(rdram) < kNoRequest && call(func_8005A578, rdram, ctx) == 0) {
                    next = Next::Top;
                    break;
                }
                if (flag_on(rdram, kCollisionFlag)) {
                    stamp(rdram, kRunEnd);
                    call(func_80054618, rdram, ctx, {d});
                    call(func_800543B0, rdram, ctx, {d});
                    RequestedAction(rdram) = kRequestDone;
                    next = Next::End;
                    break;
                }
                if (flag_on(rdram, flag::kBump)) {
                    // A counted bump plays both motions, costs 10 and ends the walk here. In the
                    // other case kBump stays set, because Stop tests it after halting a run.
                    if ((StartMotionVariant(rdram) & kCountingBumpBits) != 0 && RunBumpCount(rdram) < kMostBumps) {
                        RunBumpCount(rdram) = static_cast<uint8_t>(RunBumpCount(rdram) + 1);
                        clear_actor_flags(character(rdram), static_cast<uint32_t>(flag::kBump));
                        stamp(rdram, kRunEnd);
                        call(func_800507AC, rdram, ctx, {d, int32_t{kBumpMotion}});
                        call(func_800507AC, rdram, ctx, {d, int32_t{kBumpEndMotion}});
                        call(func_800543B0, rdram, ctx, {d});
                        vital(-10);
                        next = end_or_done();
                    } else {
                        next = Next::Stop7;
                    }
                    break;
                }
                const int16_t r = RequestedAction(rdram);
                if ((served_request(r) || flag_on(rdram, kSpecialRequestFlag)) && call(func_80061F08, rdram, ctx) == 0) {
                    // Requests from 6 up lead to Stop in any area, lower ones just where
                    // func_8005A578 accepts it. So request 9 halts a run, while request 2
                    // elsewhere goes to LoopCheck.
                    next = r < 6 && call(func_8005A578, rdram, ctx) == 0 ? Next::LoopCheck : Next::Stop;
                    break;
                }
                if (r != kRequestToAttention) {
                    next = r == kRequestDone || CharacterLastAction(rdram) == 3 ? Next::Stop7 : Next::LoopCheck;
                    break;
                }
                // Asked again: turn to the attention point, and run when already facing it.
                if (running(rdram)) {
                    RequestedAction(rdram) = kNoRequest;
                    next = Next::LoopCheck;
                    break;
                }
                // Zero means no turn was needed, so the repeated request may start a run. A
                // nonzero vital(0), or a func_80061E14 result other than 0, 24 or 27, keeps the
                // character walking.
                if (turn(CharacterPositionX(rdram)) == 0) {
                    if (vital(0) != 0) {
                        next = Next::LoopCheck;
                        break;
                    }
                    const int32_t top = call(func_80061E14, rdram, ctx);
                    if (top != 0 && top != 24 && top != 27) {
                        next = Next::LoopCheck;
                        break;
                    }
                    if (!tripped()) {
                        start(rdram, ctx, d, kRunMotion);
                        set_actor_flags(character(rdram), kRunningFlag);
                        RequestedAction(rdram) = kNoRequest;
                        stamp(rdram, kRunStart);
                        next = Next::LoopCheck;
                    } else {
                        vital(-5);
                        next = end_or_done();
                    }
                    break;
                }
                // After a real turn, requests and tripping are checked again before the walk
                // motion is restarted.
                if (request_pending(rdram, ctx)) {
                    next = Next::End;
                    break;
                }
                if (tripped()) {
                    vital(-5);
                    next = end_or_done();
                    break;
                }
                start_reaction(rdram, ctx, d, kWalkReaction);
                RequestedAction(rdram) = kNoRequest;
                next = Next::LoopCheck;
                break;
            }
            case Next::Stop7:
                RequestedAction(rdram) = kRequestDone;
                next = Next::Stop;
                break;
            case Next::Stop:
                if (running(rdram)) {
                    stamp(rdram, kRunEnd);
                    // The wait that follows also ends on a collision, so a blocked character does
                    // not have to finish the animation. func_800543B0 runs either way,
                    // func_80054618 after a collision alone.
                    start_reaction(rdram, ctx, d, kRunStopMotion);
                    while (!flag_on(rdram, flag::kAnimationEnded) && !flag_on(rdram, kCollisionFlag)) call(func_800499B0, rdram, ctx, {d});
                    call(func_800543B0, rdram, ctx, {d});
                    if (flag_on(rdram, kCollisionFlag)) call(func_80054618, rdram, ctx, {d});
                }
                // Handles a bump that was not counted above or that happened while halting. The
                // turn to 0 needs both of the first two parameters above kLowVital.
                if (flag_on(rdram, flag::kBump)) {
                    clear_actor_flags(character(rdram), static_cast<uint32_t>(flag::kBump));
                    if (param(rdram, 0) > kLowVital && param(rdram, 1) > kLowVital) turn(0.0f);
                    RequestedAction(rdram) = kRequestDone;
                    next = Next::End;
                    break;
                }
                // Coming from Stop7, either answer ends the walk, as LoopCheck finds kRequestDone.
                // After a direct entry to Stop the walk may go on.
                next = request_pending(rdram, ctx) ? Next::End : Next::LoopCheck;
                break;
            case Next::LoopCheck:
                next = RequestedAction(rdram) == kRequestDone ? Next::End : Next::Top;
                break;
            case Next::End:
                break;
        }
    }
    CharacterMode(rdram) = int16_t{0};
}

}  // extern "C"
