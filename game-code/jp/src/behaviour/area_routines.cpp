/*
 * Holds small routines that query or adjust the character, its actor and the exits of the area.
 * Several depend on which side of x = 0 the character stands: in_side_exit_area tells whether the
 * area has such exits, and find_exit_side steps through exit regions with the searches of
 * area_geometry.cpp. func_80059ED0 refills the hit record the character already holds, while
 * func_8005A2CC fills the shared ExitHitRecord and posts a request that points to it.
 */
#include "game/behaviour/area_routines.h"

#include "game/audio/interface.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/motions.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/menus/info_overlay.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/system/frame_timing.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr int16_t kDriftKind = 16;
constexpr int32_t kFidgetAfter = 180;
constexpr uint32_t kFidgetFrame = 6;
constexpr uint32_t kNoFidgetPairs = 1;
constexpr uint32_t kReactionRecordBytes = 18;
constexpr uint32_t kParamComplete = 39;
constexpr uint8_t kCompletionEnd = 0xFF;
constexpr int32_t kMessageIdle = 1;

bool record_in_ram(GuestAddr at, uint32_t size) { return in_console_ram(at) && in_console_ram(at + size - 1); }

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }

int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }

// The whole screen against the exit regions, stepping on while the hit's side code is not the
// one wanted. Each step gives back the shape block the hit before it held; so does the end.
bool find_exit_side(uint8_t* rdram, recomp_context* ctx, GuestAddr hit, uint8_t wanted) {
    bool found = call(func_800782A8, rdram, ctx, {hit, -160.0f, -120.0f, 160.0f, 120.0f, uint32_t{kFindExits}}) != 0;
    while (found && View<RegionHit>(rdram, hit)[RegionHit::side] != wanted) {
        release_hit_shape(rdram, ctx, hit);
        // func_800783EC takes its boxes and starting point from the hit, so the corners passed
        // here are not read. Since the index moves forward on each match, the loop ends.
        found = call(func_800783EC, rdram, ctx, {hit, -160.0f, -120.0f, 160.0f, 120.0f, uint32_t{kFindExits}}) != 0;
    }
    // The matching exit loses its shape block too, so callers get its index, side and edges with
    // shape at 0.
    release_hit_shape(rdram, ctx, hit);
    return found;
}

}  // namespace

namespace game {

// The list holds pairs of 16-bit area numbers and ends at a pair whose first number is 0. The
// range check stops a list without an end before it leaves memory.
bool in_side_exit_area(uint8_t* rdram) {
    for (GuestAddr p = SideExitAreas;; p += 4) {
        if (!record_in_ram(p, 4)) {
            warn("side-exit areas: the list does not end inside memory");
            return false;
        }
        const int16_t a = load<int16_t>(rdram, p);
        if (a == 0) return false;
        if (CurrentAreaId.is(rdram, a, load<int16_t>(rdram, p + 2))) return true;
    }
}

}  // namespace game

