// The residents' test fixture: a fresh heap, matrix stack and draw lists, an empty process
// table and registry, a frame step of 1.0, and helpers to register, update and inspect.
#ifndef GAME_TESTS_RESIDENT_FIXTURE_H
#define GAME_TESTS_RESIDENT_FIXTURE_H

#include <vector>

#include "game/graphics/gfx_objects.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"
#include "game/text/stacks.h"

namespace resident_test {

using namespace game;

class ResidentTest : public game::testing::GameTest {
protected:
    ResidentTest() {
        run(SysMem_HeapInit);
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        game::testing::write_graphics_constants(rdram);
        run(func_800044BC);
        run(func_80015E50);
        run(func_80099768);
        TextStateStackTop(rdram) = kTextStateStackBase;
        FrameStep(rdram) = 1.0f;
        GameStateFlags(rdram) = 0;
        baseline_free = free_space();
    }

    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }
    // The area entry's five effects, in slots 0 to 4.
    void register_effects() {
        for (int32_t type : {15, 14, 13, 12, 11}) ASSERT_EQ(run(func_80015E94, {type}), 0) << type;
    }
    uint32_t resident(int32_t type) { return static_cast<uint32_t>(run(func_80016074, {type})); }
    uint32_t slot(uint32_t i) { return ResidentRegistry(rdram, i); }
    View<Process> process(uint32_t p) { return View<Process>(rdram, p); }
    uint32_t state(uint32_t p) { return process(p)[Process::state]; }
    // One frame of the residents: fresh draw lists, then the resident pass.
    void frame() {
        run(func_80099768);
        run(func_8001635C);
    }
    int32_t drawn() { return DrawListCount1(rdram) + DrawListCount2(rdram); }
    // The heap block header of a block, for its used and locked bits.
    uint32_t block_flags(uint32_t block) { return View<SysMemBlock>(rdram, block - SysMemBlock::kSize)[SysMemBlock::flags]; }
    // Takes every block of at least `bytes` the heap still has, the large ones first.
    std::vector<uint32_t> exhaust_heap(uint32_t bytes) {
        std::vector<uint32_t> taken;
        for (uint32_t size = 0x100000; size >= bytes; size /= 4) {
            for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {size}))) != 0;) taken.push_back(b);
            if (size / 4 < bytes && size != bytes) size = bytes * 4;
        }
        return taken;
    }

    uint32_t baseline_free = 0;
};

}  // namespace resident_test

#endif
