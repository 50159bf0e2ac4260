/*
 * Moves, animates and draws the current area's objects, one pass per call of func_8002A39C. The
 * pass copies a node and its draw slot into an ObjectFrame, run_state changes only that copy and
 * the graphics object, and the results are then written back and drawn. State 0 is free motion
 * under physics; most other states play an animation that ends by launching the object into state
 * 0 or removing it. An object can delete itself during its own turn, so the loop reads the next
 * link beforehand and checks it before following it.
 */
#include "game/behaviour/area_geometry.h"
#include "game/world/world_object_frame.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/world/carried_object.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using W = WorldObject;
using Slot = WorldObjectDrawSlot;

inline constexpr uint32_t kRestImage = 0x143, kBreakImage = 0x14D;
inline constexpr uint32_t kGeometryQueryBytes = 168;
inline constexpr int32_t kObjectGeometryClass = 4;
inline constexpr uint32_t kLandingSound = 5;
inline constexpr float kFallCap = 8.0f;

// The pass's working copies of one object.
struct ObjectFrame {
    // The node is the list entry that holds kind, state and position; object is the graphics
    // object that gets drawn. Both hold a position, and the two must agree by the end of the turn.
    GuestAddr node;
    GuestAddr slot;
    GuestAddr object, sprite;
    int16_t kind;
    uint16_t state;
    float x, y;
    // Positive vy means falling, because physics subtracts it from y. A landing at no more than
    // half of settle ends the motion.
    float vx, vy, settle, spin;
    // Mode 0 is plain motion, 1 grants one bounce to a kind that has none of its own, 2 is
    // spinning flight, and 3 falls with the gravity worked out from param5. Modes 1 and 3 end at
    // the first ground contact.
    uint8_t mode;
    bool bounce;
    bool removed = false;
};

float fs(uint8_t* rdram) { return FrameStep(rdram); }

// With no character parameters this yields 0, and scaled then falls back to its floor, so a launch
// still gets a speed.
int16_t param(uint8_t* rdram, uint32_t offset) {
    const GuestAddr p = CharacterParamsPointer(rdram);
    return p == 0 ? int16_t{0} : load<int16_t>(rdram, p + offset);
}
int16_t param5(uint8_t* rdram) { return param(rdram, 0xA); }
int16_t param6(uint8_t* rdram) { return param(rdram, 0xC); }

// The callee divides a by a shared divisor, multiplies by p and never returns less than floor.
float scaled(uint8_t* rdram, recomp_context* ctx, float a, int16_t p, float floor) {
    return call_f(func_80028400, rdram, ctx, {a, static_cast<float>(p), floor});
}

// Positive when the last sprite set through the sprite setter was flipped.
float by_flip(uint8_t* rdram, float speed) { return ObjectSpriteFlip(rdram) == 1 ? speed : -speed; }

int32_t animate(uint8_t* rdram, recomp_context* ctx, const ObjectFrame& o) {
    return call(func_800B26E0, rdram, ctx, {o.object, o.sprite});
}

// While an animation plays, the graphics object holds the valid position. Without this copy the
// write-back at the end of the turn would put the old one back.
void from_object(uint8_t* rdram, ObjectFrame& o) {
    o.x = load<float>(rdram, o.object + GfxObject::pos(0).offset);
    o.y = load<float>(rdram, o.object + GfxObject::pos(1).offset);
}

uint32_t image_id(uint8_t* rdram, int16_t kind, uint32_t image) {
    const uint32_t bank = load<uint8_t>(rdram, ObjectKindSpriteBank + static_cast<uint32_t>(kind));
    return ((bank + 3u) << 16) | image;
}

// Reads o.x and o.y, so a caller that changes the position, as to_ground does, has to do so first.
void load_image(uint8_t* rdram, recomp_context* ctx, const ObjectFrame& o, uint32_t image) {
    const int32_t layer = call(func_800294D4, rdram, ctx, {int32_t{o.kind}});
    call(func_800B1F0C, rdram, ctx,
         {o.object, o.sprite, image_id(rdram, o.kind, image), layer, o.x, o.y, uint32_t{ObjectSpriteFlip(rdram).get()}});
}

void contact_sound(uint8_t* rdram, recomp_context* ctx, int16_t kind) {
    const uint32_t id = load<uint8_t>(rdram, ObjectKindSound + static_cast<uint32_t>(kind));
    call(func_800220F4, rdram, ctx, {id});
    call(func_800B9000, rdram, ctx, {id});
}

// The node's kind, area ids and links are cleared by this call. The removed flag keeps the rest of
// the turn from writing to it or following its next link.
void remove(uint8_t* rdram, recomp_context* ctx, ObjectFrame& o) {
    call(func_800299C4, rdram, ctx, {o.node});
    o.removed = true;
}

