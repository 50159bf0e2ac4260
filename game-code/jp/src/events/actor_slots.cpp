/*
 * Keeps the table of live event actors and the ring of 16-bit command words that each one owns.
 * Creating an actor passes its id through a shared variable, because the process's init runs
 * inside the create call, and fills the slot once that has succeeded. Senders append words to an
 * actor found by id; the actor's update peeks at the next word and its handlers take words out.
 * Teardown empties the slot first and then frees the figure, the body and the ring.
 */
#include "game/events/actor_slots.h"

#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/process.h"

using namespace game;

namespace {

using Actor = View<EventActor>;

// The cursors count upwards without wrapping, and the mask turns them into a slot: kRingWords + 1
// gives slot 1. This needs kRingWords to be a power of two.
uint32_t ring_slot(float cursor) { return static_cast<uint32_t>(trunc_w(cursor)) & (kRingWords - 1); }

// Compares only the low 16 bits of the id asked for and passes over retired actors.
// EventActorLastSlot is left at the last occupied slot looked at, even when nothing matches.
GuestAddr find_actor(uint8_t* rdram, uint32_t id) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        const GuestAddr actor = EventActorSlots(rdram, i);
        if (actor == 0) continue;
        EventActorLastSlot(rdram) = EventActorSlots.at(i);
        const Actor a(rdram, actor);
        if (a[EventActor::id] == static_cast<int32_t>(id & 0xFFFF) && (a[EventActor::state] & actor_state::kRetired) == 0) return actor;
    }
    return 0;
}

// Takes the field itself and zeroes it after freeing, so a second call on the same field does
// nothing.
void temp_free(uint8_t* rdram, recomp_context* ctx, const Ref<uint32_t>& word) {
    if (word != 0u) call(TempHeap_Free, rdram, ctx, {word.get()});
    word = 0u;
}

}  // namespace

namespace game {

// Reads the next word without consuming it. Equal cursors mean an empty queue; then, or without a
// ring, the answer is false and word is left unchanged.
bool event_ring_peek(uint8_t* rdram, GuestAddr actor, uint16_t& word) {
    const Actor a(rdram, actor);
    const float read = a[EventActor::read_cursor];
    if (read == a[EventActor::write_cursor] || a[EventActor::ring] == 0u) return false;
    word = load<uint16_t>(rdram, a[EventActor::ring] + 2 * ring_slot(read));
    return true;
}

}  // namespace game

extern "C" {

// Any non-zero create result leaves the slot free: -1 for a full table or a refused init, and
// 1 for a type without init (no actor could run without its ring).
void func_8000D5A8(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        if (EventActorSlots(rdram, i) != 0u) continue;
        EventActorLastSlot(rdram) = EventActorSlots.at(i);
        // Must be set before the create call, as func_8000DDE0 copies the id from here.
        EventActorSpawnId(rdram) = static_cast<int32_t>(a0(ctx));
        if (call(func_80004654, rdram, ctx, {kEventActorType}) != kProcessCreated) return set_v0(ctx, -1);
        EventActorSlots(rdram, i) = LastCreatedProcess(rdram).get();
        return set_v0(ctx, 0);
    }
    set_v0(ctx, -1);
}

void func_8000D688(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, find_actor(rdram, a0(ctx))); }

void func_8000D74C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = a0(ctx);
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        // The test for a null actor matters because empty slots hold 0 and would otherwise match
        // it.
        if (EventActorSlots(rdram, i) != actor || actor == 0) continue;
        EventActorSlots(rdram, i) = 0u;
        const Actor a(rdram, actor);
        a[EventActor::flags] = 0u;
        a[EventActor::state] = 0u;
        if (a[EventActor::body] != 0u) {
            const View<EventActorBody> body(rdram, a[EventActor::body]);
            // Parts are freed only for ids that own them; a layer actor's parts belong to the
            // layer group and a model actor's are the actor itself. Parts and sprites go before
            // the body that holds their addresses.
            if (owns_its_figure(a[EventActor::id])) temp_free(rdram, ctx, body[EventActorBody::parts]);
            temp_free(rdram, ctx, body[EventActorBody::sprites]);
            temp_free(rdram, ctx, a[EventActor::body]);
        }
        temp_free(rdram, ctx, a[EventActor::ring]);
        return set_v0(ctx, 0);
    }
    set_v0(ctx, -1);
}

void func_8000D90C(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    a[EventActor::write_cursor] = 0.0f;
    a[EventActor::read_cursor] = a[EventActor::write_cursor].get();
}

void func_8000D934(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr actor = find_actor(rdram, a0(ctx));
    if (actor == 0) return set_v0(ctx, -1);
    const Actor a(rdram, actor);
    const int32_t n = static_cast<int32_t>(a1(ctx));
    const GuestAddr words = a2(ctx), ring = a[EventActor::ring];
    for (int32_t i = 0; i < n; ++i) {
        const float write = a[EventActor::write_cursor];
        store<uint16_t>(rdram, ring + 2 * ring_slot(write), load<uint16_t>(rdram, words + 2 * static_cast<uint32_t>(i)));
        a[EventActor::write_cursor] = write + 1.0f;
    }
    set_v0(ctx, 0);
}

// Takes n words out of the ring into the buffer. If the ring runs dry first the answer is -1, and
// the words already copied stay consumed.
void func_8000DA44(uint8_t* rdram, recomp_context* ctx) {
    const Actor a(rdram, a0(ctx));
    const int32_t n = static_cast<int32_t>(a1(ctx));
    const GuestAddr buffer = a2(ctx);
    if (n < 1) return set_v0(ctx, 0);
    int32_t i = 0;
    while (a[EventActor::read_cursor] != a[EventActor::write_cursor]) {
        const float read = a[EventActor::read_cursor];
        store<uint16_t>(rdram, buffer + 2 * static_cast<uint32_t>(i), load<uint16_t>(rdram, a[EventActor::ring] + 2 * ring_slot(read)));
        a[EventActor::read_cursor] = read + 1.0f;
        if (++i == n) return set_v0(ctx, 0);
    }
    set_v0(ctx, -1);
}

}  // extern "C"
