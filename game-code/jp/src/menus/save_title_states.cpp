// The save screen's title-side choices: the title menu and the slot to play, the delete and
// copy choices and confirmations, the two names on the character board and the options. What
// depends on the names' layout takes the image's layout; the image's twins pass it.
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/menus/save_screen.h"
#include "game/residents/text_sprites.h"
#include "game/text/console.h"
#include "game/menus/save_handlers.h"

using namespace game;
using namespace game::save_handlers;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

namespace sm = save_sound;

// The address of the working record inside the context, not a copy: names and options written
// through it are what the later states read.
GuestAddr working(const Handler& h) { return h.c.addr_of(SaveScreenContext::working); }
void reset_working(const Handler& h) { h.fn(func_8008C0D8, {working(h)}); }

// The first element row of any state with this text id, recoloured and made a plain text or
// a hotspot without the highlight frame.
void set_item_look(uint8_t* rdram, int16_t text_id, bool available) {
    for (uint32_t i = 0; i < kMaxElementRows; ++i) {
        const View<SaveElementRow> row(rdram, SaveScreenElementTable + SaveElementRow::kSize * i);
        if (row[SaveElementRow::state] == -1) return;
        if (row[SaveElementRow::text_id] != text_id) continue;
        // The row is changed in the shared table itself, so the look lasts until the next call for
        // this text. func_8008B4EC draws with the new colour, and the flags have to be in place
        // before the hotspots are built.
        row[SaveElementRow::colour] = static_cast<int16_t>(available ? 128 : 129);
        row[SaveElementRow::flags] = static_cast<uint16_t>(available ? 1 : 3);
        return;
    }
}


// Common entry of the slot choices. With hide_all false, marker 0 is left alone: in the choice of
// a copy's destination it still stands on the source slot. The mode goes on to slot_hotspots: 0 to
// play, 1 to delete or pick a source, 2 to pick a destination.
void enter_slot_choice(const Handler& h, int32_t mode, bool hide_all) {
    if (hide_all) {
        h.hide_markers();
    } else {
        h.hide_markers(1);
        h.hide_markers(2);
    }
    h.dim_slots();
    h.build_hotspots();
    h.slot_hotspots(mode);
}

// The name being entered: the first in state 18 and its confirmation, the second after.
GuestAddr name_field(const Handler& h, bool second, const NameLayout& layout) {
    return working(h) + (second ? layout.name_b : layout.name_a);
}

// Builds the hotspots of the character board, placed by the text sprite's edges. The sprite's
// position is its centre and y grows upwards, so left is x - width / 2 and top is y + height / 2.
// At (0, 0) with a size of 256 by 168 this gives -128 and 84, the values used when there is no
// sprite.
void board_setup(const Handler& h) {
    uint8_t* rdram = h.rdram();
    int32_t left = -128, top = 84;
    const GuestAddr s = h.c[SaveScreenContext::text_sprite];
    if (s != 0) {
        left = trunc_w_saturate(load<float>(rdram, s + GfxObject::pos(0).offset) - load<float>(rdram, s + TextSprite::width_in.offset) / 2.0f);
        top = trunc_w_saturate(load<float>(rdram, s + TextSprite::height_in.offset) / 2.0f + load<float>(rdram, s + GfxObject::pos(1).offset));
    }
    h.build_hotspots();
    h.fn(func_80089584, {h.c.addr()});
    // This box covers the label that draw_name_state puts at cursor 225, 30, so the two must move
    // together. With left -128 and top 84 it spans x 97 to 117 and y 44 to 54.
    h.fn(func_800897A8, {h.c.addr(), uint32_t{hs::kCharacterSet}, left + 225, top - 40, left + 245, top - 30, 1u});
}

// Where leaving an empty name leads. The second name goes back to the first; the first goes back
// to the place the player came from. func_800854B4 sets kNoSlot and kFromTitleMenu together for
// play without saving and clears both for normal play, so kNoSlot alone means the way led through
// the pak problem state.
int16_t name_back(const Handler& h, bool second) {
    if (second) return st::kFirstName;
    if ((h.c[SaveScreenContext::flags] & save_flag::kNoSlot) == 0) return st::kPlaySlot;
    return (h.c[SaveScreenContext::op_flags] & save_op::kFromTitleMenu) != 0 ? st::kTitleMenu : st::kPakProblem;
}

