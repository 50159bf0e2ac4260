/*
 * Runs a race between the character and an opponent, each in its own behaviour thread that moves
 * its actor once per frame. The two loops share no lock or message: each reads the other's x
 * through CharacterObject and OpponentObject to decide when to surge. A surge adds a sine wave to
 * the base step. The character's loop also pays for the effort with vitals, scrolls the view and
 * settles who has won. Both loops finish in end_thread, which does not return.
 */
#include "game/behaviour/race.h"

#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/event_flags.h"
#include "game/system/mathutil.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Thread = View<BehaviourThread>;

// Two bits, 0x400 and 0x002; either one keeps both runners waiting at the start.
constexpr uint16_t kHeldStates = 0x402;
constexpr uint32_t kRunnerEndClears = 0x80800000;
constexpr float kOpponentStep = 1.5f, kOpponentFallsBehind = 20.0f, kCharacterFallsBehind = 10.0f;
constexpr float kOpponentPhaseStep = 1.5f, kOpponentAnimatesBelow = 120.0f, kHopHeight = 40.0f, kHopPhaseSpeed = 8.0f;
constexpr int16_t kSurgeStrengthFrom = 300;
constexpr int32_t kHopFrame = 60;
constexpr int32_t kLayerAtLimit = 2;
constexpr uint32_t kParamSpeed = 6, kParamStamina = 7;

double constant(uint8_t* rdram, GuestAddr at) { return load<double>(rdram, at); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
// The slot is read from the descriptor at each use, so end_thread passes the value current at that
// call.
uint32_t slot_of(uint8_t* rdram, GuestAddr d) { return Thread(rdram, d)[BehaviourThread::slot]; }
void wait(uint8_t* rdram, recomp_context* ctx, GuestAddr d) { call(func_800499B0, rdram, ctx, {d}); }
float x_of(uint8_t* rdram, GuestAddr actor) { return Actor(rdram, actor)[BehaviourActor::x]; }

// The sine of an angle formed in double precision and rounded to f32.
float sine(uint8_t* rdram, recomp_context* ctx, double angle) { return call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(angle)}); }

void animate(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    call(func_800B2748, rdram, ctx, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites)});
    call(func_8005A5F4, rdram, ctx, {a[BehaviourActor::sprites].get(), a.addr()});
}

// Shuts down the calling thread. The runner's flags and the running mark are cleared before the
// stop call, while this thread still executes. The endless loop keeps yielding, so control cannot
// fall back into the race loop even if the stop does not take effect at once.
[[noreturn]] void end_thread(uint8_t* rdram, recomp_context* ctx, GuestAddr d, GuestAddr runner) {
    clear_actor_flags(Actor(rdram, runner), kRunnerEndClears);
    Thread(rdram, d)[BehaviourThread::running] = uint8_t{0};
    call(func_80098AD8, rdram, ctx, {slot_of(rdram, d)});
    call(func_80049544, rdram, ctx, {d});
    call(Thread_StopThread, rdram, ctx, {slot_of(rdram, d)});
    for (;;) call(func_80032410, rdram, ctx, {d});
}

}  // namespace

