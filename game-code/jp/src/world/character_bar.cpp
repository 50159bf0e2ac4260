// The held-object bar walk: the character walks onto the bar, along its slots with the stick or
// the C buttons, shows the preview of the slot's kind, takes one object out into the area, pushes
// the bar at both ends and steps off at the far left to the status screen.
#include <algorithm>
#include <cmath>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/world/carried_object.h"
#include "game/world/character_label.h"
#include "game/world/character_moves.h"
#include "game/world/character_update.h"
#include "game/world/hud.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using M = CharacterMotion;
using W = WorldObject;

inline constexpr float kBarY = -68.0f, kSlotWidth = 16.0f;
inline constexpr float kLeftStop = -16.0f, kFarLeftStop = -44.0f, kRightStop = 120.0f;
// Slot s stands at x = 4 + 16 * (s - 2), so slot 8 is at 4 + 6 * 16 = 100, which is kLastSlotX.
// These values have to change together with kSlotWidth and the slot range.
inline constexpr float kFirstSlotX = 4.0f, kLastSlotX = 100.0f;
inline constexpr int16_t kFirstSlot = 2, kLastSlot = 8;
inline constexpr float kStepSpeed = 2.0f, kJumpSpeed = 8.0f, kEndSpeed = 4.0f;
inline constexpr int16_t kWaitOnBar = 10, kWaitAtEnd = 15, kWaitCap = 50;
inline constexpr float kPush = 50.0f, kLeaveUp = 80.0f;
inline constexpr int16_t kMaxAreaObjects = 5;
inline constexpr uint16_t kStatusScreen = 0x4;

bool long_idle_leaves(CharacterFrame& f) { return call(func_80023C60, f.rdram, f.ctx) != 0; }

// The fraction is dropped, so a frame step of 2.5 adds 2 to barWait.
int16_t wait_step(const CharacterFrame& f) { return static_cast<int16_t>(trunc_w(FrameStep(f.rdram).get())); }

bool z_pressed(CharacterFrame& f) { return f.pressed_any(ButtonMask_Z(f.rdram)); }

void state_walk_to_bar(CharacterFrame& f) {
    if (!f.arrived() || !f.animEnded) return;
    f.facing = 0;
    f.y = kBarY;
    character_bar_draw_order(f.rdram, f.record);
    f.animation = 12;
    f.barSlot = kFirstSlot;
    // This starts above kWaitOnBar, so state 63 accepts input on its first frame instead of
    // pausing.
    f.barWait = 30;
    f.stickLatch = 0;
    View<M>(f.rdram, f.motion)[M::stickLatch] = 0;
    CharacterState(f.rdram) = 63;
    CharacterInputLock(f.rdram) = 2;
}

// Uses up one held entry and puts its kind into the area at the character's position, or walks off
// the bar when the area already has five objects.
void take_one_out(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (AreaObjectCount(rdram) < kMaxAreaObjects) {
        f.new_animation(4);
        CharacterState(rdram) = 70;
        const GuestAddr n = static_cast<uint32_t>(call(func_8002A22C, rdram, f.ctx, {0u, static_cast<uint32_t>(f.barSlot - 1)}));
        // State 70 is already set here, so with no held entry the animation still plays out and
        // returns to state 63 with nothing put down.
        if (!is_held(rdram, n)) return;
        // The kind is copied out before n is handed to func_800299C4, so the later call does not
        // depend on what the entry holds by then.
        const int16_t kind = load<int16_t>(rdram, n + W::kind.offset);
        call(func_800299C4, rdram, f.ctx, {n});
        call(func_8002C004, rdram, f.ctx, {int32_t{kind}, f.x, f.y});
        call(func_80029ED8, rdram, f.ctx);
    } else {
        f.new_animation(15);
        CharacterState(rdram) = 5;
        f.path_to(f.x, 0.0f);
        // Must follow path_to, because it divides the new remaining distance. From the bar at y
        // -68 to 0 that gives 68 / 40 = 1.7 per step.
        f.speed = f.remaining / 40.0f;
    }
}

