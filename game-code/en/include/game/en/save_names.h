// The English image's save names and slot records: names of seven one-byte codes, each code's
// character the first byte of its name-table entry; name A at block 0 and summary 2, name B at
// block 0x651 and summary 9; the summary's small fields as bytes.
#ifndef GAME_EN_SAVE_NAMES_H
#define GAME_EN_SAVE_NAMES_H

#include "game/kit/guest.h"

namespace game::en {

struct SlotSummary {
    static constexpr uint32_t kSize = 22;
    static constexpr Field<uint16_t> flags{0x00};
    static constexpr Field<uint8_t> name_a{0x02}, name_b{0x09};  // seven codes each
    static constexpr Field<int16_t> counter{0x10};
    static constexpr Field<uint8_t> percent{0x12};
    static constexpr Field<uint8_t> text_rate_code{0x13}, saved_flag_code{0x14}, stick_code{0x15};
};
static_assert(fits<SlotSummary>(SlotSummary::stick_code));

inline constexpr uint32_t kNameCodes = 7;
// func_8008BE0C counts 2 a character in both images: 7 characters.
inline constexpr uint32_t kNameTextLimit = 14;

namespace block {
// Name B sits where the game state keeps one byte per keyed record from 194 on: it stays whole
// while there are at most 1,423 keyed records.
inline constexpr uint32_t kNameA = 0, kNameB = 0x651;
inline constexpr uint32_t kMostKeyedRecords = 0x651 - 194;
}  // namespace block

// Forgets that the keyed-record warning was printed (it is printed once a run).
void reset_keyed_record_warning();

}  // namespace game::en

#endif
