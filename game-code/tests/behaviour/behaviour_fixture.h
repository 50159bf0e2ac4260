// The behaviour threads on the fake console: heap, thread slots, the hand-off queue and the
// chain's two messages, the chain mode on, a character record, and the frame driver.
#ifndef GAME_TESTS_BEHAVIOUR_FIXTURE_H
#define GAME_TESTS_BEHAVIOUR_FIXTURE_H

#include <vector>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/frame_driver.h"
#include "game/world/frame_services.h"

class BehaviourTest : public game::testing::GameTest {
protected:
    BehaviourTest() : frames(os, rdram) {
        using namespace game;
        standins::reset();
        run(SysMem_HeapInit);
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
        poke<int16_t>(kRetraceRecord, kMsgRetrace);
        poke<int16_t>(CoroutineEndMessage, kMsgBehaviour);
        BehaviourSyncFlag(rdram) = 1u;
        CharacterObject(rdram) = actor(0);
        // No worker or character thread until a test makes one (slot 0 is a real slot).
        poke<uint8_t>(WorkerThread, kNoFreeSlot);
        poke<uint8_t>(CharacterThread, kNoFreeSlot);
    }
    ~BehaviourTest() override { game::standins::reset(); }

    // A zeroed actor record with its descriptor index.
    uint32_t actor(uint8_t descriptor) {
        const uint32_t a = game::heap_alloc(rdram, ctx, game::BehaviourActor::kSize);
        for (uint32_t off = 0; off < game::BehaviourActor::kSize; off += 4) poke<uint32_t>(a + off, 0);
        poke<uint8_t>(a + game::BehaviourActor::descriptor.offset, descriptor);
        return a;
    }
    // A thread on a descriptor as the creators leave it, with its slot queue made; the slot.
    uint32_t thread_on(uint32_t descriptor, int32_t priority = 13) {
        const auto slot = static_cast<uint32_t>(run(Thread_CreateSimple, {0x80400000u, descriptor, priority}));
        poke<uint8_t>(descriptor, static_cast<uint8_t>(slot));
        poke<int32_t>(descriptor + 4, priority);
        poke<uint32_t>(descriptor + 0x18, game::ThreadSlots.at(slot));
        poke<uint8_t>(descriptor + 0x20, 1);
        run(func_800C1154, {slot, game::kSlotQueueCapacity});
        return slot;
    }
    // Queues in every slot, as the bodies would make them when they register: the posts to a
    // thread the fake does not run can then be read.
    void make_all_queues() {
        for (uint32_t s = 0; s < game::kThreadSlotCount; ++s) {
            run(osCreateMesgQueue_recomp, {queue_of(s), game::ThreadSlots.at(s) + game::ThreadSlot::queue_buffer.offset, 8u});
        }
    }
    uint32_t queue_of(uint32_t slot) const { return game::ThreadSlots.at(slot) + game::ThreadSlot::queue.offset; }
    uint8_t slot_byte(uint32_t descriptor) const { return peek<uint8_t>(descriptor); }
    // Every message waiting on a queue, taken.
    std::vector<uint32_t> drain(uint32_t queue) {
        std::vector<uint32_t> out;
        while (os.pending(queue) > 0) {
            os.recv(queue, 0x80300000u, false);
            out.push_back(peek<uint32_t>(0x80300000u));
        }
        return out;
    }

    game::testing::FrameDriver frames;
};

#endif
