// The event's cast: the table of live event actors and each actor's command ring, the queue of
// 16-bit command words through which the event script drives it.
#ifndef GAME_EVENTS_ACTOR_SLOTS_H
#define GAME_EVENTS_ACTOR_SLOTS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// An event actor is a Process of type 17 (its own GfxObject at +0, which a model-range actor
// uses as its figure); these are the fields the slots, the ring, the script and the actor use.
struct EventActor {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> flags{0x1A0};
    static constexpr Field<uint32_t> state{0x1A8};
    static constexpr Field<int32_t> id{0x1AC};
    static constexpr Field<float> pos(uint32_t axis) { return {0x1B0 + 4 * axis}; }
    static constexpr Field<float> fog_near{0x1B0}, fog_far{0x1B4};  // the viewpoint's
    static constexpr Field<float> read_cursor{0x1E8};
    static constexpr Field<float> write_cursor{0x1EC};
    static constexpr Field<float> limited_outstanding{0x1F0};  // 0xC027 commands not yet finished
    static constexpr Field<int16_t> last_command{0x208};
    static constexpr Field<uint16_t> palette{0x20A};           // 0xC002's word 5
    static constexpr Field<uint32_t> body{0x20C};              // EventActorBody, 0 = none
    static constexpr Field<uint32_t> ring{0x210};              // EventCommandRing, 0 = none
};
static_assert(fits<EventActor>(EventActor::ring));

namespace actor_state {
inline constexpr uint32_t kSetUp = 0x1, kRetired = 0x4, kCarriesPivot = 0x40, kCounted = 0x80, kBusy = 0x100;
}

// The actor's figure: its parts and their sprites, and the state of its motions and effects.
struct EventActorBody {
    static constexpr uint32_t kSize = 200;
    static constexpr Field<uint16_t> flags{0x0};
    static constexpr Field<uint16_t> kind{0x2};
    static constexpr Field<int16_t> palette{0x4};
    static constexpr Field<uint16_t> part_count{0x6};
    static constexpr Field<int32_t> drawn_parts{0x8};
    static constexpr Field<uint32_t> parts{0xC};    // GfxObject array, 352 bytes apart
    static constexpr Field<uint32_t> sprites{0x10};  // SpriteRecord array; a model's first node
    static constexpr Field<float> depth{0x14};
    static constexpr Field<float> spin(uint32_t axis) { return {0x18 + 4 * axis}; }
    static constexpr Field<float> alpha{0x24}, alpha_speed{0x28};
    // Sway 0 moves x, sway 1 moves y.
    static constexpr Field<float> sway_phase(uint32_t k) { return {0x2C + 0x10 * k}; }
    static constexpr Field<float> sway_speed(uint32_t k) { return {0x30 + 0x10 * k}; }
    static constexpr Field<float> sway_amplitude(uint32_t k) { return {0x34 + 0x10 * k}; }
    static constexpr Field<float> sway_offset(uint32_t k) { return {0x38 + 0x10 * k}; }
    static constexpr Field<float> cycle_timer{0x4C};
    static constexpr Field<uint16_t> cycle_period{0x50}, cycle_step{0x52};
    static constexpr Field<uint16_t> cycle_palette(uint32_t i) { return {0x54 + 2 * i}; }
    static constexpr Field<uint32_t> text{0x5C};    // the master actor's text-sprite record
    static constexpr Field<uint16_t> motion_attribute{0x60};
    static constexpr Field<uint16_t> action{0x62}, action_word{0x64}, action_target{0x66}, action_falling{0x68};
    static constexpr Field<float> velocity(uint32_t axis) { return {0x6C + 4 * axis}; }
    static constexpr Field<float> timer{0x78};
    static constexpr Field<uint32_t> bound{0x7C};    // BehaviourActor or WorldObject
    static constexpr Field<float> run_timer{0x80};
    static constexpr Field<uint16_t> run_period{0x84}, run_destination{0x86}, run_source{0x88}, run_length{0x8A};
    static constexpr Field<uint16_t> run_frames{0x8C}, run_frame{0x8E};
    static constexpr Field<int16_t> run_stride{0x90};
    static constexpr Field<int32_t> held_order_key{0x94};
    static constexpr Field<float> target_velocity(uint32_t axis) { return {0x98 + 4 * axis}; }
    static constexpr Field<float> velocity_acceleration(uint32_t axis) { return {0xA4 + 4 * axis}; }
    static constexpr Field<float> target_spin(uint32_t axis) { return {0xB0 + 4 * axis}; }
    static constexpr Field<float> spin_acceleration(uint32_t axis) { return {0xBC + 4 * axis}; }
};
static_assert(fits<EventActorBody>(EventActorBody::spin_acceleration(2)));

namespace body_flag {
inline constexpr uint16_t kActing = 0x1, kAnimating = 0x2, kShown = 0x4, kReleased = 0x8, kCueMotion = 0x10;
inline constexpr uint16_t kSpinning = 0x20, kFading = 0x40, kSwayX = 0x80, kSwayY = 0x100, kText = 0x200;
inline constexpr uint16_t kPaletteCycle = 0x400, kSilent = 0x800, kColourRuns = 0x1000;
}

// The master actor's text-sprite record: three temporary-heap blocks.
struct EventTextRecord {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<uint32_t> sprite{0x0}, list{0x4}, buffer{0x8};
};
static_assert(fits<EventTextRecord>(EventTextRecord::buffer));

inline constexpr uint32_t kEventActorSlotCount = 20;
inline constexpr GlobalArray<uint32_t, kEventActorSlotCount> EventActorSlots{0x8015F818};
inline constexpr Global<int32_t> EventActorSpawnId{0x8015F804};
inline constexpr Global<uint32_t> EventActorLastSlot{0x8015F80C};

inline constexpr int32_t kEventActorType = 17;
inline constexpr uint32_t kRingWords = 128;
inline constexpr uint32_t kRingBytes = 2 * kRingWords;

// Ids with a fixed role; actors of ids in [kBorrowedFiguresFirst, kBorrowedFiguresEnd) draw
// part objects they do not own.
inline constexpr uint16_t kMasterActorId = 0xFFFF;
inline constexpr uint16_t kViewActorId = 0x4001;
inline constexpr int32_t kBorrowedFiguresFirst = 0x4000, kBorrowedFiguresEnd = 0x8010;
inline bool owns_its_figure(int32_t id) { return id < kBorrowedFiguresFirst || id >= kBorrowedFiguresEnd; }

// The word at the actor's read cursor, without consuming it; false when the ring is empty.
bool event_ring_peek(uint8_t* rdram, GuestAddr actor, uint16_t& word);

}  // namespace game

extern "C" {
void func_8000D5A8(uint8_t* rdram, recomp_context* ctx);  // spawn actor a0
void func_8000D688(uint8_t* rdram, recomp_context* ctx);  // find actor a0
void func_8000D74C(uint8_t* rdram, recomp_context* ctx);  // free actor record a0
void func_8000D90C(uint8_t* rdram, recomp_context* ctx);  // reset the ring cursors
void func_8000D934(uint8_t* rdram, recomp_context* ctx);  // append a1 words at a2 to actor a0
void func_8000DA44(uint8_t* rdram, recomp_context* ctx);  // fetch a1 words into a2
}

#endif
