#include "game/testing/fixture.h"

#include "game/graphics/display_list.h"
#include "game/testing/game_image.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "recomp/guest_memory.h"

namespace game::testing {

GameTest::GameTest() {
    rdram = memory_.rdram();
    os.rdram = rdram;
    recomp_context_init(ctx);
    ctx->r29 = S32(kStackTop);
    clear_function_registry();
    register_game_image();
    // Host-side frame state a previous test may have left.
    start_frame_list();
    // The residents' types, as every ROM's type table names them.
    write_resident_types(rdram);
    // Tests read what the stand-ins were called with.
    standins::set_recording(true);
}

void GameTest::create_dma_queue() { run(osCreateMesgQueue_recomp, {0x80187BC0u, 0x80187B78u, 16u}); }

void GameTest::poke_bytes(uint32_t addr, const std::vector<uint8_t>& bytes) {
    recomp::guest::copy_to_guest(rdram, addr, bytes.data(), bytes.size());
}

std::vector<uint8_t> GameTest::peek_bytes(uint32_t addr, size_t size) const {
    std::vector<uint8_t> out(size);
    recomp::guest::copy_from_guest(rdram, out.data(), addr, size);
    return out;
}

}  // namespace game::testing
