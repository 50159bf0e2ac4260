/*
 * Runs a shooting scene: the player's shots, the targets, the missiles that targets fire back and
 * the sprites that show missiles and explosions. Sprites live in the pool from scene_dispatch, and
 * a missile is a table entry that owns one slot of it until it ends. func_8003A7F0 handles one
 * target per call and may launch a missile, func_8003AEB0 then flies all missiles and reports a
 * hit on the viewpoint, and func_80033EFC draws whatever slots are in use. Most timing follows
 * FrameStep, but a target's firing cooldown counts calls.
 */
#include "game/scenes/shooting_gallery.h"

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/scenes/scene_dispatch.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/world/message_window.h"

using namespace game;
using namespace game::shooting;

namespace {

GuestAddr effect_object(GuestAddr pool, uint32_t slot) { return pool + kScenePoolObjects + kScenePoolSlotStride * slot; }

// Accepts any slot number, including the -1 of a failed request, and ignores those outside the
// pool, so no byte beyond the in-use bytes is written.
void free_effect(uint8_t* rdram, GuestAddr pool, int32_t slot) {
    if (pool != 0 && slot >= 0 && static_cast<uint32_t>(slot) < kScenePoolSlots) store_byte(rdram, pool + static_cast<uint32_t>(slot), 0);
}

GuestAddr shot(GuestAddr pool, uint32_t i) { return pool + SceneShot::kSize * i; }

// Fills shots `first` and `first + 1` from the same point and orientation, one offset by 7 and the
// other by -7. Whatever those two records held is replaced.
void launch_pair(uint8_t* rdram, recomp_context* ctx, GuestAddr pool, uint32_t first, const float at[3], GuestAddr orientation) {
    for (uint32_t i = first; i < first + 2; ++i) {
        const float offset = i == first ? 7.0f : -7.0f;
        call(func_80039F78, rdram, ctx, {offset, at[0], at[1], at[2], orientation, shot(pool, i)});
        View<SceneShot>(rdram, shot(pool, i))[SceneShot::active] = 1;
    }
}

// Callers treat exactly -1.0 as out of range; any other result is the distance.
float distance_within(uint8_t* rdram, recomp_context* ctx, const float a[3], float ra, const float b[3], float rb) {
    return call_f(MathUtil_GetDistanceIfWithinRadius, rdram, ctx, {a[0], a[1], a[2], ra, b[0], b[1], b[2], rb});
}

// Leaves q unset when it returns false, so callers have to test the result before using it.
bool viewpoint(uint8_t* rdram, float q[3]) {
    const GuestAddr v = SceneViewpoint(rdram);
    if (v == 0) return false;
    for (uint32_t axis = 0; axis < 3; ++axis) q[axis] = load<float>(rdram, v + 4 * axis);
    return true;
}

int32_t random_angle(uint8_t* rdram, recomp_context* ctx) {
    // A non-negative random word gives -30 to 30; for example 100 leaves 39, which becomes 9. The
    // remainder takes the sign of the word, so a negative one gives values from -90 to -30.
    return static_cast<int32_t>(call(guRandom, rdram, ctx)) % 61 - 30;
}

// A target fires: an effect slot shows the missile, a free table entry flies it toward the
// viewpoint, turned by two random angles.
void fire(uint8_t* rdram, recomp_context* ctx, const float p[3], const float q[3], float distance) {
    const GuestAddr table = SceneMissileTable(rdram);
    if (table == 0) return;
    // The slot is taken before a table entry is looked for, which is why the full-table case below
    // has to return it. With no free slot nothing has been claimed yet, and leaving is enough.
    const int32_t slot = call(func_80033D78, rdram, ctx, {p[0], p[1], p[2], 1.0f, 105, 483, 54, 0});
    if (slot == -1) return;
    uint32_t j = 0;
    while (j < MissileTable::kMissiles && load_byte(rdram, table + j) != 0) ++j;
    if (j == MissileTable::kMissiles) {
        // Ten missiles in flight: nothing fires, and the slot goes back.
        free_effect(rdram, SceneSpritePool(rdram), slot);
        return;
    }
    store_byte(rdram, table + j, 1);
    const View<Missile> m(rdram, table + MissileTable::kEntries + Missile::kSize * j);
    m[Missile::life] = 500.0f;
    m[Missile::slot] = static_cast<int16_t>(slot);
    // Scales the vector to the viewpoint to a length of 4. At distance 200, k is 1 / 50 = 0.02,
    // and 200 * 0.02 = 4. Life starts at 500 and also drops by 4 per unit of FrameStep, so a
    // missile covers about 500 units. The distance must not be 0; the caller fires only above 100.
    const float k = static_cast<float>(1.0 / (static_cast<double>(distance) * 0.25));
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(MtxUtil_RotateX, rdram, ctx, {static_cast<float>(random_angle(rdram, ctx))});
    call(MtxUtil_RotateY, rdram, ctx, {static_cast<float>(random_angle(rdram, ctx))});
    // Comes after the rotations so that the direction itself is turned by them; the call below
    // then receives the address of the velocity to fill.
    call(MtxUtil_TranslateLocal, rdram, ctx, {(q[0] - p[0]) * k, (q[1] - p[1]) * k, (q[2] - p[2]) * k});
    call(func_800B1844, rdram, ctx, {m.addr_of(Missile::velocity(0))});
    call(func_800B9000, rdram, ctx, {kMissileSound});
}

}  // namespace

