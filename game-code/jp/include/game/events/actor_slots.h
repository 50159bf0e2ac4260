// The event's cast: the table of live event actors and each actor's command ring, the queue of
// 16-bit command words through which the event script drives it.
#ifndef GAME_EVENTS_ACTOR_SLOTS_H
#define GAME_EVENTS_ACTOR_SLOTS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// An event actor is a Process of type 17; these are the fields the slots, the ring and the
// script use.
struct EventActor {
    static constexpr uint32_t kSize = 568;
    static constexpr Field<uint32_t> flags{0x1A0};
    static constexpr Field<uint32_t> state{0x1A8};
    static constexpr Field<int32_t> id{0x1AC};
    static constexpr Field<float> read_cursor{0x1E8};
    static constexpr Field<float> write_cursor{0x1EC};
    static constexpr Field<float> limited_outstanding{0x1F0};  // 0xC027 commands not yet finished
    static constexpr Field<uint32_t> body{0x20C};              // EventActorBody, 0 = none
    static constexpr Field<uint32_t> ring{0x210};              // EventCommandRing, 0 = none
};
static_assert(fits<EventActor>(EventActor::ring));

namespace actor_state {
inline constexpr uint32_t kRetired = 0x4, kBusy = 0x100;
}

// The actor's figure: its parts, their sprites and the master actor's text.
struct EventActorBody {
    static constexpr uint32_t kSize = 200;
    static constexpr Field<uint16_t> flags{0x0};
    static constexpr Field<uint16_t> sprite_count{0x6};
    static constexpr Field<uint16_t> drawn_parts{0x8};
    static constexpr Field<uint32_t> parts{0xC};    // GfxObject array, 352 bytes apart
    static constexpr Field<uint32_t> sprites{0x10};  // SpriteRecord array
    static constexpr Field<uint32_t> text{0x5C};    // the master actor's text-sprite record
};
static_assert(fits<EventActorBody>(EventActorBody::text));

namespace body_flag {
inline constexpr uint16_t kActing = 0x1, kText = 0x200;
}

// The master actor's text-sprite record: three temporary-heap blocks.
struct EventTextRecord {
    static constexpr uint32_t kSize = 12;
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
