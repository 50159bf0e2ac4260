/*
 * Moves the character by the stick and holds the small helpers that the walking and bar states
 * call. The walking step reads the latched pad, works on local copies of position, facing,
 * animation and flags, and writes them back together at the end. The helpers talk to the rest
 * through shared state: they set the character's state, start a bar scroll, give up the preview
 * model, aim the path to an object being picked up, or request an action. Several return their
 * answer in v0, and a caller that gets a 1 for the long idle must leave the state alone
 * afterwards.
 */
#include "game/world/character_moves.h"

#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/hud.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using R = CharacterRecord;
using M = CharacterMotion;
using W = WorldObject;

inline constexpr float kDeadZone = 15.0f, kTopLimit = 80.0f, kFloorMargin = 12.0f, kXLimit = 130.0f;
// The second value has to match the take-out state set in character_bar.cpp.
inline constexpr int16_t kCarryingState = 91, kTakeOutState = 70;
inline constexpr uint32_t kActorBusy = 0x8000u | 0x10000u;
inline constexpr uint16_t kArrowRight = 0x04, kArrowLeft = 0x20;
inline constexpr uint32_t kSoundA = 37, kSoundB = 38;

View<ControllerRecord> pad0(uint8_t* rdram) { return LatchedPads(rdram, 0); }

void request(uint8_t* rdram, recomp_context* ctx, int32_t action) { call(func_80055FB8, rdram, ctx, {action}); }

// The walking speed of the menu's setting; a setting the menu never writes walks as the fastest.
float walk_speed(uint8_t* rdram) {
    const uint32_t setting = MoveSpeedSetting(rdram);
    return load<float>(rdram, kWalkSpeeds + 4u * (setting > 2 ? 2u : setting));
}