// Ends the entry of a name, from OK or from the start button. An empty name has kNameEnd in its
// first place and is replaced by the default name, so the confirmation has something to ask about.
int16_t name_done(const Handler& h, bool second, const NameLayout& layout) {
    uint8_t* rdram = h.rdram();
    const GuestAddr name = name_field(h, second, layout);
    h.sound(sm::kChoose);
    if (load_byte(rdram, name) == kNameEnd) {
        copy_guest_bytes(rdram, name, second ? kDefaultSecondName : kDefaultFirstName, second ? layout.default_b : layout.default_a);
    }
    h.immediate();
    return second ? st::kSecondNameConfirm : st::kFirstNameConfirm;
}

// Marker n around the hotspot of an option's current value.
void mark_option(const Handler& h, uint16_t id, uint32_t n) {
    // mark works on the hotspot that find has just put in the hit record. If no hotspot has this
    // id, the marker is left as it was.
    if (h.find(id)) h.mark(n);
}

}  // namespace

namespace game::save_handlers {

// One step of typing a name; returns the next state, which is the same state while typing goes on.
// The name in the working record is the only record of progress: its length is counted up to
// kNameEnd each time, so coming back from the confirmation carries on with the name as it stands.
// A press that hits nothing useful still falls through to the back and start checks.
int16_t name_entry(const Handler& h, bool second, const NameLayout& layout) {
    uint8_t* rdram = h.rdram();
    const int16_t here = second ? st::kSecondName : st::kFirstName;
    const GuestAddr name = name_field(h, second, layout);
    if (h.select()) {
        const int32_t id = h.hit();
        if (id == hs::kBack) {
            h.sound(sm::kBack);
            return name_back(h, second);
        }
        if (id == hs::kOk) return name_done(h, second, layout);
        if (id == hs::kCharacterSet) {
            h.sound(sm::kChoose);
            // The flag swaps the board between its two character sets. It decides both the code
            // typed below and the label in draw_name_state, and it keeps its value from the first
            // name to the second.
            h.c[SaveScreenContext::flags] ^= save_flag::kSecondSet;
            return here;
        }
        if (id >= hs::kFirstCharacter && id < hs::kFirstCharacter + static_cast<int32_t>(kBoardCharacters)) {
            h.sound(sm::kChoose);
            uint32_t count = 0;
            while (count < layout.codes && load_byte(rdram, name + count) != kNameEnd) ++count;
            // The last place takes a character typed into a full name.
            const uint32_t place = count >= layout.codes ? layout.codes - 1 : count;
            const bool second_set = (h.c[SaveScreenContext::flags] & save_flag::kSecondSet) != 0;
            // Codes of the second set follow straight on from those of the first. The third
            // character of the board gives code 2 in the first set and kBoardCharacters + 2 in the
            // second.
            store_byte(rdram, name + place, static_cast<uint8_t>(id - hs::kFirstCharacter + (second_set ? kBoardCharacters : 0)));
            // Filling the last place ends the entry without OK. With 8 places, a name of 3 codes
            // gets its new one in place 3 and typing goes on; a name of 7 gets it in place 7 and
            // goes to the confirmation, and so does a full name of 8, whose last code is replaced.
            if (place == layout.codes - 1) {
                h.immediate();
                return second ? st::kSecondNameConfirm : st::kFirstNameConfirm;
            }
            return here;
        }
    }
    if (h.back()) {
        // Back leaves the board only when the name is empty; otherwise it takes off the last
        // character and stays.
        if (load_byte(rdram, name) == kNameEnd) {
            h.sound(sm::kBack);
            return name_back(h, second);
        }
        h.sound(sm::kRefused);
        uint32_t count = 0;
        while (count < layout.codes && load_byte(rdram, name + count) != kNameEnd) ++count;
        // The name is not empty here, so count is at least 1. A name of 3 codes gets kNameEnd in
        // place 2 and is then 2 long.
        store_byte(rdram, name + count - 1, kNameEnd);
        return here;
    }
    if (h.start()) return name_done(h, second, layout);
    return here;
}

// Draws the board's states and their confirmations, which differ in the last argument to
// func_8008B738 and in the character set label.
void draw_name_state(const Handler& h, GuestAddr name, bool entering) {
    uint8_t* rdram = h.rdram();
    h.fn(func_8008B4EC, {h.c.addr()});
    h.fn(func_8008BC70, {h.c.addr()});
    h.fn(func_8008B738, {h.c.addr(), name, entering ? 1u : 0u});
    if (!entering) return;
    // The cursor is set this late because func_8008B4EC moves it for its own rows.
    TextCursorX(rdram) = 225;
    TextCursorY(rdram) = 30;
    h.fn(func_8008B2FC, {h.c.addr(), (h.c[SaveScreenContext::flags] & save_flag::kSecondSet) != 0 ? 0x4003u : 0x4004u, 128u});
}

// Renews NameString1 or NameString2 from the working record, so that the string follows what was
// just typed. choose_slot_to_play does the same for both names of a saved slot.
void enter_name_confirmation(const Handler& h, bool second, const NameLayout& layout) {
    h.fn(func_8008BE0C, {second ? NameString2 : NameString1, name_field(h, second, layout), layout.text_limit});
    h.build_hotspots();
    h.glide_to(hs::kYes);
}


// Draws the slots with a second name from a slot's summary: that of fixed_slot if it is 0 or more,
// otherwise that of the slot being pointed at. The pointed slot's name is drawn when all the bits
// of kSaveThere are set, so a slot with just some of them shows none.
void draw_slots_and_name(const Handler& h, int32_t fixed_slot, const NameLayout& layout) {
    uint8_t* rdram = h.rdram();
    h.fn(func_8008B4EC, {h.c.addr()});
    h.fn(func_8008B600);
    if (fixed_slot >= 0) {
        h.fn(func_8008B738, {h.c.addr(), summary(rdram, fixed_slot).addr() + layout.name_b, 0u});
        return;
    }
    h.fn(func_8008B738, {h.c.addr(), 0u, 0u});
    const int32_t slot = h.hit_slot();
    if (slot >= 0 && (slot_flags(rdram, slot) & slot_flag::kSaveThere) == slot_flag::kSaveThere) {
        h.fn(func_8008B738, {h.c.addr(), summary(rdram, slot).addr() + layout.name_b, 0u});
    }
}

// Slot and hotspot are read only on a select press, otherwise both are -1. If a slot is selected
// and back is pressed in the same frame, the slot wins, because back counts only while slot is
// negative. A saved slot goes straight to the options, an empty one to the first name.
void choose_slot_to_play(const Handler& h, const NameLayout& layout) {
    uint8_t* rdram = h.rdram();
    const int32_t id = h.select() ? h.hit() : -1;
    const int32_t slot = h.select() ? h.hit_slot() : -1;
    if (id == hs::kBack || (slot < 0 && h.back())) {
        h.sound(sm::kBack);
        return void(h.result(st::kTitleMenu));
    }
    if (slot < 0) return void(h.result(st::kPlaySlot));
    const uint16_t f = slot_flags(rdram, slot);
    if ((f & slot_flag::kUsable) == 0) {
        h.refuse(28);
        return void(h.result(st::kPlaySlot));
    }
    // Set before the two cases part, since a new game needs the chosen slot as much as a saved
    // one.
    PakSelectedSlot(rdram) = static_cast<int16_t>(slot);
    h.sound(sm::kChoose);
    if ((f & slot_flag::kSaved) != 0) {
        const Summary s = summary(rdram, slot);
        h.fn(func_8008BE0C, {NameString1, s.addr() + layout.name_a, layout.text_limit});
        h.fn(func_8008BE0C, {NameString2, s.addr() + layout.name_b, layout.text_limit});
        // The whole summary becomes the working record, names and options included; enter_options
        // then reads the saved option codes from it to place its markers.
        copy_guest_bytes(rdram, working(h), s.addr(), PakSlotSummary::kSize);
        return void(h.result(st::kOptions));
    }
    // An empty slot starts from a reset record, so nothing is left from a slot or a name tried
    // earlier.
    reset_working(h);
    h.result(st::kFirstName);
}

void confirm_first_name(const Handler& h, const NameLayout& layout) {
    uint8_t* rdram = h.rdram();
    const int32_t id = h.select() ? h.hit() : -1;
    if (id == hs::kYes) {
        h.sound(sm::kConfirm);
        // The second name starts out as its default. This happens at each yes, so going back to
        // the first name and confirming it again replaces a second name already typed.
        copy_guest_bytes(rdram, working(h) + layout.name_b, kDefaultSecondName, layout.default_b);
        return void(h.result(st::kSecondName));
    }
    // The first name stays in the working record, so the board opens again with it for changes.
    if (id == hs::kNo || h.back()) {
        h.sound(sm::kBack);
        h.immediate();
        return void(h.result(st::kFirstName));
    }
    h.result(st::kFirstNameConfirm);
}

namespace {

// The two layouts differ in where an option lies and in its width, one byte or two.
// set_option_code has to use the same width: a two-byte write in the one-byte layout would also
// change the byte after it.
uint32_t option_code(const Handler& h, const NameLayout& layout, uint32_t n) {
    const GuestAddr at = working(h) + layout.option[n];
    return layout.option_bytes ? uint32_t{load_byte(h.rdram(), at)} : uint32_t{load<uint16_t>(h.rdram(), at)};
}

void set_option_code(const Handler& h, const NameLayout& layout, uint32_t n, uint32_t code) {
    const GuestAddr at = working(h) + layout.option[n];
    if (layout.option_bytes) {
        store_byte(h.rdram(), at, static_cast<uint8_t>(code));
    } else {
        store<uint16_t>(h.rdram(), at, static_cast<uint16_t>(code));
    }
}

}  // namespace

// Puts the three markers on the options' current values. The hotspots must be built first, as the
// markers are placed by finding them. The ids are the code plus 6, 10 or 13, the same bases that
// update_options subtracts: code 1 of the second option is hotspot 11.
void enter_options(const Handler& h, const NameLayout& layout) {
    h.build_hotspots();
    mark_option(h, static_cast<uint16_t>(option_code(h, layout, 0) + 6), 0);
    mark_option(h, static_cast<uint16_t>(option_code(h, layout, 1) + 10), 1);
    mark_option(h, static_cast<uint16_t>(option_code(h, layout, 2) + 13), 2);
    if (h.hit() != hs::kOk) h.glide_to(hs::kOk);
    h.result(h.c[SaveScreenContext::state]);
}

void update_options(const Handler& h, const NameLayout& layout) {
    const int32_t id = h.select() ? h.hit() : -1;
    // Stores the new value and moves that option's marker, which shares its number. A press on
    // hotspot 14 stores 14 - 13 = 1 for option 2 and puts marker 2 there. mark relies on the hit
    // record still being the pressed hotspot.
    const auto choose = [&](uint32_t n, int32_t base) {
        h.sound(sm::kChoose);
        set_option_code(h, layout, n, static_cast<uint32_t>(id - base));
        h.mark(n);
        h.result(st::kOptions);
    };
    if (id >= 6 && id <= 8) return choose(0, 6);
    if (id >= 10 && id <= 11) return choose(1, 10);
    if (id >= 13 && id <= 15) return choose(2, 13);
    if (id == hs::kBack || (id < 0 && h.back())) {
        h.sound(sm::kBack);
        // The options are reached from the second name's confirmation or straight from a saved
        // slot, and back returns to whichever it was.
        return void(h.result(h.c[SaveScreenContext::previous] == st::kSecondNameConfirm ? st::kSecondName : st::kPlaySlot));
    }
    if (id == hs::kOk || h.start()) {
        h.sound(sm::kConfirm);
        // func_8008CA00 gives the number of the state to go to next, so its result is passed on
        // unchanged.
        return void(h.result(static_cast<int16_t>(h.fn(func_8008CA00, {h.c.addr()}))));
    }
    h.result(st::kOptions);
}

}  // namespace game::save_handlers

