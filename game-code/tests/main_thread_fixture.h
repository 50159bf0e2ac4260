// The game's main thread on the fake console, before SysMain: heap, thread slots, the PI queue
// and the main thread in slot 0, the game image's maths and resource constants (the frame's
// projection reads them); the stand-ins' log and answers fresh for each test.
#ifndef GAME_TESTS_MAIN_THREAD_FIXTURE_H
#define GAME_TESTS_MAIN_THREAD_FIXTURE_H

#include "game/boot.h"
#include "game/gfx_setup.h"
#include "game/standins.h"
#include "game/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/thread.h"

class MainThreadTest : public game::testing::GameTest {
protected:
    MainThreadTest() {
        using namespace game;
        standins::reset();
        game::testing::write_math_constants(rdram);
        game::testing::write_resource_constants(rdram);
        run(SysMem_HeapInit);
        run(Thread_Init);
        create_dma_queue();
        EXPECT_EQ(run(Thread_CreateSimple, {0x80000450u, MainThreadControl, kBootPriority}), 0);
        poke<uint8_t>(MainThreadControl, 0);
        poke<int32_t>(GfxSetupPending.addr, -1);
    }
    ~MainThreadTest() override { game::standins::reset(); }
};

#endif
