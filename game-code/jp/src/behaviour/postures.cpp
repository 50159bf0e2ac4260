/*
 * Moves the character between standing, two postures and a further state A, so that a motion
 * starts from the pose its sprite asks for. func_80051804 reads the sprite attributes of the
 * wanted motion, plays the transition motions and then updates the posture flags; at a place,
 * at_place runs first. func_8005218C goes the other way and brings the character back to standing.
 * Both rely on the actor flags matching the pose that was last played, so a transition and its
 * flag change belong together. func_80051700 and func_8005151C pick a motion from the present
 * posture or from an angle and return it in v0.
 */
#include "game/behaviour/postures.h"

#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/residents/registry.h"
#include "game/system/mathutil.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr int16_t kPlaceMotion = 128, kPlaceExit = 129, kSeatMotion = 169, kRiseMotion = 170;
constexpr int16_t kStanding = 31, kStandingP1 = 35, kStandingP2 = 39, kLeaveP1 = 69, kLeaveP2 = 81, kEnterStateA = 101;
constexpr int16_t kP2ToP1 = 73, kNoneToP2 = 77, kNoneToP1 = 90, kP1ToP2 = 94;
constexpr int32_t kScreenFadeResident = 15;
constexpr uint32_t kPlaceFieldOrder = 5, kPlaceFieldStartKey = 6, kPlaceFieldFacing = 7;
constexpr float kHeadHeight = 90.0f;

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }

void play(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t motion) { call(func_800507AC, rdram, ctx, {d, motion}); }
// The 0 in a1 turns off the collapse switch of func_80056E88, so the result may be a variant of r,
// but that switch cannot replace it with kCollapseMotion.
int32_t reaction(uint8_t* rdram, recomp_context* ctx, int32_t r) { return call(func_80056E88, rdram, ctx, {r, 0}); }
void play_reaction(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t r) { play(rdram, ctx, d, reaction(rdram, ctx, r)); }
void start_reaction(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t r) {
    call(func_8004EF90, rdram, ctx, {reaction(rdram, ctx, r), int32_t{param(rdram, kParamMotionVariant)}, 0, d});
}
// Takes a 64-bit mask and clears it directly on the flags field. The clear_actor_flags calls in
// these functions all pass masks narrowed to 32 bits.
void clear_high(const Actor& c, uint64_t bits) { c[BehaviourActor::flags] = c[BehaviourActor::flags] & ~bits; }

bool in(int32_t m, int32_t lo, int32_t hi) { return m >= lo && m <= hi; }
bool place_motion(int32_t m) { return m == 171 || m == 172 || m == 204 || in(m, 210, 213); }
bool records_place(int32_t m) { return in(m, 155, 162) || m == 171 || m == 172 || in(m, 200, 204) || in(m, 210, 213); }

// Called from func_80051804, which it calls again with motion 128. The nesting stops there: 128
// lies outside 155 to 162 and is no place motion, so the inner at_place skips this first branch. A
// motion added to place_motion must not be 128, or the recursion would not end.
void at_place(uint8_t* rdram, recomp_context* ctx, GuestAddr d, int32_t m) {
    const Actor c = character(rdram);
    const auto e = static_cast<uint32_t>(call(func_80056C60, rdram, ctx, {c[BehaviourActor::geometry].get()}) & 0xFFFF);
    // The entry e counts halfwords, not records: with e = 10, field 7 is read at byte 20 + 14 = 34
    // of PlaceTable.
    auto field = [&](uint32_t k) { return load<int16_t>(rdram, PlaceTable + 2 * e + 2 * k); };
    if ((CurrentAreaId.a(rdram) != 2 && in(m, 155, 162)) || place_motion(m)) {
        call(func_80051804, rdram, ctx, {d, int32_t{kPlaceMotion}, 0});
        play(rdram, ctx, d, kPlaceMotion);
        // Remembered so that func_8005218C knows it has to play the matching exit motion, 129,
        // before the character stands.
        set_actor_flags(c, kPlaceTransitionPlayed);
    }
    const int16_t facing_rule = field(kPlaceFieldFacing);
    // Read after the nested call, which applies the same facing rule for motion 128 and may
    // already have played the reaction.
    const bool facing_minus = actor_flag_set(c, flag::kMirrored);
    if ((facing_rule == 0 && facing_minus) || (facing_rule == 1 && !facing_minus)) {
        play_reaction(rdram, ctx, d, 85);
    } else if (facing_rule == 3 && m == 204) {
        set_actor_flags(c, flag::kMirrored);
    }
    if (m == 171 || m == 172) play(rdram, ctx, d, kSeatMotion);
    // The halfword is sign-extended before it becomes unsigned, so a field of -1 is stored as
    // 0xFFFFFFFF and not as 0xFFFF.
    if (records_place(m)) c[BehaviourActor::order_key] = static_cast<uint32_t>(static_cast<int32_t>(field(kPlaceFieldOrder)));
    CharacterStartOrderKey(rdram) = static_cast<uint32_t>(static_cast<int32_t>(field(kPlaceFieldStartKey)));
}

}  // namespace

