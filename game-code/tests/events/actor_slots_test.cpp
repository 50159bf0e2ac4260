/*
 * Checks the table of actor slots and the command ring each actor owns. The tests spawn actors by
 * id, look them up, append words to an actor's ring and fetch them back, then free the actor and
 * see which memory went with it. Appending goes by id and so through the same choice of actor as a
 * lookup, while fetching and freeing take the actor's address. The slot entries, the last-slot
 * word and the two ring cursors are the shared state that the tests read directly.
 */
#include "events/event_test_support.h"

using namespace game;
using game::testing::EventTest;

namespace {

class ActorSlotsTest : public EventTest {
protected:
    // Rings come from the pool, so it must be laid out before a test's first spawn.
    ActorSlotsTest() { lay_out_pool(); }

    View<EventActor> actor(uint32_t addr) { return View<EventActor>(rdram, addr); }
    int32_t append(uint16_t id, const std::vector<uint16_t>& words) {
        return run(func_8000D934, {uint32_t{id}, static_cast<uint32_t>(words.size()), words_at(kScratch, words)});
    }
    // The output starts 0x400 bytes past the words append writes, so commands of up to 512 words
    // do not overlap it.
    int32_t fetch(uint32_t a, uint32_t n) { return run(func_8000DA44, {a, n, kScratch + 0x400}); }
    std::vector<uint16_t> fetched(size_t n) { return peek_words(kScratch + 0x400, n); }
};

TEST_F(ActorSlotsTest, SpawnTakesTheLowestFreeSlotAndRefusesATwentyFirst) {
    for (uint16_t id = 1; id <= 20; ++id) ASSERT_EQ(spawn(id), 0) << id;
    std::vector<uint32_t> before;
    for (uint32_t i = 0; i < 20; ++i) {
        before.push_back(slot(i));
        const View<EventActor> a = actor(slot(i));
        EXPECT_EQ(a[EventActor::id], static_cast<int32_t>(i + 1));
        EXPECT_NE(a[EventActor::ring], 0u);
        EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr) >= EventActorSlots.at(0), true);
    }
    EXPECT_EQ(spawn(21), -1);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(slot(i), before[i]);
    // Slot 7 is freed before slot 3, so the reuse of 3 shows that the lowest index wins, not the
    // first one freed.
    ASSERT_EQ(run(func_8000D74C, {slot(7)}), 0);
    ASSERT_EQ(run(func_8000D74C, {slot(3)}), 0);
    EXPECT_EQ(slot(3), 0u);
    ASSERT_EQ(spawn(30), 0);
    EXPECT_EQ(actor(slot(3))[EventActor::id], 30);
    EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr), EventActorSlots.at(3));
    EXPECT_EQ(slot(7), 0u);
}

TEST_F(ActorSlotsTest, FindSkipsRetiredActorsAndNamesTheExaminedSlot) {
    EXPECT_EQ(find(5), 0u);
    EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr), 0u);  // nothing examined
    ASSERT_EQ(spawn(5), 0);
    ASSERT_EQ(spawn(9), 0);
    ASSERT_EQ(spawn(5), 0);
    const uint32_t first = slot(0), second = slot(2);
    EXPECT_EQ(find(5), first);
    EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr), EventActorSlots.at(0));
    // 0x10005 cut to 16 bits is 5, so this finds the same actor.
    EXPECT_EQ(run(func_8000D688, {0x10005u}), static_cast<int32_t>(first));  // low 16 bits
    actor(first)[EventActor::state] |= actor_state::kRetired;
    EXPECT_EQ(find(5), second);
    EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr), EventActorSlots.at(2));
    EXPECT_EQ(find(77), 0u);
    // A failed lookup still moves this word, so a nonzero value is no proof of a match; only the
    // returned address is.
    EXPECT_EQ(peek<uint32_t>(EventActorLastSlot.addr), EventActorSlots.at(2));  // the last occupied slot
    EXPECT_EQ(append(5, {1, 2}), 0);  // reaches the second
    EXPECT_EQ(actor(second)[EventActor::write_cursor], 2.0f);
    EXPECT_EQ(actor(first)[EventActor::write_cursor], 0.0f);
}