void to_ground(uint8_t* rdram, ObjectFrame& o) {
    o.y = AreaReferenceZ(rdram);
    store<float>(rdram, o.object + GfxObject::pos(1).offset, o.y);
}

// Integrates one step in the air, then resolves walls, then ground contact. It changes only the
// working copy, apart from the rotation angle, which goes straight to the graphics object.
void physics(uint8_t* rdram, recomp_context* ctx, ObjectFrame& o) {
    const float step = fs(rdram);
    const float ground = AreaReferenceZ(rdram);
    float dx = 0.0f;
    if (o.y > ground) {
        // In mode 3 a param5 of 600 gives 400 times the factor plus the base; the other modes use
        // 0.5.
        const float g = o.mode == 3 ? static_cast<float>(static_cast<double>(1000 - param5(rdram)) * HeavyGravityFactor(rdram) +
                                                         HeavyGravityBase(rdram))
                                    : 0.5f;
        if (o.mode == 2) {
            const Ref<float> angle(rdram, o.object + GfxObject::rot(2).offset);
            // The turn direction follows the sign of vx, so the object appears to roll the way it
            // flies.
            angle = o.vx > 0.0f ? angle.get() - o.spin : angle.get() + o.spin;
        }
        o.vy += g * step;
        // The cap also cuts launch speeds: the 16 set by state 11 becomes 8 in the first airborne
        // step. Upward speeds are negative and are not limited.
        if (o.vy > kFallCap) o.vy = kFallCap;
        o.y -= o.vy * step;
        dx = o.vx * step;
        o.x += dx;
    }

    // Walls: the sprite's box, moved by this frame's step and narrowed a little, against the
    // area's geometry.
    for (uint32_t i = 0; i < 4; ++i) store<float>(rdram, SharedScratch + 4 * i, 0.0f);
    call(func_800B35D4, rdram, ctx, {SharedScratch, o.object, o.sprite, 3u});
    const float left = load<float>(rdram, SharedScratch), right = load<float>(rdram, SharedScratch + 8);
    // The new x has not been stored in the graphics object yet, so dx is added to both edges here.
    // A box from 100 to 128 with dx 0 is tested as 104 to 124.
    const float l = left + dx + 4.0f, r = right + dx - 4.0f;
    // For a box on one side of x = 0 the difference of the absolute edges is its width: 104 and
    // 124 give 20, and so do -124 and -104.
    const float half = static_cast<float>(static_cast<double>(std::fabs(std::fabs(l) - std::fabs(r))) * WallHalfFactor(rdram));
    // The query result lives on the guest stack, since the callee needs a guest address to write
    // to. It is valid only until this function returns.
    StackFrame query(ctx, kGeometryQueryBytes);
    const int32_t hit = call(func_800782A8, rdram, ctx, {query.base(), l, 0.0f, r, 0.0f, kObjectGeometryClass});
    if (hit != 0) {
        // The sign of x picks the wall: left of zero the object is kept to the right of the value
        // at offset 8, right of zero to the left of the value at offset 0.
        if (o.x < 0.0f) {
            const float limit = load<float>(rdram, query.addr(8)) + half;
            if (o.vx == 0.0f) {
                // An object without sideways speed is eased out by at most 6 units per step and
                // makes no sound. With x -50, limit -30 and step 1 it moves to -44.
                o.x = std::fmin(o.x + 6.0f * step, limit);
            } else {
                contact_sound(rdram, ctx, o.kind);
                o.x = limit;
                // Taking the absolute value makes the rebound point away from the wall whatever
                // the sign was before, so a second contact cannot turn it back.
                o.vx = o.bounce ? std::fabs(o.vx) : 0.0f;
            }
        } else if (o.x > 0.0f) {
            const float limit = load<float>(rdram, query.addr(0)) - half;
            if (o.vx == 0.0f) {
                o.x = std::fmax(o.x - 6.0f * step, limit);
            } else {
                contact_sound(rdram, ctx, o.kind);
                o.x = limit;
                o.vx = o.bounce ? -std::fabs(o.vx) : 0.0f;
            }
        }
    }

    if (o.y < ground) o.y = ground;
    // The exact comparison works because the line above assigns ground itself to y when the object
    // has reached or passed it.
    if (o.y != ground) return;
    if (o.vy > 1.0f) contact_sound(rdram, ctx, o.kind);
    if (o.mode == 2) {
        o.vy *= -0.5f;
        // The lift matters because gravity and movement run only while y is above ground; left
        // exactly on it, the object would never carry out its rebound.
        o.y = static_cast<float>(static_cast<double>(ground) + SpinBounceLift(rdram));
        o.spin = static_cast<float>(static_cast<double>(o.spin) * SpinDamping(rdram));
        if (o.spin < 5.0f) call(func_8009A2F4, rdram, ctx, {o.object});
        o.vx = static_cast<float>(static_cast<double>(o.vx) * SpinSlideDamping(rdram));
        o.vx = static_cast<float>(static_cast<double>(o.vx) * (o.vx > 0.0f ? SpinSlideRight(rdram) : SpinSlideLeft(rdram)));
        // Below a speed of 1 the spin ends, and the object finishes as plain motion from the
        // lifted height.
        if (std::fabs(o.vx) < 1.0f) {
            o.vx = 0.0f;
            o.mode = 0;
            call(func_8009A2F4, rdram, ctx, {o.object});
        }
    } else if (o.vy <= o.settle * 0.5f) {
        o.vx = o.vy = 0.0f;
        o.mode = 0;
    } else if (!o.bounce && o.mode != 1) {
        o.vx = o.vy = 0.0f;
        o.y = ground;
        o.mode = 0;
    } else {
        o.vy *= -0.5f;
        o.vx *= 0.5f;
        o.y = static_cast<float>(static_cast<double>(ground) + BounceLift(rdram));
        o.mode = 0;
    }
}

