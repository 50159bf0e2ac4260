// The fighters' contact test (guards and hits of each one's attack box on the other's guard
// and hurt boxes, with knock-back, criticals, the hit effect and sounds) and their separation
// (bodies pushed apart, each pushed out of the area's walls).
#include "game/audio/interface.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/fight.h"
#include "game/kit/call.h"
#include "game/resources/sprite_animation.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

// The box kinds handed to the overlap test; a contact pairs one fighter's attack with the other's
// guard or hurt boxes.
constexpr uint32_t kBody = 0, kAttack = 1, kHurt = 2, kGuard = 3;
constexpr uint32_t kComboFrameBit = 0x2000;
constexpr float kKnockSpeed = 5.0f, kGuardSlowdown = 1.0f, kHitSlowdown = 2.0f, kSeparationStep = 1.0f;
constexpr int32_t kSoundGuarded = 20, kSoundCriticalTaken = 17, kSoundHitTaken = 19;
constexpr int32_t kSoundGuardedByOpponent = 142, kSoundCriticalGiven = 139, kSoundHitGiven = 141;
constexpr uint16_t kWallKind = 4;
constexpr uint16_t kPushAxis = 1;

// Either object may still be 0 before its thread has placed it, so the pointers are tested before
// the flags behind them are read.
bool both_present(uint8_t* rdram) {
    const GuestAddr c = CharacterObject(rdram), p = OpponentObject(rdram);
    return c != 0 && p != 0 && actor_flag_set(Actor(rdram, c), actor_flag::kPresent) && actor_flag_set(Actor(rdram, p), actor_flag::kPresent);
}
bool has(const Actor& a, uint16_t bit) { return (a[Fighter::fight_flags] & bit) != 0; }
void mark(const Actor& a, uint16_t bit) { a[Fighter::fight_flags] = static_cast<uint16_t>(a[Fighter::fight_flags] | bit); }
void sound(uint8_t* rdram, recomp_context* ctx, int32_t id) { call(func_800B9000, rdram, ctx, {id}); }
// Replaces any speed left from an earlier contact; func_8005CB6C later adds the part that depends
// on power.
void knock(const Actor& a, float speed, float slowdown) {
    a[Fighter::knock_speed] = speed;
    a[Fighter::knock_slowdown] = slowdown;
}
// A quarter of the critical stat is the limit for the roll: a stat of 400 needs a roll below 100.
bool critical(uint8_t* rdram, const Actor& attacker) { return RandomPerMille(rdram) < load<int16_t>(rdram, attacker[Fighter::stats] + 10) / 4; }

// X's boxes of kind kx against Y's of kind ky; the pair that met goes to the two box records.
bool test(uint8_t* rdram, recomp_context* ctx, GuestAddr box_a, const Actor& x, uint32_t kx, GuestAddr box_b, const Actor& y, uint32_t ky) {
    return call(func_800784E8, rdram, ctx,
                {box_a, x[BehaviourActor::gfx_objects].get(), x[BehaviourActor::sprites].get(), kx, box_b, y[BehaviourActor::gfx_objects].get(),
                 y[BehaviourActor::sprites].get(), ky}) != 0;
}

}  // namespace