// One frame on the slots: settle the pause, turn C buttons into stick values, feed the preview,
// then act on the stick and last on Z. Later parts rely on stickX and barSlot as the earlier ones
// left them.
void state_on_bar(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (long_idle_leaves(f)) return;
    const View<M> m(rdram, f.motion);
    const int32_t index = f.barSlot - kFirstSlot;
    // Slot 2 maps to entry 0. Empty slots get no label, and neither does a walk at jump or end
    // speed, since speed returns to kStepSpeed only on arrival.
    if (index >= 0 && index < f.heldRuns && index < static_cast<int32_t>(kHeldBarEntries) && f.speed == kStepSpeed) {
        f.labelHit = true;
        f.labelId = HeldKindBar(rdram, static_cast<uint32_t>(index));
    }
    bool standing = false;
    if (f.arrived()) {
        f.speed = kStepSpeed;
        standing = true;
        // Only a jump or a return from an end resets barWait, so single steps follow each other
        // without this pause.
        if (f.barWait < kWaitOnBar) {
            f.barWait = static_cast<int16_t>(f.barWait + wait_step(f));
            return;
        }
    }
    if (BarScroll(rdram) == 0.0f) {
        // With three runs held, slots 2 to 4 are filled and this lets C-right go no further than
        // slot 4, while the stick can still walk on to the empty slots.
        if (f.held_any(ButtonMask_CRight(rdram)) && f.barSlot != kLastSlot && f.barSlot <= f.heldRuns) {
            f.stickX = 255.0f;
        } else if (f.held_any(ButtonMask_CLeft(rdram)) && f.barSlot != kFirstSlot && f.heldRuns != 0) {
            // Counts the slots between here and the last filled one. With three runs and slot 7, n
            // = 7 - 3 - 1 = 3, so one press jumps from x 84 to 36, which is slot 4. Below 1 the
            // character is already among the filled slots and takes a single step.
            const int16_t n = static_cast<int16_t>(f.barSlot - f.heldRuns - 1);
            if (n < 1 || !standing) {
                f.stickX = -255.0f;
            } else {
                f.path_to(f.x - kSlotWidth * static_cast<float>(n), f.y);
                f.stickX = 0.0f;
                f.barSlot = static_cast<int16_t>(f.barSlot - n);
                f.speed = kJumpSpeed;
                f.barWait = 0;
            }
        }
    }
    if (f.labelHit) call(func_80022918, rdram, f.ctx, {f.x, f.y, f.remaining, static_cast<uint32_t>(static_cast<int16_t>(f.labelId))});
    bool stepped = false;
    if (f.stickX > kPush) {
        // The latch follows the stick even while walking, but a new step starts only from a
        // standstill.
        f.stickLatch = 1;
        if (standing) {
            stepped = true;
            if (f.barSlot == kLastSlot) {
                f.path_to(kRightStop, kBarY);
                CharacterState(rdram) = 80;
                f.speed = kEndSpeed;
                call(func_800228A8, rdram, f.ctx);
            } else {
                f.path_to(f.x + kSlotWidth, f.y);
            }
            // Leaving slot 8 makes this 9, and leaving slot 2 to the left makes it 1. The end
            // states put a real slot number back on the way in.
            f.barSlot = static_cast<int16_t>(f.barSlot + 1);
        }
    } else if (f.stickX < -kPush) {
        f.stickLatch = 2;
        if (standing) {
            stepped = true;
            if (f.barSlot == kFirstSlot) {
                f.path_to(kLeftStop, kBarY);
                CharacterState(rdram) = 75;
                call(func_800228A8, rdram, f.ctx);
                f.speed = kEndSpeed;
                f.barWait = 0;
            } else {
                f.path_to(f.x - kSlotWidth, f.y);
            }
            f.barSlot = static_cast<int16_t>(f.barSlot - 1);
        }
    } else {
        f.stickLatch = 0;
    }
    // A step begun in this frame wins over Z, so nothing is taken out while barSlot already names
    // the next slot.
    if (!stepped && f.arrived() && z_pressed(f)) {
        if (f.stickY > kLeaveUp) {
            CharacterState(rdram) = 999;
        } else if (CarriedObjectActive(rdram) == 0 &&
                   f.barSlot < call(func_8002A0F8, rdram, f.ctx, {HeldListCursor(rdram).get(), 0u}) + 2) {
            // Reached only when the slot is filled: with a count of 3, slots 2 to 4 pass, since
            // barSlot must be below 5.
            take_one_out(f);
        }
    }
    m[M::barSlot] = f.barSlot;
    m[M::stickLatch] = f.stickLatch;
}

