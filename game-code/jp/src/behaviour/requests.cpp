/*
 * Records action requests and turns reaction ids into the motions that suit the character's
 * condition. The low-vital test is shared by the three small queries, and func_80056E88 uses one
 * of them to decide whether its variant table applies at all. Ids without a table row pass through
 * unchanged.
 */
#include "game/behaviour/requests.h"

#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/vitals.h"
#include "game/kit/call.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_engine.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

constexpr uint32_t kParamVariantSwitch = 23;
constexpr int16_t kVariantSwitchFrom = 900;
constexpr uint32_t kStrongVariantColumn = 2;

int16_t param(uint8_t* rdram, uint32_t k) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
// Without a parameter record (a bad set-up) the character counts as fit.
bool vital_low(uint8_t* rdram) { return CharacterParamsPointer(rdram) != 0 && (param(rdram, 0) <= kLowVital || param(rdram, 1) <= kLowVital); }

// A linear search over the 18 ids; the row number is also the row of ReactionVariantTable, so the
// two must keep the same order.
int variant_row(int32_t id) {
    for (int r = 0; r < 18; ++r)
        if (kReactionVariantIds[r] == id) return r;
    return -1;
}

}  // namespace

extern "C" {

void func_80055FB8(uint8_t* rdram, recomp_context* ctx) {
    if (CharacterObject(rdram) == 0) return;
    const Actor c(rdram, CharacterObject(rdram));
    const auto action = static_cast<int16_t>(a0(ctx));
    if (action == kRequestSpecial) {
        // Only the home areas answer the special request; elsewhere it is the neutral one.
        set_actor_flags(c, kSpecialRequestFlag);
        RequestedAction(rdram) = kNoRequest;
        // The flag is set before this call and withdrawn when the answer is 0, so the callee runs
        // with the request already marked.
        if (call(func_8005A578, rdram, ctx) == 0) clear_actor_flags(c, static_cast<uint32_t>(kSpecialRequestFlag));
        return;
    }
    clear_actor_flags(c, static_cast<uint32_t>(kSpecialRequestFlag));
    RequestedAction(rdram) = action;
}

void func_8005618C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, vital_low(rdram) ? 1 : 0); }

void func_800560A4(uint8_t* rdram, recomp_context* ctx) {
    if (vital_low(rdram)) return set_v0(ctx, 1);
    set_v0(ctx, call(func_80061E14, rdram, ctx));
}

void func_80056118(uint8_t* rdram, recomp_context* ctx) {
    if (vital_low(rdram)) return set_v0(ctx, 1);
    set_v0(ctx, call(func_80061F08, rdram, ctx));
}

// Bits 14 and 15 are carried over to the result, bit 13 is dropped, and the low 13 bits are the
// id: 0x801F is id 31 with flag 0x8000. The result is sign-extended, so that word comes back as
// -32737.
void func_80056E88(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = a0(ctx) & 0xFFFFu;
    const uint32_t flags = word & 0xC000u, id = word & 0x1FFFu;
    const bool collapse_switch = a1(ctx) != 0;
    auto result = [&](uint32_t v) { set_v0(ctx, static_cast<int16_t>(static_cast<uint16_t>(v))); };
    if (CharacterParamsPointer(rdram) == 0) return result(id | flags);
    const int32_t top = call(func_800560A4, rdram, ctx);
    if (top == 0 && param(rdram, kParamVariantSwitch) < kVariantSwitchFrom) return result(id | flags);
    const int32_t vital = call(func_800526C0, rdram, ctx);
    if (vital == -1 && collapse_switch) return set_v0(ctx, kCollapseMotion);
    int32_t column = call(func_80061D20, rdram, ctx);
    // A code of 24 becomes column 1, while 0 and 23 both give column 0. A switch parameter of 900
    // or more overrides this with column 2.
    column = column != 0 ? column - 23 : 0;
    if (param(rdram, kParamVariantSwitch) >= kVariantSwitchFrom) column = kStrongVariantColumn;
    const int row = variant_row(static_cast<int32_t>(id));
    if (row < 0) return result(id | flags);
    const GuestAddr at = ReactionVariantTable + kReactionVariantRowBytes * static_cast<uint32_t>(row) + 2 * static_cast<uint32_t>(column);
    const auto value = load<uint16_t>(rdram, at);
    const bool low = vital == 1 || vital == 2;
    // Ids 31 and 113 have fixed motions for vital 1 or 2, returned without the flag bits. Since
    // the row test comes first, they must be in the id table to get here.
    if (id == 31 && low) return set_v0(ctx, 112);
    if (id == 113) return low ? set_v0(ctx, 110) : set_v0(ctx, static_cast<int16_t>(value));
    result(value | flags);
}

// Maps motions 260 to 273 to their exits, 105 to 108: 263 is index 3 and gives 108. Other motions
// come back as they are, so callers need no range check.
void func_800574CC(uint8_t*, recomp_context* ctx) {
    static constexpr int16_t kExits[14] = {105, 106, 105, 108, 107, 108, 106, 107, 107, 108, 108, 105, 106, 105};
    const auto m = static_cast<int16_t>(a0(ctx));
    set_v0(ctx, m >= 260 && m <= 273 ? kExits[m - 260] : m);
}

}  // extern "C"