TEST_F(ActorSlotsTest, RingAppendsAndFetchesWholeCommands) {
    ASSERT_EQ(spawn(3), 0);
    const uint32_t a = slot(0);
    EXPECT_EQ(append(3, {0xC003, 3, 10, 20, 30, 40}), 0);
    uint16_t peeked = 0;
    // Peeking leaves the read cursor alone: the fetch below still gets all six words, 0xC003
    // first.
    ASSERT_TRUE(event_ring_peek(rdram, a, peeked));
    EXPECT_EQ(peeked, 0xC003);
    EXPECT_EQ(fetch(a, 6), 0);
    EXPECT_EQ(fetched(6), (std::vector<uint16_t>{0xC003, 3, 10, 20, 30, 40}));
    EXPECT_EQ(actor(a)[EventActor::read_cursor], 6.0f);
    EXPECT_EQ(actor(a)[EventActor::write_cursor], 6.0f);
    EXPECT_FALSE(event_ring_peek(rdram, a, peeked));
    // A short ring: the words there are consumed, and the fetch fails.
    EXPECT_EQ(append(3, {1, 2, 3, 4}), 0);
    // Four words are unread and six are wanted: the cursor goes from 6 to 10 although the call
    // answers -1, so a failed fetch cannot be repeated for the same words.
    EXPECT_EQ(fetch(a, 6), -1);
    EXPECT_EQ(fetched(4), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(actor(a)[EventActor::read_cursor], 10.0f);
    // Counts of zero or less succeed and move nothing, as does an empty append; only the id
    // without an actor fails.
    EXPECT_EQ(fetch(a, 0), 0);
    EXPECT_EQ(fetch(a, -3), 0);
    EXPECT_EQ(append(3, {}), 0);
    EXPECT_EQ(append(4, {1}), -1);
}

TEST_F(ActorSlotsTest, TheWordAfterTheRingsEndLandsInItsFirstSlotAgain) {
    ASSERT_EQ(spawn(3), 0);
    const uint32_t a = slot(0), ring = actor(a)[EventActor::ring];
    std::vector<uint16_t> seen;
    // Each group of four is fetched before the next is appended, so the ring never fills while 300
    // words pass through its 128 places.
    for (uint16_t w = 0; w < 300; w += 4) {
        ASSERT_EQ(append(3, {w, uint16_t(w + 1), uint16_t(w + 2), uint16_t(w + 3)}), 0);
        ASSERT_EQ(fetch(a, 4), 0);
        for (uint16_t v : fetched(4)) seen.push_back(v);
        if (w == 128) {
            EXPECT_EQ(peek<uint16_t>(ring), 128);  // the 129th word
        }
    }
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
}

TEST_F(ActorSlotsTest, FreeReleasesBodyRingAndOwnedPartsOnly) {
    struct Case {
        uint16_t id;
        bool parts_freed;
    } cases[] = {{0x0005, true}, {0x8003, false}, {0x9000, true}, {0x4000, false}, {0x8010, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        lay_out_pool();
        // An empty table makes the spawn land in slot 0, which the case reads next.
        for (uint32_t i = 0; i < kEventActorSlotCount; ++i) poke<uint32_t>(EventActorSlots.at(i), 0u);
        run(func_800044BC);
        ASSERT_EQ(spawn(c.id), 0);
        const uint32_t a = slot(0);
        const uint32_t body = temp_alloc(EventActorBody::kSize), parts = temp_alloc(352), sprites = temp_alloc(64);
        const uint32_t ring = actor(a)[EventActor::ring];
        actor(a)[EventActor::body] = body;
        View<EventActorBody>(rdram, body)[EventActorBody::parts] = parts;
        View<EventActorBody>(rdram, body)[EventActorBody::sprites] = sprites;
        ASSERT_EQ(run(func_8000D74C, {a}), 0);
        EXPECT_EQ(slot(0), 0u);
        EXPECT_EQ(actor(a)[EventActor::flags], 0u);
        EXPECT_EQ(actor(a)[EventActor::body], 0u);
        EXPECT_EQ(actor(a)[EventActor::ring], 0u);
        // Freeing a block again answers -1, so -1 means the actor's removal had already released
        // it, and 0 means the block was still allocated.
        EXPECT_EQ(run(TempHeap_Free, {ring}), -1);
        EXPECT_EQ(run(TempHeap_Free, {sprites}), -1);
        EXPECT_EQ(run(TempHeap_Free, {parts}), c.parts_freed ? -1 : 0);
        EXPECT_EQ(run(func_8000D74C, {a}), -1);  // in no slot any more
    }
}

TEST_F(ActorSlotsTest, ARefusedRingLeavesTheSlotFree) {
    // A pool too small for a second ring: the actor's init fails and the spawn reports it.
    run(SysMem_HeapInit);
    lay_out_pool(0x200);
    ASSERT_EQ(spawn(1), 0);
    EXPECT_EQ(spawn(2), -1);
    // A failed spawn must leave its entry zero, or lookups would meet an actor that has no ring.
    EXPECT_EQ(slot(1), 0u);
    // A type without init (create answers 1) and a full process table also leave it free.
    poke<uint32_t>(ProcessTypeTable + 8 * kEventActorType, 0u);
    EXPECT_EQ(spawn(3), -1);
    EXPECT_EQ(slot(1), 0u);
}

}  // namespace
