/*
 * Drives the thread-slot functions and the boot path against a fake OS that records each thread by
 * its guest address. Tests call the game functions through run, then compare return values, bytes
 * in guest memory and the fake's thread records. The ThreadTest fixture sets up the heap and then
 * the slot table, so the first thread created in a test lands in slot 0. The boot test uses the
 * plain fixture instead, because there the boot code has to do that set-up itself.
 */
#include "game/system/boot.h"
#include "game/graphics/gfx_setup.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/system/thread.h"

using namespace game;
using game::testing::GameTest;

namespace {

// Serves only as a value to record: starting a thread sets a flag in the fake, and no test here
// runs code at this address.
constexpr uint32_t kEntry = 0x80001000;

class ThreadTest : public GameTest {
protected:
    ThreadTest() {
        run(SysMem_HeapInit);
        run(Thread_Init);
    }
    uint32_t slot_addr(uint32_t slot) { return ThreadSlots.at(slot); }
    // A slot's thread record sits 0x8100 bytes into the slot, and the fake is keyed by that
    // address. The lookup throws if no thread was ever created there.
    const game::testing::FakeThread& thread_in(uint32_t slot) { return os.threads.at(slot_addr(slot) + 0x8100); }
};

TEST_F(ThreadTest, SlotsFillInOrderUntilNoneIsFree) {
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(run(Thread_CreateSimple, {kEntry, i, 20}), int32_t(i));
    EXPECT_EQ(run(Thread_CreateSimple, {kEntry, 0u, 20}), 255);
    // The extended call returns an address, so its failure value is 0, whereas the simple call
    // returns a slot number and fails with 255.
    EXPECT_EQ(run(Thread_CreateExtended, {kEntry, 20}), 0);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), 12);
    const auto& t3 = thread_in(3);
    // Ids are the slot number plus 10, so slot 3 gives 13.
    EXPECT_EQ(t3.id, 13);
    // Slots are 0x8308 bytes apart and the stack top is 0x8000 into the slot: for slot 3,
    // 0x8010A268 + 0x8000 = 0x80112268.
    EXPECT_EQ(t3.stack_top, 0x800F1950u + 3 * 0x8308 + 0x8000);
    EXPECT_EQ(t3.arg, 3u);
    EXPECT_FALSE(t3.started);
}

TEST_F(ThreadTest, PerSlotCallsNeedACreatedSlot) {
    for (recomp_func_t* f : {Thread_Start, Thread_StopThread, Thread_DestroyThread, Thread_GetPriority,
                             Thread_ResetMqValidCount, func_800C0988, func_800C1154}) {
        EXPECT_EQ(run(f, {5u, 4u}), -1);
    }
    EXPECT_EQ(run(Thread_GetPtr, {5u}), 0);
    ASSERT_EQ(run(Thread_CreateSimple, {kEntry, 0u, 30}), 0);
    EXPECT_EQ(run(Thread_Start, {0u}), 0);
    EXPECT_TRUE(thread_in(0).started);
    EXPECT_EQ(run(Thread_SetPriority, {0u, 42}), 0);
    EXPECT_EQ(run(Thread_GetPriority, {0x100u}), 42);  // the slot is the low byte
    EXPECT_EQ(static_cast<uint32_t>(run(Thread_GetPtr, {0u})), slot_addr(0));
}

TEST_F(ThreadTest, ExtendedThreadsReuseTheirControlRecord) {
    const uint32_t control = static_cast<uint32_t>(run(Thread_CreateExtended, {kEntry, 53}));
    ASSERT_NE(control, 0u);
    EXPECT_EQ(peek<uint8_t>(control), 0);
    EXPECT_EQ(peek<int32_t>(control + 4), 53);
    EXPECT_EQ(peek<uint32_t>(control + 0x18), slot_addr(0));
    EXPECT_EQ(thread_in(0).arg, control);
    EXPECT_EQ(run(Thread_DestroyThread, {0u}), 0);
    EXPECT_TRUE(thread_in(0).destroyed);
    // The same address comes back after the destroy, so a pointer kept from the first thread now
    // describes the second one.
    EXPECT_EQ(static_cast<uint32_t>(run(Thread_CreateExtended, {kEntry, 60})), control);
    EXPECT_EQ(peek<int32_t>(control + 4), 60);
}