void state_left_end(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (long_idle_leaves(f)) return;
    // Time spent walking here counts too, and the cap keeps barWait from overflowing while the
    // character stays. Until it reaches 15, a stick still held from the walk cannot carry him past
    // this stop.
    f.barWait = static_cast<int16_t>(std::min<int32_t>(static_cast<int16_t>(f.barWait + wait_step(f)), kWaitCap));
    if (!f.arrived()) return;
    if (f.barWait >= kWaitAtEnd && f.stickX > kPush) {
        f.path_to(kFirstSlotX, kBarY);
        f.barSlot = kFirstSlot;
        CharacterState(rdram) = 78;
    } else if (f.barWait >= kWaitAtEnd && f.stickX < -kPush) {
        f.path_to(kFarLeftStop, kBarY);
        CharacterState(rdram) = 77;
    } else if (z_pressed(f)) {
        if (f.stickY > kLeaveUp) {
            CharacterState(rdram) = 999;
        } else if (call(func_8002A0F8, rdram, f.ctx, {HeldListCursor(rdram).get(), 1u}) >= 2) {
            f.new_animation(13);
            CharacterState(rdram) = 76;
        }
    }
}

// Scrolls the list while Z is held, back from the left end or on from the right one. Pushing comes
// before the exit test, so a scroll started in this frame keeps the state alive. If the list is
// too short to scroll, BarScroll stays 0 and the end state resumes at once.
void state_pushing(CharacterFrame& f, bool back) {
    uint8_t* rdram = f.rdram;
    if (f.held_any(ButtonMask_Z(rdram))) {
        call(func_80023CA0, rdram, f.ctx, {uint32_t{back ? ButtonMask_CLeft(rdram).get() : ButtonMask_CRight(rdram).get()}});
    }
    // At the left end either stick direction breaks off the push, at the right end only a push to
    // the left.
    const bool off = back ? std::fabs(f.stickX) > kPush : -f.stickX > kPush;
    if (off || BarScroll(rdram) == 0.0f) {
        f.new_animation(12);
        CharacterState(rdram) = back ? 75 : 80;
    }
}

void state_far_left(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (long_idle_leaves(f) || !f.arrived()) return;
    if (f.stickX > kPush) {
        f.path_to(kLeftStop, kBarY);
        f.barSlot = static_cast<int16_t>(f.barSlot + 1);
        f.barWait = 0;
        CharacterState(rdram) = 75;
    } else if (z_pressed(f)) {
        if (f.stickY > kLeaveUp) {
            CharacterState(rdram) = 999;
        } else {
            GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | kStatusScreen);
        }
    }
}

void state_right_end(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (long_idle_leaves(f) || !f.arrived()) return;
    if (f.stickX < -kPush) {
        f.path_to(kLastSlotX, kBarY);
        f.barSlot = kLastSlot;
        CharacterState(rdram) = 78;
    } else if (z_pressed(f)) {
        if (f.stickY > kLeaveUp) {
            CharacterState(rdram) = 999;
        } else if (f.heldRuns > 7) {
            // The seven slots show seven runs at most, so pushing starts only with an eighth.
            f.new_animation(13);
            CharacterState(rdram) = 81;
        }
    }
}

}  // namespace

// Runs one frame of a bar state and returns false for a state it does not handle, leaving that one
// to the caller.
bool character_bar_state(CharacterFrame& f, int16_t state) {
    switch (state) {
        case 60: state_walk_to_bar(f); return true;
        case 63: state_on_bar(f); return true;
        case 70:
            if (f.animEnded) {
                f.animation = 12;
                CharacterState(f.rdram) = 63;
            }
            return true;
        case 75: state_left_end(f); return true;
        case 76: state_pushing(f, true); return true;
        case 77: state_far_left(f); return true;
        case 78:
            if (f.arrived()) {
                CharacterState(f.rdram) = 63;
                // Makes state 63 pause for kWaitOnBar, so a held stick does not step on
                // immediately after the return from an end.
                f.barWait = 0;
            }
            return true;
        case 80: state_right_end(f); return true;
        case 81: state_pushing(f, false); return true;
        default: return false;
    }
}

}  // namespace game
