/*
 * Runs the two fighters as separate threads and settles what a hit does to them. Once placed, each
 * loops frame by frame: func_8005B110 plays out hits and guards, func_8005B490 picks the next
 * state when that step allows it, and func_8005B610 makes the state current and starts its
 * animation. The threads meet in fight_flags, where the contact test marks hits, guards and
 * connections for these steps to consume. Damage passes from func_8005B110 through func_8005CB6C
 * into the victim's record of stats. Defeat or a finished victory animation ends the loop, and the
 * thread then stops without returning.
 */
#include "game/behaviour/fight.h"

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/motions.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Thread = View<BehaviourThread>;

constexpr uint16_t kHeldStates = 0x402;
// Used as a 64-bit mask, this clears bits 23 and 31 and also everything above bit 31.
constexpr uint32_t kFighterEndKeeps = 0x7F7FFFFF;
constexpr uint32_t kOrderMove = 61, kOrderAttack = 62, kOrderHit = 60;
constexpr uint32_t kShowFrame = 2;
constexpr uint32_t kComboFrameBit = 0x2000;
constexpr uint32_t kParamStrength = 3, kParamCounter = 4, kParamPowerA = 5, kParamPowerB = 6, kParamCritical = 20;
// These feed the cycle length in func_8005B994, (1000 - burst) / 4 plus a span: 920 gives 20 extra
// frames, 999 gives 0, so at close range the character's cycle is 40 or 20 frames.
constexpr int16_t kBurstCap = 920, kStrongBurst = 999;
constexpr int32_t kTopParamMoveA = 27, kTopParamMoveB = 25;
constexpr int32_t kStateMoveA = 2, kStateMoveB = 3;

uint32_t slot_of(uint8_t* rdram, GuestAddr d) { return Thread(rdram, d)[BehaviourThread::slot]; }
void wait(uint8_t* rdram, recomp_context* ctx, GuestAddr d) { call(func_800499B0, rdram, ctx, {d}); }
int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
int16_t stat(uint8_t* rdram, GuestAddr stats, uint32_t k) { return load<int16_t>(rdram, stats + 2 * k); }
bool is_character(uint8_t* rdram, GuestAddr f) { return f == CharacterObject(rdram); }
// A fighter that is not the character counts as the opponent, so its other is the character.
GuestAddr other_of(uint8_t* rdram, GuestAddr f) { return is_character(rdram, f) ? OpponentObject(rdram) : CharacterObject(rdram); }
uint16_t fflags(const Actor& a) { return a[Fighter::fight_flags]; }
void set_fflags(const Actor& a, uint16_t bits) { a[Fighter::fight_flags] = static_cast<uint16_t>(a[Fighter::fight_flags] | bits); }
void clear_fflags(const Actor& a, uint16_t bits) { a[Fighter::fight_flags] = static_cast<uint16_t>(a[Fighter::fight_flags] & ~bits); }

// The opponent's record of stats by its sprite set, read again at every step.
GuestAddr opponent_stats(uint8_t* rdram, GuestAddr opponent) {
    return Actor(rdram, opponent)[BehaviourActor::sprite_set] == kFightSet66 ? Set66FightStats : OtherFightStats;
}

// Copies the character's parameters into the fight record once, before the loop. Its halfwords are
// 0 vitality, 1 burst, 2 counter, 3 and 4 the two attack powers, 5 critical; the decision, damage
// and contact code index it by these positions, so the order must hold.
void fill_character_stats(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr s = CharacterFightStats;
    store<int16_t>(rdram, s + 0, param(rdram, kParamVitalityA));
    int16_t burst = param(rdram, kParamStrength) <= kBurstCap ? param(rdram, kParamStrength) : kBurstCap;
    // The flag replaces the capped value outright, so even a low strength gives 999.
    if (call(func_8005F064, rdram, ctx, {kFightStrongFlag}) != 0) burst = kStrongBurst;
    store<int16_t>(rdram, s + 2, burst);
    store<int16_t>(rdram, s + 4, param(rdram, kParamCounter));
    store<int16_t>(rdram, s + 6, param(rdram, kParamPowerA));
    store<int16_t>(rdram, s + 8, param(rdram, kParamPowerB));
    store<int16_t>(rdram, s + 10, param(rdram, kParamCritical));
}