TEST_F(ThreadTest, SlotQueueCreationEmptyingAndWrappers) {
    ASSERT_EQ(run(Thread_CreateSimple, {kEntry, 0u, 30}), 0);
    EXPECT_EQ(run(func_800C1154, {0u, 9u}), -2);
    EXPECT_EQ(peek<uint8_t>(slot_addr(0) + 0x82E9), 0);
    EXPECT_EQ(run(func_800C1154, {0u, 2u}), 0);
    EXPECT_EQ(run(Thread_SendMesgNoBlock, {0u, 0x11u, 0u}), 0);
    EXPECT_EQ(run(Thread_SendMesgNoBlock, {0u, 0x22u, 0u}), 0);
    EXPECT_EQ(run(Thread_SendMesgNoBlock, {0u, 0x33u, 0u}), -1);  // full: lost
    // A second set-up drops the pending messages and keeps the capacity of 2.
    EXPECT_EQ(run(func_800C1154, {0u, 4u}), 0);
    const uint32_t word = 0x80300000;
    poke<uint32_t>(word, 0xABCD);
    // Receiving from an empty queue without blocking also returns 0. Only the untouched 0xABCD
    // shows that no message arrived.
    EXPECT_EQ(run(Thread_ReceiveMsgInThread, {0u, word, 0u}), 0);
    EXPECT_EQ(peek<uint32_t>(word), 0xABCDu);
    for (uint32_t m : {1u, 2u}) EXPECT_EQ(run(Thread_SendMesgNoBlock, {0u, m, 0u}), 0);
    EXPECT_EQ(run(Thread_SendMesgNoBlock, {0u, 3u, 0u}), -1);
    EXPECT_EQ(run(Thread_ReceiveMsgInThread, {0u, word, 1u}), 0);
    EXPECT_EQ(peek<uint32_t>(word), 1u);
    // func_800C1314 keeps its message in the slot, not in the queue's buffer.
    EXPECT_EQ(run(func_800C1314, {0u, 0u}), 0);
    EXPECT_EQ(peek<uint32_t>(slot_addr(0) + ThreadSlot::received.offset), 2u);
    EXPECT_EQ(run(Thread_ResetMqValidCount, {0u}), 0);
}

TEST_F(ThreadTest, MarkedSlotsAreDestroyedAtTheModeChange) {
    for (int i = 0; i < 3; ++i) run(Thread_CreateSimple, {kEntry, 0u, 30});
    EXPECT_EQ(run(func_800C0988, {1u}), 0);
    run(func_800C0A40);
    EXPECT_TRUE(thread_in(1).destroyed);
    EXPECT_FALSE(thread_in(0).destroyed);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), 2);
    // The freed slot is the next one taken, and creation clears the mark.
    EXPECT_EQ(run(Thread_CreateSimple, {kEntry, 0u, 30}), 1);
    // The whole byte is compared, so a leftover mark would fail here; with one, the next
    // func_800C0A40 would destroy the new thread.
    EXPECT_EQ(peek<uint8_t>(slot_addr(1) + 0x82E8), kSlotCreated);
}

TEST_F(GameTest, BootStartsTheIdleThreadWhichStartsTheMainThread) {
    run(Main_BootProc, {0x1234u});
    const auto& idle = os.threads.at(IdleThread);
    EXPECT_EQ(idle.id, 3);
    EXPECT_EQ(idle.priority, 10);
    EXPECT_EQ(idle.stack_top, 0x801869C8u);
    EXPECT_EQ(idle.entry, 0x800BD76Cu);
    EXPECT_TRUE(idle.started);

    // The entry lowers the priority of the thread it runs on, so the fake must be told that this
    // is the idle thread.
    os.running = IdleThread;
    // The idle entry never returns; the exception is how control gets back to the test.
    EXPECT_THROW(run(Main_IdleThreadEntry, {0u}), game::testing::ThreadParked);
    EXPECT_EQ(os.threads.at(IdleThread).priority, 0);
    const auto& main = os.threads.at(ThreadSlots.at(0) + 0x8100);
    EXPECT_EQ(main.id, 10);
    EXPECT_EQ(main.priority, 10);
    EXPECT_EQ(main.entry, 0x80000450u);
    EXPECT_EQ(main.arg, MainThreadControl);
    EXPECT_TRUE(main.started);
    EXPECT_EQ(peek<uint8_t>(MainThreadControl), 0);
    EXPECT_EQ(peek<int32_t>(MainThreadControl + 4), 10);
    EXPECT_EQ(peek<uint32_t>(MainThreadControl + 0x18), 0x800F1950u);
    EXPECT_EQ(peek<int32_t>(GfxSetupPending.addr), -1);
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);
    // One block with all the space free means the main thread's control record took nothing from
    // the heap.
    EXPECT_EQ(peek<uint16_t>(SysMemBlockCount.addr), 1);
    EXPECT_EQ(run(Thread_GetCreatedThreadsCount), 1);
    EXPECT_EQ(peek<int32_t>(DmaReplyQueue + 0x10), 16);
    EXPECT_EQ(peek<float>(0x801561D0), 225.0f);  // clip-rectangle defaults
}

}  // namespace