extern "C" {

// Prepares the pose for motion m but does not play m itself; the caller does that afterwards. The
// steps run in a fixed order: place handling, leaving state A, changing posture, entering state A.
// Each step tests the flags left by the one before.
void func_80051804(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const auto m = static_cast<int32_t>(a1(ctx) & 0x1FFFu);
    const bool mark_high = a2(ctx) != 0;
    if (actor_flag_set(character(rdram), flag::kAtPlace)) at_place(rdram, ctx, d, m);
    uint16_t attr = 0;
    // An unreadable sprite header counts as attributes 0, so state A is not needed and is left if
    // it was active.
    if (!sprite_header(rdram, ctx, sprite_id(kCharacterSpriteSet, static_cast<uint32_t>(m)), attr)) attr = 0;
    const Actor c = character(rdram);
    if ((attr & kNeedsStateA) == 0 && actor_flag_set(c, kStateA)) {
        play_reaction(rdram, ctx, d, call(func_800574CC, rdram, ctx, {int32_t{static_cast<int16_t>(c[BehaviourActor::motion] & 0x1FFFu)}}));
        // Leaving state A ends in posture P2 whichever posture flag was set before. If the motion
        // needs no posture, the switch below then plays kLeaveP2 as well.
        clear_actor_flags(c, static_cast<uint32_t>(kStateA | flag::kPostureP1));
        clear_high(c, kStateAHigh);
        set_actor_flags(c, flag::kPostureP2);
    }
    switch (needed_posture(attr)) {
        case 0:
            if (actor_flag_set(c, flag::kPostureP2)) {
                play(rdram, ctx, d, kP2ToP1);
                clear_actor_flags(c, static_cast<uint32_t>(flag::kPostureP2));
                set_actor_flags(c, flag::kPostureP1);
            } else if (!actor_flag_set(c, flag::kPostureP1)) {
                play(rdram, ctx, d, kNoneToP1);
                set_actor_flags(c, flag::kPostureP1);
            }
            break;
        case 1:
            if (actor_flag_set(c, flag::kPostureP1)) {
                play(rdram, ctx, d, kP1ToP2);
                clear_actor_flags(c, static_cast<uint32_t>(flag::kPostureP1));
                set_actor_flags(c, flag::kPostureP2);
            } else if (!actor_flag_set(c, flag::kPostureP2)) {
                play(rdram, ctx, d, kNoneToP2);
                set_actor_flags(c, flag::kPostureP2);
            }
            break;
        // Neither posture is wanted. P2 is tested before P1 and the tests are independent, so with
        // both flags set both leaving motions are played.
        default:
            if (actor_flag_set(c, flag::kPostureP2)) {
                play(rdram, ctx, d, kLeaveP2);
                clear_actor_flags(c, static_cast<uint32_t>(flag::kPostureP2));
            }
            if (actor_flag_set(c, flag::kPostureP1)) {
                play(rdram, ctx, d, kLeaveP1);
                clear_actor_flags(c, static_cast<uint32_t>(flag::kPostureP1));
            }
            break;
    }
    if ((attr & kNeedsStateA) != 0 && !actor_flag_set(c, kStateA)) {
        // In area 10, 7 motion 101 is played as it is, without the variant lookup, and mark_high
        // has no effect there.
        if (CurrentAreaId.is(rdram, 10, 7)) {
            play(rdram, ctx, d, kEnterStateA);
        } else {
            play_reaction(rdram, ctx, d, kEnterStateA);
            if (mark_high) set_actor_flags(c, kStateAHigh);
        }
        set_actor_flags(c, kStateA);
    }
}

// Returns the character to standing. It waits frame by frame while the resident reports 1, gets up
// from motion 173 or 174, leaves the place, and after that looks at state A and the postures,
// because the place exit can itself change those flags.
void func_8005218C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const auto exit_from = static_cast<int16_t>(a1(ctx));
    while (call(func_80016138, rdram, ctx, {kScreenFadeResident}) == 1) call(func_800499B0, rdram, ctx, {d});
    const Actor c = character(rdram);
    if (c[BehaviourActor::motion] == 173 || c[BehaviourActor::motion] == 174) play(rdram, ctx, d, kRiseMotion);
    if (actor_flag_set(c, kPlaceTransitionPlayed)) {
        call(func_80051804, rdram, ctx, {d, int32_t{kPlaceExit}, 0});
        play_reaction(rdram, ctx, d, kPlaceExit);
        clear_actor_flags(c, static_cast<uint32_t>(kPlaceTransitionPlayed));
    }
    if (!actor_flag_set(c, kStateA)) {
        const bool p1 = actor_flag_set(c, flag::kPostureP1), p2 = actor_flag_set(c, flag::kPostureP2);
        // With no posture to leave, no standing motion is started and the present motion stays.
        if (!p1 && !p2) return;
        play_reaction(rdram, ctx, d, p1 ? kLeaveP1 : kLeaveP2);
        start_reaction(rdram, ctx, d, kStanding);
        clear_actor_flags(c, static_cast<uint32_t>(flag::kPostureP1 | flag::kPostureP2));
        return;
    }
    // The exit motion comes from the caller's motion in a1, not from the actor: 263, for example,
    // gives 108. State A ends in P2, hence kLeaveP2 next.
    play_reaction(rdram, ctx, d, call(func_800574CC, rdram, ctx, {int32_t{exit_from}}));
    clear_high(c, kStateAHigh);
    play_reaction(rdram, ctx, d, kLeaveP2);
    start_reaction(rdram, ctx, d, kStanding);
    clear_actor_flags(c, static_cast<uint32_t>(kStateA | flag::kPostureP1 | flag::kPostureP2));
}

