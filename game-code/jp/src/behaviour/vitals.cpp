/*
 * Keeps two 16-bit vitals at the start of the character parameters, changes them, grades them as
 * low or empty, and decides whether a requested action may go ahead. func_80052508 applies a
 * change and, once either value is zero, collapses the character and never returns to its caller.
 * The two query functions read the same values without changing them. func_80051380 weighs a
 * request against them and wipes the request if it is turned down.
 */
#include "game/behaviour/vitals.h"

#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/entry_modes.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_engine.h"

using namespace game;

namespace {

constexpr int16_t kObjectFirstVital = 1, kObjectSecondVital = 2, kObjectAlways = 24;
constexpr uint32_t kPlaceAllowsNine = 8;

Ref<int16_t> vital(uint8_t* rdram, uint32_t k) { return {rdram, CharacterParamsPointer(rdram) + 2 * k}; }

// The first vital takes precedence: with both low the answer is 1, so 2 also says that the first
// is above kLowVital.
int32_t vital_state(uint8_t* rdram) {
    if (vital(rdram, 0) <= kLowVital) return 1;
    if (vital(rdram, 1) <= kLowVital) return 2;
    return 0;
}

// The change is stored as 16 bits first: an overflow wraps, and only a negative result is
// clamped (the game's own order).
void change(const Ref<int16_t>& v, uint32_t by) {
    // For example, 5 changed by -10 gives -5 and is stored as 0; 32767 changed by 1 wraps to
    // -32768 and is stored as 0 too.
    const auto next = static_cast<int16_t>(static_cast<uint32_t>(static_cast<int32_t>(v.get())) + by);
    v = next < 0 ? int16_t{0} : next;
}

}  // namespace

extern "C" {

// A change of 0, 0 serves as a test for low vitals, but it still collapses the character if either
// value is already zero, so callers must be ready not to get control back.
void func_80052508(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    if (CharacterParamsPointer(rdram) == 0) {
        warn("vital change: no character parameters");
        return set_v0(ctx, 0);
    }
    const uint32_t by0 = a1(ctx), by1 = a2(ctx);
    change(vital(rdram, 0), by0);
    change(vital(rdram, 1), by1);
    if (vital(rdram, 0) != 0 && vital(rdram, 1) != 0) return set_v0(ctx, vital_state(rdram));
    clear_actor_flags(View<BehaviourActor>(rdram, CharacterObject(rdram)), static_cast<uint32_t>(kRaceHopFlag));
    call(func_800507AC, rdram, ctx, {descriptor, int32_t{kCollapseMotion}});
    CharacterMode(rdram) = int16_t{5};
    // The thread waits for ever once the area change is asked for; the mode change ends it.
    for (int32_t counter = 0;; ++counter) {
        // The equality makes this a single request: later passes have a larger counter and only
        // call func_800499B0.
        if (counter == kCollapseWaitFrames) call(func_80059D80, rdram, ctx);
        call(func_800499B0, rdram, ctx, {descriptor});
    }
}

void func_800526C0(uint8_t* rdram, recomp_context* ctx) {
    if (CharacterParamsPointer(rdram) == 0) return set_v0(ctx, 0);
    // Empty is tested ahead of the low grades and reported as -1; func_8005275C omits this test.
    if (vital(rdram, 0) == 0 || vital(rdram, 1) == 0) return set_v0(ctx, -1);
    set_v0(ctx, vital_state(rdram));
}

void func_8005275C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, CharacterParamsPointer(rdram) == 0 ? 0 : vital_state(rdram)); }

void func_80051380(uint8_t* rdram, recomp_context* ctx) {
    // A zero here accepts at once and leaves RequestedAction untouched.
    if (call(func_80056118, rdram, ctx) == 0) return set_v0(ctx, 1);
    bool accept = false;
    switch (RequestedAction(rdram)) {
        case 8: {
            const auto kind = load<int16_t>(rdram, TargetObject(rdram));
            accept = (kind == kObjectFirstVital && vital(rdram, 0) <= kLowVital) || (kind == kObjectSecondVital && vital(rdram, 1) <= kLowVital) ||
                     kind == kObjectAlways;
            break;
        }
        case 9:
            if (call(func_80061F08, rdram, ctx) == 0) {
                // The result counts halfwords from PlaceTable, and the one tested lies 8 further
                // on: e = 100 gives byte offset 200 + 16 = 216.
                const auto e = static_cast<uint32_t>(call(func_80056C60, rdram, ctx, {TargetHotspot(rdram).get()}) & 0xFFFF);
                accept = load<int16_t>(rdram, PlaceTable + 2 * e + 2 * kPlaceAllowsNine) != 0;
            }
            break;
        default:
            break;
    }
    if (!accept) RequestedAction(rdram) = kNoRequest;
    set_v0(ctx, accept ? 1 : 0);
}

}  // extern "C"
