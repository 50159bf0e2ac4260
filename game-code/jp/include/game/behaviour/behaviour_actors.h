// The behaving actors: the 192-byte record of everything on screen that behaves (the character
// included), the sixteen actor slots, and the area set-up commands that fill them at each area
// entry.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_ACTORS_H
#define GAME_BEHAVIOUR_BEHAVIOUR_ACTORS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct BehaviourActor {
    static constexpr uint32_t kSize = 192;
    // Bits 32-63 in the word at +0, bits 0-31 in the word at +4.
    static constexpr Field<uint64_t> flags{0x00};
    static constexpr Field<uint8_t> action{0x08};
    static constexpr Field<float> x{0x0C};
    static constexpr Field<float> y{0x10};
    static constexpr Field<float> z{0x14};
    static constexpr Field<float> scale_x{0x18};
    static constexpr Field<float> scale_y{0x1C};
    static constexpr Field<float> rotation{0x20};
    static constexpr Field<float> start_x{0x24};  // motion values; the start position for area actors
    static constexpr Field<float> start_y{0x28};
    static constexpr Field<float> motion_c{0x2C};
    static constexpr Field<float> motion_d{0x30};
    static constexpr Field<float> facing{0x34};
    static constexpr Field<uint32_t> gfx_flags{0x38};
    static constexpr Field<uint32_t> order_key{0x3C};
    static constexpr Field<int32_t> alpha{0x40};
    static constexpr Field<uint32_t> motion_mode{0x44};
    static constexpr Field<int16_t> motion_result{0x48};
    static constexpr Field<uint16_t> motion{0x4A};
    static constexpr Field<uint32_t> gfx_objects{0x4C};
    static constexpr Field<uint32_t> sprites{0x50};
    static constexpr Field<uint32_t> geometry{0x58};
    static constexpr Field<uint32_t> world_object{0x5C};
    // The change an interaction makes to that world object: the sprite it will show, the
    // interaction kind (the low part of its new pose), the pose bit (0x8000 or 0), the end code
    // (0xFFFF none, 0 the interaction goes on after the change), and where the object goes
    // from the character after the change.
    static constexpr Field<uint16_t> interaction_sprite{0x60}, interaction_kind{0x62}, interaction_pose{0x64}, interaction_end{0x66};
    static constexpr Field<int16_t> interaction_dx{0x68}, interaction_dy{0x6A};
    static constexpr Field<uint32_t> node_copy{0x74};    // 18-byte RuleNode working copy
    static constexpr Field<uint32_t> result_copy{0x78};  // 24-byte RuleResult working copy
    static constexpr Field<int16_t> sprite_set{0x7C};
    static constexpr Field<uint8_t> descriptor{0x7E};  // its ActorThreads entry
    static constexpr Field<uint32_t> table{0x80};
    static constexpr Field<uint32_t> row{0x84};
    static constexpr Field<float> motion_value{0x88};
    static constexpr Field<int32_t> counter{0x9C};
    static constexpr Field<float> rate{0xA0};
    static constexpr Field<int16_t> tick{0xAC};  // the fight flags in area (3, 24)
    static constexpr Field<uint32_t> behaviour_code{0xB8};
    // The same words as the motions, the glide and the area actors use them.
    static constexpr Field<float> glide_velocity{0x24};
    static constexpr Field<float> fall_speed{0x28}, fall_acceleration{0x30};  // the character's fall
    static constexpr Field<float> glide_target{0x6C};
    static constexpr Field<uint32_t> glide_delay{0x88};
    static constexpr Field<uint32_t> blink_counter{0x8C};
    static constexpr Field<uint32_t> motion_once{0x98};  // one-shot bits of the current motion
    static constexpr Field<int32_t> fight_state{0xA4};
};
static_assert(fits<BehaviourActor>(BehaviourActor::behaviour_code));

namespace actor_flag {
inline constexpr uint64_t kActive = 1ull << 0;
inline constexpr uint64_t kMirrored = 1ull << 3;
inline constexpr uint64_t kAreaTenSeven = 1ull << 5;
inline constexpr uint64_t kStartMotion = 1ull << 20;
inline constexpr uint64_t kEntryOption = 1ull << 22;
inline constexpr uint64_t kAreaTenSevenB = 1ull << 24;
inline constexpr uint64_t kInUse = 1ull << 31;
inline constexpr uint64_t kActing = 1ull << 32;  // the action coroutine runs; the follow-ups wait
// What the frame's animation step, the motion starts and the per-frame logic keep.
inline constexpr uint64_t kAnimationEnded = 0x2;
inline constexpr uint64_t kStepped = 0x4;  // stepped or started in this frame
inline constexpr uint64_t kPostureP1 = 0x20, kPostureP2 = 0x40;
inline constexpr uint64_t kAnimationKind1 = 0x100, kAnimationKind2 = 0x200;
inline constexpr uint64_t kHoldFrames = 0x400;  // a multi-part animation kept on its frames; the character's idle mark
inline constexpr uint64_t kGlide = 0x800;
inline constexpr uint64_t kClockHeld = 0x1000;
inline constexpr uint64_t kWorldObjectTarget = 0x8000, kAtPlace = 0x10000;
inline constexpr uint64_t kInteractionPrepared = 0x80000;  // the change waits for its marked frame
inline constexpr uint64_t kBump = 0x40000;  // the character: bump reaction pending; an area actor: falling or lying
inline constexpr uint64_t kParkedAtExit = 0x200000;
inline constexpr uint64_t kWallsOff = 0x400000;  // the character's wall tests skipped; an area actor: swinging
inline constexpr uint64_t kPresent = 0x800000;
inline constexpr uint64_t kBob = 0x1000000;
inline constexpr uint64_t kStruck = 0x4000000;  // an area actor's stun; the character's contact lock
inline constexpr uint64_t kBlink = 0x8000000;   // the character's blink; an area actor: has lain 120 frames
inline constexpr uint64_t kShakeRolled = 0x10000000;
inline constexpr uint64_t kClockHeldB = 0x40000000;
inline constexpr uint64_t kClockHeldHigh = 0x8ull << 32;
inline constexpr uint64_t kShown = kActive | kPresent;  // either marks a present actor
}  // namespace actor_flag

