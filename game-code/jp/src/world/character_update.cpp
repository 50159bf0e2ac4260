/*
 * Advances the character by one update. func_80023ED4 copies the record and motion record into a
 * CharacterFrame, reads pad and surroundings, moves the character along its path, runs one step of
 * the state in CharacterState, draws, and stores the frame back. The steps share the frame, so a
 * called function that works on the record needs the values stored before and read again after, as
 * in follow_path and free_walk. States start walks with path_to and wait for f.arrived(), or start
 * an animation and wait for f.animEnded. Clearing kSpriteLoaded makes reload_and_draw load the
 * chosen animation.
 */
#include "game/behaviour/area_geometry.h"
#include "game/world/character_update.h"

#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/requests.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/area_entry.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/prop_list.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/world/carried_object.h"
#include "game/world/character_label.h"
#include "game/world/character_moves.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

namespace game {

namespace {

using R = CharacterRecord;
using M = CharacterMotion;
using O = GfxObject;
using W = WorldObject;
namespace cf = character_flag;

// Marks a label id as a hotspot's: hotspot byte 5 gives 0x8005, while an object of kind 5 gives
// plain 5. The low 15 bits carry the number.
inline constexpr int32_t kHotspotBit = 0x8000;
inline constexpr float kNoActorTop = -160.0f;
inline constexpr float kHoverEdge = 132.0f;
// Stops the idle frame count at 8191, well above the 300 frames that start a random idle
// animation.
inline constexpr int32_t kMaxIdleFrames = 0x1FFF;
inline constexpr float kLongIdleTime = 3600.0f;
// The two bits are in different words of the actor: the side step bit in the word at offset 0, the
// facing bit in the word at offset 4.
inline constexpr uint32_t kActorSideStep = 0x4, kActorFacingLeft = 0x8;
inline constexpr uint32_t kCharacterPalette = 5;
inline constexpr uint32_t kSoundA = 37, kSoundB = 38;
inline constexpr uint16_t kPadsIgnored = 0x400;
// Two bits of the same byte, CharacterBusyFlags.
inline constexpr uint8_t kFreeWalkOff = 0x1, kLabelDrawn = 0x2;
inline constexpr float kAppearAlphaStep = 15.0f;

// A asks for action 2 and on a second press 1, B for 4 and then 3. Z asks for 6, 8 or 9 by what is
// under the character, a shoulder button in mode 3 for 7, and the end of a long idle for 10.
void request(CharacterFrame& f, int32_t action) { call(func_80055FB8, f.rdram, f.ctx, {action}); }
void play(CharacterFrame& f, uint32_t sound) { call(func_800B9000, f.rdram, f.ctx, {sound}); }
bool shoulder_request(CharacterFrame& f) { return call(func_80022E48, f.rdram, f.ctx) != 0; }

View<O> part(uint8_t* rdram, GuestAddr record, uint32_t i) {
    return View<O>(rdram, load<uint32_t>(rdram, record + R::parts.offset) + O::kSize * i);
}

// The pool tests come first because the index and the loads below need a real node. The index is
// the distance from the list head in nodes, so the node two sizes after the head has index 2. Both
// area ids must match, which ends a walk through the list at the border of the area's run.
bool in_current_area(uint8_t* rdram, GuestAddr n) {
    if (n == 0 || !is_pool_node(n) || n == kWorldListHead) return false;
    if (WorldObjectNodeUsed(rdram, (n - kWorldListHead) / W::kSize) == 0) return false;
    return CurrentAreaId.is(rdram, load<int16_t>(rdram, n + W::areaId1.offset), load<int16_t>(rdram, n + W::areaId2.offset));
}

// ---- before the state step ------------------------------------------------------------------

void sample_pad(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (CharacterInputLock(rdram) == 0) {
        const View<ControllerRecord> pad = LatchedPads(rdram, 0);
        // This flag silences the buttons but lets the stick through.
        const bool ignored = (static_cast<uint16_t>(GameStateFlags(rdram)) & kPadsIgnored) != 0;
        f.held = ignored ? uint16_t{0} : pad[ControllerRecord::held].get();
        f.pressed = ignored ? uint16_t{0} : pad[ControllerRecord::pressed].get();
        f.stickX = pad[ControllerRecord::stick_x];
        f.stickY = pad[ControllerRecord::stick_y];
    } else {
        f.held = f.pressed = 0;
        f.stickX = f.stickY = 0.0f;
        CharacterInputLock(rdram) = static_cast<int16_t>(CharacterInputLock(rdram) - 1);
    }
}

void look_at_actor(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    f.actor = CharacterObject(rdram);
    f.actorTop = kNoActorTop;
    f.rightSide = f.leftOfActor = false;
    f.actorX = f.actorLeft = f.actorRight = 0.0f;
    if (f.actor == 0) return;
    f.actorX = load<float>(rdram, f.actor + 0xC);
    // Standing exactly at the actor's x counts as left of it.
    f.leftOfActor = f.x - f.actorX <= 0.0f;
    // An actor whose sprite is not loaded yet has no bounds: its middle is its x, and a walk up
    // to it keeps the character's own height.
    f.actorLeft = f.actorRight = f.actorX;
    f.actorTop = f.y;
    if (in_console_ram(load<uint32_t>(rdram, f.actor + 0x4C)) && in_console_ram(load<uint32_t>(rdram, f.actor + 0x50))) {
        // The bounds arrive in SharedScratch with left at 0, right at 8 and top at 12. They are
        // copied into the frame at once because later calls reuse the scratch.
        call(func_800B3A24, rdram, f.ctx, {SharedScratch, f.actor + 0x4C, f.actor + 0x50});
        f.actorLeft = load<float>(rdram, SharedScratch);
        f.actorRight = load<float>(rdram, SharedScratch + 8);
        f.actorTop = load<float>(rdram, SharedScratch + 0xC);
    }
    // Decides on which side of the actor a walk ends: a clear bit gives the side of greater x, and
    // the character then turns to the left.
    f.rightSide = (load<uint32_t>(rdram, f.actor + 4) & kActorFacingLeft) == 0;
}

// A hit sets labelId even for a hotspot without a name, so Z still works on it. The name's sprite
// is held in SceneHudSprite until func_80023ED4 frees it at the end of the update.
void search_hotspot(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const int32_t hit = call(func_800782A8, rdram, f.ctx,
                             {HotspotHit, f.x, static_cast<float>(f.footY), f.x, f.y, 1});
    if (hit == 0) return;
    f.labelId = kHotspotBit | load<uint8_t>(rdram, HotspotHit + 0x16);
    const GuestAddr name = load<uint32_t>(rdram, HotspotHit + 0x18);
    if (name != 0) {
        SceneHudSprite(rdram) = name;
        f.labelHit = true;
    }
}

// With picks false the search still finds a label but leaves HoverObject alone, because the
// pick-up and carrying states are using it.
void search_hover_object(CharacterFrame& f, bool picks) {
    uint8_t* rdram = f.rdram;
    // The object under the character goes with the last object of the area, whoever deletes it.
    if (picks && (AreaObjectCount(rdram) == 0 || !in_current_area(rdram, HoverObject(rdram)))) HoverObject(rdram) = 0u;
    // state_carrying sets the delay to 10 when it lets go, so the search rests for the next ten
    // updates and does not find the dropped object straight away.
    if (HoverSearchDelay(rdram) != 0) {
        HoverSearchDelay(rdram) = static_cast<uint8_t>(HoverSearchDelay(rdram) - 1);
        return;
    }
    const int32_t count = AreaObjectCount(rdram);
    if (count == 0) return;
    if (picks) HoverObject(rdram) = 0u;
    // The search starts at the last node of the run and goes backwards, so where objects overlap
    // the one drawn last wins.
    GuestAddr n = static_cast<uint32_t>(call(func_80023E50, rdram, f.ctx));
    // Both the count and the area test bound the loop, so a link that leaves the area ends it
    // early.
    for (int32_t i = 0; i < count && in_current_area(rdram, n); ++i, n = load<uint32_t>(rdram, n + W::prev.offset)) {
        const View<W> o(rdram, n);
        const uint8_t slot = o[W::drawSlot];
        // Objects in a state other than 0 are passed over; state_carrying sets 0 again when it
        // lets an object go.
        if (o[W::state] != 0 || slot >= kDrawSlotCount) continue;  // no slot: nothing shown to stand on
        const View<WorldObjectDrawSlot> s = WorldObjectDrawSlots(rdram, slot);
        call(func_800B35D4, rdram, f.ctx, {SharedScratch, s[WorldObjectDrawSlot::gfxObject].get(), s[WorldObjectDrawSlot::sprite].get(), 3u});
        float left = load<float>(rdram, SharedScratch), lower = load<float>(rdram, SharedScratch + 4);
        float right = load<float>(rdram, SharedScratch + 8), upper = load<float>(rdram, SharedScratch + 0xC);
        const float width = right - left;
        // An object past the edge is tested at the edge position with its width kept: left -150
        // and right -110 become the edge value and the edge value plus 40.
        if (left < -kHoverEdge) {
            left = static_cast<float>(HoverEdgeLeft(rdram).get());
            right = left + width;
        } else if (left > kHoverEdge) {
            left = static_cast<float>(HoverEdgeRight(rdram).get());
            right = left + width;
        }
        const float foot = static_cast<float>(f.footY);
        // The comparisons are strict, so a foot point exactly on the border is no hit, and neither
        // is an object of zero width.
        if (left < f.x && f.x < right && lower < foot && foot < upper) {
            f.labelHit = true;
            // Replaces the id of a hotspot found just before, so an object lying on a hotspot
            // takes precedence over it.
            f.labelId = o[W::kind];
            if (picks) HoverObject(rdram) = n;
            return;
        }
    }
}

// Mode 1 rests in animation 18 and mode 2 in 28, started once the character stands in state 0 with
// no last action and is not in the walk animation 1. When the mode has changed, the rest animation
// left over from it goes back to 0 and the idle count starts again.
void mode_rest_animations(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const int16_t mode = CharacterMode(rdram);
    const bool settled = CharacterLastAction(rdram) == 0 && CharacterState(rdram) == 0;
    if (mode == 1) {
        if (settled && f.animation != 1 && f.animation != 18) {
            f.animation = 18;
            f.flags |= cf::kRestAnimation;
            f.flags &= ~cf::kSpriteLoaded;
        }
    } else if (f.animation == 18) {
        f.animation = 0;
        CharacterIdleFrames(rdram) = 0;
        f.flags &= ~0xEu;
    }
    if (mode == 2) {
        if (settled && f.animation != 1 && f.animation != 28) {
            f.animation = 28;
            f.flags |= 0x14u;
            f.flags &= ~cf::kSpriteLoaded;
        }
    } else if (f.animation == 28) {
        f.animation = 0;
        CharacterIdleFrames(rdram) = 0;
        f.flags &= ~0xEu;
    }
}

void keep_idle_time(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    // Valid for one update only, so it is cleared before the input is looked at.
    LongIdleRequest(rdram) = 0;
    // The stick rests while both parts add up to at most 15: 10 and 4 count as rest, 10 and 6 as
    // input. A button that is merely held down does not end the idle time either.
    if (f.pressed == 0 && std::fabs(f.stickX) + std::fabs(f.stickY) <= 15.0f) {
        CharacterIdleTime(rdram) = CharacterIdleTime(rdram) + FrameStep(rdram);
        if (CharacterIdleTime(rdram) > IdleTimeCap(rdram)) CharacterIdleTime(rdram) = IdleTimeCapped(rdram).get();
        // The idle time runs in every state, the idle frames just in state 0.
        if (CharacterState(rdram) == 0 && CharacterIdleFrames(rdram) < kMaxIdleFrames) CharacterIdleFrames(rdram) += 1;
    } else {
        // Tested before the time is reset below. The input that ends a long idle becomes request
        // 10, and state_idle sees LongIdleRequest and does not use the same press for an action.
        if (CharacterIdleTime(rdram) >= kLongIdleTime && call(func_8005618C, rdram, f.ctx) == 0) {
            LongIdleRequest(rdram) = 1;
            request(f, 10);
        }
        CharacterIdleFrames(rdram) = 0;
        CharacterIdleTime(rdram) = 0.0f;
        f.flags &= ~cf::kRandomIdle;
    }
    const bool idle = (f.flags & cf::kRandomIdle) != 0;
    if ((CharacterIdleFrames(rdram) > 300 && !idle) || (f.animEnded && idle)) {
        // The end of the animation is used up here; otherwise shared_input would see it in the
        // same update and set the animation back to 0.
        f.animEnded = false;
        // Picks 19, 20 or 21: a random 7 leaves the remainder 1 and gives 20.
        f.animation = static_cast<int16_t>(19 + rem_s32(call(guRandom, rdram, f.ctx), 3));
        f.flags |= cf::kRandomIdle;
        f.flags &= ~cf::kSpriteLoaded;
    }
}

void follow_path(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const View<R> r(rdram, f.record);
    r[R::x] = f.x;
    r[R::y] = f.y;
    // Just the remaining distance has a copy in the frame; the rest of the segment stays in the
    // motion record where path_between put it.
    View<M>(rdram, f.motion)[M::path][MoveSegment::remaining] = f.remaining;
    call(func_800C3F2C, rdram, f.ctx, {f.motion, r.addr_of(R::x), r.addr_of(R::y), r.addr_of(R::z), f.speed});
    f.x = r[R::x];
    f.y = r[R::y];
    f.remaining = View<M>(rdram, f.motion)[M::path][MoveSegment::remaining];
}

// ---- the states -----------------------------------------------------------------------------

// Free walking through the record and two guest words, as the walker takes them.
void free_walk(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const View<R> r(rdram, f.record);
    const View<M> m(rdram, f.motion);
    // The walker changes animation and flags through pointers, so both need guest addresses: the
    // animation as 16 bits at 0, the flags at 4. They must be read back before this stack frame
    // ends.
    StackFrame words(f.ctx, 8);
    store<int16_t>(rdram, words.addr(0), f.animation);
    store<uint32_t>(rdram, words.addr(4), f.flags);
    r[R::x] = f.x;
    r[R::y] = f.y;
    m[M::facing] = f.facing;
    call(func_80023634, rdram, f.ctx, {f.record, words.addr(0), words.addr(4)});
    f.animation = load<int16_t>(rdram, words.addr(0));
    f.flags = load<uint32_t>(rdram, words.addr(4));
    f.x = r[R::x];
    f.y = r[R::y];
    f.facing = m[M::facing];
}

// Remembers where states 25 and 95 walk back to, so it has to be called while the character still
// stands there.
void set_home(CharacterFrame& f) {
    CharacterHomeX(f.rdram) = f.x;
    CharacterHomeY(f.rdram) = f.y;
}

// Moves an object to the end of the area's run, so it is drawn last; the run's last node is
// found before the object leaves the run.
void move_behind_the_run(uint8_t* rdram, recomp_context* ctx, GuestAddr n) {
    const GuestAddr next = load<uint32_t>(rdram, n + W::next.offset);
    // With no next node in the area the object is already the last one.
    if (!in_current_area(rdram, next)) return;
    const GuestAddr last = static_cast<uint32_t>(call(func_80023E50, rdram, ctx));
    if (last == 0 || last == n) return;
    // The start of the run is moved on while the object is still linked; after that it is taken
    // out and put in behind the last node.
    if (AreaObjectList(rdram) == n) AreaObjectList(rdram) = next;
    call(func_80029394, rdram, ctx, {n});
    call(func_800291B4, rdram, ctx, {n, last});
}

// Handles Z, the shoulder buttons and C-Up, in that order of precedence. It serves state_idle and
// is also state 1 itself, where the end of the animation leads back to state 0.
void shared_input(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (f.animEnded) {
        f.animation = 0;
        f.flags &= ~cf::kBusy;
        CharacterState(rdram) = 0;
    }
    const GuestAddr hover = HoverObject(rdram);
    const bool z = f.pressed_any(ButtonMask_Z(rdram)), shoulder = f.pressed_any(f.shoulderMask);
    if (!z && !shoulder) {
        // C-Up sends the object under the character on its flight in state 15, unless something is
        // carried already or a message is resting.
        if (f.pressed_any(ButtonMask_CUp(rdram)) && hover != 0 && CarriedObjectActive(rdram) == 0 && MessageRestState(rdram) == 0) {
            call(func_80022690, rdram, f.ctx);
            call(func_800234D8, rdram, f.ctx, {f.x, f.y});
            f.new_animation(3);
            CharacterState(rdram) = 15;
            CharacterLastAction(rdram) = 4;
            f.busy();
        }
    } else if (!z) {
        if (hover == 0) {
            if (CharacterMode(rdram) == 3 && f.animation != 11) {
                f.new_animation(11);
                CharacterState(rdram) = 1;
                // A facing of 1 looks towards greater x, 0 towards smaller x, so a character left
                // of the actor gets 1.
                f.facing = f.leftOfActor;
                request(f, 7);
                f.busy();
            }
        } else {
            f.new_animation(3);
            CharacterState(rdram) = 90;
            const float settle = call_f(func_8002BB9C, rdram, f.ctx, {int32_t{load<int16_t>(rdram, hover + W::kind.offset)}});
            // Heavier objects slow the walk: a value of 10 with a factor of 0.05 gives 1.5 - 0.5 =
            // 1.0. state_carrying sets the scale back to 1 when it lets go.
            CharacterSpeedScale(rdram) = static_cast<float>(1.5 - static_cast<double>(settle) * CarryWeightFactor(rdram));
            CharacterLastAction(rdram) = 4;
            call(func_80022690, rdram, f.ctx);
            move_behind_the_run(rdram, f.ctx, hover);
            call(func_800234D8, rdram, f.ctx, {f.x, f.y});
            f.busy();
        }
    } else if (f.stickY < -80.0f && hover == 0 && MessageRestState(rdram) == 0) {
        f.path_to(4.0f, -20.0f);
        // Spreads the walk over 60 steps: a distance of 120 gives a speed of 2. State 60 has no
        // case in step_state, so it is left to character_bar_state.
        f.speed = f.remaining / 60.0f;
        f.new_animation(17);
        CharacterState(rdram) = 60;
        CharacterLastAction(rdram) = 3;
        f.busy();
    } else if ((f.labelId & kHotspotBit) != 0) {
        // Turns towards the middle of the hotspot: with borders 20 and 60 the middle is 40, and a
        // character at 30 gets facing 1.
        f.facing = f.x < (load<float>(rdram, HotspotHit) + load<float>(rdram, HotspotHit + 8)) * 0.5f;
        f.new_animation(2);
        CharacterState(rdram) = 10;
        // The next search writes HotspotHit again, so the chosen hotspot is copied and
        // TargetHotspot points at the copy.
        for (uint32_t i = 0; i < kGeometryQueryBytes; ++i) store<uint8_t>(rdram, TargetHotspotCopy + i, load<uint8_t>(rdram, HotspotHit + i));
        TargetHotspot(rdram) = TargetHotspotCopy;
        request(f, 9);
        call(func_8008308C, rdram, f.ctx, {static_cast<uint32_t>(f.labelId & 0x7FFF)});
        f.busy();
    } else if (hover == 0) {
        request(f, 6);
        if (f.animation != 10) {
            f.new_animation(10);
            CharacterState(rdram) = 1;
            f.facing = f.leftOfActor;
            f.busy();
        }
    } else {
        f.facing = f.x < load<float>(rdram, hover + W::x.offset);
        f.new_animation(2);
        CharacterState(rdram) = 10;
        TargetObject(rdram) = hover;
        request(f, 8);
        f.busy();
    }
}

void state_idle(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    // The bit holds the character in place and also keeps the idle time from growing.
    if ((CharacterBusyFlags(rdram) & kFreeWalkOff) != 0) {
        CharacterIdleTime(rdram) = 0.0f;
        return;
    }
    free_walk(f);
    if (f.actor != 0 && (load<uint32_t>(rdram, f.actor) & kActorSideStep) != 0) {
        // The side step goes 100 units across the middle of the screen: an actor at -30 gives the
        // target 70, one at 40 gives -60.
        const float target = f.actorX < 0.0f ? f.actorX + 100.0f : f.actorX - 100.0f;
        if (f.y == 0.0f) f.y = SideStepZeroY(rdram);
        set_home(f);
        f.path_to(target, 0.0f);
        f.speed = f.remaining / 50.0f;
        f.flags &= ~0xAu;
        f.animation = 17;
        f.facing = f.path_direction_x() > 0.0f;
        CharacterState(rdram) = 20;
        CharacterIdleFrames(rdram) = 0;
        CharacterIdleTime(rdram) = 0.0f;
        return;
    }
    if (LongIdleRequest(rdram) != 0) return;
    const int16_t mode = CharacterMode(rdram);
    if (mode == 1) {
        // Mode 1 accepts a shoulder request and nothing else.
        shoulder_request(f);
        return;
    }
    // Without a CharacterObject A and B have no one to walk up to.
    const bool a = f.actor != 0 && f.pressed_any(ButtonMask_A(rdram));
    const bool b = f.actor != 0 && !a && f.pressed_any(ButtonMask_B(rdram));
    if (a || b) {
        float offset;
        if (f.rightSide) {
            // Stops 22 units beside the actor but no further out than 128: an actor at 100 gives
            // the target 122, one at 120 gets the offset 8 and the target 128. The other side
            // mirrors this at -128.
            offset = f.actorX + 22.0f > 128.0f ? 128.0f - f.actorX : 22.0f;
        } else {
            offset = f.actorX - 22.0f < -128.0f ? -128.0f - f.actorX : -22.0f;
        }
        const int16_t whole = static_cast<int16_t>(trunc_w(offset));
        // The animation waits in the motion record until the walk is over, as animation 1 is shown
        // on the way.
        View<M>(rdram, f.motion)[M::pendingAnimation] = a ? int16_t{14} : int16_t{9};
        set_home(f);
        f.path_to(f.actorX + static_cast<float>(whole), f.actorTop);
        f.new_animation(1);
        f.facing = f.path_direction_x() > 0.0f;
        f.busy();
        CharacterState(rdram) = a ? 3 : 2;
        request(f, a ? 2 : 4);
        CharacterLastAction(rdram) = 1;
        return;
    }
    shoulder_request(f);
    // A request taken above, or free_walk, may have made the character busy, so the flag is tested
    // again here.
    if ((f.flags & cf::kBusy) == 0 && (mode == 0 || mode == 3)) shared_input(f);
}

// Walking up to CharacterObject for one action; the other button switches to the other one.
void state_walk_to_actor(CharacterFrame& f, bool for_b) {
    uint8_t* rdram = f.rdram;
    const View<M> m(rdram, f.motion);
    // Going to the actor for A is state 3 with action 2 and animation 14, and a second press gives
    // action 1 and animation 6. For B it is state 2, action 4 and animation 9, then action 3 and
    // animation 7.
    const uint16_t own = for_b ? ButtonMask_B(rdram) : ButtonMask_A(rdram);
    const uint16_t other = for_b ? ButtonMask_A(rdram) : ButtonMask_B(rdram);
    const int16_t other_state = for_b ? 3 : 2;
    const int16_t other_pending = for_b ? 14 : 9, own_action_anim = for_b ? 9 : 14, own_second_anim = for_b ? 7 : 6;
    const int32_t other_action = for_b ? 2 : 4, own_second_action = for_b ? 3 : 1;
    const uint32_t own_sound = for_b ? kSoundB : kSoundA, other_sound = for_b ? kSoundA : kSoundB;
    const double factor = for_b ? WalkToActorB(rdram) : WalkToActorA(rdram);
    // A shoulder request cancels the walk; the remaining distance of 0 keeps follow_path from
    // carrying it on.
    if (shoulder_request(f)) {
        f.flags &= ~0x3u;
        f.animation = 0;
        CharacterState(rdram) = 0;
        f.remaining = 0.0f;
        CharacterLastAction(rdram) = 0;
        return;
    }
    if (f.pressed_any(other)) {
        CharacterState(rdram) = other_state;
        m[M::pendingAnimation] = other_pending;
        request(f, other_action);
        // On the way a switch just replaces the pending animation. After arrival nothing would
        // start it, so it begins here.
        if (f.arrived()) {
            f.new_animation(other_pending);
            play(f, other_sound);
        }
        return;
    }
    if (f.arrived()) {
        // Animation 1 still showing means this is the first update after arrival, when the pending
        // action starts.
        if (f.animation == 1) {
            f.new_animation(m[M::pendingAnimation]);
            f.facing = f.rightSide ? 0 : 1;
            play(f, own_sound);
            return;
        }
        CharacterLastAction(rdram) = 2;
        // The action is over, so the character walks home in state 95, which sets the speed
        // itself.
        if (f.animEnded) {
            f.animation = 1;
            f.flags &= ~cf::kBusy;
            f.facing = f.x <= CharacterHomeX(rdram);
            f.path_to(CharacterHomeX(rdram), CharacterHomeY(rdram));
            CharacterState(rdram) = 95;
            CharacterLastAction(rdram) = 1;
        } else if (f.pressed_any(own) && f.animation == own_action_anim) {
            request(f, own_second_action);
            f.new_animation(own_second_anim);
            play(f, own_sound);
        }
        return;
    }
    // The speed shrinks with the distance but not below 6, so the walk comes to an end: with a
    // factor of 0.1, a distance of 100 gives 10 and one of 40 gives 6 instead of 4.
    f.speed = std::fmax(static_cast<float>(static_cast<double>(f.remaining) * factor), 6.0f);
    // A second press on the way makes the character start with the second animation on arrival.
    if (f.pressed_any(own)) m[M::pendingAnimation] = own_second_anim;
}

void state_under_window(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (!f.arrived()) return;
    character_restore_draw_order(rdram, f.record);
    call(func_800228A8, rdram, f.ctx);
    // A result of 0 brings up the refusal text and holds the character in state 6 and mode 1 until
    // func_80031AC8 returns 0. Any other result goes straight back to idle.
    if (call(func_8003168C, rdram, f.ctx) == 0) {
        call(func_800319B0, rdram, f.ctx, {kRefusalText});
        call(func_80031B6C, rdram, f.ctx);
        f.animation = 18;
        CharacterMode(rdram) = 1;
        CharacterState(rdram) = 6;
    } else {
        f.animation = 0;
        f.flags &= ~0x3u;
        CharacterState(rdram) = 0;
    }
}

// The picked-up object flies along the pick-up path to the character's hand or head.
bool fly_object(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const GuestAddr n = HoverObject(rdram);
    // The object can disappear while the animation runs, so it is checked in each update; false
    // tells the caller that it is gone.
    if (!in_current_area(rdram, n)) return false;
    // The path function also takes an address for z, and a scratch word of 0 stands in for it.
    store<float>(rdram, SharedScratch, 0.0f);
    call(func_800C3F2C, rdram, f.ctx, {PickupPath.addr, n + W::x.offset, n + W::y.offset, SharedScratch, PickupSpeed(rdram).get()});
    return true;
}

void state_into_bar(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const bool there = fly_object(f);
    if (!f.animEnded) return;
    f.animation = 8;
    f.flags &= ~cf::kBusy;
    CharacterState(rdram) = 16;
    // The object is handed over when the animation has ended, and just if it still exists;
    // HoverObject is cleared in both cases.
    if (there) call(func_8002C0FC, rdram, f.ctx, {HoverObject(rdram).get(), f.x, f.y});
    HoverObject(rdram) = 0u;
}

void state_into_hand(CharacterFrame& f) {
    fly_object(f);
    if (!f.animEnded) return;
    f.animation = 5;
    f.flags &= ~cf::kBusy;
    CharacterState(f.rdram) = 91;
}

void state_carrying(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const GuestAddr n = HoverObject(rdram);
    const bool there = in_current_area(rdram, n);
    // Carrying goes on while a shoulder button is held and the object exists. Losing either one
    // drops through to the release below.
    if (f.held_any(f.shoulderMask) && there) {
        free_walk(f);
        store<float>(rdram, n + W::x.offset, f.x);
        // Placed after free_walk, so the object is at the new position and not one update behind:
        // y 50 with a lift of 12 puts it at 38.
        store<float>(rdram, n + W::y.offset, f.y - static_cast<float>(CarriedObjectLift(rdram).get()));
        return;
    }
    if (there) {
        const uint8_t slot = load<uint8_t>(rdram, n + W::drawSlot.offset);
        if (slot < kDrawSlotCount) {
            const View<WorldObjectDrawSlot> s = WorldObjectDrawSlots(rdram, slot);
            // The object flies on with the character's velocity; the y part changes its sign, so 3
            // becomes -3.
            s[WorldObjectDrawSlot::velocityX] = CharacterVelocityX(rdram).get();
            s[WorldObjectDrawSlot::velocityY] = -CharacterVelocityY(rdram).get();
        }
        store<uint16_t>(rdram, n + W::state.offset, 0);
    }
    f.animation = 0;
    f.flags &= ~0x3u;
    CharacterState(rdram) = 0;
    CharacterLastAction(rdram) = 0;
    HoverSearchDelay(rdram) = 10;
    f.labelHit = false;
    HoverObject(rdram) = 0u;
    CharacterSpeedScale(rdram) = 1.0f;
}

void state_side_stepped(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const int16_t mode = CharacterMode(rdram);
    // The comparison with the current animation keeps it from being started anew in each update.
    if (mode == 2 && f.animation != 29) {
        f.new_animation(29);
        f.flags |= cf::kReloadFacingLeft;
    } else if (mode != 2 && f.animation != 23) {
        f.new_animation(23);
    }
    // Without a CharacterObject there is nothing to wait beside: the character walks home.
    if (f.actor == 0 || (load<uint32_t>(rdram, f.actor) & kActorSideStep) == 0) {
        f.new_animation(16);
        CharacterState(rdram) = 25;
        f.facing = CharacterHomeX(rdram) <= f.x;
        // From here the speed scale serves as the timer of state 25, which counts it up to 30 and
        // then sets it to 1.
        CharacterSpeedScale(rdram) = 0.0f;
    }
    if (shoulder_request(f) || mode != 2 || f.actor == 0) return;
    if (f.pressed_any(ButtonMask_A(rdram))) {
        f.new_animation(25);
        CharacterState(rdram) = 35;
        CharacterLastAction(rdram) = 2;
        request(f, 2);
    } else if (f.pressed_any(ButtonMask_B(rdram))) {
        f.new_animation(24);
        CharacterState(rdram) = 30;
        CharacterLastAction(rdram) = 2;
        request(f, 4);
    }
}

// Plays the A or B action at the side-step place. The other button switches over until the
// animation ends; the end or a shoulder request leads back to state 21 and mode 0.
void state_beside_actor(CharacterFrame& f, bool b_action) {
    uint8_t* rdram = f.rdram;
    if (!shoulder_request(f) && !f.animEnded) {
        const uint16_t other = b_action ? ButtonMask_A(rdram) : ButtonMask_B(rdram);
        if (CharacterMode(rdram) != 1 && f.pressed_any(other)) {
            CharacterState(rdram) = b_action ? 35 : 30;
            request(f, b_action ? 2 : 4);
            f.new_animation(b_action ? 25 : 24);
        }
        return;
    }
    f.new_animation(23);
    CharacterState(rdram) = 21;
    CharacterLastAction(rdram) = 0;
    CharacterMode(rdram) = 0;
}

void state_hidden(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    CharacterSpeedScale(rdram) = CharacterSpeedScale(rdram) - FrameStep(rdram);
    // Here the speed scale is a countdown and no speed, so it is set to 1 before the character can
    // walk.
    if (CharacterSpeedScale(rdram) >= 0.0f) return;
    CharacterSpeedScale(rdram) = 1.0f;
    const View<O> p = part(rdram, f.record, 0);
    p[O::scale(0)] = AppearStartScaleX(rdram).get();
    p[O::scale(1)] = 10.0f;
    p[O::alpha] = 100;
    CharacterState(rdram) = 41;
}

void state_appearing(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const View<O> p = part(rdram, f.record, 0);
    // Alpha starts at 100 and gains 15 an update, so it reaches 255 in the eleventh: ten updates
    // give 250, and the next 265 is cut to 255.
    const int16_t alpha = static_cast<int16_t>(std::min<int32_t>(p[O::alpha] + static_cast<int32_t>(kAppearAlphaStep), 255));
    p[O::alpha] = alpha;
    float sx = static_cast<float>(static_cast<double>(p[O::scale(0)]) + static_cast<double>(FrameStep(rdram)) * AppearScaleRate(rdram));
    if (sx > 1.0f) sx = 1.0f;
    p[O::scale(0)] = sx;
    float sy = p[O::scale(1)] - FrameStep(rdram);
    if (sy < 1.0f) sy = 1.0f;
    p[O::scale(1)] = sy;
    // Comparing floats for equality works because both scales are clamped to exactly 1.
    if (alpha == 255 && sx == 1.0f && sy == 1.0f) {
        CharacterState(rdram) = 0;
        CharacterLastAction(rdram) = 0;
    }
}

void state_leaving_bar(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    if (!f.arrived()) return;
    f.animation = 0;
    f.flags &= ~0x9u;
    CharacterState(rdram) = 0;
    CharacterIdleFrames(rdram) = 0;
    CharacterLastAction(rdram) = 0;
    CharacterIdleTime(rdram) = 0.0f;
    character_restore_draw_order(rdram, f.record);
}

void state_leave_bar(CharacterFrame& f) {
    call(func_800228A8, f.rdram, f.ctx);
    f.flags &= ~0x3u;
    f.animation = 15;
    // The path starts 64 away from the character's own y and ends at y 0. From y 16 that is a
    // distance of 80, which at a fortieth per step gives a speed of 2.
    f.path_between(f.x, f.y + 64.0f, f.x, 0.0f);
    f.speed = f.remaining / 40.0f;
    CharacterState(f.rdram) = 998;
}

void step_state(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const int16_t state = CharacterState(rdram);
    // 998 and 999 lie outside the range tested below, so they are handled before it.
    if (state == 998) return state_leaving_bar(f);
    if (state == 999) return state_leave_bar(f);
    if (state < 0 || state > 101) return;
    // Gets the first chance at each state from 0 to 101; a true result means the step is done and
    // the switch is skipped.
    if (character_bar_state(f, state)) return;
    switch (state) {
        case 0: return state_idle(f);
        case 1: return shared_input(f);
        case 2: return state_walk_to_actor(f, true);
        case 3: return state_walk_to_actor(f, false);
        case 5: return state_under_window(f);
        case 6:
            if (call(func_80031AC8, rdram, f.ctx) == 0) {
                f.animation = 0;
                f.flags &= ~0x3u;
                CharacterState(rdram) = 0;
                CharacterMode(rdram) = 0;
                CharacterLastAction(rdram) = 0;
            }
            return;
        case 10:
        case 16:
        case 26:
            // These three wait for their animation to end. State 26, the way home after a side
            // step, leaves the busy flag as it is.
            if (f.animEnded) {
                f.animation = 0;
                if (state != 26) f.flags &= ~cf::kBusy;
                CharacterState(rdram) = 0;
                CharacterLastAction(rdram) = 0;
            }
            return;
        case 15: return state_into_bar(f);
        case 20:
            if (f.animEnded) {
                if (CharacterMode(rdram) == 2) {
                    f.animation = 29;
                    f.flags |= cf::kReloadFacingLeft;
                } else {
                    f.animation = 23;
                }
                CharacterState(rdram) = 21;
                f.facing = f.x >= f.actorX;
            }
            return;
        case 21: return state_side_stepped(f);
        case 25:
            CharacterSpeedScale(rdram) = CharacterSpeedScale(rdram) + FrameStep(rdram);
            // With a frame step of 1 the character waits 30 updates before the walk home begins.
            if (CharacterSpeedScale(rdram) >= 30.0f) {
                f.path_to(CharacterHomeX(rdram), CharacterHomeY(rdram));
                f.speed = static_cast<float>(static_cast<double>(f.remaining) * WalkHomeAfterSideStep(rdram));
                CharacterSpeedScale(rdram) = 1.0f;
                CharacterState(rdram) = 26;
            }
            return;
        case 30: return state_beside_actor(f, true);
        case 35: return state_beside_actor(f, false);
        case 40: return state_hidden(f);
        case 41: return state_appearing(f);
        case 90: return state_into_hand(f);
        case 91: return state_carrying(f);
        case 95:
            if (f.arrived()) {
                f.animation = 0;
                f.flags &= ~0x3u;
                CharacterState(rdram) = 0;
                CharacterLastAction(rdram) = 0;
            } else {
                f.speed = std::fmax(static_cast<float>(static_cast<double>(f.remaining) * WalkHomeAfterAction(rdram)), 6.0f);
            }
            return;
        case 100:
            if (f.arrived()) {
                CharacterState(rdram) = 101;
                f.new_animation(30);
            } else {
                // The same slowing walk as in state 95, but with a lower limit of 1.
                f.speed = std::fmax(static_cast<float>(static_cast<double>(f.remaining) * ScriptedApproachFactor(rdram)), 1.0f);
            }
            return;
        default:
            return;
    }
}

// ---- after the state step -------------------------------------------------------------------

void reload_and_draw(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const View<R> r(rdram, f.record);
    const GuestAddr parts = r.addr_of(R::parts), sprites = r.addr_of(R::partSprites);
    if ((f.flags & cf::kSpriteLoaded) == 0) {
        int16_t facing = f.facing;
        // One load uses facing 0 while the frame keeps its own facing, so the flag is cleared as
        // soon as it is used.
        if ((f.flags & cf::kReloadFacingLeft) != 0) {
            facing = 0;
            f.flags &= ~cf::kReloadFacingLeft;
        }
        CharacterPartCount(rdram) = static_cast<int16_t>(call(
            func_800B202C, rdram, f.ctx,
            {parts, sprites, static_cast<uint32_t>(static_cast<uint16_t>(f.animation)), kCharacterPalette, f.x, f.y,
             static_cast<uint32_t>(static_cast<uint16_t>(facing))}));
        f.flags |= cf::kSpriteLoaded;
    }
    const View<O> p0 = part(rdram, f.record, 0);
    p0[O::pos(0)] = f.x;
    p0[O::pos(1)] = f.y;
    // A hidden character skips the drawing, but its sprite is still loaded and its sounds are
    // still played.
    if (CharacterState(rdram) != 40) {
        call(MtxUtil_Identity, rdram, f.ctx, {0u});
        call(func_8009A14C, rdram, f.ctx, {p0.addr()});
        StackFrame saved(f.ctx, 64);
        // Part 0 sets the matrix for all parts. Drawing a part changes the current matrix, so the
        // saved one is put back after each.
        call(MtxUtil_CopyCurrent, rdram, f.ctx, {saved.base()});
        // The limit keeps the loop within the allocated parts, and a negative count draws none.
        const int32_t count = std::min<int32_t>(CharacterPartCount(rdram), static_cast<int32_t>(kCharacterParts));
        for (int32_t i = 0; i < count; ++i) {
            const View<O> p = part(rdram, f.record, static_cast<uint32_t>(i));
            // Because the key is copied from part 0, changing that one is enough to move the whole
            // character in the draw order.
            p[O::order_key] = p0[O::order_key].get();
            call(func_800997D8, rdram, f.ctx, {p.addr()});
            call(MtxUtil_SetCurrent, rdram, f.ctx, {saved.base()});
        }
    }
    // The two bits are independent: 0x4000 plays the sound at index 0, 0x8000 the one at index 1,
    // and 0xC000 plays both.
    const int32_t attr = call(func_800B3434, rdram, f.ctx, {sprites, 0u});
    if ((attr & 0x4000) != 0) play(f, static_cast<uint32_t>(call(func_800B32E4, rdram, f.ctx, {sprites, 0u}) & 0xFFFF));
    if ((attr & 0x8000) != 0) play(f, static_cast<uint32_t>(call(func_800B32E4, rdram, f.ctx, {sprites, 1u}) & 0xFFFF));
}

void show_label(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    CharacterBusyFlags(rdram) &= static_cast<uint8_t>(~kLabelDrawn);
    if (f.labelId == 0) LabelShowFrames(rdram) = 0;
    const int16_t mode = CharacterMode(rdram), state = CharacterState(rdram);
    // The label is limited to these states and stays away in modes 1 and 2, even if the search
    // found something.
    if (f.labelHit && mode != 1 && mode != 2 && (state == 0 || state == 10 || state == 63)) {
        // The id goes out as a signed 16-bit value, so hotspot id 0x8005 arrives as 0xFFFF8005.
        call(func_80022EE4, rdram, f.ctx, {static_cast<uint32_t>(static_cast<int16_t>(f.labelId)), f.x, f.y});
    }
}

// The frame's copies win: a value that another function stored in one of these fields during the
// update is lost unless it was read back into the frame.
void write_back(CharacterFrame& f) {
    uint8_t* rdram = f.rdram;
    const View<R> r(rdram, f.record);
    const View<M> m(rdram, f.motion);
    r[R::flags] = f.flags;
    r[R::x] = f.x;
    r[R::y] = f.y;
    CharacterPositionX(rdram) = f.x;
    CharacterPositionY(rdram) = f.y;
    m[M::animation] = f.animation;
    m[M::frameCount] = static_cast<int16_t>(m[M::frameCount] + 1);
    m[M::path][MoveSegment::remaining] = f.remaining;
    m[M::facing] = f.facing;
    m[M::barSlot] = f.barSlot;
    m[M::speed] = f.speed;
    m[M::barWait] = f.barWait;
}

}  // namespace

void CharacterFrame::path_to(float px, float py) { path_between(x, y, px, py); }

// Builds the segment on the guest stack and copies it word by word to the start of the motion
// record, so the path must stay the first member there. The remaining distance also goes into the
// frame, since follow_path and write_back store that copy over the record's.
void CharacterFrame::path_between(float sx, float sy, float px, float py) {
    StackFrame local(ctx, MoveSegment::kSize);
    store<float>(rdram, local.base() + MoveSegment::remaining.offset, 0.0f);
    // The end point comes first in the arguments and the start point second.
    call(func_800C3D70, rdram, ctx, {px, py, 0.0f, sx, sy, 0.0f, local.base()});
    for (uint32_t i = 0; i < MoveSegment::kSize; i += 4) store<uint32_t>(rdram, motion + i, load<uint32_t>(rdram, local.base() + i));
    remaining = load<float>(rdram, local.base() + MoveSegment::remaining.offset);
}

// Has a meaning once a path has been made; above 0 the walk goes towards greater x.
float CharacterFrame::path_direction_x() const { return load<float>(rdram, motion + MoveSegment::direction(0).offset); }

// Puts back the keys and camera masks of the set-up: 90 for the character, 80 for the label, mask
// 0x20. The numbers must stay equal to those of func_80022150. The record needs its parts, but the
// label may be absent.
void character_restore_draw_order(uint8_t* rdram, GuestAddr record) {
    const uint32_t parts = load<uint32_t>(rdram, record + R::parts.offset);
    store<int32_t>(rdram, parts + O::order_key.offset, 90);
    for (uint32_t i = 0; i < kCharacterParts; ++i) store<uint16_t>(rdram, parts + O::kSize * i + O::cameraMask.offset, 0x20);
    const GuestAddr label = LabelObjects(rdram);
    if (label == 0) return;
    for (uint32_t i = 0; i < 2; ++i) {
        store<int32_t>(rdram, label + O::kSize * i + O::order_key.offset, 80);
        store<uint16_t>(rdram, label + O::kSize * i + O::cameraMask.offset, 0x20);
    }
}

// The counterpart for the bar, with keys 220 and 210 and mask 8. The label stays 10 below the
// character in both orders, and character_restore_draw_order undoes the change.
void character_bar_draw_order(uint8_t* rdram, GuestAddr record) {
    const uint32_t parts = load<uint32_t>(rdram, record + R::parts.offset);
    store<int32_t>(rdram, parts + O::order_key.offset, 220);
    for (uint32_t i = 0; i < kCharacterParts; ++i) store<uint16_t>(rdram, parts + O::kSize * i + O::cameraMask.offset, 8);
    const GuestAddr label = LabelObjects(rdram);
    if (label == 0) return;
    for (uint32_t i = 0; i < 2; ++i) {
        store<int32_t>(rdram, label + O::kSize * i + O::order_key.offset, 210);
        store<uint16_t>(rdram, label + O::kSize * i + O::cameraMask.offset, 8);
    }
}

}  // namespace game

