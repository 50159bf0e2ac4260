/*
 * Advances actors by one call and draws them, with func_8004DEA4 as the entry point. It first runs
 * the music sequence and the parameter clock, then walks the actor slots. For the character, walls
 * and exits come first, so the corrected position is the one drawn. func_8004ECA8 then turns a
 * phase into the two scales, and draw_parts copies position, scale and the rest into the graphics
 * objects. The steps share their state through guest memory: the actor records, the state flags,
 * and the current and next area ids.
 */
#include "game/behaviour/behaviour_logic.h"

#include "game/audio/interface.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/fight.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/character_moves.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Hit = View<RegionHit>;
namespace flag = actor_flag;

// kStateOff skips the whole of func_8004DEA4. kStateClockStill stops the parameter clock and the
// two timers but not the actors. kStateNoDraw skips one drawing call, while the graphics objects
// are still filled in.
constexpr int16_t kStateOff = 0x2, kStateClockStill = 0x40, kStateNoDraw = 0x200;
constexpr uint32_t kParamClock = 31, kParamCounter = 34, kParamMusicChange = 36;
constexpr uint32_t kParamRankedFirst = 24, kParamRankedLast = 27;
constexpr int16_t kDecayBelow = 700;
constexpr uint32_t kCounterCap = 30000;
constexpr int32_t kPadRepeatDelay = 40;
constexpr int16_t kBumpMotion = 152;

// The parameters are 16-bit values, so index 31 lies at byte 62. The pointer is not tested here;
// callers must have found it nonzero first.
Ref<int16_t> param(uint8_t* rdram, uint32_t k) { return Ref<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }

// The fraction is dropped: a frame step of 2.5 counts as 2, and one below 1 counts as 0.
int32_t frame_steps(uint8_t* rdram) { return trunc_w(FrameStep(rdram).get()); }

void music_change(uint8_t* rdram, recomp_context* ctx) {
    // The order of the tests matters: the pointer test has to stand before param() reads through
    // it. When they all pass, the sequence starts at state 1 with its counter at zero, and the
    // steps below already count this call.
    if (CurrentAreaId.is(rdram, 12, 9) && CharacterParamsPointer(rdram) != 0 && call(func_8005F064, rdram, ctx, {uint32_t{kMusicChangeFlag}}) == 0 &&
        param(rdram, kParamMusicChange) >= 50) {
        call(func_8005F0DC, rdram, ctx, {uint32_t{kMusicChangeFlag}});
        call(AudioGeneral_BGMFadeOut, rdram, ctx, {10});
        BgmSequenceState(rdram) = 1u;
        BgmSequenceCounter(rdram) = 0u;
    }
    // The steps in turn, each on the counter as the one before left it: a step that ends
    // counts the next one's first call in the same call.
    auto step = [&](uint32_t state, uint32_t after, auto action, uint32_t next) {
        if (BgmSequenceState(rdram) != state) return;
        const uint32_t c = BgmSequenceCounter(rdram);
        // The action comes when the counter has passed the limit, not when it reaches it. With a
        // limit of 60, calls that find 0 to 60 only count, and the one that finds 61 acts.
        if (c > after) {
            action();
            BgmSequenceState(rdram) = next;
            BgmSequenceCounter(rdram) = 0u;
        } else {
            BgmSequenceCounter(rdram) = c + 1;
        }
    };
    step(1, 60, [&] { call(AudioGeneral_PlayBGM, rdram, ctx, {34}); }, 2);
    step(2, 240, [&] { call(AudioGeneral_BGMFadeOut, rdram, ctx, {10}); }, 3);
    // State 0 matches none of the steps, so the sequence rests here until it is started again.
    step(3, 10, [&] { call(AudioGeneral_PlayBGM, rdram, ctx, {22}); }, 0);
}