extern "C" {

void func_80033EFC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr pool = SceneSpritePool(rdram);
    if (pool == 0) return;
    // A failed push leaves without the pop at the end, which keeps the matrix stack balanced.
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) return;
    for (uint32_t n = 0; n < kScenePoolSlots; ++n) {
        if (load_byte(rdram, pool + n) == 0) continue;
        const View<GfxObject> o(rdram, effect_object(pool, n));
        const float scale = load<float>(rdram, o.addr() + 0xFC);
        call(MtxUtil_Identity, rdram, ctx, {0u});
        call(MtxUtil_TranslateLocal, rdram, ctx, {o[GfxObject::pos(0)].get(), o[GfxObject::pos(1)].get(), o[GfxObject::pos(2)].get()});
        call(MtxUtil_ScaleAxes, rdram, ctx, {scale, scale, scale});
        call(func_800997D8, rdram, ctx, {o.addr()});
        // A negative result ends the sprite and frees its slot here, so effects such as explosions
        // need no owner to clean them up.
        if (call(func_800B26E0, rdram, ctx, {o.addr(), o.addr() + kScenePoolSpriteOffset}) < 0) store_byte(rdram, pool + n, 0);
    }
    call(MtxUtil_Pop, rdram, ctx);
}

// Fires three pairs of shots for one press of Z and moves all shots in flight. The timer is 0 only
// when no burst is running, and bits in `burst` record which later pairs have gone out. At a
// FrameStep of 1 the pairs leave on calls 1, 10 and 20, because the first call advances the timer
// twice.
void func_8003A0A4(uint8_t* rdram, recomp_context* ctx) {
    const float at[3] = {f12(ctx), f14(ctx), as_float(a2(ctx))};
    const GuestAddr orientation = a3(ctx);
    const GuestAddr pool = SceneShotPool(rdram);
    if (pool == 0) return;
    const View<ShotPool> p(rdram, pool);
    float t = p[ShotPool::timer];
    uint16_t burst = p[ShotPool::burst];
    const float step = FrameStep(rdram);
    const uint16_t pressed = LatchedPads(rdram, 0)[ControllerRecord::pressed];
    if ((pressed & ButtonMask_Z(rdram)) != 0 && MessageAutoAdvance(rdram) != 0 && t == 0.0f) {
        launch_pair(rdram, ctx, pool, 0, at, orientation);
        // Makes the timer non-zero at once, so the block below sees a running burst.
        t += step;
        call(func_800B9000, rdram, ctx, {kShotSound});
    }
    if (t != 0.0f) {
        if (t >= 10.0f && (burst & kSecondPair) == 0) {
            launch_pair(rdram, ctx, pool, 2, at, orientation);
            burst = static_cast<uint16_t>(burst | kSecondPair);
            // At most one pair is launched per call; if a long step passes both marks, the third
            // pair waits for the next call.
            call(func_800B9000, rdram, ctx, {kShotSound});
        } else if (t >= 20.0f && (burst & kThirdPair) == 0) {
            launch_pair(rdram, ctx, pool, 4, at, orientation);
            burst = static_cast<uint16_t>(burst | kThirdPair);
            call(func_800B9000, rdram, ctx, {kShotSound});
        }
        t += step;
    }
    uint32_t flying = 0;
    for (uint32_t i = 0; i < ShotPool::kShots; ++i) {
        const View<SceneShot> s(rdram, shot(pool, i));
        if (s[SceneShot::active] == 0) continue;
        // Counts a shot even if it ends in this same call, so the burst is reset one call after
        // the last shot has gone.
        ++flying;
        call(MtxUtil_Identity, rdram, ctx, {0u});
        call(MtxUtil_TranslateLocal, rdram, ctx, {s[SceneShot::pos(0)].get(), s[SceneShot::pos(1)].get(), s[SceneShot::pos(2)].get()});
        call(func_800997D8, rdram, ctx, {s.addr() + SceneShot::kObject});
        call(func_800C3F2C, rdram, ctx,
             {s.addr() + SceneShot::kMotion, s.addr_of(SceneShot::pos(0)), s.addr_of(SceneShot::pos(1)), s.addr_of(SceneShot::pos(2)),
              float_bits(10.0f * FrameStep(rdram))});
        if (s[SceneShot::remaining] == 0.0f) s[SceneShot::active] = 0;
    }
    // A new burst needs every shot gone. If the first pair ends before the timer reaches 10, the
    // rest of that burst is dropped as well.
    if (flying == 0) {
        t = 0.0f;
        burst = 0;
    }
    p[ShotPool::timer] = t;
    p[ShotPool::burst] = burst;
}