// In state A the present motion is its own rest pose and is returned without flag bits; otherwise
// the standing reaction of the posture is used, with P2 taking precedence over P1.
void func_80051700(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    if (actor_flag_set(c, kStateA)) return set_v0(ctx, static_cast<int32_t>(c[BehaviourActor::motion] & 0x1FFFu));
    const int16_t r = actor_flag_set(c, flag::kPostureP2) ? kStandingP2 : actor_flag_set(c, flag::kPostureP1) ? kStandingP1 : kStanding;
    set_v0(ctx, reaction(rdram, ctx, r));
}

void func_8005151C(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    float dx = CharacterPositionX(rdram) - c[BehaviourActor::x];
    // An exact zero is replaced by a stored constant, here and for dy, before the angle is formed.
    // For dx this happens before mirroring, so the sign of the replacement flips too.
    if (dx == 0.0f) dx = load<float>(rdram, LookZeroDx);
    if (actor_flag_set(c, flag::kMirrored)) dx = -dx;
    float dy = CharacterPositionY(rdram) - (c[BehaviourActor::y] + kHeadHeight);
    if (dy == 0.0f) dy = load<float>(rdram, LookZeroDy);
    const float a = call_f(func_800C3A34, rdram, ctx, {dx, dy});
    // The bands mirror each other around 180: 200 gives motion 68 and its counterpart 160 gives
    // 67. Below 15, negative values included, and from 345 up the result is kStanding.
    const int32_t n = trunc_w(static_cast<double>(a) / load<double>(rdram, LookAngleDivisor));
    int32_t m = kStanding;
    if (n < 15) m = kStanding;
    else if (n < 90) m = 64;
    else if (n < 165) m = 67;
    else if (n < 195) m = 66;
    else if (n < 270) m = 68;
    else if (n < 345) m = 65;
    set_v0(ctx, m);
}

}  // extern "C"
