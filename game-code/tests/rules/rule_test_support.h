// Guest memory with a heap, the PI queue and a rule data segment in the ROM, initialised as
// the game does at start-up.
#ifndef GAME_TESTS_RULE_TEST_SUPPORT_H
#define GAME_TESTS_RULE_TEST_SUPPORT_H

#include "game/behaviour/character_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/rule_data.h"

class RuleTest : public game::testing::GameTest {
protected:
    RuleTest() {
        run(SysMem_HeapInit);
        create_dma_queue();
    }
    // Places the segment and the game data; does not initialise.
    void install(const game::testing::RuleData& data) {
        game::testing::RomBuilder rom(0x700000);
        for (const auto& p : data.rom()) rom.bytes(p.addr, p.bytes);
        use_rom(rom);
        for (const auto& p : data.ram()) poke_bytes(p.addr, p.bytes);
    }
    void initialise(const game::testing::RuleData& data = {}) {
        install(data);
        run(func_8005D150);
        run(func_8005F01C);
    }
    int16_t param(uint32_t i) { return peek<int16_t>(game::CharacterParamsPointer(rdram) + 2 * i); }
    void set_param(uint32_t i, int16_t v) { poke<int16_t>(game::CharacterParamsPointer(rdram) + 2 * i, v); }
    uint32_t record(uint32_t j) { return game::KeyedRecordTable(rdram) + game::KeyedRecord::kSize * j; }
    bool flag(int32_t n) { return run(func_8005F064, {n}) != 0; }
};

#endif