void parameter_clock(uint8_t* rdram, recomp_context* ctx) {
    if ((GameStateFlags(rdram) & kStateClockStill) || AreaViewMode(rdram) >= 2 || CharacterObject(rdram) == 0 ||
        CharacterParamsPointer(rdram) == 0 || call(func_8005A578, rdram, ctx) == 0) {
        return;
    }
    const Actor c(rdram, CharacterObject(rdram));
    // The hold flags concern the clock alone; the counter copy and the decay below still run.
    if (!actor_flag_set(c, flag::kClockHeldHigh | flag::kClockHeld | flag::kClockHeldB)) {
        param(rdram, kParamClock) = static_cast<int16_t>(param(rdram, kParamClock) + frame_steps(rdram));
    }
    const uint32_t counter = CounterTotal(rdram).get();
    // The cap keeps the total inside a signed 16-bit value: 40000 is stored as 30000, where a
    // plain cast would give a negative number.
    param(rdram, kParamCounter) = static_cast<int16_t>(counter <= kCounterCap ? counter : kCounterCap);
    // Decay happens when the low five bits of the clock are zero: at 64 it runs, at 65 it does
    // not.
    if ((param(rdram, kParamClock) & 0x1F) == 0) {
        for (uint32_t k = kParamRankedFirst; k <= kParamRankedLast; ++k) {
            const int16_t v = param(rdram, k);
            // Values from 1 to 699 lose one. Zero and negative values stay, so decay stops at
            // zero, and a value of 700 or more is kept: 699 becomes 698, 700 remains 700.
            if (v > 0 && v < kDecayBelow) param(rdram, k) = static_cast<int16_t>(v - 1);
        }
    }
}

// Copies whole 32-bit words, so the record size has to be a multiple of four or the last word
// would run past its end.
void copy_hit(uint8_t* rdram, GuestAddr to, GuestAddr from) {
    for (uint32_t off = 0; off < RegionHit::kSize; off += 4) store<uint32_t>(rdram, to + off, load<uint32_t>(rdram, from + off));
}

// Walls push the character back out; an exit sends it on to the exit's area.
void walls_and_exits(uint8_t* rdram, recomp_context* ctx, const Actor& c) {
    if (!actor_has_parts(c)) return;
    // The top three bits of the motion are masked off, so the comparisons with 152, 171 and 172
    // hold whatever those bits are.
    const int32_t m = c[BehaviourActor::motion] & 0x1FFF;
    // The hit record lies on the guest stack because the called routines take guest addresses. Its
    // first 16 bytes are left free, as the MIPS calling convention keeps them for the callee's
    // register arguments.
    StackFrame locals(ctx, 16 + RegionHit::kSize);
    const Hit hit(rdram, locals.addr(16));
    auto touches = [&](uint16_t mask) {
        return call(func_80077FF0, rdram, ctx, {hit.addr(), c[BehaviourActor::gfx_objects].get(), c[BehaviourActor::sprites].get(), 0u, 0.0f, 0.0f, uint32_t{mask}}) != 0;
    };
    // One call handles either walls or exits. This branch returns in both outcomes, so exits are
    // tested only for a character that is at its place and not in motion 152.
    if (m == kBumpMotion || !actor_flag_set(c, flag::kAtPlace)) {
        if (!touches(kFindWalls)) return;
        StackFrame frame(ctx, 16 + 8);
        call(func_80078168, rdram, ctx, {frame.addr(16), frame.addr(20), hit.addr(), c[BehaviourActor::gfx_objects].get(), 0.0f, 0.0f, 1u});
        // The two floats are a correction added to the position, not a new position.
        c[BehaviourActor::x] = c[BehaviourActor::x] + load<float>(rdram, frame.addr(16));
        c[BehaviourActor::y] = c[BehaviourActor::y] + load<float>(rdram, frame.addr(20));
        // The local record ends with this function, so the hit is copied to where later code can
        // read it.
        copy_hit(rdram, LastAreaHit, hit.addr());
        if (call(func_8005A6BC, rdram, ctx, {hit.addr()}) != 0 && m != kBumpMotion) set_actor_flags(c, flag::kBump);
        return;
    }
    if (!actor_flag_set(c, flag::kParkedAtExit) && m != 171 && m != 172) return;
    if (!touches(kFindKind1)) return;
    const float x = c[BehaviourActor::x];
    // These two areas have one side that raises an event instead of naming a next area. The
    // request bit set in the current area id makes func_8004DEA4 skip this function while it stays
    // set. At x exactly 0 the ordinary exit below applies.
    if (CurrentAreaId.is(rdram, 2, 89) && x < 0.0f) {
        EventNumber(rdram) = int16_t{30};
        CurrentAreaId.a(rdram) |= kAreaRequest;
    } else if (CurrentAreaId.is(rdram, 2, 42) && x > 0.0f) {
        EventNumber(rdram) = int16_t{31};
        CurrentAreaId.a(rdram) |= kAreaRequest;
    } else {
        // Bit 15 is set in both halves of the id, so a region value of 5 is stored as 0x8005.
        NextAreaId.set(rdram, static_cast<int16_t>(hit[RegionHit::value1] | 0x8000), static_cast<int16_t>(hit[RegionHit::value2] | 0x8000));
        copy_hit(rdram, LastAreaHit, hit.addr());
        AreaEntryIndex(rdram) = static_cast<int16_t>(hit[RegionHit::value3].get());
        // The same region value feeds both entry fields, here cut to its low byte: 0x0102 gives
        // entry index 0x0102 and entry point 2.
        CharacterEntryPoint(rdram) = static_cast<uint8_t>(hit[RegionHit::value3] & 0xFF);
        CharacterPlacementMode(rdram) = uint8_t{1};
        // The motion is kept with its upper bits, unlike the masked copy used for the tests above.
        CharacterStartMotion(rdram) = static_cast<int16_t>(c[BehaviourActor::motion].get());
        clear_actor_flags(c, static_cast<uint32_t>(flag::kParkedAtExit));
        call(func_80031914, rdram, ctx);
    }
}