extern "C" {

// ---- title menu (state 7) and the slot to play (state 10) -------------------------------------

void func_800851C4(uint8_t* rdram, recomp_context* ctx) {
    // Enters the title menu. The two looks are set before build_hotspots, since an item's row
    // flags decide whether it becomes a hotspot. The test for text 3 must stay equal to the one
    // func_800854B4 makes for copying, or the menu would show a choice differently from how it
    // acts.
    const Handler h(rdram, ctx);
    h.hide_markers();
    const int32_t saves = h.fn(func_8008C160);
    set_item_look(rdram, 2, saves != 0);
    set_item_look(rdram, 3, saves > 1 || (saves == 1 && h.fn(func_8008C1F0) > 0));
    h.build_hotspots();
    h.glide_to(hs::kPlay);
    // Giving back the current state asks for no change; the update functions pass the next state
    // the same way.
    h.result(h.c[SaveScreenContext::state]);
}

void func_800854B4(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    // The saves are counted again at the press, and only for the two choices that depend on them.
    const int32_t saves = id == hs::kDelete || id == hs::kCopy ? h.fn(func_8008C160) : 0;
    switch (id) {
        case hs::kPlay:
            h.sound(sm::kConfirm);
            // Both flags may be left from an earlier play without saving. If they stayed,
            // name_back would return from the first name to the title menu instead of the slots.
            h.c[SaveScreenContext::flags] &= static_cast<uint16_t>(~save_flag::kNoSlot);
            h.c[SaveScreenContext::op_flags] &= static_cast<uint16_t>(~save_op::kFromTitleMenu);
            return void(h.result(st::kPlaySlot));
        case hs::kDelete:
            if (saves == 0) {
                h.refuse(42);
                return void(h.result(st::kTitleMenu));
            }
            h.sound(sm::kConfirm);
            return void(h.result(st::kDeleteChoice));
        case hs::kCopy:
            if (saves > 1 || (saves == 1 && h.fn(func_8008C1F0) > 0)) {
                h.sound(sm::kConfirm);
                return void(h.result(st::kCopySource));
            }
            // Message 42 answers when there is no save at all, 43 when there is one save but the
            // test above still fails.
            h.refuse(saves == 0 ? 42 : 43);
            return void(h.result(st::kTitleMenu));
        case hs::kPlayWithoutSaving:
            h.sound(sm::kConfirm);
            // With no slot chosen there is no summary to start from, so the record is reset here,
            // as choose_slot_to_play does for an empty slot.
            reset_working(h);
            h.c[SaveScreenContext::flags] |= save_flag::kNoSlot;
            h.c[SaveScreenContext::op_flags] |= save_op::kFromTitleMenu;
            return void(h.result(st::kFirstName));
        default:
            return void(h.result(st::kTitleMenu));
    }
}

void func_800856B4(uint8_t* rdram, recomp_context* ctx) { call(func_8008B4EC, rdram, ctx, {a0(ctx)}); }

void func_80085CC0(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_slot_choice(h, 0, true);
    h.result(h.c[SaveScreenContext::state]);
}

// ---- delete: choice and confirmation (states 11, 12); draws of 11-17 ---------------------------

void func_80086010(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_slot_choice(h, 1, true);
    h.result(h.c[SaveScreenContext::state]);
}

// Picks the slot to delete. It is kept in chosen_slot while the player is asked to confirm, and
// the copy states use the same field for their source.
void func_8008606C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    const int32_t slot = h.select() ? h.hit_slot() : -1;
    if (id == hs::kBack || (slot < 0 && h.back())) {
        h.sound(sm::kBack);
        return void(h.result(st::kTitleMenu));
    }
    if (slot < 0) return void(h.result(st::kDeleteChoice));
    const uint16_t f = slot_flags(rdram, slot);
    if ((f & slot_flag::kSaveThere) == slot_flag::kSaveThere) {
        h.sound(sm::kChoose);
        h.c[SaveScreenContext::chosen_slot] = static_cast<int16_t>(slot);
        // The marker has to be placed before the glide, whose own find replaces the hit record;
        // the other way round, marker 0 would end up on the back hotspot.
        h.mark(0);
        h.glide_to(hs::kBack);
        h.immediate();
        return void(h.result(st::kDeleteConfirm));
    }
    // Message 35 is for a usable slot without a save, 28 for a slot that cannot be used.
    h.refuse((f & slot_flag::kUsable) != 0 ? 35 : 28);
    h.result(st::kDeleteChoice);
}

