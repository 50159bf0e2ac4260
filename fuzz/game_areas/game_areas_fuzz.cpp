// Areas as the game reads them from a (patched or modded) ROM: the area directory and set-up
// streams in the game's data, the AreaImageTable and the WindowImageTable with their layer
// data, images and polygon sets. Area entry, the view loaders, release, swap and both
// polygon-set queries must end in a result whatever the bytes; every read and write stays in
// guest memory (a stray one throws and ends the run as a crash).
//   input: directory and stream bytes, area segment bytes, window segment bytes, then the
//          operations' choices.
#include "fuzz_support.h"
#include "game_guest.h"
#include "game/area_entry.h"
#include "game/area_views.h"
#include "game/boot.h"
#include "game/frame_timing.h"
#include "game/game_state.h"
#include "game/kit/call.h"
#include "game/layers.h"
#include "game/mtxutil.h"
#include "game/os_imports.h"
#include "game/standins.h"
#include "game/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/thread.h"

using namespace game;

namespace {

// Small ROM bases for the two segments, so one input covers their tables and data.
constexpr uint32_t kAreaRom = 0x1000, kAreaBytes = 0x6000;
constexpr uint32_t kWindowRom = 0x8000, kWindowBytes = 0x2000;
constexpr uint32_t kDataBytes = 0x800;  // directory words and streams, from the directory on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameGuest g;
    FuzzedDataProvider in(data, size);
    standins::reset();
    const std::vector<uint8_t> directory = in.ConsumeBytes<uint8_t>(kDataBytes);
    std::vector<uint8_t> rom(kWindowRom + kWindowBytes, 0);
    const std::vector<uint8_t> area = in.ConsumeBytes<uint8_t>(kAreaBytes);
    std::copy(area.begin(), area.end(), rom.begin() + kAreaRom);
    const std::vector<uint8_t> window = in.ConsumeBytes<uint8_t>(kWindowBytes);
    std::copy(window.begin(), window.end(), rom.begin() + kWindowRom);
    g.os.rom = std::move(rom);

    recomp_context_init(&g.ctx);
    g.ctx.r29 = S32(0x80153CA8u);
    g.run(SysMem_HeapInit);
    g.run(Thread_Init);
    g.run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
    g.run(Thread_CreateSimple, {0x80000450u, MainThreadControl, kBootPriority});
    store<uint8_t>(g.rdram, MainThreadControl, 0);
    g.run(MtxUtil_InitStack);
    for (size_t i = 0; i < kDataBytes; ++i) store_byte(g.rdram, AreaDirectoryCount.addr + static_cast<uint32_t>(i), i < directory.size() ? directory[i] : 0);
    AreaDataRomBase(g.rdram) = kAreaRom;
    AreaDataVirtualBase(g.rdram) = 0x807A0080u;
    AreaLayerStreamRom(g.rdram) = kAreaRom + kAreaImageTableBytes;
    WindowDataRomBase(g.rdram) = kWindowRom;
    WindowDataVirtualBase(g.rdram) = 0x809A8190u;
    WindowLayerStreamRom(g.rdram) = kWindowRom + kWindowImageTableBytes;
    for (uint32_t i = 0; i < 8; ++i) GameStateWords(g.rdram, i) = int16_t{0};
    EventNumber(g.rdram) = in.ConsumeIntegralInRange<int16_t>(-2, 3);
    PreviousEventNumber(g.rdram) = in.ConsumeIntegralInRange<int16_t>(-2, 3);
    AreaTransitionFlags(g.rdram) = in.ConsumeIntegral<uint8_t>();

    CurrentAreaId.set(g.rdram, in.ConsumeIntegralInRange<int16_t>(0, 3), in.ConsumeIntegralInRange<int16_t>(0, 3));
    g.run(func_80002F20);
    for (int op = 0; op < 16 && in.remaining_bytes() > 0; ++op) {
        const uint32_t a = in.ConsumeIntegralInRange<uint32_t>(0, 3), b = in.ConsumeIntegralInRange<uint32_t>(0, 3);
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: g.run(func_80005124, {a, b}); break;
            case 1: g.run(func_800051D4, {a, b}); break;
            case 2: g.run(func_80005460); break;
            case 3: g.run(func_800055DC); break;
            case 4: g.run(func_80005284); break;
            case 5: g.run(func_80004ADC); break;
            case 6:
                AreaEntryIndex(g.rdram) = static_cast<int16_t>(a * 4 + b);
                g.run(func_800047C8, {0x80300000u});
                break;
            default:
                CurrentAreaId.set(g.rdram, static_cast<int16_t>(a), static_cast<int16_t>(b));
                g.run(func_80002F20);
                break;
        }
    }
    return 0;
}
