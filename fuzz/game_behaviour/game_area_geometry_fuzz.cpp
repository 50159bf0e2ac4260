// The area's regions and the behaviour code's game data as a (patched or modded) ROM gives
// them: the region list of the area view (any kinds, flags, corners and shape indices, with or
// without its end record), the region shape table of the area data segment, the side-exit
// areas, the place table and the drop chances. The region searches, the push-out, the exit
// checks, the place choices and lookups must end in a result whatever the bytes, every read
// and write in guest memory, and a search's shape blocks given back: the heap ends as it began.
//   input: a choice byte, then the region count and records, the shape table, then the game
//          data, from the front; query values from the back.
#include "fuzz_support.h"
#include "game_guest.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/drop_item.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

constexpr uint32_t kLayerObject = 0x801A7340u;
constexpr uint32_t kAreaRom = 0x1000u, kAreaVirtual = 0x807A0080u;
constexpr uint32_t kHit = 0x803F0000u, kBoxes = 0x803F0100u, kOut = 0x803F0200u;  // past the heap

void put_bytes(uint8_t* rdram, GuestAddr at, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < b.size(); ++i) store_byte(rdram, at + static_cast<uint32_t>(i), b[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameGuest* g = [] {
        auto* guest = new tezo::fuzz::GameGuest;
        guest->ctx.r29 = S32(0x80153CA8u);
        guest->run(SysMem_HeapInit);
        guest->run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
        return guest;
    }();
    uint8_t* rdram = g->rdram;
    FuzzedDataProvider in(data, size);
    g->run(SysMem_HeapInit);
    const uint32_t heap_before = static_cast<uint32_t>(g->run(SysMem_GetFreeSpace));
    const int choice = in.ConsumeIntegralInRange<int>(0, 7);

    // The region list in a heap block, as the area view holds it; its end record if the input has one.
    const uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 24);
    std::vector<uint8_t> regions = in.ConsumeBytes<uint8_t>(16 * count);
    const GuestAddr list = heap_alloc(rdram, &g->ctx, 16 * (count + 1));
    put_bytes(rdram, list, regions);
    if (in.ConsumeBool()) put_bytes(rdram, list + static_cast<uint32_t>(regions.size() & ~15u), {0x80, 0, 0x80, 0});
    LayerGroups(rdram, 0)[LayerGroup::first] = kLayerObject;
    store<uint32_t>(rdram, kLayerObject + GfxObject::data144.offset, in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 0u : list);

    // The region shape table and its records in a small ROM.
    testing::RomBuilder rom(0x10000);
    rom.bytes(kAreaRom + (RegionShapeTable - kAreaVirtual), in.ConsumeBytes<uint8_t>(4 * kRegionShapeEntries));
    rom.bytes(0x8000, in.ConsumeBytes<uint8_t>(0x100));
    g->os.rom = rom.image();
    AreaDataRomBase(rdram) = kAreaRom;
    AreaDataVirtualBase(rdram) = kAreaVirtual;

    // The game data the routines walk; each may lack its end mark (then memory ends it).
    put_bytes(rdram, SideExitAreas, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32)));
    put_bytes(rdram, PlaceTable, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 200)));
    put_bytes(rdram, DropChanceTable, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 36)));
    CurrentAreaId.set(rdram, in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>());

    // The character, for the exit checks.
    const GuestAddr character = heap_alloc(rdram, &g->ctx, BehaviourActor::kSize);
    for (uint32_t i = 0; i < BehaviourActor::kSize; i += 4) store<uint32_t>(rdram, character + i, 0);
    CharacterObject(rdram) = character;
    const View<BehaviourActor> c(rdram, character);
    c[BehaviourActor::x] = in.ConsumeFloatingPoint<float>();
    c[BehaviourActor::geometry] = ExitHitRecord;
    CharacterPositionX(rdram) = in.ConsumeFloatingPoint<float>();
    FrameCounter(rdram) = in.ConsumeIntegral<uint32_t>();

    for (uint32_t i = 0; i < 4 * kMaxQueryBoxes; ++i) store<float>(rdram, kBoxes + 4 * i, in.ConsumeFloatingPoint<float>());
    const auto mask = in.ConsumeIntegral<uint16_t>();
    const float dx = in.ConsumeFloatingPoint<float>(), dy = in.ConsumeFloatingPoint<float>();
    const int32_t n = in.ConsumeIntegralInRange<int32_t>(-2, 12);
    const auto first = in.ConsumeIntegral<int16_t>();
    switch (choice) {
        case 0:
        case 1:
            // Every hit through the list, each shape given back.
            if (g->run(func_80078628, {kHit, kBoxes, n, int32_t{first}, dx, dy, uint32_t{mask}}) != 0) {
                do {
                    release_hit_shape(rdram, &g->ctx, kHit);
                    g->run(func_8007915C, {kOut, kOut + 4, kHit, 0.0f, 0.0f, uint32_t{mask}});
                } while (g->run(func_800783EC, {kHit, 0, 0, 0, 0, uint32_t{mask}}) != 0);
            }
            release_hit_shape(rdram, &g->ctx, kHit);
            break;
        case 2:
            if (g->run(func_800782A8, {kHit, dx, dy, load<float>(rdram, kBoxes), load<float>(rdram, kBoxes + 4), uint32_t{mask}}) != 0) {
                release_hit_shape(rdram, &g->ctx, kHit);
            }
            break;
        case 3:
            g->run(func_80078A8C, {kBoxes, n, kOut, kBoxes + 64, in.ConsumeIntegralInRange<int32_t>(-1, 4), kOut + 4});
            break;
        case 4:
            g->run(func_8005A2CC, {6});
            break;
        case 5:
            if (g->run(func_8007959C, {ExitHitRecord, int32_t{first}}) == 0) g->run(func_80059ED0);
            release_hit_shape(rdram, &g->ctx, ExitHitRecord);
            break;
        case 6:
            g->run(func_80057714, {kHit});
            break;
        default:
            g->run(func_80056C60, {kHit});
            g->run(func_80056DF4, {uint32_t{mask}});
            g->run(func_8005A144, {ReactionRecordTable(rdram).get() + 18u * static_cast<uint32_t>(n & 63)});
            break;
    }
    store<uint32_t>(rdram, ExitHitRecord + RegionHit::shape.offset, 0);
    heap_release(rdram, &g->ctx, character);
    heap_release(rdram, &g->ctx, list);
    if (static_cast<uint32_t>(g->run(SysMem_GetFreeSpace)) != heap_before) std::abort();
    return 0;
}
