#include "game/audio/evtq.h"

#include <algorithm>
#include <vector>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

struct Reserve {
    GuestAddr queue;
    int32_t items;
};
// A handful of queues exist (one per player); a flat list needs no allocation once they do.
std::vector<Reserve> reserves;

int32_t reserve_of(GuestAddr queue) {
    for (const Reserve& r : reserves) {
        if (r.queue == queue) return r.items;
    }
    return 0;
}

// Whether the free list holds more than `count` items (walks at most count + 1 of them).
bool free_more_than(uint8_t* rdram, GuestAddr queue, int32_t count) {
    GuestAddr item = View<ListLink>(rdram, queue)[ListLink::next];
    for (int32_t n = 0; item != 0; ++n) {
        if (n >= count) return true;
        item = View<ListLink>(rdram, item)[ListLink::next];
    }
    return false;
}

GuestAddr pending_head(GuestAddr queue) { return queue + EventQueue::pendingList.offset; }

void insert(uint8_t* rdram, GuestAddr queue, GuestAddr item, int32_t delta) {
    const bool at_end = delta == EventAtEnd;
    GuestAddr prev = pending_head(queue);
    for (GuestAddr next = View<ListLink>(rdram, prev)[ListLink::next]; next != 0;
         next = View<ListLink>(rdram, next)[ListLink::next]) {
        const View<EventQueueItem> n(rdram, next);
        const int32_t next_delta = n[EventQueueItem::delta];
        if (delta < next_delta) {
            View<EventQueueItem>(rdram, item)[EventQueueItem::delta] = delta;
            n[EventQueueItem::delta] = wrap_sub(next_delta, delta);
            link_after(rdram, item, prev);
            return;
        }
        delta = wrap_sub(delta, next_delta);
        prev = next;
    }
    View<EventQueueItem>(rdram, item)[EventQueueItem::delta] = at_end ? 0 : delta;
    link_after(rdram, item, prev);
}

}  // namespace

namespace game::audio {

void set_event_queue_reserve(GuestAddr queue, int32_t items) {
    for (Reserve& r : reserves) {
        if (r.queue == queue) {
            r.items = items;
            return;
        }
    }
    reserves.push_back({queue, items});
}

bool post_event(uint8_t* rdram, GuestAddr queue, GuestAddr event, int32_t delta, Post kind) {
    const GuestAddr item = View<ListLink>(rdram, queue)[ListLink::next];
    if (item == 0) return false;
    if (kind == Post::kOrdinary) {
        const int32_t keep = reserve_of(queue);
        if (keep > 0 && !free_more_than(rdram, queue, keep)) return false;
    }
    unlink(rdram, item);
    const GuestAddr dst = item + EventQueueItem::event.offset;
    for (uint32_t i = 0; i < AudioEvent::kSize; i += 4) store<uint32_t>(rdram, dst + i, load<uint32_t>(rdram, event + i));
    insert(rdram, queue, item, delta);
    return true;
}

void remove_pending(uint8_t* rdram, GuestAddr queue, GuestAddr item) {
    const View<EventQueueItem> it(rdram, item);
    const GuestAddr next = it[EventQueueItem::link][ListLink::next];
    if (next != 0) View<EventQueueItem>(rdram, next)[EventQueueItem::delta] += it[EventQueueItem::delta].get();
    unlink(rdram, item);
    link_after(rdram, item, queue + EventQueue::freeList.offset);
}

int32_t ticks_to_micros(int64_t ticks, int32_t micros_per_tick) {
    const int64_t product = ticks * static_cast<int64_t>(micros_per_tick);
    return static_cast<int32_t>(std::clamp<int64_t>(product, 0, kLongestDelta));
}

}  // namespace game::audio

extern "C" {

void alEvtqNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx), items = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    for (uint32_t i = 0; i < EventQueue::kSize; i += 4) store<uint32_t>(rdram, queue + i, 0);
    set_event_queue_reserve(queue, 0);
    for (int32_t i = 0; i < count; ++i) {
        link_after(rdram, items + EventQueueItem::kSize * static_cast<uint32_t>(i), queue + EventQueue::freeList.offset);
    }
}

// Requests from other modules are never held back by the players' reserve.
void alEvtqPostEvent(uint8_t* rdram, recomp_context* ctx) {
    post_event(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)), Post::kReserved);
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
    set_v0(ctx, View<EventQueueItem>(rdram, item)[EventQueueItem::delta]);
}

void alEvtqFlush(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx);
    GuestAddr item = View<ListLink>(rdram, pending_head(queue))[ListLink::next];
    while (item != 0) {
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
