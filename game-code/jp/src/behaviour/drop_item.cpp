/*
 * Rolls for an item when the character shakes a certain kind of object, then moves the item
 * through the air until it has dropped out of range. func_80058824 does the roll and sets the
 * item's present flag; func_80058B4C sees that flag, places the item beside the character once,
 * and advances it on each later call. Clearing the present and active flags at the end makes the
 * item slot available for another roll.
 */
#include "game/behaviour/drop_item.h"

#include "game/audio/interface.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/events/script.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_assets.h"
#include "game/system/frame_timing.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
namespace flag = actor_flag;

constexpr uint32_t kShakeMotion = 299, kShakeFrame = 8;
constexpr int16_t kShakenKind = 5;
constexpr int32_t kShakeSound = 61;
constexpr uint32_t kChanceRecordBytes = 6;
constexpr uint32_t kShakeSoundPlayed = 0x1;

// Gives the column of a chance record for an x position. A boundary belongs to the zone on its
// right: -50 gives 1, 0 gives 2 and 50 gives 3.
uint32_t zone_of(float x) {
    if (x < -50.0f) return 0;
    if (x < 0.0f) return 1;
    if (x < 50.0f) return 2;
    return 3;
}

// True only on one exact frame of the shake motion, with an object of the right kind as target, no
// roll made yet and no item already present.
bool shaking(uint8_t* rdram, const Actor& c, const Actor& item) {
    if ((c[BehaviourActor::motion] & 0x1FFFu) != kShakeMotion) return false;
    const GuestAddr target = c[BehaviourActor::world_object];
    if (target == 0 || View<WorldObject>(rdram, target)[WorldObject::kind] != kShakenKind) return false;
    const GuestAddr record0 = c[BehaviourActor::sprites];
    if (record0 == 0 || View<SpriteRecord>(rdram, record0)[SpriteRecord::frame] != kShakeFrame) return false;
    return !actor_flag_set(c, flag::kShakeRolled) && !actor_flag_set(item, flag::kPresent);
}

}  // namespace

extern "C" {

void func_80058824(uint8_t* rdram, recomp_context* ctx) {
    if (CharacterObject(rdram) == 0 || BehaviourActorSlots(rdram, kDropItemSlot) == 0) return;
    const Actor c(rdram, CharacterObject(rdram));
    if (!actor_flag_set(c, flag::kShown)) return;
    const Actor item(rdram, BehaviourActorSlots(rdram, kDropItemSlot));
    if (!shaking(rdram, c, item)) return;
    // In an area without a chance record the rolled flag is not set, so this code can run again on
    // the same frame. This bit keeps the sound from repeating.
    if ((c[BehaviourActor::motion_once] & kShakeSoundPlayed) == 0) {
        call(func_800B9000, rdram, ctx, {kShakeSound});
        c[BehaviourActor::motion_once] = c[BehaviourActor::motion_once] | kShakeSoundPlayed;
    }
    const uint32_t zone = zone_of(c[BehaviourActor::x]);
    // Records are two area id bytes followed by four chances, one per zone. A zero in either id
    // byte ends the table.
    for (GuestAddr r = DropChanceTable;; r += kChanceRecordBytes) {
        if (!in_console_ram(r) || !in_console_ram(r + kChanceRecordBytes - 1)) {
            warn("drop chances: the table does not end inside memory");
            return;
        }
        const uint8_t id1 = load_byte(rdram, r), id2 = load_byte(rdram, r + 1);
        if (id1 == 0 || id2 == 0) return;
        if (!CurrentAreaId.is(rdram, id1, id2)) continue;
        // Set before the outcome is known, so a failed roll also uses up the attempt.
        set_actor_flags(c, flag::kShakeRolled);
        // The division drops the last digit: a random 347 becomes 34, which succeeds against a
        // chance of 35 but not against 34.
        if (RandomPerMille(rdram) / 10 < static_cast<int32_t>(load_byte(rdram, r + 2 + zone))) {
            set_actor_flags(item, flag::kPresent);
            ScriptTally(rdram) = ScriptTally(rdram) + 1u;
        }
    }
}

void func_80058B4C(uint8_t* rdram, recomp_context* ctx) {
    if (BehaviourActorSlots(rdram, kDropItemSlot) == 0) return;
    const Actor a(rdram, BehaviourActorSlots(rdram, kDropItemSlot));
    if (!actor_flag_set(a, flag::kPresent)) return;
    // The start values are set once. The active flag, set at the end of this block, sends later
    // calls straight to the movement.
    if (!actor_flag_set(a, flag::kActive)) {
        if (CharacterObject(rdram) == 0) return;
        const Actor c(rdram, CharacterObject(rdram));
        // For this actor start_x and start_y serve as horizontal and vertical speed, and motion_d
        // as the loss of vertical speed per unit of frame step.
        a[BehaviourActor::start_x] = 1.0f;
        a[BehaviourActor::start_y] = 8.0f;
        a[BehaviourActor::motion_d] = 0.5f;
        a[BehaviourActor::y] = c[BehaviourActor::y].get();
        // The item appears 48 units to the side the character faces and keeps that side in its own
        // mirrored flag, so a later turn of the character does not change its flight.
        if (!actor_flag_set(c, flag::kMirrored)) {
            a[BehaviourActor::x] = c[BehaviourActor::x] + 48.0f;
            clear_actor_flags(a, static_cast<uint32_t>(flag::kMirrored));
        } else {
            a[BehaviourActor::x] = c[BehaviourActor::x] - 48.0f;
            set_actor_flags(a, flag::kMirrored);
        }
        call(func_8004F3E8, rdram, ctx, {a.addr(), int32_t{kDropItemSpriteSet}, int32_t{kDropItemAnimation}, 6, 0});
        set_actor_flags(a, flag::kActive);
    }
    const float step = FrameStep(rdram);
    const float dx = a[BehaviourActor::start_x] * step;
    a[BehaviourActor::x] = actor_flag_set(a, flag::kMirrored) ? a[BehaviourActor::x] - dx : a[BehaviourActor::x] + dx;
    // The height uses the old speed, which is reduced afterwards. With a frame step of 1 the item
    // rises by 8, then 7.5, then 7, and its speed reaches zero after 16 steps.
    a[BehaviourActor::y] = a[BehaviourActor::y] + a[BehaviourActor::start_y] * step;
    a[BehaviourActor::start_y] = a[BehaviourActor::start_y] - a[BehaviourActor::motion_d] * step;
    float spin = static_cast<float>(static_cast<double>(a[BehaviourActor::rotation].get()) + static_cast<double>(step) * 8.0);
    // A single subtraction per call brings the angle back once it exceeds the limit.
    if (static_cast<double>(spin) > DropSpinLimit(rdram)) spin = static_cast<float>(static_cast<double>(spin) - DropSpinWrap(rdram));
    a[BehaviourActor::rotation] = spin;
    if (a[BehaviourActor::y] < -128.0f) {
        // Only these two bits go: the clear is written on the low word alone.
        a[BehaviourActor::flags] = a[BehaviourActor::flags] & ~(flag::kPresent | flag::kActive);
    }
}

}  // extern "C"