// Hides no markers, so marker 0 stays on the chosen slot while the question is asked.
void func_80086390(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.dim_slots();
    h.build_hotspots();
    h.result(h.c[SaveScreenContext::state]);
}

void func_800863D4(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    if (id == hs::kOk) {
        h.sound(sm::kBack);
        return void(h.result(st::kTitleMenu));
    }
    if (id == hs::kConfirmDelete) {
        h.sound(sm::kConfirm);
        h.immediate();
        return void(h.result(st::kDeleting));
    }
    if (id == hs::kBack || h.back()) {
        h.sound(sm::kBack);
        h.immediate();
        return void(h.result(st::kDeleteChoice));
    }
    h.result(st::kDeleteConfirm);
}

// ---- copy: source, destination, confirmation (states 14-16) ------------------------------------

void func_80086864(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_slot_choice(h, 1, true);
    h.result(h.c[SaveScreenContext::state]);
}

// Picks the slot to copy from, with the same tests as the delete choice. There is no glide here,
// so the hit record still holds the slot when it is marked.
void func_800868C0(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    const int32_t slot = h.select() ? h.hit_slot() : -1;
    if (id == hs::kBack || (slot < 0 && h.back())) {
        h.sound(sm::kBack);
        return void(h.result(st::kTitleMenu));
    }
    if (slot < 0) return void(h.result(st::kCopySource));
    const uint16_t f = slot_flags(rdram, slot);
    if ((f & slot_flag::kSaveThere) == slot_flag::kSaveThere) {
        h.sound(sm::kChoose);
        h.mark(0);
        h.c[SaveScreenContext::chosen_slot] = static_cast<int16_t>(slot);
        h.immediate();
        return void(h.result(st::kCopyDestination));
    }
    h.refuse((f & slot_flag::kUsable) != 0 ? 35 : 28);
    h.result(st::kCopySource);
}