// Steps one target through ready, flashing, destroyed and gone. It returns kDestroyScore on the
// single call that destroys the target and 0 otherwise. Hits are tested only in the ready state,
// so a flashing target cannot be hit again.
void func_8003A7F0(uint8_t* rdram, recomp_context* ctx) {
    const View<TargetNode> node(rdram, a0(ctx));
    const View<TargetBlock> b(rdram, a1(ctx));  // the node's data record
    const bool visible = static_cast<uint16_t>(a2(ctx)) != 0;
    const GuestAddr at = a3(ctx);
    const float p[3] = {load<float>(rdram, at), load<float>(rdram, at + 4), load<float>(rdram, at + 8)};
    int32_t result = 0;
    switch (node[TargetNode::state]) {
    case kTargetReady: {
        float q[3];
        if (!visible || !viewpoint(rdram, q)) break;
        if (b[TargetBlock::cooldown] == 0) {
            const float d = distance_within(rdram, ctx, q, 250.0f, p, 350.0f);
            if (d != -1.0f) {
                // The cooldown starts as soon as the viewpoint is in range, even when it is too
                // near, at 100 or less, for a missile. It also loses 1 at the end of this call, so
                // the next range test comes on the 91st call at the earliest.
                b[TargetBlock::cooldown] = 90;
                if (d > 100.0f) fire(rdram, ctx, p, q, d);
            }
        }
        if (call(func_80039C5C, rdram, ctx, {p[0], p[1], p[2], 30.0f}) == 0) break;
        // `hits` is the number of hits still absorbed: at 2, two hits make the target flash and
        // the third destroys it.
        if (b[TargetBlock::hits] == 0) {
            if (const GuestAddr params = CharacterParamsPointer(rdram); params != 0) {
                const Ref<int16_t> tally(rdram, params + kTallyParameter);
                tally = static_cast<int16_t>(tally > 1000 ? 1000 : tally + 1);
            }
            call(func_800B9000, rdram, ctx, {kDestroySound});
            // The returned slot is not kept, since the drawing loop frees it. If the pool is full,
            // only the explosion is missing.
            call(func_80033D78, rdram, ctx, {p[0], p[1], p[2], 1.0f, 105, 481, 54, 0});
            node[TargetNode::state] = kTargetDestroyed;
            b[TargetBlock::timer] = 0.0f;
            result = kDestroyScore;
        } else {
            call(func_800B9000, rdram, ctx, {kHitSound});
            b[TargetBlock::hits] = static_cast<uint16_t>(b[TargetBlock::hits] - 1);
            node[TargetNode::state] = kTargetFlashing;
        }
        break;
    }
    case kTargetFlashing: {
        // Odd steps show (128, 64, 0) and even ones black. The count runs from 0 to 10, so there
        // are five lit steps and the last one is dark, which leaves no colour behind. At a
        // FrameStep of 1 a step takes 5 calls, since the timer has to exceed 4, and the whole
        // flash takes 55.
        const bool odd = (b[TargetBlock::flash] & 1) != 0;
        const uint16_t colour[3] = {static_cast<uint16_t>(odd ? 128 : 0), static_cast<uint16_t>(odd ? 64 : 0), 0};
        for (uint32_t i = 0; i < 3; ++i) node[TargetNode::blink(i)] = static_cast<int16_t>(colour[i]);
        b[TargetBlock::timer] = b[TargetBlock::timer] + FrameStep(rdram);
        if (b[TargetBlock::timer] > 4.0f) {
            b[TargetBlock::timer] = 0.0f;
            if (b[TargetBlock::flash] > 9) {
                b[TargetBlock::flash] = 0;
                node[TargetNode::state] = kTargetReady;
            } else {
                b[TargetBlock::flash] = static_cast<uint16_t>(b[TargetBlock::flash] + 1);
            }
        }
        break;
    }
    case kTargetDestroyed:
        b[TargetBlock::timer] = b[TargetBlock::timer] + FrameStep(rdram);
        // With a FrameStep of 1 this is the 17th call. kTargetGone has no case here, so the target
        // then stays idle.
        if (b[TargetBlock::timer] > 16.0f) node[TargetNode::state] = kTargetGone;
        break;
    default:
        break;
    }
    if (b[TargetBlock::cooldown] != 0) b[TargetBlock::cooldown] = static_cast<uint16_t>(b[TargetBlock::cooldown] - 1);
    set_v0(ctx, result);
}