// One fight step a frame until the fighter is defeated or its victory animation has ended.
void fight_loop(uint8_t* rdram, recomp_context* ctx, GuestAddr d, GuestAddr self, bool character) {
    const Actor f(rdram, self);
    // Both fields start equal, so func_8005B610 does nothing until a choice or a hit changes
    // next_state.
    f[Fighter::next_state] = 0;
    f[Fighter::state] = f[Fighter::next_state].get();
    set_fflags(f, fight_flag::kUnderWay);
    // n is the fighter's own frame count; func_8005B994 starts its burst cycles from it.
    for (int32_t n = 0;; ++n) {
        const GuestAddr opponent_rec = opponent_stats(rdram, OpponentObject(rdram));
        const GuestAddr theirs = character ? opponent_rec : CharacterFightStats;
        const GuestAddr mine = character ? CharacterFightStats : f[Fighter::stats].get();
        // A result of 1 means no reaction holds the fighter, and only then may it choose.
        // func_8005B610 runs either way, because a hit sets next_state without any choice.
        if (call(func_8005B110, rdram, ctx, {self, n, theirs, mine, d}) == 1) call(func_8005B490, rdram, ctx, {self, n, mine});
        call(func_8005B610, rdram, ctx, {self, d});
        wait(rdram, ctx, d);
        // Tested after the wait; func_8005B110 raises the flag only once the last animation has
        // ended, so the fall is seen in full.
        if ((fflags(f) & fight_flag::kDefeated) != 0) return;
        if (f[Fighter::state] == fight_state::kVictory && actor_flag_set(f, actor_flag::kAnimationEnded)) return;
    }
}

[[noreturn]] void end_fighter(uint8_t* rdram, recomp_context* ctx, GuestAddr d, GuestAddr self) {
    const Actor f(rdram, self);
    f[BehaviourActor::flags] = f[BehaviourActor::flags] & uint64_t{kFighterEndKeeps};
    // The running mark is cleared before the thread is stopped, while this code is certain to be
    // executing.
    Thread(rdram, d)[BehaviourThread::running] = uint8_t{0};
    call(func_80098AD8, rdram, ctx, {slot_of(rdram, d)});
    call(func_80049544, rdram, ctx, {d});
    call(Thread_StopThread, rdram, ctx, {slot_of(rdram, d)});
    // Control must not fall back into the caller, so the thread keeps giving way here should it
    // still run after the stop.
    for (;;) call(func_80032410, rdram, ctx, {d});
}

// The two waits follow one another: first the actor must be present, then both held bits, 0x400
// and 0x2, must be clear at once. Presence is not tested again during the second wait.
void wait_until_placed(uint8_t* rdram, recomp_context* ctx, GuestAddr d, GuestAddr self) {
    while (!actor_flag_set(Actor(rdram, self), actor_flag::kPresent)) wait(rdram, ctx, d);
    while ((GameStateFlags(rdram) & kHeldStates) != 0) wait(rdram, ctx, d);
}

}  // namespace

extern "C" {

void func_8005A9A0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    call(func_8005F268, rdram, ctx, {kFightWonFlag});
    call(func_80098754, rdram, ctx, {slot_of(rdram, d)});
    const GuestAddr self = CharacterObject(rdram);
    const Actor c(rdram, self);
    // Set before any fight step, since func_8005B610 picks the motion table and func_8005CB6C the
    // power row by the sprite set.
    c[BehaviourActor::sprite_set] = kFightCharacterSet;
    wait_until_placed(rdram, ctx, d, self);
    // func_8005ADB8 stores the opponent's object from its own thread, so it is read after the
    // waits rather than on entry.
    c[Fighter::other] = OpponentObject(rdram);
    fill_character_stats(rdram, ctx);
    c[Fighter::stats] = CharacterFightStats;
    call(func_800507AC, rdram, ctx, {d, int32_t{kFightOpeningMotion}});
    fight_loop(rdram, ctx, d, self, true);
    // fight_loop returns both for defeat and for a finished victory, and the flag tells them
    // apart. Only a loss sets the placement and start motion; only a win passes the won flag to
    // func_8005F0DC.
    if ((fflags(c) & fight_flag::kDefeated) != 0) {
        CharacterPlacementMode(rdram) = kFightLostPlacement;
        CharacterStartMotion(rdram) = kFightLostStartMotion;
    } else {
        call(func_8005F0DC, rdram, ctx, {kFightWonFlag});
    }
    end_fighter(rdram, ctx, d, self);
}