using namespace game;

extern "C" {

void func_80023ED4(uint8_t* rdram, recomp_context* ctx) {
    // Set for the early return; the calls below can change v0, so it is set again at the end.
    set_v0(ctx, 0);
    const View<R> r(rdram, a0(ctx));
    // A character whose set-up found no room has nothing to move or draw.
    if (r[R::motion] == 0u || r[R::parts] == 0u || r[R::partSprites] == 0u) return;
    // Comes after the early return, so each push is matched by the pop at the end.
    call(MtxUtil_PushCopy, rdram, ctx);
    CharacterFrame f{};
    f.rdram = rdram;
    f.ctx = ctx;
    f.record = r.addr();
    f.motion = r[R::motion];
    const View<M> m(rdram, f.motion);
    f.x = r[R::x];
    f.y = r[R::y];
    f.flags = r[R::flags];
    f.animation = m[M::animation];
    f.facing = m[M::facing];
    f.speed = m[M::speed];
    f.remaining = m[M::path][MoveSegment::remaining];
    f.barSlot = m[M::barSlot];
    f.barWait = m[M::barWait];
    f.stickLatch = m[M::stickLatch];

    f.heldRuns = static_cast<int16_t>(call(func_8002A0F8, rdram, ctx, {HeldListCursor(rdram).get(), 0u}));
    sample_pad(f);
    f.shoulderMask = static_cast<uint16_t>(ButtonMask_R(rdram) | ButtonMask_CDown(rdram));
    look_at_actor(f);
    const GuestAddr params = CharacterParamsPointer(rdram);
    // If either of the first two halfwords is 0 the buttons are dropped, while the stick still
    // moves the character.
    if (params != 0 && (load<int16_t>(rdram, params) == 0 || load<int16_t>(rdram, params + 2) == 0)) f.held = f.pressed = 0;

    // Mode 5 is a one-time order: it starts the approach in state 100 and turns into mode 1 in the
    // same update.
    if (CharacterMode(rdram) == 5) {
        // The walk onto CharacterObject needs one to walk onto.
        if (f.actor != 0) {
            CharacterState(rdram) = 100;
            f.flags &= ~cf::kSpriteLoaded;
            f.animation = 1;
            f.facing = f.x < f.actorX;
            // Aims at the middle of the actor, 16 beyond its top: borders 10 and 50 give x 30.
            f.path_to((f.actorLeft + f.actorRight) * 0.5f, f.actorTop + 16.0f);
            f.speed = static_cast<float>(static_cast<double>(f.remaining) * ApproachSpeedFactor(rdram));
        }
        CharacterMode(rdram) = 1;
    }
    // The foot is 10 below y and cut towards zero: y 48 gives 38, y 5.5 gives -4.
    f.footY = static_cast<int16_t>(trunc_w(f.y - 10.0f));
    SceneHudSprite(rdram) = 0u;
    const int16_t state = CharacterState(rdram);
    // Just the idle states may choose a new object, since the others still work with the one they
    // have.
    const bool picks = state == 0 || state == 1;
    if (picks) search_hotspot(f);
    search_hover_object(f, picks);

    CharacterPartCount(rdram) =
        static_cast<int16_t>(call(func_800B2748, rdram, ctx, {r.addr_of(R::parts), r.addr_of(R::partSprites)}));
    // A negative count means the animation has ended. The cleared flag makes reload_and_draw load
    // it again, so an animation that no state replaces starts over.
    if (CharacterPartCount(rdram) < 0) {
        f.animEnded = true;
        f.flags &= ~cf::kSpriteLoaded;
    }
    mode_rest_animations(f);
    keep_idle_time(f);
    // Moves before the state step, so that f.arrived() there sees the distance left after this
    // update's movement.
    follow_path(f);
    call(func_80023CA0, rdram, ctx, {uint32_t{f.held}});
    step_state(f);
    reload_and_draw(f);
    show_label(f);
    // The name's sprite is freed after show_label, which may still need it.
    if (SceneHudSprite(rdram) != 0) {
        call(SysMem_Free, rdram, ctx, {SceneHudSprite(rdram).get()});
        SceneHudSprite(rdram) = 0u;
    }
    write_back(f);
    call(MtxUtil_Pop, rdram, ctx);
    set_v0(ctx, 0);
}

}  // extern "C"