// A clear masks with a 32-bit constant widened with zeros, so it also clears bits 32-63.
inline void set_actor_flags(const View<BehaviourActor>& a, uint64_t bits) { a[BehaviourActor::flags] = a[BehaviourActor::flags] | bits; }
inline void clear_actor_flags(const View<BehaviourActor>& a, uint32_t bits) {
    a[BehaviourActor::flags] = a[BehaviourActor::flags] & static_cast<uint64_t>(~bits);
}
inline bool actor_flag_set(const View<BehaviourActor>& a, uint64_t bit) { return (a[BehaviourActor::flags] & bit) != 0; }
// Whether the actor has its arrays of graphics objects and sprite records (a sprite set of no
// parts gives none).
inline bool actor_has_parts(const View<BehaviourActor>& a) { return a[BehaviourActor::gfx_objects] != 0 && a[BehaviourActor::sprites] != 0; }

inline constexpr uint32_t kActorSlotCount = 16;
inline constexpr GlobalArray<uint32_t, kActorSlotCount> BehaviourActorSlots{0x80180E80};
inline constexpr Global<uint32_t> OpponentObject{0x80180E70};
inline constexpr Global<int16_t> RequestedAction{0x801810F0};
inline constexpr Global<int32_t> IdleActivityTimer{0x801806CC};
inline constexpr Global<uint32_t> CharacterStartOrderKey{0x80180E4C};
// A new actor's y is the area loader's reference line (AreaReferenceZ, game/loops/area_views.h).
inline constexpr Global<float> AreaLayerShift{0x8018125C};
inline constexpr GlobalArray<uint32_t, 3, 12> AreaSetupWords{0x8018121C};  // 0x8018121C, 0x80181228, 0x80181234
inline constexpr GlobalArray<int16_t, 14> FightValues{0x80181280};
inline constexpr Global<uint16_t> StartMotionVariant{0x801812BA};
// The BGM the area loader kept is PreviousBgmId (game/loops/area_entry.h).
// The entry record the area's entry point fills (func_800047C8).
inline constexpr GuestAddr CharacterEntryRecord = 0x801561A0u;
inline constexpr Global<float> EntryX{0x801561A0}, EntryY{0x801561A4};
inline constexpr Global<uint16_t> EntryMirrored{0x801561B8}, EntryOption{0x801561BC};

// Game data.
inline constexpr GuestAddr AreaObjectPlacementTable = 0x800E28E4u;  // 10-byte records
inline constexpr GuestAddr AreaActorTable = 0x800E2A9Cu;            // 12-byte records
inline constexpr GuestAddr SpriteSetSizes = 0x800DA0D0u;            // one byte per set

struct AreaObjectPlacement {
    static constexpr uint32_t kSize = 10;
    static constexpr Field<int16_t> id1{0}, id2{2}, kind{4}, value_a{6}, value_b{8};
};
static_assert(fits<AreaObjectPlacement>(AreaObjectPlacement::value_b));

struct AreaActorRecord {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<int16_t> id1{0}, id2{2}, x{4}, y{6}, sprite_set{8}, facing{10};
};
static_assert(fits<AreaActorRecord>(AreaActorRecord::facing));

inline constexpr uint32_t kGfxObjectBytes = 352, kSpriteRecordBytes = 64;
inline constexpr uint32_t kRuleNodeBytes = 18, kRuleResultBytes = 24;

}  // namespace game

extern "C" {
void func_8005E19C(uint8_t* rdram, recomp_context* ctx);  // actors of slots 1-7, the two decorations
void func_8005D800(uint8_t* rdram, recomp_context* ctx);  // the character and its threads
void func_8005E474(uint8_t* rdram, recomp_context* ctx);  // actors of slots 8-15, the listed ones
void func_8005E908(uint8_t* rdram, recomp_context* ctx);  // a new actor record
void func_8005EB00(uint8_t* rdram, recomp_context* ctx);  // a free slot for a graphics object
void func_8005EC54(uint8_t* rdram, recomp_context* ctx);  // give an actor its sprite set
void func_8005EF24(uint8_t* rdram, recomp_context* ctx);  // the area's world objects
}

#endif
