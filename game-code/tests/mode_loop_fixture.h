// The main thread in a mode loop on the fake console: scripted messages first, then a
// scheduler that answers each wait with a task reply while a task is in flight, else a retrace.
#ifndef GAME_TESTS_MODE_LOOP_FIXTURE_H
#define GAME_TESTS_MODE_LOOP_FIXTURE_H

#include <deque>
#include <functional>

#include "game/frame_timing.h"
#include "game/sysmain.h"
#include "game/sysmem.h"
#include "game/thread.h"
#include "main_thread_fixture.h"

class ScriptedLoopTest : public MainThreadTest {
protected:
    static constexpr uint32_t kRetraceRecord = 0x80153E30;
    static constexpr uint32_t kSchedulerCommands = 0x80153E30 + 0x98;

    // Installs the areas, runs the game's start-up and from then on answers the main thread's
    // waits; more than 400 waits leave the thread blocked (the run ends).
    void start(const game::testing::AreaWorld& w) {
        install_areas(w, rom);
        game::sysmain_startup(rdram, ctx, game::MainThreadControl);
        os.on_block = [this](uint32_t queue) {
            if (queue != main_queue() || ++waits > 400) return;
            if (!script.empty()) {
                auto step = std::move(script.front());
                script.pop_front();
                return step();
            }
            if (frame_word() != 0) return task_done();
            post(kRetraceRecord);
        };
    }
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
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }
    uint32_t flips() { return peek<uint32_t>(game::FrameCounter.addr); }

    game::testing::RomBuilder rom;
    std::deque<std::function<void()>> script;
    int waits = 0;
};

#endif
