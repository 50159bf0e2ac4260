// The game-code test fixture: 512 MiB of guest memory (mapped lazily), a register record with
// a guest stack, the fake console library, and a function registry that get_function serves.
#ifndef GAME_TESTING_FIXTURE_H
#define GAME_TESTING_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/kit/mips_math.h"
#include "game/testing/fake_os.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "recomp.h"

namespace game::testing {

class GameTest : public ::testing::Test {
protected:
    // Inside the console's RAM (the last thread slot's stack), where the game's stacks live.
    static constexpr uint32_t kStackTop = 0x80153CA8u;

    GameTest();

    uint8_t* rdram = nullptr;
    recomp_context ctx_storage{};
    recomp_context* ctx = &ctx_storage;
    FakeOs os;

    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, ctx, args); }
    float run_f(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call_f(f, rdram, ctx, args); }

    template <typename T>
    T peek(uint32_t addr) const { return load<T>(rdram, addr); }
    template <typename T>
    void poke(uint32_t addr, T v) { store<T>(rdram, addr, v); }
    void poke_bytes(uint32_t addr, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> peek_bytes(uint32_t addr, size_t size) const;
    void use_rom(const RomBuilder& rom) { os.rom = rom.image(); }
    // The completion queue of game PI transfers, as the idle thread creates it at boot.
    void create_dma_queue();

private:
    GuestMemory memory_;
};

}  // namespace game::testing

#endif