void func_8005ADB8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const GuestAddr self = View<ThreadSlot>(rdram, Thread(rdram, d)[BehaviourThread::slot_address])[ThreadSlot::actor];
    // Published before the first wait, because the character's thread and the contact test find
    // the opponent through it.
    OpponentObject(rdram) = self;
    const Actor p(rdram, self);
    // The opponent fights directly on the record for its sprite set, so damage to it is written
    // there and not to a copy.
    p[Fighter::stats] = opponent_stats(rdram, self);
    call(func_80098754, rdram, ctx, {slot_of(rdram, d)});
    call(func_80032410, rdram, ctx, {d});
    wait_until_placed(rdram, ctx, d, self);
    Actor(rdram, OpponentObject(rdram))[Fighter::other] = CharacterObject(rdram);
    call(func_80050A24, rdram, ctx, {d, self, int32_t{p[BehaviourActor::sprite_set].get()}, p[BehaviourActor::motion_mode].get(), int32_t{kFightOpeningMotion}, 0});
    fight_loop(rdram, ctx, d, self, false);
    end_fighter(rdram, ctx, d, self);
}

// Plays out a hit or guard and returns 1 when the fighter is free to choose a state, 0 while the
// reaction holds it. A new hit is settled in the frame it is seen; later frames slide the fighter
// back until its animation ends.
void func_8005B110(uint8_t* rdram, recomp_context* ctx) {
    const Actor f(rdram, a0(ctx));
    const GuestAddr theirs = a2(ctx), mine = a3(ctx), d = stack_arg(rdram, ctx, 0);
    const uint16_t marks = fflags(f);
    if ((marks & (fight_flag::kReacting | fight_flag::kHit | fight_flag::kGuarded)) == 0) return set_v0(ctx, 1);
    if ((marks & fight_flag::kHit) != 0) {
        // The hit becomes a reaction, so the same mark cannot take vitality twice.
        clear_fflags(f, fight_flag::kHit);
        set_fflags(f, fight_flag::kReacting);
        f[Fighter::next_state] = fight_state::kHitReaction;
        // State 1 differs from the reaction in next_state, so func_8005B610 sees a change and
        // restarts the animation even when a second hit lands during the first one's reaction.
        f[Fighter::state] = 1;
        // func_8005CB6C returns the vitality left; 0 selects the defeated state and skips the
        // critical branch.
        if (call(func_8005CB6C, rdram, ctx, {other_of(rdram, f.addr()), theirs, mine}) == 0) {
            f[Fighter::next_state] = fight_state::kDefeated;
        } else if ((fflags(f) & fight_flag::kCritical) != 0) {
            // Doubled after the damage call, so the speed added for power counts too: a hit at 5
            // with power 300 becomes 8, then 16.
            f[Fighter::knock_speed] = f[Fighter::knock_speed] + f[Fighter::knock_speed];
            clear_fflags(f, fight_flag::kCritical);
            if (is_character(rdram, f.addr())) {
                // The character falls on the spot from a critical, so the doubled speed matters
                // only for the opponent.
                f[Fighter::knock_slowdown] = 0.0f;
                f[Fighter::knock_speed] = 0.0f;
                f[Fighter::next_state] = fight_state::kKnockedDown;
            }
        }
        return set_v0(ctx, 0);
    }
    if (f[Fighter::state] != fight_state::kKnockedDown) {
        const float speed = f[Fighter::knock_speed];
        // An unmirrored fighter faces +x and slides towards -x, a mirrored one the reverse, so the
        // slide leads away from the other fighter.
        const float dx = actor_flag_set(f, actor_flag::kMirrored) ? speed : -speed;
        call(func_8005D07C, rdram, ctx, {f.addr(), dx, 0.0f});
        // The speed falls after each move: a guard at 5 with slowdown 1 moves 5, 4, 3, 2, 1, while
        // a hit at 8 with slowdown 2 moves 8, 6, 4, 2.
        f[Fighter::knock_speed] = f[Fighter::knock_speed] - f[Fighter::knock_slowdown];
        // Once the speed reaches 0 both values stay 0, and this branch is taken on each further
        // frame of the reaction.
        if (static_cast<double>(f[Fighter::knock_speed].get()) <= 0.0) {
            f[Fighter::knock_slowdown] = 0.0f;
            f[Fighter::knock_speed] = 0.0f;
            call(func_800B2CBC, rdram, ctx, {f.addr_of(BehaviourActor::gfx_objects), f.addr_of(BehaviourActor::sprites), kShowFrame});
        }
    }
    if (!actor_flag_set(f, actor_flag::kAnimationEnded)) return set_v0(ctx, 0);
    // Vitality is tested only after the animation ends, so the defeated state plays out before
    // fight_loop stops.
    if (stat(rdram, mine, 0) == 0) {
        set_fflags(f, fight_flag::kDefeated);
        return set_v0(ctx, 0);
    }
    // A knock-down has two motions. When the fall ends, the rest motion starts and the fighter
    // stays held; when that ends, the motion no longer matches and the reaction is released below.
    if (static_cast<int16_t>(f[BehaviourActor::motion]) == kKnockDownMotion && f[Fighter::state] == fight_state::kKnockedDown) {
        call(func_8004EF90, rdram, ctx, {int32_t{kKnockDownRestMotion}, int32_t{param(rdram, kParamMotionVariant)}, 0, d});
        return set_v0(ctx, 0);
    }
    clear_fflags(f, fight_flag::kReacting | fight_flag::kGuarded);
    set_v0(ctx, 1);
}

