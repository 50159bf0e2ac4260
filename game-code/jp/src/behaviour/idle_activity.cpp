/*
 * Keeps the character busy with idle motions for as long as the idle timer is not zero. An inner
 * loop picks a motion from vital state, last command and parameters, plays it, and leaves when a
 * request or flag calls for it. The outer loop then decides whether to re-arm the timer, drop the
 * request or end the activity. Timer, requested action and actor flags are shared state that may
 * change during any wait, so they are read again after each one.
 */
#include "game/behaviour/idle_activity.h"

#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/event_scene.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_engine.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr uint32_t kLeaveFlags = 0x04001000;
constexpr uint64_t kEndsIdle = 0x40000000;
constexpr uint16_t kCommandFourCounts = 0x2;
constexpr uint8_t kPadActiveBit = 0x2;
constexpr int16_t kNoneToP1 = 90, kLeaveP1 = 69;
constexpr int32_t kPadRearm = 60;

// Looks the object up afresh at each use, so no pointer is kept across a wait.
Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
// True if at least one of the given bits is set, which lets one call test several reasons to stop.
bool flag_on(uint8_t* rdram, uint64_t bits) { return (character(rdram)[BehaviourActor::flags] & bits) != 0; }

// Command 3 counts on its own; command 4 counts only while its option bit is set.
bool list_command(uint8_t* rdram) {
    const int16_t c = CharacterLastAction(rdram);
    return c == 3 || (c == 4 && (MessageWindowOptions(rdram) & kCommandFourCounts) != 0);
}

// Step4 goes on to the checks at the end of a pass; Leave drops straight out to the settling of
// requests.
enum class After { Step4, Leave };

}  // namespace