// Speed from a stick deflection: the square of it, keeping its sign.
float stick_speed(uint8_t* rdram, float stick, float k) {
    // The first factor carries the sign and the second is never negative. Doubling the stick gives
    // four times the speed: 30 yields 30k and 60 yields 2 * 60k = 120k, before the scale.
    return CharacterSpeedScale(rdram) * (stick / 30.0f) * std::fabs(k * stick);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

// Takes the character record and the addresses of the animation and flags words, which are both
// read and updated.
void func_80023634(uint8_t* rdram, recomp_context* ctx) {
    const View<R> r(rdram, a0(ctx));
    const Ref<int16_t> animation_word(rdram, a1(ctx));
    const Ref<uint32_t> flags_word(rdram, a2(ctx));
    const View<M> m(rdram, r[R::motion]);
    CharacterVelocityX(rdram) = 0.0f;
    CharacterVelocityY(rdram) = 0.0f;
    const float stick_x = pad0(rdram)[ControllerRecord::stick_x], stick_y = pad0(rdram)[ControllerRecord::stick_y];
    int16_t animation = animation_word;
    uint32_t flags = flags_word;
    int16_t facing = m[M::facing];
    float x = r[R::x], y = r[R::y];
    const int16_t mode = CharacterMode(rdram);
    // Animations 18 and 28 are the standing pose of modes 1 and 2, set again further down. Without
    // turning them back into 0 here, the standing test would see a change each frame and clear the
    // sprite flags over and over.
    if (mode != 0 && (animation == 18 || animation == 28)) animation = 0;
    const float k = walk_speed(rdram), step = FrameStep(rdram);

    float vy = 0.0f;
    if (std::fabs(stick_y) > kDeadZone) {
        vy = stick_speed(rdram, stick_y, k);
        y += step * vy;
        const float floor = AreaReferenceZ(rdram) + kFloorMargin;
        if (y > kTopLimit) {
            y = kTopLimit;
            // Zero speed at a limit makes a push against the edge count as standing, unless the
            // other axis still moves.
            vy = 0.0f;
        } else if (y < floor) {
            y = floor;
            vy = 0.0f;
        }
        CharacterVelocityY(rdram) = vy;
    }
    float vx = 0.0f;
    if (std::fabs(stick_x) > kDeadZone) {
        vx = stick_speed(rdram, stick_x, k);
        x += step * vx;
        // The test uses the stored limits but the position snaps to 130 on either side, so the two
        // must be kept in agreement.
        if (static_cast<double>(x) > WalkRightLimit(rdram)) {
            x = kXLimit;
            vx = 0.0f;
        } else if (static_cast<double>(x) < WalkLeftLimit(rdram)) {
            x = -kXLimit;
            vx = 0.0f;
        }
        CharacterVelocityX(rdram) = vx;
    }
    // Facing 1 is right and 0 is left. There is no dead zone here, so a light touch of the stick
    // turns the character without walking him.
    if ((stick_x < 0.0f && facing == 1) || (stick_x > 0.0f && facing == 0)) {
        facing = facing == 1 ? 0 : 1;
        flags &= ~(character_flag::kSpriteLoaded | character_flag::kRandomIdle);
    }
    if (vx == 0.0f && vy == 0.0f) {
        // A running random idle is left to play on, and only another animation is cut back to
        // standing.
        if (animation != 0 && (flags & character_flag::kRandomIdle) == 0) {
            animation = 0;
            flags &= ~(character_flag::kSpriteLoaded | character_flag::kRandomIdle);
            if (mode == 2) flags |= character_flag::kReloadFacingLeft;
        }
    } else if (animation != 1) {
        animation = 1;
        flags &= ~(character_flag::kSpriteLoaded | character_flag::kRandomIdle);
    }
    if (CharacterState(rdram) == kCarryingState) {
        animation = 5;
        // Sets the flag again in case turning or a change of animation cleared it above.
        flags |= character_flag::kSpriteLoaded;
    } else if (animation == 0 && mode == 1) {
        animation = 18;
    } else if (animation == 0 && mode == 2) {
        animation = 28;
    }
    animation_word = animation;
    flags_word = flags;
    m[M::facing] = facing;
    r[R::x] = x;
    r[R::y] = y;
}

// Repeats request 7 on each call for as long as either busy bit is set in the object's flag word.
void func_80022690(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = CharacterObject(rdram);
    if (actor != 0 && (load<uint32_t>(rdram, actor + 4) & kActorBusy) != 0) request(rdram, ctx, 7);
}

void func_800234D8(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx);
    const GuestAddr n = HoverObject(rdram);
    if (n == 0) return;
    const View<W> o(rdram, n);
    // Marks the object before its path is built. With no hover object nothing is touched, so the
    // previous path and speed remain.
    o[W::state] = uint16_t{1};
    const uint8_t slot = o[W::drawSlot];
    int32_t lift = 0;
    if (slot < kDrawSlotCount) {
        lift = load<int16_t>(rdram, WorldObjectDrawSlots(rdram, slot)[WorldObjectDrawSlot::gfxObject] + GfxObject::size_h.offset);
    } else {
        warn("character: the object 0x%08X it picks up has no draw slot, it is lifted from its foot", n);
    }
    const int16_t kind = o[W::kind];
    // Two kinds are held 5 lower than their height: one 20 high gets a lift of 15. Without a draw
    // slot the lift starts from 0 and becomes -5.
    if (kind == 8 || kind == 27) lift -= 5;
    CarriedObjectLift(rdram) = lift;
    // The path runs from the lifted point at the character to the object's own position.
    call(func_800C3D70, rdram, ctx,
         {x, y - static_cast<float>(lift), 0.0f, o[W::x].get(), o[W::y].get(), 0.0f, PickupPath.addr});
    PickupSpeed(rdram) =
        static_cast<float>(static_cast<double>(PickupPath(rdram)[MoveSegment::remaining].get()) * PickupSpeedFactor(rdram));
}

void func_80022E48(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, 0);
    const uint16_t pressed = pad0(rdram)[ControllerRecord::pressed];
    if ((pressed & (ButtonMask_CDown(rdram) | ButtonMask_R(rdram))) != 0 && CharacterMode(rdram) == 2) {
        request(rdram, ctx, 11);
        set_v0(ctx, 1);
    }
}