void draw_parts(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    const float shift = AreaLayerShift(rdram);
    // motion_result serves as the number of graphics objects; at zero nothing is drawn.
    for (int32_t k = 0; k < a[BehaviourActor::motion_result]; ++k) {
        const View<GfxObject> g(rdram, a[BehaviourActor::gfx_objects] + kGfxObjectBytes * static_cast<uint32_t>(k));
        g[GfxObject::pos(0)] = a[BehaviourActor::x].get();
        g[GfxObject::pos(1)] = a[BehaviourActor::y].get();
        g[GfxObject::pos(2)] = a[BehaviourActor::z].get();
        g[GfxObject::rot(2)] = a[BehaviourActor::rotation].get();
        g[GfxObject::scale(0)] = a[BehaviourActor::scale_x].get();
        g[GfxObject::scale(1)] = a[BehaviourActor::scale_y].get();
        g[GfxObject::alpha] = static_cast<int16_t>(a[BehaviourActor::alpha].get());
        g[GfxObject::order_key] = static_cast<int32_t>(a[BehaviourActor::order_key].get());
        // The layer shift is in the x position only during drawing and is taken out again at the
        // end of the pass, so the object is left at the actor's own place.
        g[GfxObject::pos(0)] = g[GfxObject::pos(0)] + shift;
        // The push needs the pop below on each pass, also when the drawing call is skipped, or the
        // matrix stack would grow.
        call(MtxUtil_PushIdentity, rdram, ctx);
        call(func_8009A14C, rdram, ctx, {g.addr()});
        call(MtxUtil_RotateZ, rdram, ctx, {g[GfxObject::rot(2)].get()});
        if ((GameStateFlags(rdram) & kStateNoDraw) == 0) call(func_800997D8, rdram, ctx, {g.addr()});
        call(MtxUtil_Pop, rdram, ctx);
        g[GfxObject::pos(0)] = g[GfxObject::pos(0)] - shift;
    }
}

// Stops at zero instead of going negative: a timer of 2 with a step of 3 becomes -1 and is then
// set to 0.
void count_down(uint8_t* rdram, const Ref<int32_t>& timer) {
    timer = wrap_sub(timer, frame_steps(rdram));
    if (timer < 0) timer = 0;
}

}  // namespace

