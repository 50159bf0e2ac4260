// The English save tests' world: the save screen's test world with an English name table
// (entry n starts with byte 0x21 + n; one entry repeats another's byte), seven-code default
// names and the English summaries.
#ifndef GAME_TESTS_EN_ENGLISH_SAVE_FIXTURE_H
#define GAME_TESTS_EN_ENGLISH_SAVE_FIXTURE_H

#include <algorithm>

#include "game/en/save_names.h"
#include "game/menus/save_names.h"
#include "menus/save_screen_fixture.h"

namespace english_save {

using namespace game;
using game::en::SlotSummary;

// The English table's entry n starts with byte 0x21 + n, except one entry that repeats entry
// 5's byte (a table may give two codes one character).
inline constexpr uint32_t kRepeated = 150, kRepeatedOf = 5;
constexpr uint8_t character_of(uint32_t code) { return static_cast<uint8_t>(0x21 + (code == kRepeated ? kRepeatedOf : code)); }

inline std::vector<uint8_t> text_of(const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> t;
    for (uint8_t c : codes) {
        if (c == kNameEnd) break;
        t.push_back(character_of(c));
    }
    t.push_back(0);
    return t;
}

inline std::vector<uint8_t> padded(std::vector<uint8_t> codes) {
    codes.resize(7, kNameEnd);
    return codes;
}

inline const std::vector<uint8_t> kDefaultA = {1, 2, 3, 4, 5, 6, 7};
inline const std::vector<uint8_t> kDefaultB = {10, 11, 12, 13, 14, 15, 16};

class EnglishSaveTest : public SaveScreenTest {
protected:
    static constexpr uint32_t kBlock = 0x803D0000u;
    static constexpr uint32_t kSummary = 0x803D2000u;

    EnglishSaveTest() {
        for (uint32_t n = 0; n < kNameCharacters; ++n) {
            poke<uint8_t>(kNameCharacterTable + 2 * n, character_of(n));
            poke<uint8_t>(kNameCharacterTable + 2 * n + 1, 0x7E);
        }
        poke_bytes(kDefaultFirstName, kDefaultA);
        poke_bytes(kDefaultSecondName, kDefaultB);
        // The summaries as the English start-up reset leaves them.
        run(func_80083EAC);
        en::reset_keyed_record_warning();
    }

    recomp_func_t* fn(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }

    // A save as a new game packs it, with these names, options, counter and completion.
    std::vector<uint8_t> english_save(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint8_t options,
                                      int16_t counter, uint16_t completion) {
        run(func_8008C3D4, {kBlock});
        std::vector<uint8_t> d = peek_bytes(kBlock, kSaveNoteBytes);
        const auto pa = padded(a), pb = padded(b);
        std::copy(pa.begin(), pa.end(), d.begin());
        std::copy(pb.begin(), pb.end(), d.begin() + en::block::kNameB);
        d[save_buffer::kOptions] = options;
        d[save_buffer::kParameter32] = static_cast<uint8_t>(counter >> 8);
        d[save_buffer::kParameter32 + 1] = static_cast<uint8_t>(counter);
        d[save_buffer::kCompletion] = static_cast<uint8_t>(completion >> 8);
        d[save_buffer::kCompletion + 1] = static_cast<uint8_t>(completion);
        return d;
    }
    std::vector<uint8_t> working_name(bool second) {
        return peek_bytes(screen().addr_of(SaveScreenContext::working) + (second ? SlotSummary::name_b.offset : SlotSummary::name_a.offset), 7);
    }
    View<SlotSummary> summary(uint32_t slot) { return View<SlotSummary>(rdram, PakSlotSummaries.at(slot)); }
    std::vector<uint8_t> name_codes(uint32_t slot, bool second) {
        return peek_bytes(summary(slot).addr() + (second ? SlotSummary::name_b.offset : SlotSummary::name_a.offset), 7);
    }
    void erase(int times) {
        for (int i = 0; i < times; ++i) frame(kB);
    }
};

}  // namespace english_save

#endif
