/*
 * Creates the behaviour threads and lets them take turns by passing a message from one to the
 * next. The character, the actors and the worker have fixed descriptors, while actions run as
 * coroutines whose descriptors come from the heap and are listed in a small pool. func_80049544
 * chooses who gets the message next, and sends it to the handoff queue when there is no receiver.
 * func_8004BA04 ties this together: it starts a coroutine, passes turns while waiting for its end
 * message, then destroys it. The pool list and CoroutineSlotMask describe the same entries and
 * must change together.
 */
#include "game/behaviour/behaviour_threads.h"

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/system/os_records.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/world/frame_services.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

using Descriptor = View<BehaviourThread>;

// GameStateFlags bit 1: while an area entry is pending the frame goes straight back.
constexpr int16_t kFrameHeld = game_flag::kAreaEntryPending;


Descriptor descriptor(uint8_t* rdram, GuestAddr addr) { return Descriptor(rdram, addr); }
uint32_t slot_of(const Descriptor& d) { return d[BehaviourThread::slot]; }
bool in_area(uint8_t* rdram, int16_t a, int16_t b) { return CurrentAreaId.is(rdram, a, b); }

// A thread on a descriptor, as every creator makes it; false when no slot was free (then the
// descriptor names no slot and is not running).
bool create_on(uint8_t* rdram, recomp_context* ctx, const Descriptor& d, GuestAddr entry, int32_t priority,
               const GuestAddr* actor) {
    const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {entry, d.addr(), priority});
    // The slot number is used as an index into the thread slots and stored in one byte, so a
    // number outside the table is treated like a failed creation.
    if (slot < 0 || static_cast<uint32_t>(slot) >= kThreadSlotCount) {
        warn("behaviour thread 0x%08X: no free thread slot; the thread does not run", d.addr());
        d[BehaviourThread::slot] = kNoFreeSlot;
        d[BehaviourThread::running] = uint8_t{0};
        return false;
    }
    const uint32_t s = static_cast<uint32_t>(slot);
    d[BehaviourThread::slot] = static_cast<uint8_t>(s);
    call(func_800C0988, rdram, ctx, {s});
    d[BehaviourThread::priority] = priority;
    d[BehaviourThread::slot_address] = static_cast<uint32_t>(call(Thread_GetPtr, rdram, ctx, {s}));
    // The actor is written before Thread_Start, because the new thread can read it as soon as it
    // runs. A null pointer, as for the worker, leaves the word as it was.
    if (actor != nullptr) ThreadSlots(rdram, s)[ThreadSlot::actor] = *actor;
    d[BehaviourThread::running] = uint8_t{1};
    call(Thread_Start, rdram, ctx, {s});
    return true;
}

// The pool entry holding `child`, or -1 when the pool does not list it.
int32_t pool_entry_of(uint8_t* rdram, GuestAddr child) {
    // Free pool entries hold 0, so without this test a null child would match the first free
    // entry.
    if (child == 0) return -1;
    for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) {
        if (CoroutineThreads(rdram, i) == child) return static_cast<int32_t>(i);
    }
    return -1;
}

// Does not block, so the thread passing its turn cannot get stuck on the receiver's queue.
void post_token(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    call(Thread_SendMesgNoBlock, rdram, ctx, {slot, kRetraceRecord});
}

// Ends the passing of turns by sending the same record to the shared handoff queue instead of a
// thread.
void hand_back(uint8_t* rdram, recomp_context* ctx) {
    call(Thread_SendMsg, rdram, ctx, {BehaviourHandoffQueue, kRetraceRecord, kNoBlock});
}

// The smallest slot number below `bound` among the running actor threads, or -1.
int32_t smallest_actor_slot(uint8_t* rdram, uint32_t bound) {
    uint32_t best = bound;
    for (uint32_t i = 0; i < kActorThreadCount; ++i) {
        const Descriptor d = ActorThreads(rdram, i);
        if (d[BehaviourThread::running] != 0 && slot_of(d) < best) best = slot_of(d);
    }
    return best < bound ? static_cast<int32_t>(best) : -1;
}

// Unlike the actor search, this does not look at a running mark: a nonzero pool entry counts, so
// an entry must be cleared when its coroutine is destroyed.
int32_t smallest_coroutine_slot(uint8_t* rdram, uint32_t bound) {
    uint32_t best = bound;
    for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) {
        const GuestAddr c = CoroutineThreads(rdram, i);
        if (c != 0 && slot_of(descriptor(rdram, c)) < best) best = slot_of(descriptor(rdram, c));
    }
    return best < bound ? static_cast<int32_t>(best) : -1;
}

