// Guest memory, the fake console library and a register record with a guest stack, with the
// game heap and the ROM-transfer queue set up: what every game benchmark runs on.
#ifndef BENCH_GAME_BENCH_GUEST_H
#define BENCH_GAME_BENCH_GUEST_H

#include <vector>

#include "game/system/boot.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/cameras.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/spi.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "game/testing/rule_data.h"
#include "game/system/thread.h"

namespace game::bench {

struct BenchGuest {
    static constexpr uint32_t kStackTop = 0x80153CA8u;
    testing::GuestMemory memory;
    testing::FakeOs os;
    recomp_context ctx{};
    uint8_t* rdram;
    BenchGuest() : rdram(memory.rdram()) {
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kStackTop);
        testing::register_game_image();
        call(SysMem_HeapInit, rdram, &ctx);
        call(osCreateMesgQueue_recomp, rdram, &ctx, {DmaReplyQueue, 0x80187B78u, 16u});
    }
    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, &ctx, args); }
    // A zeroed block of the game heap.
    GuestAddr zeroed(uint32_t bytes) {
        const GuestAddr a = heap_alloc(rdram, &ctx, bytes);
        for (uint32_t i = 0; i < bytes; ++i) store_byte(rdram, a + i, 0);
        return a;
    }
    // What a frame draws with: the matrix stack, the graphics objects, cameras and layers (the
    // game's constants written first).
    void frame_graphics() {
        run(MtxUtil_InitStack);
        run(func_80099660, {60u + 1512u});
        run(func_80099768);
        run(func_800ACE50);
        run(func_800A6440);
    }
    // The game's coder's container of `data` (coded through guest memory at 0x80380000).
    std::vector<uint8_t> coded(const std::vector<uint8_t>& data) {
        const uint32_t src = 0x80380000u;
        for (size_t i = 0; i < data.size(); ++i) store<uint8_t>(rdram, src + uint32_t(i), data[i]);
        const uint32_t block = static_cast<uint32_t>(run(Spi_CompressionTest, {src, uint32_t(data.size()), 1u}));
        const uint32_t total = 20 + load<uint32_t>(rdram, block + 8) + load<uint32_t>(rdram, block + 12) + load<uint32_t>(rdram, block + 16);
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < total; ++i) out.push_back(load<uint8_t>(rdram, block + i));
        run(SysMem_Free, {block});
        return out;
    }
};

// The main thread's start-up done, as SysMain leaves it before its first area.
struct StartedGuest : BenchGuest {
    StartedGuest() {
        testing::write_math_constants(rdram);
        testing::write_resource_constants(rdram);
        run(Thread_Init);
        run(Thread_CreateSimple, {0x80000450u, MainThreadControl, kBootPriority});
        store<uint8_t>(rdram, MainThreadControl, 0);
        GfxSetupPending(rdram) = -1;
        // The rule data the start-up builds the character state from.
        const testing::RuleData rules;
        testing::RomBuilder rom;
        for (const auto& p : rules.rom()) rom.bytes(p.addr, p.bytes);
        os.rom = rom.image();
        for (const auto& p : rules.ram()) {
            for (size_t i = 0; i < p.bytes.size(); ++i) store<uint8_t>(rdram, p.addr + static_cast<uint32_t>(i), p.bytes[i]);
        }
        sysmain_startup(rdram, &ctx, MainThreadControl);
    }
};

}  // namespace game::bench

#endif