// Requests such as 5, 10 or 30 are start states: they advance by one, and the animation begins on
// the next pass. States without a case leave the object where it is.
void run_state(uint8_t* rdram, recomp_context* ctx, ObjectFrame& o) {
    switch (o.state) {
        case 0:
            physics(rdram, ctx, o);
            return;
        case 1:
            store<float>(rdram, o.object + GfxObject::pos(0).offset, o.x);
            store<float>(rdram, o.object + GfxObject::pos(1).offset, o.y);
            return;
        case 5: case 10: case 20: case 25: case 30: case 35: case 45:
            o.state = static_cast<uint16_t>(o.state + 1);
            return;
        case 15:
            o.vx = by_flip(rdram, scaled(rdram, ctx, 32.0f, param6(rdram), 4.0f));
            // The scaled value is at least 12, so with a settle speed of 8 the launch speed is at
            // least 2 * (12 - 8) = 8 downward.
            o.vy = 2.0f * (scaled(rdram, ctx, 20.0f, param6(rdram), 12.0f) - o.settle);
            o.mode = 2;
            o.spin = 40.0f;
            o.state = 0;
            call(func_8009A2C4, rdram, ctx, {o.object});
            return;
        case 55:
            load_image(rdram, ctx, o, kRestImage);
            o.state = 0;
            o.vx = o.vy = 0.0f;
            return;
        // Last step of the break sequence 30, 31, 32: the object goes once the break image has
        // played out.
        case 32: {
            if (animate(rdram, ctx, o) < 0) remove(rdram, ctx, o);
            return;
        }
        case 6: case 11: case 21: case 26: case 31: case 36: case 40: case 46: case 50:
            break;
        default:
            return;
    }
    const bool ended = animate(rdram, ctx, o) < 0;
    from_object(rdram, o);
    if (!ended) return;
    switch (o.state) {
        case 6:
            o.state = 0;
            o.vx = o.vy = 0.0f;
            load_image(rdram, ctx, o, kRestImage);
            break;
        case 11:
            o.state = 0;
            // Flip 0 gives 16 and flip 1 gives -16, the opposite sign to by_flip.
            o.vx = 16.0f - 32.0f * static_cast<float>(ObjectSpriteFlip(rdram).get());
            o.vy = 16.0f;
            load_image(rdram, ctx, o, kRestImage);
            break;
        case 21:
            o.state = 0;
            o.vx = by_flip(rdram, scaled(rdram, ctx, 16.0f, param5(rdram), 2.0f));
            // Negative, so the object first rises. In the air with a step of 1, gravity makes it
            // -3.5, -3 and so on, reaching 0 on the eighth frame.
            o.vy = -4.0f;
            load_image(rdram, ctx, o, kRestImage);
            break;
        case 26:
            to_ground(rdram, o);
            o.vx = by_flip(rdram, 1.0f);
            o.vy = 2.0f * scaled(rdram, ctx, 32.0f, param5(rdram), 8.0f);
            load_image(rdram, ctx, o, kRestImage);
            o.state = 0;
            // The object starts on the ground with vy of at least 16, so the next physics pass
            // treats it as a landing. Mode 1 lets it bounce there even if its kind does not: 16
            // becomes -8.
            o.mode = 1;
            call(func_800B9000, rdram, ctx, {kLandingSound});
            break;
        case 31:
            to_ground(rdram, o);
            load_image(rdram, ctx, o, kBreakImage);
            o.state = 32;
            break;
        case 36:
            o.vx = by_flip(rdram, scaled(rdram, ctx, 8.0f, param5(rdram), 6.0f));
            o.vy = 0.0f;
            o.mode = 3;
            load_image(rdram, ctx, o, kRestImage);
            o.state = 0;
            break;
        case 40:
            call(func_8002BE00, rdram, ctx, {o.node});
            // Marked as removed here because this path does not go through remove.
            o.removed = true;
            break;
        case 50:
            remove(rdram, ctx, o);
            break;
        default:  // 46 animates for ever
            break;
    }
}