// True means that the message has already been posted, not just that a receiver exists. Callers
// chain these with || so that one thread at most receives it.
bool pass_to_actor(uint8_t* rdram, recomp_context* ctx, uint32_t bound) {
    return call(func_8004975C, rdram, ctx, {bound}) != 0;
}
bool pass_to_coroutine(uint8_t* rdram, recomp_context* ctx, uint32_t bound) {
    return call(func_800498CC, rdram, ctx, {bound}) != 0;
}

// The address is checked before it is read because the word may be 0 or otherwise no valid
// address; such a message does not count as the end.
bool is_end_message(uint8_t* rdram, GuestAddr message) {
    return recomp::guest::is_valid_range(message, 2) && View<SysMessage>(rdram, message)[SysMessage::type] == kMsgBehaviour;
}

}  // namespace

extern "C" {

// Areas (3, 1) and (3, 24) have their own entry routines; elsewhere the ordinary one is used. The
// area is looked at here only, so a running thread keeps the entry it was created with.
void func_80048F80(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr entry = kCharacterEntry;
    if (in_area(rdram, 3, 1)) {
        entry = kRaceCharacterEntry;
    } else if (in_area(rdram, 3, 24)) {
        entry = kFightCharacterEntry;
    }
    const GuestAddr actor = CharacterObject(rdram);
    create_on(rdram, ctx, descriptor(rdram, CharacterThread), entry, kActorPriority, &actor);
}

// Index 7 (actors of slots 7 and 15) has no descriptor: its place holds the button masks and
// the worker's descriptor.
void func_800490C0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr entry = a0(ctx), actor = a1(ctx);
    const uint32_t index = View<BehaviourActor>(rdram, actor)[BehaviourActor::descriptor];
    if (index >= kActorThreadCount) {
        warn("actor 0x%08X: descriptor index %u has no actor thread; none started", actor, index);
        return;
    }
    create_on(rdram, ctx, ActorThreads(rdram, index), entry, kActorPriority, &actor);
}

void func_800491A0(uint8_t* rdram, recomp_context* ctx) {
    create_on(rdram, ctx, descriptor(rdram, WorkerThread), kWorkerEntry, kWorkerPriority, nullptr);
}

// Starts a coroutine for a parent descriptor and returns 1, or 0 when the pool, the heap or the
// thread slots are exhausted. Each failure undoes what was claimed before it. The fifth and sixth
// arguments come from the guest stack, as only four fit in registers.
void func_80049230(uint8_t* rdram, recomp_context* ctx) {
    const Descriptor parent = descriptor(rdram, a0(ctx));
    const GuestAddr entry = a1(ctx);
    const auto first = static_cast<int16_t>(a2(ctx)), second = static_cast<int16_t>(a3(ctx));
    const auto third = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    const GuestAddr actor = stack_arg(rdram, ctx, 1);

    const uint8_t mask = CoroutineSlotMask(rdram);
    uint32_t i = 0;
    while (i < kCoroutinePoolSize && (mask & (1u << i)) != 0) ++i;
    if (i == kCoroutinePoolSize) return set_v0(ctx, 0);
    const auto bit = static_cast<uint8_t>(1u << i);
    // The entry is claimed before anything else can fail, so both failure paths below have to
    // clear the bit again.
    CoroutineSlotMask(rdram) = static_cast<uint8_t>(mask | bit);

    const GuestAddr child = heap_alloc(rdram, ctx, BehaviourThread::kSize);
    if (child == 0) {
        warn("coroutine: no heap for its descriptor; the action does not run");
        CoroutineSlotMask(rdram) &= static_cast<uint8_t>(~bit);
        return set_v0(ctx, 0);
    }
    CoroutineThreads(rdram, i) = child;
    // One below the parent, so that the parent can go on to its wait before the coroutine takes
    // the processor.
    const int32_t priority = wrap_sub(parent[BehaviourThread::priority], 1);
    const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {entry, child, priority});
    if (slot < 0 || static_cast<uint32_t>(slot) >= kThreadSlotCount) {
        warn("coroutine: no free thread slot; the action does not run");
        // Undone in full: the descriptor is freed, and the list entry and its bit are cleared, so
        // the searches do not meet a freed descriptor.
        heap_release(rdram, ctx, child);
        CoroutineThreads(rdram, i) = 0u;
        CoroutineSlotMask(rdram) &= static_cast<uint8_t>(~bit);
        return set_v0(ctx, 0);
    }
    const uint32_t s = static_cast<uint32_t>(slot);
    const Descriptor d = descriptor(rdram, child);
    d[BehaviourThread::slot] = static_cast<uint8_t>(s);
    call(func_800C0988, rdram, ctx, {s});
    d[BehaviourThread::priority] = priority;
    d[BehaviourThread::slot_address] = static_cast<uint32_t>(call(Thread_GetPtr, rdram, ctx, {s}));
    // Parent and child point at each other. The parent has room for one link, so a coroutine has
    // to be destroyed through func_80049438 before the same parent starts another.
    d[BehaviourThread::link] = parent.addr();

    const View<ThreadSlot> words = ThreadSlots(rdram, s);
    // The arguments travel in the thread slot and must be there before Thread_Start lets the
    // coroutine read them.
    words[ThreadSlot::first_arg] = first;
    words[ThreadSlot::second_arg] = second;
    words[ThreadSlot::third_arg] = third;
    // Kept so that func_80049438 can find the pool entry from the slot without a search.
    words[ThreadSlot::pool_entry] = static_cast<int16_t>(i);
    words[ThreadSlot::actor] = actor;

    parent[BehaviourThread::link] = child;
    call(Thread_Start, rdram, ctx, {s});
    set_v0(ctx, 1);
}

