// The game's main thread on the fake console, before SysMain: heap, thread slots, the PI queue
// and the main thread in slot 0, the game image's maths and resource constants (the frame's
// projection reads them), a ROM with the rule data the start-up initialises from; the
// stand-ins' log and answers fresh for each test.
#ifndef GAME_TESTS_MAIN_THREAD_FIXTURE_H
#define GAME_TESTS_MAIN_THREAD_FIXTURE_H

#include <initializer_list>
#include <utility>
#include <vector>

#include "game/system/boot.h"
#include "game/kit/call.h"
#include "game/loops/process.h"
#include "game/graphics/gfx_setup.h"
#include "game/standins.h"
#include "game/testing/area_world.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/testing/rule_data.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

class MainThreadTest : public game::testing::GameTest {
protected:
    MainThreadTest() {
        using namespace game;
        standins::reset();
        count_area_entries();
        game::testing::write_math_constants(rdram);
        game::testing::write_resource_constants(rdram);
        run(SysMem_HeapInit);
        run(Thread_Init);
        create_dma_queue();
        EXPECT_EQ(run(Thread_CreateSimple, {0x80000450u, MainThreadControl, kBootPriority}), 0);
        poke<uint8_t>(MainThreadControl, 0);
        poke<int32_t>(GfxSetupPending.addr, -1);
        game::testing::RomBuilder rom;
        add_rule_data(rom);
        use_rom(rom);
        // The worker the frame hand-off waits for, which the fake does not run: it takes the
        // frame from its queue (when it was placed) and hands it straight back.
        os.queue_hooks[game::BehaviourHandoffQueue] = [this] {
            const uint32_t worker = game::ThreadSlots.at(peek<uint8_t>(game::WorkerThread) % game::kThreadSlotCount);
            if (peek<uint32_t>(game::WorkerThread + 0x18) == worker && os.pending(worker + 0x82D0) > 0) os.recv(worker + 0x82D0, 0, false);
            os.send(game::BehaviourHandoffQueue, game::kRetraceRecord, false);
        };
    }
    ~MainThreadTest() override { game::standins::reset(); }

    // A world of one-layer areas, each with its own image set, and the window sets.
    static game::testing::AreaWorld simple_areas(std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
        game::testing::AreaWorld w;
        for (const auto& [a, b] : pairs) {
            w.image_set(a, b, {});
            w.area(static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                   game::testing::AreaWorld::stream({.images = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b)}}, .processes = {kEntryMarkerType}}));
        }
        w.window_sets();
        return w;
    }
    // The rule data the start-up initialises the character state from: its segment into the
    // ROM (whose other contents stay), its game data into the image.
    void add_rule_data(game::testing::RomBuilder& rom, const game::testing::RuleData& data = {}) {
        for (const auto& p : data.rom()) rom.bytes(p.addr, p.bytes);
        for (const auto& p : data.ram()) poke_bytes(p.addr, p.bytes);
    }
    // Writes the areas and the rule data into the image and the ROM (whose other contents stay)
    // and uses the ROM.
    void install_areas(const game::testing::AreaWorld& w, game::testing::RomBuilder& rom) {
        add_rule_data(rom);
        for (const auto& b : w.rom()) rom.bytes(b.addr, b.bytes);
        use_rom(rom);
        for (const auto& b : w.ram()) poke_bytes(b.addr, b.bytes);
    }
    // The scheduler's side of the main thread's queue.
    static constexpr uint32_t kRetraceRecord = 0x80153E30;
    static constexpr uint32_t kSchedulerCommands = 0x80153E30 + 0x98;
    uint32_t main_queue() const { return game::ThreadSlots.at(0) + 0x82D0; }
    uint32_t frame_word() { return peek<uint32_t>(game::ThreadSlots.at(0) + 0x82EC); }
    void post(uint32_t record) { os.send(main_queue(), record, false); }
    // The scheduler's reply for a finished frame: its task record free again, the task taken
    // from the scheduler's command queue.
    void task_done() {
        poke<int32_t>(kSchedulerCommands + 8, 0);
        for (uint32_t k = 0; k < 2; ++k) poke<uint32_t>(game::ThreadSlots.at(0) + 0x8000 + 88 * k + 4, 0);
        post(game::ThreadSlots.at(0) + 0x80BC);
    }
    // A retrace that draws: the reply of a task in flight goes first.
    void next_frame() {
        if (frame_word() != 0) task_done();
        post(kRetraceRecord);
    }

    // Area entries that went as far as building the area's contents: the test areas list one
    // process of the marker type, which each entry creates right after building the props.
    static constexpr uint16_t kEntryMarkerType = 42;
    static constexpr uint32_t kEntryMarkerInit = 0x80170000u + 16 * kEntryMarkerType;
    static int& area_entry_count() {
        static int n = 0;
        return n;
    }
    static int area_entries() { return area_entry_count(); }
    void count_area_entries() {
        area_entry_count() = 0;
        game::testing::register_function(kEntryMarkerInit, [](uint8_t*, recomp_context* c) {
            ++area_entry_count();
            game::set_v0(c, 0);
        });
        poke<uint32_t>(game::ProcessTypeTable + 8 * kEntryMarkerType, kEntryMarkerInit);
    }
    // The stand-ins' log and the entry count fresh.
    static void reset_log() {
        game::standins::reset();
        area_entry_count() = 0;
    }
};

#endif