extern "C" {

// Marks contacts for func_8005B110 to settle; no vitality changes here. The opponent's attack is
// tested first, then the character's, and both can land in one call.
void func_8005C304(uint8_t* rdram, recomp_context* ctx) {
    if (!both_present(rdram)) return;
    const Actor c(rdram, CharacterObject(rdram)), p(rdram, OpponentObject(rdram));
    // The first 16 bytes are the argument area of the MIPS O32 calling convention, so the two box
    // records start after it.
    StackFrame frame(ctx, 16 + 2 * Box::kSize);
    const GuestAddr box_a = frame.addr(16), box_b = frame.addr(16 + Box::kSize);
    // One connection closes an attack until func_8005B610 changes the attacker's state, so an
    // attack spanning many frames lands once.
    if (!has(p, fight_flag::kConnected)) {
        // Guard is tested before hurt. A guard here sets kGuarded, which shuts out the hurt test
        // below in this frame and until the reaction ends. A fighter already reacting cannot guard
        // but can still be hit.
        if (!has(c, fight_flag::kReacting) && test(rdram, ctx, box_a, c, kGuard, box_b, p, kAttack)) {
            mark(c, fight_flag::kGuarded);
            mark(p, fight_flag::kConnected);
            knock(c, kKnockSpeed, kGuardSlowdown);
            sound(rdram, ctx, kSoundGuarded);
        }
        if (!has(c, fight_flag::kGuarded) && test(rdram, ctx, box_a, c, kHurt, box_b, p, kAttack)) {
            if (critical(rdram, p)) {
                mark(c, fight_flag::kCritical);
                // The boxes are those just filled by the hurt test, so this must come before
                // another test overwrites them.
                call(func_8005C90C, rdram, ctx, {p.addr(), box_a, box_b});
            }
            mark(c, fight_flag::kHit);
            mark(p, fight_flag::kConnected);
            knock(c, kKnockSpeed, kHitSlowdown);
            sound(rdram, ctx, has(c, fight_flag::kCritical) ? kSoundCriticalTaken : kSoundHitTaken);
        }
    }
    // From here on only the character's attack matters, and one that has already connected has
    // nothing more to do.
    if (has(c, fight_flag::kConnected)) return;
    // The same frame bit makes func_8005CB6C use the first power row in state 5.
    const bool combo = (static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {c.addr_of(BehaviourActor::sprites), 0u})) & kComboFrameBit) != 0;
    if (!has(p, fight_flag::kReacting) && test(rdram, ctx, box_a, p, kGuard, box_b, c, kAttack)) {
        mark(p, fight_flag::kGuarded);
        // A guard closes even a combo attack, so its later frames cannot land; in a combo the
        // guarding opponent is not pushed back either.
        mark(c, fight_flag::kConnected);
        sound(rdram, ctx, kSoundGuardedByOpponent);
        if (combo) knock(p, 0.0f, 0.0f);
        else knock(p, kKnockSpeed, kGuardSlowdown);
    }
    if (!has(p, fight_flag::kGuarded) && test(rdram, ctx, box_a, p, kHurt, box_b, c, kAttack)) {
        mark(p, fight_flag::kHit);
        // Only a hit outside a combo can be critical, and only such a hit closes the attack.
        if (!combo) {
            if (critical(rdram, c)) {
                mark(p, fight_flag::kCritical);
                call(func_8005C90C, rdram, ctx, {p.addr(), box_a, box_b});
            }
            mark(c, fight_flag::kConnected);
            knock(p, kKnockSpeed, kHitSlowdown);
        } else {
            // A combo frame leaves the attack open, so it hits again in the frames that follow.
            knock(p, load<float>(rdram, FightData::kComboKnockSpeed), load<float>(rdram, FightData::kComboKnockSlowdown));
        }
        sound(rdram, ctx, has(p, fight_flag::kCritical) ? kSoundCriticalGiven : kSoundHitGiven);
    }
}

// Separates overlapping bodies first and corrects for walls second, so a fighter pushed into a
// wall by the first step is moved out in the same call.
void func_8005CDBC(uint8_t* rdram, recomp_context* ctx) {
    if (!both_present(rdram)) return;
    const Actor c(rdram, CharacterObject(rdram)), p(rdram, OpponentObject(rdram));
    // The last 8 bytes hold the two floats of the wall push.
    StackFrame frame(ctx, 16 + 2 * Box::kSize + RegionHit::kSize + 8);
    const GuestAddr box_a = frame.addr(16), box_b = frame.addr(16 + Box::kSize);
    const GuestAddr hit = frame.addr(16 + 2 * Box::kSize), out = hit + RegionHit::kSize;
    if (test(rdram, ctx, box_a, c, kBody, box_b, p, kBody)) {
        // Each fighter moves 1 unit, so a call widens the gap by 2: a character at 10 and an
        // opponent at 12 go to 9 and 13. With equal x the character goes towards -x, so they still
        // part.
        const float step = p[BehaviourActor::x] < c[BehaviourActor::x] ? kSeparationStep : -kSeparationStep;
        c[BehaviourActor::x] = c[BehaviourActor::x] + step;
        p[BehaviourActor::x] = p[BehaviourActor::x] - step;
        call(func_8005D07C, rdram, ctx, {c.addr(), 0.0f, 0.0f});
        call(func_8005D07C, rdram, ctx, {p.addr(), 0.0f, 0.0f});
    }
    for (const Actor& x : {c, p}) {
        // No wall contact leaves nothing in the hit record to use, so this fighter is skipped and
        // the other still gets its turn.
        if (call(func_80077FF0, rdram, ctx, {hit, x[BehaviourActor::gfx_objects].get(), x[BehaviourActor::sprites].get(), kBody, 0.0f, 0.0f, uint32_t{kWallKind}}) == 0) continue;
        call(func_80078168, rdram, ctx, {out, out + 4, hit, x[BehaviourActor::gfx_objects].get(), 0.0f, 0.0f, uint32_t{kPushAxis}});
        // The push is read only after func_80078168 has written both halves of it.
        call(func_8005D07C, rdram, ctx, {x.addr(), load<float>(rdram, out), load<float>(rdram, out + 4)});
    }
}

}  // extern "C"