// Only a link the pool still lists is destroyed, so a stale link destroys nothing.
void func_80049438(uint8_t* rdram, recomp_context* ctx) {
    const Descriptor parent = descriptor(rdram, a0(ctx));
    const GuestAddr child = parent[BehaviourThread::link];
    if (pool_entry_of(rdram, child) < 0) {
        warn("coroutine of 0x%08X: the link 0x%08X names no coroutine of the pool; nothing destroyed", parent.addr(), child);
        return;
    }
    const Descriptor d = descriptor(rdram, child);
    // The thread goes first, since its descriptor is about to be released.
    call(Thread_DestroyThread, rdram, ctx, {slot_of(d)});
    const GuestAddr slot = d[BehaviourThread::slot_address];
    // The slot address is checked before the entry number is read through it; a bad address gives
    // -1 and leads to the search below.
    int32_t i = recomp::guest::is_valid_range(slot + ThreadSlot::pool_entry.offset, 2)
                    ? View<ThreadSlot>(rdram, slot)[ThreadSlot::pool_entry].get()
                    : -1;
    // The number from the slot is used only if that entry really holds this child. Otherwise the
    // pool is searched, which finds it because the child was listed on entry.
    if (i < 0 || static_cast<uint32_t>(i) >= kCoroutinePoolSize || CoroutineThreads(rdram, static_cast<uint32_t>(i)) != child) {
        i = pool_entry_of(rdram, child);
    }
    const uint32_t entry = static_cast<uint32_t>(i);
    heap_release(rdram, ctx, CoroutineThreads(rdram, entry));
    // List entry and bit are cleared together. The parent's link is left as it is; the pool test
    // at the top deals with it on a later call.
    CoroutineThreads(rdram, entry) = 0u;
    CoroutineSlotMask(rdram) &= static_cast<uint8_t>(~(1u << entry));
}

// The turn is passed on only while BehaviourSyncFlag is set, and before func_80032410, which is
// called in both cases.
void func_800499B0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr own = a0(ctx);
    if (BehaviourSyncFlag(rdram) != 0u) call(func_80049544, rdram, ctx, {own});
    call(func_80032410, rdram, ctx, {own});
}

// Passes the turn on according to who is giving it up, recognised by slot number. The character
// offers it to the actors and then to the coroutines, an actor to lower actor slots and then to
// the coroutines, and a coroutine to lower coroutine slots. If nobody takes it, it goes to the
// handoff queue.
void func_80049544(uint8_t* rdram, recomp_context* ctx) {
    const Descriptor own = descriptor(rdram, a0(ctx));
    // While an area entry is pending no other behaviour thread gets a turn.
    if ((GameStateFlags(rdram) & kFrameHeld) != 0) return hand_back(rdram, ctx);
    const uint32_t slot = slot_of(own);
    const Descriptor character = descriptor(rdram, CharacterThread);
    bool as_character = slot == slot_of(character);
    // The worker gives its turn to the character if that thread runs; if not, it chooses as the
    // character would, so the actors are still reached.
    if (slot == load<uint8_t>(rdram, WorkerThread)) {
        if (character[BehaviourThread::running] != 0) return post_token(rdram, ctx, slot_of(character));
        as_character = true;
    }
    if (as_character) {
        if (pass_to_actor(rdram, ctx, kAnySlot) || pass_to_coroutine(rdram, ctx, kAnySlot)) return;
        return hand_back(rdram, ctx);
    }
    if (call(func_8004984C, rdram, ctx, {own.addr()}) != 0) {
        // The actor's own slot is the bound for other actors, but coroutines are offered the turn
        // without that limit.
        if (pass_to_actor(rdram, ctx, slot) || pass_to_coroutine(rdram, ctx, kAnySlot)) return;
        return hand_back(rdram, ctx);
    }
    // Its own slot as the bound means that a coroutine in slot 9 can pass to one in slot 6, but
    // not back to itself or upwards.
    if (pass_to_coroutine(rdram, ctx, slot)) return;
    hand_back(rdram, ctx);
}

