// The world objects' 90 bytes of a save as a Controller Pak note hands them back (any bytes at
// all): the reader must build the pool from them without a write outside the pool, its tables
// and the image, and the writer must give back an image inside its 90 bytes.
//   input: a byte choosing the area on screen (one of the saved areas or none), then the 90
//          bytes of the image (shorter inputs are padded with zeros).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "fuzz_support.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/loops/game_state.h"
#include "game/world/world_objects.h"
#include "game/world/world_save_image.h"
#include "game_guest.h"

namespace {

constexpr game::GuestAddr kPayload = 0x80310000u;
constexpr uint8_t kGuardByte = 0xA7;

void check(bool ok) {
    if (!ok) std::abort();
}

struct WorldGuest : tezo::fuzz::GameGuest {
    WorldGuest() {
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        run(SysMem_HeapInit);
        run(osCreateMesgQueue_recomp, {game::DmaReplyQueue, 0x80187B78u, 16u});
        game::CurrentAreaId.set(rdram, 1, 1);
        run(func_8002856C, {1u});  // the draw slots, once
    }
};

// Words beside the pool and its tables that a kind or count out of range would reach.
constexpr game::GuestAddr kWatched[] = {0x801A1B14u, 0x801A1B44u, 0x801A1B48u, 0x801A3068u, 0x801A3070u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WorldGuest g;
    const int16_t areas[5][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {9, 9}};
    const auto& area = areas[size > 0 ? data[0] % 5 : 4];
    game::CurrentAreaId.set(g.rdram, area[0], area[1]);
    game::AreaObjectCount(g.rdram) = 0;
    for (uint32_t i = 0; i < game::kDrawSlotCount; ++i) game::DrawSlotInUse(g.rdram, i) = 0;
    uint8_t image[game::kWorldImageSize] = {};
    if (size > 1) std::memcpy(image, data + 1, std::min<size_t>(size - 1, sizeof image));
    for (uint32_t i = 0; i < 128; ++i) game::store_byte(g.rdram, kPayload + i, kGuardByte);
    for (uint32_t i = 0; i < sizeof image; ++i) game::store_byte(g.rdram, kPayload + game::kWorldImageOffset + i, image[i]);
    uint32_t watched[std::size(kWatched)];
    for (size_t i = 0; i < std::size(kWatched); ++i) watched[i] = game::load<uint32_t>(g.rdram, kWatched[i]);

    g.run(func_80028B94, {kPayload});

    for (uint32_t i = 0; i < game::kWorldImageOffset; ++i) check(game::load_byte(g.rdram, kPayload + i) == kGuardByte);
    for (uint32_t i = 0; i < sizeof image; ++i) {
        check(game::load_byte(g.rdram, kPayload + game::kWorldImageOffset + i) == image[i]);
    }
    for (uint32_t i = 100; i < 128; ++i) check(game::load_byte(g.rdram, kPayload + i) == kGuardByte);
    // The watched words: the area run's length may change (the reader creates in the current
    // area); the others not.
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        if (kWatched[i] == 0x801A1B48u) continue;
        check(game::load<uint32_t>(g.rdram, kWatched[i]) == watched[i]);
    }
    check(game::AreaObjectCount(g.rdram) >= 0 && game::AreaObjectCount(g.rdram) < 70);

    g.run(func_80028F74, {kPayload});
    for (uint32_t i = 100; i < 128; ++i) check(game::load_byte(g.rdram, kPayload + i) == kGuardByte);
    return 0;
}
