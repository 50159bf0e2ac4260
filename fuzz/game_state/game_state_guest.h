// The game state as the start-up builds it from a rule data segment, with guard bytes around
// the save buffer and checks that the blocks of the state were written only inside.
#ifndef TEZO_FUZZ_GAME_STATE_GUEST_H
#define TEZO_FUZZ_GAME_STATE_GUEST_H

#include <cstdlib>
#include <cstdio>
#include <vector>

#include "game/behaviour/character_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/rules/save_state.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game_guest.h"

namespace tezo::fuzz {

struct GameStateGuest : GameGuest {
    static constexpr game::GuestAddr kImage = 0x80310000u;
    static constexpr uint32_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA7;

    GameStateGuest() {
        recomp_context_init(&ctx);
        ctx.r29 = S32(0x80153CA8u);
        run(SysMem_HeapInit);
        run(osCreateMesgQueue_recomp, {game::DmaReplyQueue, 0x80187B78u, 16u});
    }

    void fill_guards() {
        for (uint32_t i = 0; i < kGuard; ++i) {
            game::store_byte(rdram, kImage - kGuard + i, kGuardByte);
            game::store_byte(rdram, kImage + game::kSaveStateBytes + i, kGuardByte);
        }
    }
    // The heap headers before each block of the state and after it (the next block's header).
    std::vector<uint8_t> block_edges() {
        std::vector<uint8_t> out;
        auto edges = [&](game::GuestAddr block, uint32_t bytes) {
            for (uint32_t i = 0; i < 16; ++i) out.push_back(game::load_byte(rdram, block - 16 + i));
            const game::GuestAddr end = block + ((bytes + 15u) & ~15u);
            for (uint32_t i = 0; i < 16; ++i) out.push_back(game::load_byte(rdram, end + i));
        };
        edges(game::CharacterParamsPointer(rdram), game::kCharacterParamBytes);
        edges(game::KeyedRecordTable(rdram), game::KeyedRecord::kSize * game::KeyedRecordCount(rdram));
        for (const game::CharacterTableWord& t : game::kCharacterTableWords) {
            const game::GuestAddr table = game::load<uint32_t>(rdram, t.pointer_word);
            edges(table, game::ReactionKeySet::kSize * t.saved_records);
        }
        return out;
    }
    // Unpacks the buffer, then packs it again; what lies around the buffer and the blocks
    // must not change, and the answer is 0 or 1.
    void unpack_and_pack() {
        const std::vector<uint8_t> edges = block_edges();
        fill_guards();
        const int32_t matched = run(func_8005FC18, {kImage});
        if (matched != 0 && matched != 1) fail("the unpack answered neither 0 nor 1");
        run(func_8005F410, {kImage});
        for (uint32_t i = 0; i < kGuard; ++i) {
            if (game::load_byte(rdram, kImage - kGuard + i) != kGuardByte ||
                game::load_byte(rdram, kImage + game::kSaveStateBytes + i) != kGuardByte) {
                fail("a guard byte around the save buffer changed");
            }
        }
        if (block_edges() != edges) fail("a heap header around a block of the state changed");
    }
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
};

}  // namespace tezo::fuzz

#endif
