// Guest memory, a fake console and the game image, set up as the game-code fuzz targets share it.
#ifndef TEZO_FUZZ_GAME_GUEST_H
#define TEZO_FUZZ_GAME_GUEST_H

#include <initializer_list>

#include "game/kit/call.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"

namespace tezo::fuzz {

struct GameGuest {
    game::testing::GuestMemory memory;
    game::testing::FakeOs os;
    recomp_context ctx{};
    uint8_t* rdram;
    GameGuest() : rdram(memory.rdram()) {
        os.rdram = rdram;
        game::testing::register_game_image();
        game::testing::write_math_constants(rdram);
        game::testing::write_resource_constants(rdram);
    }
    int32_t run(recomp_func_t* f, std::initializer_list<game::Arg> args = {}) { return game::call(f, rdram, &ctx, args); }
};

}  // namespace tezo::fuzz

#endif
