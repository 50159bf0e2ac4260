// The hand-over protocol both frame queues share: how far the producer may run ahead for each
// number of kept slots, what a consumer learns when it takes a slot, and a closed ring.
#include <gtest/gtest.h>

#include <thread>

#include "prism/common/single_producer_ring.h"

namespace Prism::test {
namespace {

// Hand-overs the producer makes before it would spin, with no slot released.
TEST(SingleProducerRing, TheProducerStopsShortOfTheUnreleasedAndKeptSlots) {
    struct Case {
        uint32_t count, kept, handOvers;
    };
    for (const Case c : {Case{4, 0, 3}, Case{4, 1, 2}, Case{8, 1, 6}, Case{2, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.count << " slots, " << c.kept << " kept");
        std::atomic<bool> open{true};
        SingleProducerRing ring(c.count, c.kept, open);
        uint32_t made = 0;
        while (ring.barrier != ring.next(ring.write)) {
            ring.handOver();
            made++;
        }
        EXPECT_EQ(made, c.handOvers);
        // Releasing one slot lets exactly one more hand-over through.
        uint32_t slot = 0;
        ASSERT_TRUE(ring.take(slot));
        EXPECT_EQ(slot, 0u);
        ring.release();
        EXPECT_NE(ring.barrier, ring.next(ring.write));
        ring.handOver();
        EXPECT_EQ(ring.barrier, ring.next(ring.write));
    }
}

TEST(SingleProducerRing, TheConsumerTakesInOrderAndSeesWhatWaitsBehind) {
    std::atomic<bool> open{true};
    SingleProducerRing ring(4, 0, open);
    ring.handOver();
    ring.handOver();
    uint32_t slot = 9;
    bool newer = false;
    ASSERT_TRUE(ring.take(slot, newer));
    EXPECT_EQ(slot, 0u);
    EXPECT_TRUE(newer);
    EXPECT_TRUE(ring.hasUnread());
    ASSERT_TRUE(ring.take(slot, newer));
    EXPECT_EQ(slot, 1u);
    EXPECT_FALSE(newer);
    EXPECT_FALSE(ring.hasUnread());
    // The newest slot again, without a new hand-over.
    ring.repeatLast();
    ASSERT_TRUE(ring.take(slot, newer));
    EXPECT_EQ(slot, 1u);
}

TEST(SingleProducerRing, AClosedRingReleasesEveryHandOverAndEndsAWaitingConsumer) {
    std::atomic<bool> open{true};
    SingleProducerRing ring(4, 1, open);
    bool taken = true;
    std::thread consumer([&] {
        uint32_t slot = 0;
        taken = ring.take(slot);
    });
    open = false;
    ring.wakeConsumer();
    consumer.join();
    EXPECT_FALSE(taken);
    // Far more hand-overs than slots: none of them waits.
    for (int i = 0; i < 10; i++) ring.handOver();
    EXPECT_FALSE(ring.hasUnread());
    EXPECT_EQ(ring.barrier, ring.previousWrite());
    ring.reset();
    EXPECT_EQ(ring.write, 0u);
    EXPECT_EQ(ring.barrier, 3u);
}

// A producer at the barrier goes on once the consumer releases a slot.
TEST(SingleProducerRing, ASpinningProducerGoesOnWhenASlotIsReleased) {
    std::atomic<bool> open{true};
    SingleProducerRing ring(4, 0, open);
    for (int i = 0; i < 3; i++) ring.handOver();
    std::thread producer([&] { ring.handOver(); });
    uint32_t slot = 0;
    ASSERT_TRUE(ring.take(slot));
    ring.release();
    producer.join();
    std::lock_guard lock(ring.mutex);
    EXPECT_EQ(ring.write, 0u);
}

} // namespace
} // namespace Prism::test