extern "C" {

void func_8005D07C(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    a[BehaviourActor::x] = a[BehaviourActor::x] + as_float(a1(ctx));
    a[BehaviourActor::y] = a[BehaviourActor::y] + as_float(a2(ctx));
    // The objects are set to the actor's new position, not moved by the step, so they cannot drift
    // away from it. A motion_result of zero or less updates none.
    for (int32_t i = 0; i < a[BehaviourActor::motion_result]; ++i) {
        const View<GfxObject> o(rdram, a[BehaviourActor::gfx_objects] + kGfxObjectBytes * static_cast<uint32_t>(i));
        o[GfxObject::pos(0)] = a[BehaviourActor::x].get();
        o[GfxObject::pos(1)] = a[BehaviourActor::y].get();
    }
}

// Centres the effect on the overlap of two boxes, taking the larger low edge and the smaller high
// edge. For x ranges 0..10 and 6..20 the overlap is 6..10, so x becomes 8.
void func_8005C90C(uint8_t* rdram, recomp_context* ctx) {
    const Actor from(rdram, a0(ctx));
    const View<Box> a(rdram, a1(ctx)), b(rdram, a2(ctx));
    const float left = a[Box::x0] <= b[Box::x0] ? b[Box::x0] : a[Box::x0];
    const float right = b[Box::x1] <= a[Box::x1] ? b[Box::x1] : a[Box::x1];
    const float bottom = a[Box::y0] <= b[Box::y0] ? b[Box::y0] : a[Box::y0];
    const float top = b[Box::y1] <= a[Box::y1] ? b[Box::y1] : a[Box::y1];
    const Actor e(rdram, BehaviourActorSlots(rdram, kHitEffectSlot));
    if (e.addr() == 0) return;
    e[BehaviourActor::x] = static_cast<float>(static_cast<double>(left + right) / 2.0);
    e[BehaviourActor::y] = static_cast<float>(static_cast<double>(bottom + top) / 2.0);
    set_actor_flags(e, flag::kPresent);
    if (actor_flag_set(from, flag::kMirrored)) {
        set_actor_flags(e, flag::kMirrored);
    } else {
        // The slot is used again for later hits, so a mirror flag left from before has to be
        // cleared.
        clear_actor_flags(e, static_cast<uint32_t>(flag::kMirrored));
    }
    call(func_8004F3E8, rdram, ctx, {e.addr(), int32_t{kHitEffectSpriteSet}, int32_t{kHitEffectAnimation}, 31, 0});
}

void func_80059BA0(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    uint32_t guard = 0;
    // The guard ends the walk even if the links form a loop.
    for (GuestAddr n = AreaObjectList(rdram); n != 0 && guard < kWorldObjectNodes; n = View<WorldObject>(rdram, n)[WorldObject::next], ++guard) {
        const View<WorldObject> o(rdram, n);
        if (o[WorldObject::kind] != kDriftKind) continue;
        const float x = a[BehaviourActor::x];
        // Covers a fiftieth of the remaining distance: from 0 towards 100, x becomes 2 and then
        // 3.96 on the next call. Several matching objects pull in turn on the updated x.
        a[BehaviourActor::x] = x + (o[WorldObject::x] - x) / 50.0f;
    }
}

void func_8005A6BC(uint8_t* rdram, recomp_context* ctx) {
    const float v = load<float>(rdram, a0(ctx) + 8);
    const bool mirrored = actor_flag_set(character(rdram), flag::kMirrored);
    // Zero counts as positive. With v at 5 the result is 1 for an unmirrored character and 0 for a
    // mirrored one; at -5 it is the reverse.
    set_v0(ctx, (v >= 0.0f ? !mirrored : mirrored) ? 1 : 0);
}

void func_8005A5F4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr records = a0(ctx), actor = a1(ctx);
    const auto k = static_cast<uint16_t>(call(func_800B3434, rdram, ctx, {records, 0u}));
    if ((k & 0xC000) == 0) return;
    // Bit 0x4000 takes precedence, so entry 0 is used when both bits are set.
    const uint32_t entry = (k & 0x4000) ? 0u : 1u;
    int32_t id = static_cast<uint16_t>(call(func_800B32E4, rdram, ctx, {records, entry}));
    if (actor != 0 && id == 18 && Actor(rdram, actor)[BehaviourActor::sprite_set] == 1) id = 140;
    call(func_800B9000, rdram, ctx, {id});
}

// The conditions must hold without a break, as one failure clears the counter. With a frame step
// of 2 the count reaches 180 on the 90th call and passes the limit on the 91st.
void func_8005A870(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    const bool still = EventNumber(rdram) < 0 &&
                       call(func_8008E510, rdram, ctx, {kNoFidgetPairs, c[BehaviourActor::motion] & 0x1FFFu}) == 0 &&
                       call(func_80031AC8, rdram, ctx) == kMessageIdle && MessagePendingCount(rdram) == 0 &&
                       actor_flag_set(c, flag::kHoldFrames);
    if (!still) {
        IdleFidgetCounter(rdram) = 0;
        return;
    }
    IdleFidgetCounter(rdram) = wrap_add(IdleFidgetCounter(rdram), trunc_w(FrameStep(rdram).get()));
    if (IdleFidgetCounter(rdram) > kFidgetAfter) {
        if (actor_has_parts(c)) {
            call(func_800B2CBC, rdram, ctx, {c.addr_of(BehaviourActor::gfx_objects), c.addr_of(BehaviourActor::sprites), kFidgetFrame});
        }
        IdleFidgetCounter(rdram) = 0;
    }
}

void func_80059E28(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, in_side_exit_area(rdram) ? 1 : 0); }

void func_8005A578(uint8_t* rdram, recomp_context* ctx) {
    const int16_t a = CurrentAreaId.a(rdram), b = CurrentAreaId.b(rdram);
    set_v0(ctx, (a == 1 && b <= 3) || (a == 2 && b == 1) ? 1 : 0);
}

