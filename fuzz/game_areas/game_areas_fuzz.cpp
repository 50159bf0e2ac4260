// Areas as the game reads them from a (patched or modded) ROM: the area directory and set-up
// streams in the game's data, the AreaImageTable and the WindowImageTable with their layer
// data, images and polygon sets, and the map navigation's data: the node table in the game's
// data and the node texts in the event assets. Area entry, the view loaders, release, swap,
// both polygon-set queries and the map steps must end in a result whatever the bytes; every
// read and write stays in guest memory (a stray one throws and ends the run as a crash).
//   input: directory and stream bytes, area segment bytes, window segment bytes from the front
//          (then each map operation's node table and texts); every choice is read from the back,
//          the first choice from the last byte.
#include "fuzz_support.h"
#include "game_guest.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/system/boot.h"
#include "game/system/frame_timing.h"
#include "game/system/controller.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/graphics/layers.h"
#include "game/loops/map_navigation.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/system/thread.h"

using namespace game;

namespace {

// Small ROM bases for the two segments, so one input covers their tables and data.
constexpr uint32_t kAreaRom = 0x1000, kAreaBytes = 0x6000;
constexpr uint32_t kWindowRom = 0x8000, kWindowBytes = 0x2000;
constexpr uint32_t kDataBytes = 0x800;  // directory words and streams, from the directory on
// The event assets from ROM 0xA000: map 1's text offsets first, its texts 0x40 after them.
constexpr uint32_t kEventRom = 0xA000, kEventBytes = 0x1000;
constexpr GuestAddr kNavState = 0x803F0000u;  // past the heap

// Map 1's node table and texts from the input, then one map operation on the state block.
void map_operation(tezo::fuzz::GameGuest& g, FuzzedDataProvider& in) {
    uint8_t* rdram = g.rdram;
    for (uint32_t i = 0; i < 7 * MapNode::kSize; i += 4) store<uint32_t>(rdram, kMapData[0].nodes + i, 0);
    const std::vector<uint8_t> nodes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 6 * MapNode::kSize));
    for (size_t i = 0; i < nodes.size(); ++i) store_byte(rdram, kMapData[0].nodes + static_cast<uint32_t>(i), nodes[i]);
    // Most tables end; one that does not ends at the end of memory.
    if (in.ConsumeBool()) store<int32_t>(rdram, kMapData[0].nodes + static_cast<uint32_t>(nodes.size() & ~3u), kMapNodeEnd);
    const std::vector<uint8_t> texts = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 0x80));
    std::copy(texts.begin(), texts.end(), g.os.rom.begin() + kEventRom);
    MapNodeTable(rdram) = kMapData[0].nodes;
    MapTextOffsets(rdram) = kMapData[0].text_offsets;
    MapTextBase(rdram) = kMapData[0].text_base;
    const View<MapNavState> s(rdram, kNavState);
    s[MapNavState::current] = in.ConsumeIntegralInRange<int32_t>(-2, 8);
    s[MapNavState::next] = in.ConsumeIntegralInRange<int32_t>(-2, 8);
    s[MapNavState::flags] = in.ConsumeIntegral<uint32_t>() & 0xF800Fu;
    s[MapNavState::marker_timer] = static_cast<float>(in.ConsumeIntegralInRange<int>(-1, 31));
    MapResumeNode(rdram) = in.ConsumeIntegralInRange<int16_t>(-2, 8);
    LatchedPad0StickX(rdram) = static_cast<float>(in.ConsumeIntegralInRange<int>(-80, 80));
    LatchedPad0StickY(rdram) = static_cast<float>(in.ConsumeIntegralInRange<int>(-80, 80));
    LatchedPad0Pressed(rdram) = in.ConsumeIntegral<uint16_t>();
    const int32_t a = in.ConsumeIntegralInRange<int32_t>(-1, 3), b = in.ConsumeIntegralInRange<int32_t>(-1, 3);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: g.run(func_80008FF0, {kNavState, a, b}); break;
        case 1: g.run(func_8000849C, {kNavState}); break;
        case 2: g.run(func_80008F58, {kNavState}); break;
        case 3: g.run(func_80009484, {kNavState, MapNodeTable(rdram).get()}); break;
        case 4: {
            const GuestAddr text = static_cast<uint32_t>(g.run(func_80009C64, {a * 3 + b}));
            if (text != 0) g.run(SysMem_Free, {text});
            break;
        }
        default: g.run(func_80009D34, {MapNodeTable(rdram).get()}); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameGuest g;
    FuzzedDataProvider in(data, size);
    standins::reset();
    const std::vector<uint8_t> directory = in.ConsumeBytes<uint8_t>(kDataBytes);
    std::vector<uint8_t> rom(kEventRom + kEventBytes, 0);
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
    store<uint32_t>(g.rdram, EventAssetArea.rom_word, kEventRom);
    store<uint32_t>(g.rdram, EventAssetArea.base_word, kMapData[0].text_offsets);
    FrameStep(g.rdram) = 1.0f;
    g.run(func_80099E2C, {kNavState + MapNavState::picture.offset});
    g.run(func_80099E2C, {kNavState + MapNavState::marker.offset});
    for (uint32_t i = 0; i < 8; ++i) GameStateWords(g.rdram, i) = int16_t{0};
    EventNumber(g.rdram) = in.ConsumeIntegralInRange<int16_t>(-2, 3);
    PreviousEventNumber(g.rdram) = in.ConsumeIntegralInRange<int16_t>(-2, 3);
    AreaTransitionFlags(g.rdram) = in.ConsumeIntegral<uint8_t>();

    CurrentAreaId.set(g.rdram, in.ConsumeIntegralInRange<int16_t>(0, 3), in.ConsumeIntegralInRange<int16_t>(0, 3));
    g.run(func_80002F20);
    for (int op = 0; op < 16 && in.remaining_bytes() > 0; ++op) {
        const uint32_t a = in.ConsumeIntegralInRange<uint32_t>(0, 3), b = in.ConsumeIntegralInRange<uint32_t>(0, 3);
        switch (in.ConsumeIntegralInRange<int>(0, 8)) {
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
            case 7:
                CurrentAreaId.set(g.rdram, static_cast<int16_t>(a), static_cast<int16_t>(b));
                g.run(func_80002F20);
                break;
            default: map_operation(g, in); break;
        }
    }
    return 0;
}
