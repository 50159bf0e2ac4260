// What both images share of the names' and options' way through a save: the options byte of a
// block, the rest of a block after the names, the options a summary's codes give, and the
// options page's commit. The names' layout (codes per name, where name B sits, one- or
// two-byte characters) is each image's own, in its twins of the name functions.
#ifndef GAME_MENUS_SAVE_NAMES_H
#define GAME_MENUS_SAVE_NAMES_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The settings as the game holds them, in the order of their stored codes.
inline constexpr uint16_t kTextRates[3] = {4, 3, 5};
inline constexpr uint8_t kStickSettings[3] = {1, 0, 2};

// The options byte of a block: stick code << 4 | text rate code << 1 | saved flag.
uint8_t saved_options_byte(uint8_t* rdram);
// Everything after the names and the options byte, in the order the game packs it.
void pack_game_after_names(uint8_t* rdram, recomp_context* ctx, GuestAddr block);
// A summary's option codes into the game; a code the settings do not have leaves its setting.
void apply_saved_options(uint8_t* rdram, uint32_t rate, uint32_t flag, uint32_t stick);

// Where a slot summary keeps what the slot list shows (offsets from the record's start).
struct SlotRecordLayout {
    uint32_t name_a;      // name A's codes
    uint32_t counter;     // s16
    uint32_t percent;     // completion: a byte or a halfword
    bool percent_byte;
    uint32_t text_limit;  // func_8008BE0C's limit: 2 a character
};
// The slot list: each used slot's name A, counter and completion.
void draw_slot_list(uint8_t* rdram, recomp_context* ctx, const SlotRecordLayout& layout);

// Whether the chosen slot's summary keeps the working copy's options (each image's layout).
using SameOptions = bool (*)(uint8_t* rdram, GuestAddr chosen, GuestAddr working);
// The options page's commit (a0 = the screen's context; v0 = the next state).
void commit_save_options(uint8_t* rdram, recomp_context* ctx, SameOptions same_options);

}  // namespace game

#endif