// Records are recognised by their address in the table. Record 44 needs x at or above 0, records
// 45 and 22 need x at or below 0, so 0 suits either. kAtPlace is cleared on acceptance alone.
void func_8005A144(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr t = ReactionRecordTable(rdram), r = a0(ctx);
    const bool right_side = r == t + 44 * kReactionRecordBytes;
    const bool left_side = r == t + 45 * kReactionRecordBytes || r == t + 22 * kReactionRecordBytes;
    if ((!right_side && !left_side) || !in_side_exit_area(rdram) || CharacterObject(rdram) == 0) return set_v0(ctx, -1);
    const Actor c = character(rdram);
    const float x = c[BehaviourActor::x];
    const bool side = right_side ? !(x < 0.0f) : !(x > 0.0f);
    if (!side) return set_v0(ctx, -1);
    clear_actor_flags(c, static_cast<uint32_t>(flag::kAtPlace));
    set_v0(ctx, kSpecialReaction);
}

void func_8005A768(uint8_t* rdram, recomp_context* ctx) {
    if (call(func_80061F08, rdram, ctx) != 0) return set_v0(ctx, 60);
    if (call(func_80061E14, rdram, ctx) != 0) return set_v0(ctx, 120);
    set_v0(ctx, 300);
}

// An empty list counts as complete. Because 0xFF ends the list, it cannot serve as a flag number.
void func_8005A7C0(uint8_t* rdram, recomp_context* ctx) {
    if (param(rdram, kParamComplete) != 0) return set_v0(ctx, 0);
    for (GuestAddr p = CompletionFlagList; in_console_ram(p); ++p) {
        const uint8_t f = load_byte(rdram, p);
        if (f == kCompletionEnd) return set_v0(ctx, 1);
        if (call(func_8005F064, rdram, ctx, {uint32_t{f}}) == 0) return set_v0(ctx, 0);
    }
    warn("completion test: the flag list does not end inside memory");
    set_v0(ctx, 0);
}

// Side 0 fits a character at x below 0 and side 1 one at x above 0; a fitting exit is kept. With
// side 0 and x at 30 the hit is refilled in place with a side 1 exit, and if there is none its
// index ends at -1.
void func_80059ED0(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    const GuestAddr h = c[BehaviourActor::geometry];
    if (h == 0) return;
    const uint8_t s = View<RegionHit>(rdram, h)[RegionHit::side];
    const int32_t e = call(func_80056C60, rdram, ctx, {h});
    const int16_t code = place_field(rdram, e, kPlaceExitCode);
    if (!in_side_exit_area(rdram)) return;
    switch (code) {
        case 25: case 26: case 40: case 41: case 33: case 34: case 42: case 43:
            break;
        default:
            return;
    }
    const float x = c[BehaviourActor::x];
    if ((s == 0 && x < 0.0f) || (s == 1 && x > 0.0f)) return;
    find_exit_side(rdram, ctx, h, s == 0 ? 1 : 0);
}

// CharacterPositionX at or below the character's x asks for side 1, otherwise for side 0, and the
// character must not be on the opposite half. A value of -50 against x = 40 goes on; -100 against
// x = -40 returns.
void func_8005A2CC(uint8_t* rdram, recomp_context* ctx) {
    if (!in_side_exit_area(rdram) || static_cast<int16_t>(a0(ctx)) != 6 || CharacterObject(rdram) == 0) return;
    const float x = character(rdram)[BehaviourActor::x];
    uint8_t wanted = 0;
    if (CharacterPositionX(rdram) <= x) {
        wanted = 1;
        if (x < 0.0f) return;
    } else if (x > 0.0f) {
        return;
    }
    if (!find_exit_side(rdram, ctx, ExitHitRecord, wanted)) return;
    RequestedAction(rdram) = int16_t{9};
    // This points to the shared record, not to a copy, so another search into ExitHitRecord would
    // change the target.
    TargetHotspot(rdram) = ExitHitRecord;
}

void func_8005A480(uint8_t* rdram, recomp_context* ctx) {
    const AreaRegions regions = area_regions(rdram);
    (void)regions;
    set_v0(ctx, 0);
}

void func_8005A5E4(uint8_t*, recomp_context*) {}

}  // extern "C"
