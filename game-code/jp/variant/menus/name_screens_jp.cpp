// The Japanese image's name entry and slot screens: names of five codes, name B at summary 7,
// the option codes as halfwords, two-byte characters in a name field of 13-pixel places.
#include "game/menus/save_handlers.h"
#include "game/menus/save_screen.h"

using namespace game;
using namespace game::save_handlers;

namespace {

// The values are matched to the members of NameLayout by position, and several are equal or of the
// same type, so two swapped entries would still compile. The offsets come from PakSlotSummary and
// follow that record if it changes.
constexpr NameLayout kLayout{kNameCodes,
                             PakSlotSummary::first_name.offset,
                             PakSlotSummary::second_name.offset,
                             kNameCodes,
                             kNameCodes,
                             10,
                             {PakSlotSummary::text_rate_code.offset, PakSlotSummary::saved_flag_code.offset, PakSlotSummary::stick_code.offset},
                             false,
                             2,
                             13};

// The -1 stands where slots_and_chosen_name passes a slot, so the name shown goes with the cursor
// and not with a choice already made.
void slots_and_name(uint8_t* rdram, recomp_context* ctx) { draw_slots_and_name(Handler(rdram, ctx), -1, kLayout); }

// The slot is read from the screen's context at the time of drawing, so it must have been chosen
// before a state that uses this runs.
void slots_and_chosen_name(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    draw_slots_and_name(h, h.c[SaveScreenContext::chosen_slot], kLayout);
}

// The working record has the layout of a slot summary, so the summary's name offsets apply to it.
// The result is an address inside the context, not a copy: drawing through it shows the codes as
// they are at that moment.
GuestAddr working_name(const Handler& h, bool second) {
    return h.c.addr_of(SaveScreenContext::working) + (second ? kLayout.name_b : kLayout.name_a);
}

}  // namespace

extern "C" {

// ---- slot choices: the slot list and the name B of the slot under the cursor or chosen -------

void func_800859DC(uint8_t* rdram, recomp_context* ctx) { slots_and_name(rdram, ctx); }
void func_80085F20(uint8_t* rdram, recomp_context* ctx) { slots_and_name(rdram, ctx); }
void func_800862A0(uint8_t* rdram, recomp_context* ctx) { slots_and_name(rdram, ctx); }
void func_80086A94(uint8_t* rdram, recomp_context* ctx) { slots_and_name(rdram, ctx); }
void func_80086E64(uint8_t* rdram, recomp_context* ctx) { slots_and_name(rdram, ctx); }
// These two states draw the name of the chosen slot, where the five above pass no slot.
void func_80086514(uint8_t* rdram, recomp_context* ctx) { slots_and_chosen_name(rdram, ctx); }
void func_800867F0(uint8_t* rdram, recomp_context* ctx) { slots_and_chosen_name(rdram, ctx); }

void func_80085D2C(uint8_t* rdram, recomp_context* ctx) { choose_slot_to_play(Handler(rdram, ctx), kLayout); }

// ---- names (states 18-21) -------------------------------------------------------------------

void func_80087718(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    // The value name_entry returns becomes the handler's own result; the false picks name A, and
    // the entry for name B differs only in that flag.
    h.result(name_entry(h, false, kLayout));
}

void func_80087C2C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_name_confirmation(h, false, kLayout);
    // The state is read back only after enter_name_confirmation has run, so the result reports any
    // change the call made to it. Reading it earlier would return the old state.
    h.result(h.c[SaveScreenContext::state]);
}

void func_80087D9C(uint8_t* rdram, recomp_context* ctx) { confirm_first_name(Handler(rdram, ctx), kLayout); }

void func_80087F74(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.result(name_entry(h, true, kLayout));
}

void func_8008834C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    // This and func_80088674 draw the same name B and differ only in the last argument, true here
    // and false there.
    draw_name_state(h, working_name(h, true), true);
}

void func_800883F8(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    enter_name_confirmation(h, true, kLayout);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80088674(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    draw_name_state(h, working_name(h, true), false);
}

// ---- the name field and the options (state 22) ---------------------------------------------------

void func_8008B738(uint8_t* rdram, recomp_context* ctx) { draw_name_field(rdram, ctx, kLayout); }

void func_800886C4(uint8_t* rdram, recomp_context* ctx) { enter_options(Handler(rdram, ctx), kLayout); }

void func_80088868(uint8_t* rdram, recomp_context* ctx) { update_options(Handler(rdram, ctx), kLayout); }

}  // extern "C"
