// What the event tests share: guest memory with the game heap laid out, the event assets'
// segment words, the event Process types bound, and a ROM builder for key tables, scripts,
// program indexes and programs (big-endian words at the ROM offsets the game reads).
#ifndef GAME_TESTS_EVENT_TEST_SUPPORT_H
#define GAME_TESTS_EVENT_TEST_SUPPORT_H

#include <cstdint>
#include <utility>
#include <vector>

#include "game/events/actor_slots.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/loops/sysmain.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

namespace game::testing {

// The event assets sit at ROM 0 + (virtual - kEventVirtualBase) in the test images.
inline constexpr uint32_t kEventVirtualBase = 0x80900000u;
inline uint32_t event_rom_of(uint32_t v) { return v - kEventVirtualBase; }

inline std::vector<uint8_t> be_words(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

struct KeyedScript {
    int16_t k0, k1, k2;
    std::vector<uint16_t> words;
};

struct NumberedProgram {
    int16_t number;
    std::vector<uint16_t> words;
};

// Writes a key table with its scripts (one after the other) and a program index with its
// programs into `rom`, for the table set of the first key / number.
inline void write_scripts(RomBuilder& rom, const std::vector<KeyedScript>& scripts, uint32_t leading_words = 0) {
    const EventTables& t = event_tables(scripts.empty() ? 0 : scripts.front().k0);
    uint32_t start = leading_words;
    std::vector<uint8_t> table;
    std::vector<uint16_t> data(leading_words, 0);
    auto entry = [&](int16_t k0, int16_t k1, int16_t k2, uint32_t s) {
        for (int16_t k : {k0, k1, k2, int16_t{0}}) {
            table.push_back(static_cast<uint8_t>(static_cast<uint16_t>(k) >> 8));
            table.push_back(static_cast<uint8_t>(k));
        }
        for (int shift : {24, 16, 8, 0}) table.push_back(static_cast<uint8_t>(s >> shift));
    };
    for (const KeyedScript& s : scripts) {
        entry(s.k0, s.k1, s.k2, start);
        data.insert(data.end(), s.words.begin(), s.words.end());
        start += static_cast<uint32_t>(s.words.size());
    }
    entry(-1, -1, -1, start);
    rom.bytes(event_rom_of(t.keys), table);
    rom.bytes(event_rom_of(t.scripts), be_words(data));
}

// Programs in data order; `offsets` overrides the index's offsets (for sizes out of order).
inline void write_programs(RomBuilder& rom, const std::vector<NumberedProgram>& programs, uint32_t first_offset = 0) {
    const EventTables& t = event_tables(programs.empty() ? 0 : programs.front().number);
    std::vector<uint8_t> index;
    std::vector<uint16_t> data(first_offset / 2, 0);
    uint32_t offset = first_offset;
    auto entry = [&](int16_t number, uint32_t o) {
        for (uint16_t w : {static_cast<uint16_t>(number), uint16_t{0}}) {
            index.push_back(static_cast<uint8_t>(w >> 8));
            index.push_back(static_cast<uint8_t>(w));
        }
        for (int shift : {24, 16, 8, 0}) index.push_back(static_cast<uint8_t>(o >> shift));
    };
    for (const NumberedProgram& p : programs) {
        entry(p.number, offset);
        data.insert(data.end(), p.words.begin(), p.words.end());
        offset += static_cast<uint32_t>(2 * p.words.size());
    }
    entry(-1, offset);
    rom.bytes(event_rom_of(t.index), index);
    rom.bytes(event_rom_of(t.programs), be_words(data));
}

class EventTest : public GameTest {
protected:
    static constexpr uint32_t kRomSize = 0x100000;

    EventTest() {
        run(SysMem_HeapInit);
        create_dma_queue();
        poke<uint32_t>(EventAssetArea.rom_word, 0u);
        poke<uint32_t>(EventAssetArea.base_word, kEventVirtualBase);
        run(func_800044BC);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventProcessType, 0x8000D580u);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventProcessType + 4, 0x8000DB14u);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventControllerType, 0x8000B7A0u);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventControllerType + 4, 0u);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventActorType, 0x8000DDE0u);
        poke<uint32_t>(ProcessTypeTable + 8 * kEventActorType + 4, 0x8000DE84u);
        standins::reset();
        poke<float>(0x8018257Cu, 1.0f);  // FrameStep
        poke<uint8_t>(CompletionFlagList, kCompletionListEnd);  // no flag counts
    }

    // A pool over a game-heap block of `bytes`, as the controller lays it out.
    uint32_t lay_out_pool(uint32_t bytes = kEventHeapBytes) {
        const uint32_t area = static_cast<uint32_t>(run(SysMem_HeapAllocMark, {bytes}));
        EXPECT_NE(area, 0u);
        run(TempHeap_Init, {area, bytes});
        return area;
    }
    uint32_t temp_alloc(uint32_t bytes) { return static_cast<uint32_t>(run(TempHeap_Alloc, {bytes})); }

    uint32_t slot(uint32_t i) { return peek<uint32_t>(EventActorSlots.at(i)); }
    uint32_t find(uint16_t id) { return static_cast<uint32_t>(run(func_8000D688, {uint32_t{id}})); }
    int32_t spawn(uint16_t id) { return run(func_8000D5A8, {uint32_t{id}}); }

    // Words in guest memory (a scratch area inside the console's RAM).
    static constexpr uint32_t kScratch = 0x803E0000u;
    uint32_t words_at(uint32_t addr, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) poke<uint16_t>(addr + 2 * static_cast<uint32_t>(i), words[i]);
        return addr;
    }
    std::vector<uint16_t> peek_words(uint32_t addr, size_t n) {
        std::vector<uint16_t> out;
        for (size_t i = 0; i < n; ++i) out.push_back(peek<uint16_t>(addr + 2 * static_cast<uint32_t>(i)));
        return out;
    }
};

}  // namespace game::testing

#endif