// Compares slot numbers, not descriptor addresses, and skips descriptors that are not running,
// because an old slot number may by now belong to another thread.
void func_8004984C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = slot_of(descriptor(rdram, a0(ctx)));
    for (uint32_t i = 0; i < kActorThreadCount; ++i) {
        const Descriptor d = ActorThreads(rdram, i);
        if (d[BehaviourThread::running] != 0 && slot_of(d) == slot) return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}

// The bound is cut to its low byte, the width in which slots are stored. A result of 1 tells the
// caller that its turn is gone.
void func_8004975C(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = smallest_actor_slot(rdram, a0(ctx) & 0xFFu);
    if (slot < 0) return set_v0(ctx, 0);
    post_token(rdram, ctx, static_cast<uint32_t>(slot));
    set_v0(ctx, 1);
}

// The coroutine counterpart of func_8004975C, with the same bound and result.
void func_800498CC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t slot = smallest_coroutine_slot(rdram, a0(ctx) & 0xFFu);
    if (slot < 0) return set_v0(ctx, 0);
    post_token(rdram, ctx, static_cast<uint32_t>(slot));
    set_v0(ctx, 1);
}

// Runs an action as a coroutine and returns when it is over, so it has to be called on the thread
// of the actor concerned: that thread's queue is the one waited on.
void func_8004BA04(uint8_t* rdram, recomp_context* ctx) {
    const auto action = static_cast<int16_t>(a0(ctx));
    const uint32_t bank = a1(ctx), listening = a2(ctx);
    const GuestAddr actor = a3(ctx);
    GuestAddr caller = CharacterThread;
    // The character has its own descriptor; other actors are found by index, which must be checked
    // before it is used to form an address.
    if (actor != CharacterObject(rdram)) {
        const uint32_t index = View<BehaviourActor>(rdram, actor)[BehaviourActor::descriptor];
        if (index >= kActorThreadCount) {
            warn("action %d of actor 0x%08X: descriptor index %u has no thread; the action does not run", action, actor, index);
            return;
        }
        caller = ActorThreads.at(index);
    }
    const Descriptor d = descriptor(rdram, caller);
    const uint32_t slot = slot_of(d);
    // func_80098754 is its counterpart for the same slot and is called on both ways out below; a
    // new exit would need it too.
    call(func_800989BC, rdram, ctx, {slot});
    // The values are cut to 16 bits and widened with their sign, so 0xFFFF arrives as -1.
    const bool started = call(func_80049230, rdram, ctx,
                              {caller, kActionCoroutineEntry, int32_t{action}, int32_t{static_cast<int16_t>(bank)},
                               int32_t{static_cast<int16_t>(listening)}, actor}) != 0;
    if (!started) {
        // No end message will come: the caller goes on at once, as it was.
        warn("action %d: every coroutine of the pool is in use; the action does not run", action);
        call(func_80098754, rdram, ctx, {slot});
        call(Thread_ResetMqValidCount, rdram, ctx, {slot});
        return;
    }
    call(Thread_ResetMqValidCount, rdram, ctx, {slot});
    if (BehaviourSyncFlag(rdram) != 0u) {
        StackFrame local(ctx, 8);
        for (;;) {
            // The turn is given away before each wait. If it were kept, this thread would block
            // while the coroutine it waits for could be left without a turn.
            call(func_80049544, rdram, ctx, {caller});
            // Cleared each time so that an earlier message cannot be taken for a new one.
            store<uint32_t>(rdram, local.addr(0), 0u);
            // A negative result leaves the loop, since waiting again on a slot without a queue
            // would not end.
            if (call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, local.addr(0), 1u}) < 0) {
                warn("action %d: the caller's thread has no slot queue; not waiting", action);
                break;
            }
            // Other messages, such as a turn coming round, lead to another pass of the loop.
            if (is_end_message(rdram, load<uint32_t>(rdram, local.addr(0)))) break;
        }
    } else {
        call(func_80032410, rdram, ctx, {caller});
    }
    // Reached after a failed wait as well, so the coroutine is destroyed even if no end message
    // came.
    call(func_80049438, rdram, ctx, {caller});
    call(func_80098754, rdram, ctx, {slot});
    call(Thread_ResetMqValidCount, rdram, ctx, {slot});
}

}  // extern "C"