extern "C" {

void func_8004DEA4(uint8_t* rdram, recomp_context* ctx) {
    if (GameStateFlags(rdram) & kStateOff) return;
    if (CurrentAreaId.is(rdram, 3, 24)) call(func_8005CDBC, rdram, ctx);
    music_change(rdram, ctx);
    parameter_clock(rdram, ctx);
    if (CurrentAreaId.is(rdram, 10, 7)) call(func_800226F4, rdram, ctx, {kPadRepeatDelay});
    for (uint32_t i = 0; i < kActorSlotCount; ++i) {
        // A slot the set-up has not filled yet holds no actor.
        if (BehaviourActorSlots(rdram, i) == 0) continue;
        const Actor a(rdram, BehaviourActorSlots(rdram, i));
        if (!actor_flag_set(a, flag::kShown)) continue;
        // Walls and exits are for the character alone, and only while no area change is under way:
        // the next area must equal the current one and the request bit must be clear. Otherwise an
        // exit already taken could be taken again.
        if (a.addr() == CharacterObject(rdram) && !actor_flag_set(a, flag::kWallsOff | flag::kPresent) &&
            NextAreaId.a(rdram) == CurrentAreaId.a(rdram) && NextAreaId.b(rdram) == CurrentAreaId.b(rdram) &&
            (CurrentAreaId.a(rdram) & kAreaRequest) == 0) {
            walls_and_exits(rdram, ctx, a);
        }
        // This must come before drawing, since it writes the scales that draw_parts copies.
        call(func_8004ECA8, rdram, ctx, {a.addr()});
        bool draw = true;
        if (actor_flag_set(a, flag::kBlink)) {
            a[BehaviourActor::blink_counter] = a[BehaviourActor::blink_counter] + 1u;
            // A blinking actor is drawn on even counts: going from 4 to 5 hides it, going from 5
            // to 6 shows it.
            draw = (a[BehaviourActor::blink_counter] & 1u) == 0;
        }
        if (draw) draw_parts(rdram, ctx, a);
        clear_actor_flags(a, static_cast<uint32_t>(flag::kStepped));
    }
    if ((GameStateFlags(rdram) & kStateClockStill) == 0 && CharacterObject(rdram) != 0) {
        count_down(rdram, IdleActivityTimer(rdram));
        if (StepWaitTimer(rdram) != 0) count_down(rdram, StepWaitTimer(rdram));
    }
    // The cast to unsigned keeps the remainder within 0 to 9999 even when the random word has its
    // top bit set. The per-mille value comes from the same draw, so 7295 also gives 729 and the
    // two are not independent.
    RandomPerTenThousand(rdram) = static_cast<int32_t>(static_cast<uint32_t>(call(guRandom, rdram, ctx)) % 10000u);
    RandomPerMille(rdram) = RandomPerTenThousand(rdram) / 10;
    BehaviourLogicCalls(rdram) = BehaviourLogicCalls(rdram) + 1u;
}

// Applies to sprite set 1, where the facing field holds the phase of the bobbing and rate its
// speed.
void func_8004ECA8(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    if (a[BehaviourActor::sprite_set] != 1) return;
    const float step = FrameStep(rdram), speed = a[BehaviourActor::rate];
    float phase = a[BehaviourActor::facing];
    if (!actor_flag_set(a, flag::kBob)) {
        // Once the flag is off, a phase between BobFinishFrom and 5 runs on so that the movement
        // can finish; outside that range it drops to 0.
        phase = phase <= 5.0f && phase >= BobFinishFrom(rdram) ? phase + step * speed : 0.0f;
    } else {
        phase = speed * step + phase;
        if (static_cast<double>(phase) >= BobPhaseLimit(rdram)) {
            // Subtracting the wrap keeps the overshoot, so the rhythm does not depend on where a
            // frame step lands.
            phase = static_cast<float>(static_cast<double>(phase) - BobPhaseWrap(rdram));
            // The counter holds the wraps still to come, and -1 means no end. From 2, the first
            // wrap leaves 1 and the second clears the flag and sets the phase to 0.
            if (a[BehaviourActor::counter] != -1) {
                a[BehaviourActor::counter] = a[BehaviourActor::counter] - 1;
                if (a[BehaviourActor::counter] == 0) {
                    phase = 0.0f;
                    clear_actor_flags(a, static_cast<uint32_t>(flag::kBob));
                }
            }
        }
    }
    a[BehaviourActor::facing] = phase;
    const float s = call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(static_cast<double>(phase) * BobSineFactor(rdram))});
    const float c = call_f(MathUtil_Cosf, rdram, ctx,
                           {static_cast<float>((static_cast<double>(phase) + BobCosineOffset(rdram)) * BobCosineFactor(rdram))});
    a[BehaviourActor::scale_y] = static_cast<float>(static_cast<double>(s) * 0.25 + 1.0);
    // Widening is stronger than narrowing: a cosine of 1 gives 1.5, one of -1 gives 0.75. The
    // height above stays between 0.75 and 1.25.
    a[BehaviourActor::scale_x] = static_cast<float>(static_cast<double>(c) * (c <= 0.0f ? 0.25 : 0.5) + 1.0);
}

}  // extern "C"