extern "C" {

// The opponent's thread. Its actor comes from the thread slot and is published in OpponentObject
// before the first wait, because the character's loop dereferences that pointer in every round.
void func_80057AB8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const GuestAddr self = View<ThreadSlot>(rdram, Thread(rdram, d)[BehaviourThread::slot_address])[ThreadSlot::actor];
    OpponentObject(rdram) = self;
    call(func_80098754, rdram, ctx, {slot_of(rdram, d), slot_of(rdram, d)});
    call(func_80032410, rdram, ctx, {d});
    while ((GameStateFlags(rdram) & kHeldStates) != 0) wait(rdram, ctx, d);
    const Actor a(rdram, self);
    call(func_8004F3E8, rdram, ctx, {a.addr(), int32_t{a[BehaviourActor::sprite_set].get()}, int32_t{kRaceWalkReaction}, a[BehaviourActor::motion_mode].get(), 0});
    bool surge = false;
    float phase = 0.0f;
    for (;;) {
        // A surge starts when the character is more than 20 ahead, and not once the opponent has
        // reached kRaceSurgeUntil. The surge test in front keeps a running surge from being
        // restarted.
        if (!surge && x_of(rdram, CharacterObject(rdram)) - a[BehaviourActor::x] > kOpponentFallsBehind && a[BehaviourActor::x] < kRaceSurgeUntil) {
            surge = true;
            phase = 0.0f;
        }
        // Before the first surge the phase is 0, so the sine is 0 and the step is 1.5. After a
        // surge the phase keeps its last value, and so does the step, until the next surge resets
        // it.
        const float s = sine(rdram, ctx, static_cast<double>(phase) * constant(rdram, RaceConstants::kOpponentPhaseFactor));
        const auto dx = static_cast<float>(kOpponentStep + static_cast<double>(s) * constant(rdram, RaceConstants::kOpponentAmplitude));
        call(func_8005D07C, rdram, ctx, {a.addr(), dx, 0.0f});
        if (surge) {
            phase = static_cast<float>(static_cast<double>(phase) + kOpponentPhaseStep);
            // The phase has already been advanced here, so the animation calls cover phases 1.5 to
            // 118.5, at most 79 frames of one surge.
            if (phase < kOpponentAnimatesBelow) animate(rdram, ctx, a);
            if (static_cast<double>(phase) > constant(rdram, RaceConstants::kOpponentSurgeEnd)) surge = false;
        }
        wait(rdram, ctx, d);
        if (x_of(rdram, OpponentObject(rdram)) >= kRaceEnd) end_thread(rdram, ctx, d, OpponentObject(rdram));
    }
}