// Chooses next_state by what the current state allows: anything once the animation has ended, only
// a non-move during a move, and nothing new during an attack.
void func_8005B490(uint8_t* rdram, recomp_context* ctx) {
    const Actor f(rdram, a0(ctx));
    const int32_t n = static_cast<int32_t>(a1(ctx));
    const GuestAddr mine = a2(ctx);
    // Asking has effects even if the answer is dropped: func_8005B994 turns the fighter to face
    // the other and may use up its counter try.
    auto decide = [&] { return static_cast<int32_t>(static_cast<int16_t>(call(func_8005B994, rdram, ctx, {f.addr(), n, mine}))); };
    if (actor_flag_set(f, actor_flag::kAnimationEnded)) {
        f[Fighter::next_state] = decide();
    } else if (f[Fighter::state] < fight_state::kAttackFirst) {
        f[Fighter::next_state] = decide();
        // A move does not interrupt a move, except the moment of a hit.
        if (f[Fighter::next_state] <= fight_state::kMoveLast && f[Fighter::state] != 1) f[Fighter::next_state] = f[Fighter::state].get();
    } else if (f[Fighter::state] == fight_state::kCounter || f[Fighter::state] == fight_state::kHeldCounter) {
        // A counter is held while the other fighter is in an attack state, and its sprites are
        // signalled once that attack is over.
        const int32_t theirs = Actor(rdram, f[Fighter::other])[Fighter::state];
        if (theirs < fight_state::kAttackFirst || theirs > fight_state::kAttackLast) {
            call(func_800B2CBC, rdram, ctx, {f.addr_of(BehaviourActor::gfx_objects), f.addr_of(BehaviourActor::sprites), kShowFrame});
        }
    }
}

