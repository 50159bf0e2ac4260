// The main thread in a mode loop on the fake console: scripted messages first, then a
// scheduler that answers each wait with a task reply while a task is in flight, else a retrace.
#ifndef GAME_TESTS_MODE_LOOP_FIXTURE_H
#define GAME_TESTS_MODE_LOOP_FIXTURE_H

#include <deque>
#include <functional>

#include "game/system/frame_timing.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "loops/main_thread_fixture.h"

class ScriptedLoopTest : public MainThreadTest {
protected:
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
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }
    uint32_t flips() { return peek<uint32_t>(game::FrameCounter.addr); }

    game::testing::RomBuilder rom;
    std::deque<std::function<void()>> script;
    int waits = 0;
};

#endif
