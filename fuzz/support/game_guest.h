// Guest memory, a fake console and the game image, set up as the game-code fuzz targets share it.
#ifndef TEZO_FUZZ_GAME_GUEST_H
#define TEZO_FUZZ_GAME_GUEST_H

#include <initializer_list>

#include "game/kit/call.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "game/testing/rule_data.h"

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
    // A ROM holding `data`'s rule segment, and its game data in the image, for the start-up.
    void use_rule_data(const game::testing::RuleData& data = {}) {
        game::testing::RomBuilder rom(0x700000);
        for (const auto& p : data.rom()) rom.bytes(p.addr, p.bytes);
        os.rom = rom.image();
        for (const auto& p : data.ram()) {
            for (size_t i = 0; i < p.bytes.size(); ++i) game::store_byte(rdram, p.addr + static_cast<uint32_t>(i), p.bytes[i]);
        }
    }
    int32_t run(recomp_func_t* f, std::initializer_list<game::Arg> args = {}) { return game::call(f, rdram, &ctx, args); }
};

}  // namespace tezo::fuzz

#endif
