// Guest memory, the fake console library and the game's functions for the game benchmarks.
#ifndef BENCH_GAME_GUEST_FIXTURE_H
#define BENCH_GAME_GUEST_FIXTURE_H

#include "game/kit/call.h"
#include "game/os_imports.h"
#include "game/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/guest_memory.h"

namespace game {

// Builds guest memory with a fake console library working on it, then sets up a context, its stack
// pointer, the game's image, the heap and one message queue, so that run() can call game functions
// against that shared state.
struct Guest {
    static constexpr uint32_t kStackTop = 0x80153CA8u;
    testing::GuestMemory memory;
    testing::FakeOs os;
    recomp_context ctx{};
    // Declared after memory, because the constructor initialises it from that member.
    uint8_t* rdram;
    Guest() : rdram(memory.rdram()) {
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kStackTop);
        testing::register_game_image();
        call(SysMem_HeapInit, rdram, &ctx);
        call(osCreateMesgQueue_recomp, rdram, &ctx, {DmaReplyQueue, 0x80187B78u, 16u});
    }
    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, &ctx, args); }
};

}  // namespace game

#endif
