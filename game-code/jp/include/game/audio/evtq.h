// The players' timed event queue: a delta list of 16-byte events over a fixed pool of items,
// each pending item holding the time from the one before it.
#ifndef GAME_AUDIO_EVTQ_H
#define GAME_AUDIO_EVTQ_H

#include <cstdint>

#include "game/audio/synth.h"
#include "game/kit/guest.h"

namespace game {

// One event; the type decides what the payload words mean (the players define them).
struct AudioEvent {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int16_t> type{0x00};
    static constexpr Field<uint32_t> word1{0x04};
    static constexpr Field<uint32_t> word2{0x08};
    static constexpr Field<uint32_t> word3{0x0C};
    // MIDI and meta payloads.
    static constexpr Field<uint32_t> ticks{0x04};
    static constexpr Field<uint8_t> status{0x08};
    static constexpr Field<uint8_t> byte1{0x09};
    static constexpr Field<uint8_t> byte2{0x0A};
    static constexpr Field<uint8_t> tempoHigh{0x0B};
    static constexpr Field<uint8_t> tempoMid{0x0C};
    static constexpr Field<uint8_t> tempoLow{0x0D};
    static constexpr Field<uint32_t> duration{0x0C};
};
static_assert(fits<AudioEvent>(AudioEvent::duration));

struct EventQueue {
    static constexpr uint32_t kSize = 20;
    static constexpr SubRecord<ListLink> freeList{0x00};
    static constexpr SubRecord<ListLink> pendingList{0x08};
    static constexpr Field<int32_t> unused{0x10};
};

struct EventQueueItem {
    static constexpr uint32_t kSize = 28;
    static constexpr SubRecord<ListLink> link{0x00};
    static constexpr Field<int32_t> delta{0x08};
    static constexpr SubRecord<AudioEvent> event{0x0C};
};
static_assert(fits<EventQueueItem>(EventQueueItem::event));

// Delta that appends an event after every pending one.
inline constexpr int32_t EventAtEnd = 0x7FFFFFFF;
// The longest delta the players post: longer products saturate here (EventAtEnd means more).
inline constexpr int32_t kLongestDelta = 0x7FFFFFFE;

namespace audio {

// Posts `event`; returns false (with nothing changed) when the queue has no free item.
bool post_event(uint8_t* rdram, GuestAddr queue, GuestAddr event, int32_t delta);
// Whether a post would find a free item.
bool event_queue_has_room(uint8_t* rdram, GuestAddr queue);
// Takes the first pending item out and returns it to the free list (its delta passes on to the
// item after it, so later events keep their times). `item` must be pending in `queue`.
void remove_pending(uint8_t* rdram, GuestAddr queue, GuestAddr item);
// Saturating ticks x microseconds per tick, never beyond kLongestDelta, never below 0.
int32_t ticks_to_micros(int64_t ticks, int32_t micros_per_tick);

}  // namespace audio
}  // namespace game

extern "C" {
void alEvtqNew(uint8_t* rdram, recomp_context* ctx);
void alEvtqPostEvent(uint8_t* rdram, recomp_context* ctx);
void alEvtqNextEvent(uint8_t* rdram, recomp_context* ctx);
void alEvtqFlush(uint8_t* rdram, recomp_context* ctx);
void alEvtqFlushType(uint8_t* rdram, recomp_context* ctx);
}

#endif