void func_80086B84(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_slot_choice(h, 2, false);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80086BEC(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    const int32_t slot = h.select() ? h.hit_slot() : -1;
    if (id == hs::kBack || (slot < 0 && h.back())) {
        h.sound(sm::kBack);
        h.immediate();
        return void(h.result(st::kCopySource));
    }
    if (slot < 0) return void(h.result(st::kCopyDestination));
    // A destination needs only to be usable. A slot that already holds a save is accepted too, and
    // the confirmation state is the last step before the copy.
    if ((slot_flags(rdram, slot) & slot_flag::kUsable) == 0) {
        h.refuse(28);
        return void(h.result(st::kCopyDestination));
    }
    // Written before the test against the source, so a refused press changes it as well. That does
    // no harm to the copy, because the confirmation is reached only by a press that has just
    // written a valid slot here.
    h.c[SaveScreenContext::copy_destination] = static_cast<int16_t>(slot);
    if (slot == h.c[SaveScreenContext::chosen_slot]) {
        h.refuse(39);
        return void(h.result(st::kCopyDestination));
    }
    h.sound(sm::kChoose);
    h.glide_to(hs::kBack);
    // The hit record was overwritten by the glide's find: mark the slot's own hotspot.
    h.find(static_cast<uint16_t>(hs::kSlot0 + slot));
    h.mark(1);
    h.immediate();
    h.result(st::kCopyConfirm);
}

// Leaves the markers as they are: 0 on the source and 1 on the destination.
void func_80086F54(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.dim_slots();
    h.build_hotspots();
    h.result(h.c[SaveScreenContext::state]);
}

void func_80086F98(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    if (id == hs::kConfirmCopy) {
        h.sound(sm::kConfirm);
        h.immediate();
        return void(h.result(st::kCopying));
    }
    // Back returns to the destination choice, whose entry hides markers 1 and 2 and keeps marker 0
    // on the source.
    if (id == hs::kBack || h.back()) {
        h.sound(sm::kBack);
        h.immediate();
        return void(h.result(st::kCopyDestination));
    }
    h.result(st::kCopyConfirm);
}

void func_800870BC(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.fn(func_8008B4EC, {h.c.addr()});
    h.fn(func_8008B600);
    h.fn(func_8008BA24, {h.c.addr()});
}

void func_80087598(uint8_t* rdram, recomp_context* ctx) { func_800870BC(rdram, ctx); }

// ---- names (states 18-21) -------------------------------------------------------------------

void func_800875E0(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    board_setup(h);
    h.result(h.c[SaveScreenContext::state]);
}

// Name A sits at the same place in both images' working copy.
void func_80087B80(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    draw_name_state(h, working(h) + PakSlotSummary::first_name.offset, true);
}

void func_80087EE0(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    draw_name_state(h, working(h) + PakSlotSummary::first_name.offset, false);
}

// Unlike func_800875E0, this clears the markers before the board is built.
void func_80087F30(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.hide_markers();
    board_setup(h);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80088568(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    if (id == hs::kYes) {
        h.sound(sm::kConfirm);
        // The options later look at the previous state to see that the player came this way, and
        // so lead back to the second name.
        return void(h.result(st::kOptions));
    }
    if (id == hs::kNo || h.back()) {
        h.sound(sm::kBack);
        h.immediate();
        return void(h.result(st::kSecondName));
    }
    h.result(st::kSecondNameConfirm);
}

// ---- options (state 22) ---------------------------------------------------------------------

void func_80088AEC(uint8_t* rdram, recomp_context* ctx) { call(func_8008B4EC, rdram, ctx, {a0(ctx)}); }

}  // extern "C"