// Answers 1 after moving to state 999. The caller has to return at once, or its own state change
// would overwrite the exit.
void func_80023C60(uint8_t* rdram, recomp_context* ctx) {
    if (LongIdleRequest(rdram) != 0) {
        CharacterState(rdram) = 999;
        return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}

// Gives up only a held model, so an object being dropped keeps its own. A second call does
// nothing, because the mode is none by then.
void func_800228A8(uint8_t* rdram, recomp_context* ctx) {
    if (CarryMode(rdram) == carried::kCarryHeld && CarriedObjectModel(rdram) != 0) {
        release_carried_model(rdram, ctx);
        CarryMode(rdram) = carried::kCarryNone;
    }
}

// Starts at the entry before the head and follows as many links as there are area objects. In a
// closed ring of exactly that many, the walk ends where it began; a null link ends it early and
// returns 0.
void func_80023E50(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr head = AreaObjectList(rdram);
    if (head == 0) return set_v0_u(ctx, 0);
    GuestAddr n = load<uint32_t>(rdram, head + W::prev.offset);
    for (int32_t i = 0; i < AreaObjectCount(rdram) && n != 0; ++i) n = load<uint32_t>(rdram, n + W::next.offset);
    set_v0_u(ctx, n);
}

void func_80023CA0(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t buttons = static_cast<uint16_t>(a0(ctx));
    // Cleared before the state test, so no arrow from an earlier call stays lit during a take-out.
    BarArrowFlags(rdram) &= static_cast<uint16_t>(~(kArrowRight | kArrowLeft));
    if (CharacterState(rdram) == kTakeOutState) return;
    if ((buttons & ButtonMask_CRight(rdram)) != 0) {
        BarArrowFlags(rdram) |= kArrowRight;
        if (BarScroll(rdram) == 0.0f && call(func_8002A0F8, rdram, ctx, {HeldListCursor(rdram).get(), 0u}) > 7) {
            // One slot width to the left. A scroll starts only from rest, so holding the button
            // cannot add a second one to a scroll in progress.
            BarScroll(rdram) = -16.0f;
        }
    } else if ((buttons & ButtonMask_CLeft(rdram)) != 0) {
        BarArrowFlags(rdram) |= kArrowLeft;
        if (BarScroll(rdram) == 0.0f && call(func_8002A0F8, rdram, ctx, {HeldListCursor(rdram).get(), 1u}) >= 2) {
            BarScroll(rdram) = 16.0f;
            // The cursor steps back before func_80029ED8 runs and is then replaced by the entry
            // func_8002A22C returns. Scrolling right leaves the cursor alone here.
            HeldListCursor(rdram) = load<uint32_t>(rdram, HeldListCursor(rdram) + W::prev.offset);
            call(func_80029ED8, rdram, ctx);
            HeldListCursor(rdram) = static_cast<uint32_t>(call(func_8002A22C, rdram, ctx, {1u, 1u}));
        }
    }
}

void func_800226F4(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t delay = static_cast<uint16_t>(a0(ctx));
    // The countdown runs in every mode. The frame in which it ends only clears the last action, so
    // a press in that frame is not taken.
    if (CharacterIdleTime(rdram) > 0.0f) {
        CharacterIdleTime(rdram) = CharacterIdleTime(rdram) - FrameStep(rdram);
        if (CharacterIdleTime(rdram) <= 0.0f) {
            CharacterIdleTime(rdram) = 0.0f;
            CharacterLastAction(rdram) = 0;
            return;
        }
    }
    if (CharacterMode(rdram) != 2) return;
    const uint16_t pressed = pad0(rdram)[ControllerRecord::pressed];
    // The same button is blocked until the countdown ends, but the other one acts at once and
    // restarts it. When both are pressed, A wins unless it was the last action. A delay of 0
    // starts no countdown, so the same button then stays blocked here until the other is used.
    if ((pressed & ButtonMask_A(rdram)) != 0 && CharacterLastAction(rdram) != 1) {
        request(rdram, ctx, 2);
        CharacterLastAction(rdram) = 1;
        CharacterIdleTime(rdram) = static_cast<float>(delay);
        call(func_800B9000, rdram, ctx, {kSoundA});
    } else if ((pressed & ButtonMask_B(rdram)) != 0 && CharacterLastAction(rdram) != 2) {
        request(rdram, ctx, 4);
        CharacterLastAction(rdram) = 2;
        CharacterIdleTime(rdram) = static_cast<float>(delay);
        call(func_800B9000, rdram, ctx, {kSoundB});
    }
}

}  // extern "C"
