// Events as the game reads them from a (patched or modded) ROM: the key tables and scripts, the
// program indexes and programs of both table sets. The controller's init, the start with its
// program run or build, the re-arm, the EventProcess's script frames (with the pad and the
// window answering from the input, the area's fade and clip-rectangle residents registered
// and run in their own pass), the unload and the actor teardown must end in a result
// whatever the bytes; every read and write stays in guest memory (a stray one throws and ends
// the run as a crash), and no loop may run without end.
//   input: the eight tables of game_events_layout.h from the front; every choice from the back.
#include "fuzz_support.h"
#include "game_events_layout.h"
#include "game_guest.h"
#include "game/events/actor_slots.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/loops/sysmain.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

// The event assets from ROM 0: each table at its virtual address less the set-1 key table's.
constexpr uint32_t kVirtualBase = 0x80947340u;
uint32_t rom_of(uint32_t v) { return v - kVirtualBase; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameGuest g;
    FuzzedDataProvider in(data, size);
    standins::reset();
    std::vector<uint8_t> rom(rom_of(kEventTables[1].programs) + 0x200, 0);
    const GuestAddr tables[8] = {kEventTables[0].keys,  kEventTables[0].scripts, kEventTables[0].index, kEventTables[0].programs,
                                 kEventTables[1].keys,  kEventTables[1].scripts, kEventTables[1].index, kEventTables[1].programs};
    for (size_t t = 0; t < 8; ++t) {
        const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(tezo::fuzz::events::kTableBytes[t]);
        std::copy(bytes.begin(), bytes.end(), rom.begin() + rom_of(tables[t]));
    }
    g.os.rom = std::move(rom);

    uint8_t* rdram = g.rdram;
    recomp_context_init(&g.ctx);
    g.ctx.r29 = S32(0x80153CA8u);
    g.run(SysMem_HeapInit);
    g.run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
    g.run(func_800044BC);
    g.run(MtxUtil_InitStack);
    game::testing::write_graphics_constants(rdram);
    game::testing::write_resident_types(rdram);
    store<uint32_t>(rdram, EventAssetArea.rom_word, 0u);
    store<uint32_t>(rdram, EventAssetArea.base_word, kVirtualBase);
    store<uint8_t>(rdram, CompletionFlagList, kCompletionListEnd);
    for (const auto& [type, init, update] : {std::tuple<int32_t, uint32_t, uint32_t>{kEventProcessType, 0x8000D580u, 0x8000DB14u},
                                             {kEventControllerType, 0x8000B7A0u, 0u},
                                             {kEventActorType, 0x8000DDE0u, 0x8000DE84u}}) {
        store<uint32_t>(rdram, ProcessTypeTable + 8 * static_cast<uint32_t>(type), init);
        store<uint32_t>(rdram, ProcessTypeTable + 8 * static_cast<uint32_t>(type) + 4, update);
    }
    for (uint32_t i = 0; i < GameStateWords.kCount; ++i) GameStateWords(rdram, i) = int16_t{0};
    for (uint32_t i = 0; i < 64; ++i) EventFlags(rdram, i) = in.ConsumeIntegral<uint8_t>();
    EventActorSlots(rdram, 0) = 0u;
    EventScriptContext(rdram) = 0u;
    EventDataBlocks(rdram) = 0u;
    EventStringBlockA(rdram) = 0u;
    EventStringBlockB(rdram) = 0u;
    // The debug sequence may be on; the flag viewer (which waits for retraces) is not.
    AreaStateFlags(rdram) = static_cast<int16_t>(in.ConsumeBool() ? event_bit::kRunInSequence : 0);
    EventNumber(rdram) = in.ConsumeIntegralInRange<int16_t>(-3, 600);
    for (uint32_t k = 0; k < 3; ++k) EventScriptKey(rdram, k) = in.ConsumeIntegralInRange<int16_t>(-2, 600);
    CurrentAreaId.set(rdram, 1, 1);
    FrameStep(rdram) = static_cast<float>(in.ConsumeIntegralInRange<int>(1, 4));
    store<uint16_t>(rdram, ButtonMask_Z.addr, 0x2000);
    // The screen effects the script's transitions arm and wait for, as the area entry registers them.
    g.run(func_80015E50);
    for (int32_t type : {kResidentFadeOverlay, kResidentClipRect}) g.run(func_80015E94, {type});
    // The world objects' pool and lists, which the held-object commands add to.
    g.run(func_80028468);

    if (g.run(func_80004654, {kEventControllerType}) != kProcessCreated) return 0;
    const GuestAddr controller = static_cast<uint32_t>(g.run(func_800045AC, {kEventControllerType}));
    if (controller == 0) return 0;
    for (int entry = 0; entry < 3 && in.remaining_bytes() > 0; ++entry) {
        g.run(func_8000BDDC, {controller});
        g.run(func_8000BB00);
        GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kEventRunning);
        for (int frame = 0; frame < 32 && in.remaining_bytes() > 0; ++frame) {
            LatchedPad0Pressed(rdram) = in.ConsumeIntegral<uint16_t>();
            // The message window closed, ready or showing, as the script's waits query it.
            constexpr int16_t kWindowStates[] = {0, window_state::kReady, window_state::kShowing};
            MessageWindowState(rdram) = kWindowStates[in.ConsumeIntegralInRange<uint32_t>(0, 2)];
            g.run(func_80002824);
            g.run(func_80099768);
            g.run(func_8001635C);
        }
        if (in.ConsumeBool()) break;
    }
    View<Process>(rdram, controller)[Process::state] |= process_state::kRunning;
    g.run(func_8000BB00);
    g.run(func_8000C3B0, {controller});
    return 0;
}