// The character's thread. It first waits until the runner is ready and then until the held states
// are gone. Within a round the order matters: movement and costs come first, then the frame wait,
// then the finish and end tests on the new positions.
void func_80057E00(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    call(func_80098754, rdram, ctx, {slot_of(rdram, d)});
    bool finish_checked = false;
    call(func_8005F268, rdram, ctx, {kRaceWonFlag});
    // Looks the character up anew at every use instead of holding one view across the waits.
    auto c = [&] { return Actor(rdram, CharacterObject(rdram)); };
    while (!actor_flag_set(c(), kRunnerReady)) wait(rdram, ctx, d);
    while ((GameStateFlags(rdram) & kHeldStates) != 0) wait(rdram, ctx, d);
    auto start = [&](int32_t motion) { call(func_8004EF90, rdram, ctx, {motion, int32_t{param(rdram, kParamMotionVariant)}, 0, d}); };
    auto start_walk = [&] { start(call(func_80056E88, rdram, ctx, {int32_t{kRaceWalkReaction}, 0})); };
    auto vital = [&](int32_t by) { return call(func_80052508, rdram, ctx, {d, by, 0}); };
    start_walk();
    // The divisors are doubles, so small parameter values still count: half the divisor gives a
    // base step of 1.5. Both values are computed once, and later changes to the parameters do not
    // alter the pace.
    auto base = static_cast<float>(1.0 + param(rdram, kParamSpeed) / constant(rdram, RaceConstants::kSpeedDivisor));
    auto amplitude = static_cast<float>(param(rdram, kParamStamina) / constant(rdram, RaceConstants::kSurgeDivisor) + 0.5);
    float phase = 0.0f;
    int32_t tired = 0, n = 0;
    bool surge = false;
    const float y0 = c()[BehaviourActor::y];
    // Tired: the character stands, and only the view moves on.
    auto tire = [&] {
        start(kRaceTiredMotion);
        base = 0.0f;
        amplitude = 0.0f;
        // Nothing in this routine resets the count or restores base and amplitude, so dx stays 0
        // from here on even if start_walk runs again.
        ++tired;
    };
    auto short_of_line = [&] { return c()[BehaviourActor::x] < kRaceFinish; };
    auto hopping = [&] { return actor_flag_set(c(), kRaceHopFlag); };
    for (;;) {
        // The hop can begin in this one frame only, and only if the hop motion is already active
        // by then.
        if (n == kHopFrame && static_cast<int16_t>(c()[BehaviourActor::motion]) == kRaceHopMotion) {
            c()[BehaviourActor::counter] = -1;
            c()[BehaviourActor::rate] = kHopPhaseSpeed;
            set_actor_flags(c(), kRaceHopFlag);
        }
        // Needs more than the gap of 10: a stamina parameter of at least 300, no hop under way and
        // a position before kRaceSurgeUntil.
        if (!surge && x_of(rdram, OpponentObject(rdram)) - c()[BehaviourActor::x] > kCharacterFallsBehind && param(rdram, kParamStamina) >= kSurgeStrengthFrom &&
            !hopping() && c()[BehaviourActor::x] < kRaceSurgeUntil) {
            surge = true;
            phase = 0.0f;
        }
        float dx = amplitude * sine(rdram, ctx, static_cast<double>(phase) * constant(rdram, RaceConstants::kPhaseFactor)) + base;
        call(func_8005D07C, rdram, ctx, {c().addr(), dx, 0.0f});
        if (surge) {
            phase = static_cast<float>(static_cast<double>(phase) + 1.0);
            if (dx > 1.5f && !hopping()) {
                animate(rdram, ctx, c());
                // The result is ignored here; tiring is decided by the checks further down. Costs
                // can add up in one frame: at n = 240 a fast surge asks for 1, the 60-frame check
                // for 5 and the 16-frame check for 1, together 7.
                if (n % 8 == 0 && short_of_line()) vital(-1);
            }
            if (static_cast<double>(phase) > constant(rdram, RaceConstants::kSurgeEnd)) surge = false;
        }
        if (c()[BehaviourActor::x] > kRaceViewFrom) {
            // A tired character has dx 0, so the view needs a step of its own to keep moving.
            if (tired != 0) dx = load<float>(rdram, RaceConstants::kTiredScroll);
            // The layer call is made in any case, but the shift is not recorded when the layer
            // reports its limit, which keeps AreaLayerShift in step with what was really scrolled.
            if (call(func_800ACC34, rdram, ctx, {0u, -dx, 0.0f, 0.0f}) != kLayerAtLimit) AreaLayerShift(rdram) = AreaLayerShift(rdram) - dx;
        }
        if (n % 60 == 0 && !hopping() && short_of_line() && call(func_80054264, rdram, ctx, {d}) != 0) {
            if (vital(-5) == 0) start_walk();
            else tire();
        }
        if (n % 16 == 0 && short_of_line() && !hopping()) {
            // The vital is charged before the motion is tested, so a tired character goes on
            // paying, but the tired motion is not restarted every 16 frames.
            if (vital(-1) != 0 && static_cast<int16_t>(c()[BehaviourActor::motion]) != kRaceTiredMotion) tire();
        }
        if (hopping()) {
            animate(rdram, ctx, c());
            // The facing field serves as the hop angle. A sine of 0.5 lifts the character 20 above
            // y0; the half wave at or below 0 is spent on the ground.
            const float s = sine(rdram, ctx, static_cast<double>(c()[BehaviourActor::facing].get()) * constant(rdram, RaceConstants::kHopPhaseFactor));
            if (s > 0.0f) {
                c()[BehaviourActor::y] = static_cast<float>(static_cast<double>(s) * kHopHeight + y0);
            } else {
                c()[BehaviourActor::y] = y0;
                // Charged on even frames on the ground, so the hop flag is dropped only while y
                // equals y0 and the character cannot be left hanging in the air.
                if (n % 2 == 0 && short_of_line() && vital(-1) != 0) {
                    tire();
                    clear_actor_flags(c(), static_cast<uint32_t>(kRaceHopFlag));
                }
            }
        }
        ++n;
        wait(rdram, ctx, d);
        if (!finish_checked && c()[BehaviourActor::x] >= kRaceFinish) {
            finish_checked = true;
            // Decided once, in the first frame at or past the line. An opponent who is level with
            // the line at that moment already prevents the win.
            if (x_of(rdram, OpponentObject(rdram)) < kRaceFinish) call(func_8005F0DC, rdram, ctx, {kRaceWonFlag});
        }
        if (c()[BehaviourActor::x] >= kRaceEnd) end_thread(rdram, ctx, d, CharacterObject(rdram));
    }
}

}  // extern "C"