void func_8005B610(uint8_t* rdram, recomp_context* ctx) {
    const Actor f(rdram, a0(ctx));
    const GuestAddr d = a1(ctx);
    // An unchanged state returns here, so a running animation is not started again each frame.
    if (f[Fighter::state] == f[Fighter::next_state]) return;
    f[Fighter::state] = f[Fighter::next_state].get();
    // A new state may connect again; without this an attack after a successful one would be
    // ignored by the contact test.
    clear_fflags(f, fight_flag::kConnected);
    if (is_character(rdram, f.addr())) {
        // This fighter's change of state gives the other one a fresh counter try.
        clear_fflags(Actor(rdram, OpponentObject(rdram)), fight_flag::kCounterTried);
        if (f[Fighter::state] == kStateMoveA && call(func_80061E14, rdram, ctx) == kTopParamMoveA) {
            // Both fields change together; otherwise the next frame would see a difference and
            // swap the state back.
            f[Fighter::next_state] = kStateMoveB;
            f[Fighter::state] = kStateMoveB;
        }
        if (f[Fighter::state] == kStateMoveB && call(func_80061E14, rdram, ctx) == kTopParamMoveB) {
            f[Fighter::next_state] = kStateMoveA;
            f[Fighter::state] = kStateMoveA;
        }
    } else {
        clear_fflags(Actor(rdram, CharacterObject(rdram)), fight_flag::kCounterTried);
    }
    const int32_t s = f[Fighter::state];
    f[BehaviourActor::order_key] = s < fight_state::kAttackFirst ? kOrderMove : s <= fight_state::kAttackLast ? kOrderAttack : kOrderHit;
    // A struck fighter is turned to face opposite to the other one, which also sets the direction
    // of its slide. The defeated state keeps its facing.
    if (s >= fight_state::kHitReaction && s != fight_state::kDefeated) {
        const bool other_mirrored = actor_flag_set(Actor(rdram, other_of(rdram, f.addr())), actor_flag::kMirrored);
        if (other_mirrored) clear_actor_flags(f, static_cast<uint32_t>(actor_flag::kMirrored));
        else set_actor_flags(f, actor_flag::kMirrored);
    }
    const auto at = [&](GuestAddr table) { return int32_t{load<int16_t>(rdram, table + 2 * static_cast<uint32_t>(s))}; };
    switch (f[BehaviourActor::sprite_set]) {
    case kFightCharacterSet:
        call(func_8004EF90, rdram, ctx, {at(FightData::kCharacterMotions), int32_t{param(rdram, kParamMotionVariant)}, 0, d});
        break;
    case kFightSet66:
        call(func_8004F3E8, rdram, ctx, {f.addr(), int32_t{kFightSet66}, at(FightData::kSet66Animations), f[BehaviourActor::motion_mode].get(), 0});
        break;
    case kFightSet72:
        call(func_8004F3E8, rdram, ctx, {f.addr(), int32_t{kFightSet72}, at(FightData::kSet72Animations), f[BehaviourActor::motion_mode].get(), 0});
        break;
    default:
        break;  // no animation for a fighter of any other set
    }
}

// Takes one hit's damage from the victim and returns the vitality left. The first argument is the
// attacker, whose current state selects the power.
void func_8005CB6C(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    const GuestAddr attacker_stats = a1(ctx), victim_stats = a2(ctx);
    const int32_t s = a[Fighter::state];
    uint32_t row = 3;
    if (s == 6 || s == 7) row = 4;
    // In state 5 the character's power depends on the frame: a combo frame keeps row 3, any other
    // uses row 4.
    if (a[BehaviourActor::sprite_set] == kFightCharacterSet && s == 5) {
        const auto frame_bits = static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {Actor(rdram, CharacterObject(rdram)).addr_of(BehaviourActor::sprites), 0u}));
        if ((frame_bits & kComboFrameBit) == 0) row = 4;
    }
    const int16_t power = stat(rdram, attacker_stats, row);
    // Both divisions drop the fraction: power 350 adds 3 to the knock speed and takes 35 vitality,
    // and a victim with 30 left stops at 0.
    const auto k = static_cast<float>(power / 100);
    auto hp = static_cast<int16_t>(stat(rdram, victim_stats, 0) - power / 10);
    if (hp < 0) hp = 0;
    store<int16_t>(rdram, victim_stats, hp);
    if (is_character(rdram, a.addr())) {
        const Actor p(rdram, OpponentObject(rdram));
        // The slowdown set with the hit marks its kind. On an exact match a fatal hit leaves 1
        // point and no speed is added.
        if (p[Fighter::knock_slowdown] == load<float>(rdram, FightData::kLastPointSlowdown)) {
            if (hp == 0) store<int16_t>(rdram, victim_stats, int16_t{1});
        } else {
            p[Fighter::knock_speed] = p[Fighter::knock_speed] + k;
        }
    } else {
        // The character's loss also goes back to its parameters, so it outlasts the fight's copy.
        store<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParamVitalityA, hp);
        const Actor c(rdram, CharacterObject(rdram));
        c[Fighter::knock_speed] = c[Fighter::knock_speed] + k;
    }
    // Read again because the last-point rule may have raised a stored 0 to 1, which func_8005B110
    // must not take for a defeat.
    set_v0(ctx, load<int16_t>(rdram, victim_stats));
}

}  // extern "C"