void draw(uint8_t* rdram, recomp_context* ctx, const ObjectFrame& o) {
    // Starts from the identity so that one object's transform does not carry over into the next.
    call(MtxUtil_Identity, rdram, ctx, {0u});
    call(func_8009A14C, rdram, ctx, {o.object});
    call(func_8009A264, rdram, ctx, {o.object});
    call(func_800997D8, rdram, ctx, {o.object});
}

// The next object of the walk: the one after it, or, when the object went in its turn, the one
// that was after it, as long as that is still an object of the current area.
GuestAddr next_of(uint8_t* rdram, const ObjectFrame& o, GuestAddr saved_next) {
    const GuestAddr n = o.removed ? saved_next : load<uint32_t>(rdram, o.node + W::next.offset);
    if (n == 0 || !is_pool_node(n) || n == kWorldListHead) return 0;
    // The saved neighbour may have been freed during the turn as well, so its used mark is checked
    // before its fields are trusted.
    if (WorldObjectNodeUsed(rdram, (n - kWorldListHead) / W::kSize) == 0) return 0;
    // The list is sorted by area ids, so the first node with other ids ends the run.
    if (!CurrentAreaId.is(rdram, load<int16_t>(rdram, n + W::areaId1.offset), load<int16_t>(rdram, n + W::areaId2.offset))) return 0;
    return n;
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_8002A39C(uint8_t* rdram, recomp_context* ctx) {
    call(MtxUtil_PushCopy, rdram, ctx);
    // Taken once, because deletions lower the live count during the walk; a removed object still
    // uses up one visit.
    const int32_t budget = AreaObjectCount(rdram);
    GuestAddr n = AreaObjectList(rdram);
    for (int32_t visited = 0; n != 0 && visited < budget; ++visited) {
        const View<W> v(rdram, n);
        // Read before anything runs, since deleting the node clears its next link.
        const GuestAddr saved_next = v[W::next];
        ObjectFrame o{};
        o.node = n;
        const uint8_t slot = v[W::drawSlot];
        // An object without a draw slot has nothing to move or draw.
        if (slot >= kDrawSlotCount) {
            n = next_of(rdram, o, saved_next);
            continue;
        }
        const View<Slot> s = WorldObjectDrawSlots(rdram, slot);
        o.slot = s.addr();
        o.object = s[Slot::gfxObject];
        o.sprite = s[Slot::sprite];
        o.kind = v[W::kind];
        o.state = v[W::state];
        o.x = v[W::x];
        o.y = v[W::y];
        o.vx = s[Slot::velocityX];
        o.vy = s[Slot::velocityY];
        o.settle = s[Slot::settleSpeed];
        o.spin = s[Slot::spin];
        o.mode = s[Slot::motionMode];
        o.bounce = call(func_8002BBE8, rdram, ctx, {int32_t{o.kind}}) != 0;
        // Objects in higher states are not advanced, but they are still written back and drawn.
        if (o.state <= object_state::kLastAnimated) run_state(rdram, ctx, o);
        s[Slot::velocityX] = o.vx;
        s[Slot::velocityY] = o.vy;
        s[Slot::spin] = o.spin;
        s[Slot::motionMode] = o.mode;
        // A removed node is already free, so storing state and position or drawing it would bring
        // back a deleted object.
        if (!o.removed) {
            v[W::state] = o.state;
            v[W::x] = o.x;
            v[W::y] = o.y;
            store<float>(rdram, o.object + GfxObject::pos(0).offset, o.x);
            store<float>(rdram, o.object + GfxObject::pos(1).offset, o.y);
            draw(rdram, ctx, o);
        }
        // The callees take the address of the slot's sprite field, not the sprite it points to.
        // When bit 0x4000 is set in the first result, the second call supplies the sound to play.
        const GuestAddr sprite_word = s.addr_of(Slot::sprite);
        if ((call(func_800B3434, rdram, ctx, {sprite_word, 0u}) & 0x4000) != 0) {
            call(func_800B9000, rdram, ctx, {static_cast<uint32_t>(call(func_800B32E4, rdram, ctx, {sprite_word, 0u}))});
        }
        n = next_of(rdram, o, saved_next);
    }
    call(MtxUtil_Pop, rdram, ctx);
}

}  // extern "C"
