/*
 * Keeps timed audio events in a linked list in guest memory, where an item's delta counts from the
 * item before it, so the head's delta is the wait until the next event. Items move between two
 * lists of one queue: posting takes one from the free list and inserts it by time, while reading,
 * flushing or removing gives it back. alEvtqNew must run first, since it stocks the free list and
 * nothing here allocates items later.
 */
#include "game/audio/evtq.h"

#include <algorithm>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

GuestAddr pending_head(GuestAddr queue) { return queue + EventQueue::pendingList.offset; }

// Walks the list, reducing delta by the items passed. With pending deltas 10 and 5, inserting 12
// leaves 2 after the first item; 2 < 5, so the new item stores 2 and its successor drops to 3.
void insert(uint8_t* rdram, GuestAddr queue, GuestAddr item, int32_t delta) {
    const bool at_end = delta == EventAtEnd;
    GuestAddr prev = pending_head(queue);
    for (GuestAddr next = View<ListLink>(rdram, prev)[ListLink::next]; next != 0;
         next = View<ListLink>(rdram, next)[ListLink::next]) {
        const View<EventQueueItem> n(rdram, next);
        const int32_t next_delta = n[EventQueueItem::delta];
        // The comparison is strict, so an event due at the same moment as a queued one goes behind
        // it.
        if (delta < next_delta) {
            View<EventQueueItem>(rdram, item)[EventQueueItem::delta] = delta;
            n[EventQueueItem::delta] = wrap_sub(next_delta, delta);
            link_after(rdram, item, prev);
            return;
        }
        delta = wrap_sub(delta, next_delta);
        prev = next;
    }
    // at_end was taken before the walk because delta has been reduced by now; such an item is due
    // together with the last one.
    View<EventQueueItem>(rdram, item)[EventQueueItem::delta] = at_end ? 0 : delta;
    link_after(rdram, item, prev);
}

}  // namespace

namespace game::audio {

// Reads the free list's head at the queue's own address, which relies on freeList lying at offset
// 0 of EventQueue.
bool event_queue_has_room(uint8_t* rdram, GuestAddr queue) { return View<ListLink>(rdram, queue)[ListLink::next] != 0; }

bool post_event(uint8_t* rdram, GuestAddr queue, GuestAddr event, int32_t delta) {
    const GuestAddr item = View<ListLink>(rdram, queue)[ListLink::next];
    if (item == 0) return false;
    // The item must leave the free list before insert links it into the pending one, as both use
    // the same link field.
    unlink(rdram, item);
    const GuestAddr dst = item + EventQueueItem::event.offset;
    for (uint32_t i = 0; i < AudioEvent::kSize; i += 4) store<uint32_t>(rdram, dst + i, load<uint32_t>(rdram, event + i));
    insert(rdram, queue, item, delta);
    return true;
}

void remove_pending(uint8_t* rdram, GuestAddr queue, GuestAddr item) {
    const View<EventQueueItem> it(rdram, item);
    const GuestAddr next = it[EventQueueItem::link][ListLink::next];
    // The successor inherits the removed wait so later events keep their times: taking the middle
    // out of 10, 2, 3 leaves 10, 5.
    if (next != 0) View<EventQueueItem>(rdram, next)[EventQueueItem::delta] += it[EventQueueItem::delta].get();
    unlink(rdram, item);
    link_after(rdram, item, queue + EventQueue::freeList.offset);
}

int32_t ticks_to_micros(int64_t ticks, int32_t micros_per_tick) {
    // Multiplied in 64 bits so that a long wait is held to kLongestDelta instead of wrapping; a
    // negative product becomes 0.
    const int64_t product = ticks * static_cast<int64_t>(micros_per_tick);
    return static_cast<int32_t>(std::clamp<int64_t>(product, 0, kLongestDelta));
}

}  // namespace game::audio

extern "C" {

void alEvtqNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx), items = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    for (uint32_t i = 0; i < EventQueue::kSize; i += 4) store<uint32_t>(rdram, queue + i, 0);
    for (int32_t i = 0; i < count; ++i) {
        link_after(rdram, items + EventQueueItem::kSize * static_cast<uint32_t>(i), queue + EventQueue::freeList.offset);
    }
}

void alEvtqPostEvent(uint8_t* rdram, recomp_context* ctx) {
    post_event(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)));
}

void alEvtqNextEvent(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx), out = a1(ctx);
    const GuestAddr item = View<ListLink>(rdram, pending_head(queue))[ListLink::next];
    if (item == 0) {
        View<AudioEvent>(rdram, out)[AudioEvent::type] = int16_t{-1};
        set_v0(ctx, 0);
        return;
    }
    unlink(rdram, item);
    const GuestAddr src = item + EventQueueItem::event.offset;
    for (uint32_t i = 0; i < AudioEvent::kSize; i += 4) store<uint32_t>(rdram, out + i, load<uint32_t>(rdram, src + i));
    link_after(rdram, item, queue + EventQueue::freeList.offset);
    // The successor needs no adjustment, because its delta already counts from the event being
    // returned.
    set_v0(ctx, View<EventQueueItem>(rdram, item)[EventQueueItem::delta]);
}

void alEvtqFlush(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx);
    GuestAddr item = View<ListLink>(rdram, pending_head(queue))[ListLink::next];
    while (item != 0) {
        // Saved first, because relinking makes the item's own next point into the free list.
        const GuestAddr next = View<ListLink>(rdram, item)[ListLink::next];
        unlink(rdram, item);
        link_after(rdram, item, queue + EventQueue::freeList.offset);
        item = next;
    }
}

void alEvtqFlushType(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx);
    const int16_t type = static_cast<int16_t>(a1(ctx));
    GuestAddr item = View<ListLink>(rdram, pending_head(queue))[ListLink::next];
    while (item != 0) {
        const View<EventQueueItem> it(rdram, item);
        const GuestAddr next = it[EventQueueItem::link][ListLink::next];
        if (it[EventQueueItem::event][AudioEvent::type] == type) remove_pending(rdram, queue, item);
        item = next;
    }
}

}  // extern "C"