// Moves each missile by moving its sprite object directly; the table entry holds only velocity,
// life and slot. Returns 1 if a missile came within reach of the viewpoint. Without a table, pool
// or viewpoint nothing moves or ages, and the result is 0.
void func_8003AEB0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr table = SceneMissileTable(rdram), pool = SceneSpritePool(rdram);
    float q[3];
    if (table == 0 || pool == 0 || !viewpoint(rdram, q)) return set_v0(ctx, 0);
    int32_t hit = 0;
    for (uint32_t j = 0; j < MissileTable::kMissiles; ++j) {
        if (load_byte(rdram, table + j) == 0) continue;
        const View<Missile> m(rdram, table + MissileTable::kEntries + Missile::kSize * j);
        const int32_t slot = m[Missile::slot];
        // An entry with a slot outside the pool is not moved or tested, but its life still runs
        // down below, so it cannot block the table for good.
        if (slot >= 0 && static_cast<uint32_t>(slot) < kScenePoolSlots) {
            const View<GfxObject> o(rdram, effect_object(pool, static_cast<uint32_t>(slot)));
            float pos[3];
            for (uint32_t axis = 0; axis < 3; ++axis) {
                pos[axis] = o[GfxObject::pos(axis)] + m[Missile::velocity(axis)] * FrameStep(rdram);
                o[GfxObject::pos(axis)] = pos[axis];
            }
            if (distance_within(rdram, ctx, pos, 10.0f, q, 40.0f) != -1.0f) hit = 1;
        }
        // Starting from 500, this lasts 125 calls at a FrameStep of 1.
        m[Missile::life] = static_cast<float>(static_cast<double>(m[Missile::life]) - 4.0 * static_cast<double>(FrameStep(rdram)));
        if (m[Missile::life] <= 0.0f || hit != 0) {
            // The sprite slot and the table entry are released together; freeing only the entry
            // would leave the sprite on show with nothing moving it.
            free_effect(rdram, pool, slot);
            store_byte(rdram, table + j, 0);
        }
    }
    set_v0(ctx, hit);
}
}