extern "C" {

void func_80050AC4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    auto wait = [&] { call(func_800499B0, rdram, ctx, {d}); };
    auto special = [&] { return call(func_80057960, rdram, ctx) != 0; };
    // The body runs at least once, even with the timer at 0: no motion is picked then, but the
    // settling below can still re-arm it.
    do {
        if (IdleActivityTimer(rdram) != 0 && RequestedAction(rdram) == kNoRequest && !flag_on(rdram, kLeaveFlags)) {
            bool s = special();
            while (!s && call(func_80055148, rdram, ctx) == 0) {
                bool chosen = false;
                int32_t m = 0;
                const int32_t r = call(func_80052508, rdram, ctx, {d, 0, 0});
                if (r == 1 || r == 2) {
                    m = kLowVitalIdleMotion;
                } else if (list_command(rdram)) {
                    const int32_t top = call(func_80061E14, rdram, ctx);
                    // The posture is entered by its own motion only once; the flag remembers it
                    // until the other branch plays the leaving motion.
                    if (top != 27 && !flag_on(rdram, flag::kPostureP1)) {
                        call(func_800507AC, rdram, ctx, {d, int32_t{kNoneToP1}});
                        set_actor_flags(character(rdram), flag::kPostureP1);
                    }
                    // Asked again because the posture motion above may have taken time, and the
                    // answer may have changed.
                    const int32_t now = call(func_80061E14, rdram, ctx);
                    // Turns the answer into a table index: 0 stays 0, 25 gives 2, 27 gives 4.
                    const uint32_t t = now != 0 ? static_cast<uint32_t>(now - 23) : 0u;
                    const int32_t count = load<int32_t>(rdram, IdleMotionCounts + 4 * t);
                    const int32_t random = RandomPerMille(rdram);
                    // The count is both the length of the list and the odds: with 6 motions, a
                    // roll of 4 takes entry 4 and a roll of 6 or more asks func_80051700. A count
                    // of 0 fails this test, so the remainder is not taken with a zero divisor.
                    if (random < count) {
                        const int32_t k = rem_s32(random, count);
                        m = load<int16_t>(rdram, load<uint32_t>(rdram, IdleMotionLists + 4 * t) + 2 * static_cast<uint32_t>(k));
                    } else {
                        m = call(func_80051700, rdram, ctx, {d});
                        // A motion marked this way is given one wait before the next pass, not
                        // held until its animation ends.
                        chosen = true;
                    }
                } else {
                    if (flag_on(rdram, flag::kPostureP1)) {
                        call(func_800507AC, rdram, ctx, {d, int32_t{kLeaveP1}});
                        clear_actor_flags(character(rdram), static_cast<uint32_t>(flag::kPostureP1));
                    }
                    const int32_t top = call(func_80061E14, rdram, ctx);
                    if ((top >= 24 && top <= 26) || param(rdram, 23) >= 900) m = call(func_80051700, rdram, ctx, {d});
                    else m = call(func_8005151C, rdram, ctx);
                    chosen = true;
                }
                After after = After::Step4;
                // A motion already playing is not started again; the wait is still needed so that
                // the loop gives way to other threads.
                if (m == static_cast<int16_t>(character(rdram)[BehaviourActor::motion])) {
                    wait();
                } else {
                    call(func_8004EF90, rdram, ctx, {m, int32_t{param(rdram, kParamMotionVariant)}, 0, d});
                    const uint64_t ended = flag::kAnimationEnded | kSpecialRequestFlag;
                    if (!flag_on(rdram, flag::kAnimationKind1) && !chosen) {
                        // After command 3 or 4 a request can cut the motion short. After other
                        // commands it waits until the animation ends or the special flag is
                        // raised.
                        const int16_t command = CharacterLastAction(rdram);
                        if (command == 3 || command == 4) {
                            // A request is swallowed while a parameter dominates at 900.
                            for (;;) {
                                while (!flag_on(rdram, ended) && RequestedAction(rdram) == kNoRequest) wait();
                                // The special flag is tested first, so it wins over a request that
                                // arrives with it.
                                if (flag_on(rdram, kSpecialRequestFlag)) {
                                    after = After::Leave;
                                    break;
                                }
                                if (RequestedAction(rdram) == kNoRequest) break;
                                // A result of 0 leaves with the request still in place for the
                                // settling below; otherwise the request is dropped and the same
                                // motion goes on.
                                if (call(func_80061F08, rdram, ctx) == 0) {
                                    after = After::Leave;
                                    break;
                                }
                                RequestedAction(rdram) = kNoRequest;
                            }
                        } else {
                            while (!flag_on(rdram, ended)) wait();
                            if (flag_on(rdram, kSpecialRequestFlag)) after = After::Leave;
                        }
                    } else {
                        wait();
                    }
                }
                if (after == After::Leave) break;
                if (IdleActivityTimer(rdram) == 0 || RequestedAction(rdram) != kNoRequest || flag_on(rdram, kLeaveFlags)) break;
                s = special();
            }
        }
        // These reasons end the activity at once, leaving a pending request as it is.
        if (special() || flag_on(rdram, kEndsIdle)) {
            IdleActivityTimer(rdram) = 0;
            return;
        }
        if (flag_on(rdram, kCollisionFlag)) {
            call(func_80054618, rdram, ctx, {d});
            // Set after the collision handler has finished, so the time it takes does not come
            // before the new period.
            IdleActivityTimer(rdram) = call(func_8005A768, rdram, ctx);
        } else if (RequestedAction(rdram) == kNoRequest && !flag_on(rdram, kSpecialRequestFlag)) {
            // Without a request, the timer is re-armed after any last action, or when neither
            // function objects. Otherwise only movement or the pad bit can set it, to 60; failing
            // that it keeps its value.
            if (CharacterLastAction(rdram) != 0 || (call(func_8005A578, rdram, ctx) == 0 && call(func_80061F08, rdram, ctx) == 0)) {
                IdleActivityTimer(rdram) = call(func_8005A768, rdram, ctx);
            } else if (call(func_80061E14, rdram, ctx) == 0 &&
                       (CharacterVelocityX(rdram) != 0.0f || CharacterVelocityY(rdram) != 0.0f || (CharacterBusyFlags(rdram) & kPadActiveBit) != 0)) {
                IdleActivityTimer(rdram) = kPadRearm;
            }
        } else if (call(func_80061F08, rdram, ctx) == 0) {
            // Only a request below kNoRequest can be discarded here, with a new idle period. Any
            // other stays pending while the zero timer ends the loop.
            if (RequestedAction(rdram) < kNoRequest && call(func_8005A578, rdram, ctx) == 0) {
                RequestedAction(rdram) = kNoRequest;
                IdleActivityTimer(rdram) = call(func_8005A768, rdram, ctx);
            } else {
                IdleActivityTimer(rdram) = 0;
            }
        } else {
            // The request is swallowed and its flags cleared, or the next pass would stop on them
            // again. The timer is untouched, so idling resumes if time is left.
            RequestedAction(rdram) = kNoRequest;
            clear_actor_flags(character(rdram), static_cast<uint32_t>(kEndsIdle | kSpecialRequestFlag));
        }
    } while (IdleActivityTimer(rdram) != 0);
}

}  // extern "C"
