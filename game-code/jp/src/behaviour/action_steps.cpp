/*
 * Gives behaviour threads the character's small movement steps: turning toward a point, rolling
 * for a stumble, closing a run, recoiling from a blow and waiting out a time. The routines take
 * the thread's descriptor as first argument and pass it on to the motions and waits they start.
 * Stumbles and runs raise the character's parameters, and a long enough gain queues a milestone
 * key.
 */
#include "game/behaviour/action_steps.h"

#include "game/audio/interface.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/vitals.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/status_screen.h"
#include "game/system/frame_timing.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

constexpr uint32_t kParamSpeed = 6, kParamStamina = 7, kParamSpeedMark = 40, kParamStaminaMark = 41;
constexpr int16_t kParamCap = 999, kSureFooted = 250, kMilestoneStep = 250;
constexpr int32_t kTripSound = 115;
constexpr int16_t kTripMotion = 152, kTripUpMotion = 153, kRecoilMotion = 233, kRecoilEndMotion = 234;
constexpr uint32_t kRunCountsAtMost = 100, kRunFramesPerPoint = 5;
constexpr uint32_t kTripClears = 0x04040000;
constexpr uint64_t kFacingMinusX = actor_flag::kMirrored;

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
Ref<int16_t> param(uint8_t* rdram, uint32_t k) { return {rdram, CharacterParamsPointer(rdram) + 2 * k}; }

// Adds and limits to 999, writing through the reference into the parameter table: 995 + 10 is 1005
// and is stored as 999. There is no lower limit.
void raise_capped(const Ref<int16_t>& p, int32_t by) {
    const auto v = static_cast<int16_t>(p.get() + by);
    p = v >= 1000 ? kParamCap : v;
}

GuestAddr pending_keys(uint8_t* rdram) { return PendingKeyTable(rdram); }

}  // namespace

extern "C" {

void func_80054198(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    const Actor c = character(rdram);
    // Gives 8 when the target lies at a smaller x than the character, otherwise 0. The XOR then
    // leaves the facing bit set when the present facing disagrees. With the target at 100, the
    // character at 150 and a flag word of 0, the result is 8 and the turn plays; it is also
    // returned in v0.
    const uint32_t side = as_float(a1(ctx)) - c[BehaviourActor::x] < 0.0f ? 8u : 0u;
    const uint32_t low = static_cast<uint32_t>(c[BehaviourActor::flags].get());
    const uint32_t t = (side ^ low) & static_cast<uint32_t>(kFacingMinusX);
    if (t != 0) call(func_800507AC, rdram, ctx, {descriptor, call(func_80056E88, rdram, ctx, {int32_t{kTurnReaction}, 0})});
    set_v0_u(ctx, t);
}

void func_80054264(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    int32_t p = param(rdram, kParamStamina);
    if (call(func_80059E28, rdram, ctx) == 1) return set_v0(ctx, 0);
    // Stamina above 250 brings no further benefit. A value of 100 stumbles on draws above 850, a
    // value of 250 or more only on draws above 1000.
    if (p > kSureFooted) p = kSureFooted;
    if (!(p + 750 < RandomPerMille(rdram))) return set_v0(ctx, 0);
    call(func_800B9000, rdram, ctx, {kTripSound});
    call(func_800507AC, rdram, ctx, {descriptor, int32_t{kTripMotion}});
    call(func_800507AC, rdram, ctx, {descriptor, int32_t{kTripUpMotion}});
    clear_actor_flags(character(rdram), kTripClears);
    // Each stumble raises stamina by 10, which makes the next one less likely.
    raise_capped(param(rdram, kParamStamina), 10);
    set_v0(ctx, 1);
}

void func_800543B0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    const Actor c = character(rdram);
    if (!actor_flag_set(c, kRunningFlag)) return;
    clear_actor_flags(c, static_cast<uint32_t>(kRunningFlag));
    // A wrapped counter gives a huge difference, which counts as the longest run.
    uint32_t n = load<uint32_t>(rdram, c.addr() + kRunEnd.offset) - load<uint32_t>(rdram, c.addr() + kRunStart.offset);
    // Converts the run into points: 43 frames give 8, and 137 are cut to 100 and give 20. The same
    // number raises both parameters and is passed on as a negative amount.
    if (n > kRunCountsAtMost) n = kRunCountsAtMost;
    n /= kRunFramesPerPoint;
    raise_capped(param(rdram, kParamSpeed), static_cast<int32_t>(n));
    raise_capped(param(rdram, kParamStamina), static_cast<int32_t>(n));
    call(func_80052508, rdram, ctx, {descriptor, -static_cast<int32_t>(n), 0});
    const GuestAddr keys = pending_keys(rdram);
    auto milestone_free = [&] { return call(func_8005A578, rdram, ctx) == 1 && load<int16_t>(rdram, keys) == 0; };
    // A milestone needs an empty key slot and a gain of 250 since the last mark, for instance from
    // 300 to 550. Speed is tried first; if it fills the slot, stamina keeps its old mark and can
    // qualify after a later run.
    if (milestone_free() && param(rdram, kParamSpeed) - param(rdram, kParamSpeedMark) >= kMilestoneStep) {
        param(rdram, kParamSpeedMark) = param(rdram, kParamSpeed).get();
        store<int16_t>(rdram, keys, kRunMilestoneSpeed);
    }
    if (milestone_free() && param(rdram, kParamStamina) - param(rdram, kParamStaminaMark) >= kMilestoneStep) {
        param(rdram, kParamStaminaMark) = param(rdram, kParamStamina).get();
        store<int16_t>(rdram, keys, kRunMilestoneStamina);
    }
}

void func_80054618(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    call(func_800507AC, rdram, ctx, {descriptor, int32_t{kRecoilMotion}});
    call(func_800507AC, rdram, ctx, {descriptor, int32_t{kRecoilEndMotion}});
    call(func_80052508, rdram, ctx, {descriptor, 0, 0});
    clear_actor_flags(character(rdram), static_cast<uint32_t>(kCollisionFlag));
}

void func_800578E8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr descriptor = a0(ctx);
    auto left = static_cast<int32_t>(a1(ctx));
    // A negative time returns at once, but 0 still waits one frame. With a frame step of 2, a time
    // of 3 goes to 1 and then -1, so two waits.
    if (left < 0) return;
    do {
        call(func_800499B0, rdram, ctx, {descriptor});
        left = wrap_sub(left, trunc_w(FrameStep(rdram).get()));
    } while (left >= 0);
}

void func_80057528(uint8_t*, recomp_context*) {}

}  // extern "C"
