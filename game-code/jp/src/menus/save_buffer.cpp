// The save-state buffer: packing the running game into one 6,144-byte block and restoring it,
// and what both images share of the names' and options' way into a block or into the game
// (the names' layout is each image's own).
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/menus/save_names.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/save_state.h"
#include "game/text/stacks.h"
#include "game/world/world_save_image.h"

using namespace game;

namespace {

using Context = View<SaveScreenContext>;

// Turns a setting into its index in the table, which is the code that gets saved;
// apply_saved_options looks the value up again by that index.
template <typename T, size_t N>
uint32_t code_of(const T (&values)[N], T value) {
    for (uint32_t i = 0; i < N; ++i) {
        if (values[i] == value) return i;
    }
    // A value the settings never take is stored as the first code.
    return 0;
}

}  // namespace

namespace game {

uint8_t saved_options_byte(uint8_t* rdram) {
    const uint32_t stick = code_of(kStickSettings, MoveSpeedSetting(rdram).get());
    const uint32_t rate = code_of(kTextRates, TextDefaultSpeedIndex(rdram).get());
    const uint32_t flag = SavedOptionFlag(rdram) == 1 ? 1u : 0u;
    // The flag takes bit 0, the text rate the bits from 1 and the stick the bits from 4: stick 2,
    // rate 1 and flag 1 give 0x20 | 0x02 | 0x01 = 0x23.
    return static_cast<uint8_t>((stick << 4) | (rate << 1) | flag);
}

void pack_game_after_names(uint8_t* rdram, recomp_context* ctx, GuestAddr block) {
    call(func_80028F74, rdram, ctx, {block});
    // The pending amount is saved as part of the total so that it is not lost: 120 with 30 pending
    // is stored as 150, and func_8008C634 restores 150 with nothing pending.
    store<uint32_t>(rdram, block + save_buffer::kMoney, static_cast<uint32_t>(wrap_add(CounterTotal(rdram), CounterPending(rdram))));
    store<uint16_t>(rdram, block + save_buffer::kCompletion, uint16_t{CompletionPercent(rdram).get()});
    call(func_8005F410, rdram, ctx, {block});
}


// Each code is checked by itself, so one outside its table leaves that setting as it is while the
// others still apply.
void apply_saved_options(uint8_t* rdram, uint32_t rate, uint32_t flag, uint32_t stick) {
    if (rate < 3) TextDefaultSpeedIndex(rdram) = kTextRates[rate];
    if (flag < 2) SavedOptionFlag(rdram) = flag;
    if (stick < 3) MoveSpeedSetting(rdram) = kStickSettings[stick];
}

void commit_save_options(uint8_t* rdram, recomp_context* ctx, SameOptions same_options) {
    const Context c(rdram, a0(ctx));
    const GuestAddr buffer = c[SaveScreenContext::buffer];
    const GuestAddr working = c.addr_of(SaveScreenContext::working);
    if (c[SaveScreenContext::previous] == save_state_no::kSecondNameConfirm) {
        c[SaveScreenContext::outcome] = save_outcome::kNewGame;
        if ((c[SaveScreenContext::flags] & save_flag::kNoSlot) == 0) {
            // This has to run first, since it fills the name bytes with kNameEnd and clears the
            // options byte, which would wipe anything the next two calls had put there.
            call(func_8008C3D4, rdram, ctx, {buffer});
            call(func_8008C4AC, rdram, ctx, {buffer, working});
            call(func_8008C528, rdram, ctx, {buffer, working});
            return set_v0(ctx, save_state_no::kWriteTitle);
        }
        // Without a slot no block is packed and no write follows; the working data goes straight
        // to func_8008C6E0 and the screen ends.
        call(func_8008C6E0, rdram, ctx, {working});
        return set_v0(ctx, save_state_no::kEnd);
    }
    c[SaveScreenContext::outcome] = save_outcome::kNormal;
    const int16_t slot = PakSelectedSlot(rdram);
    const bool same = same_options(rdram, slot_summary(rdram, slot).addr(), working);
    // The cast turns a negative slot into a huge number, so one comparison rejects both ends of
    // the range and copy becomes 0.
    const GuestAddr copy = static_cast<uint32_t>(slot) < kSaveSlots ? c[SaveScreenContext::slot_copy(static_cast<uint32_t>(slot))].get() : 0u;
    if (same) {
        // Without the note's copy there is nothing to restore from: read it with the write.
        if (copy == 0) {
            c[SaveScreenContext::op_flags] |= save_op::kReadBeforeWrite;
            return set_v0(ctx, save_state_no::kWriteTitle);
        }
        // Unchanged options need no write: the game is restored from the copy already in memory.
        // Only a failed restore goes on to the pak problem state.
        if (call(func_8008C634, rdram, ctx, {copy, working}) == 0) return set_v0(ctx, save_state_no::kEnd);
        c[SaveScreenContext::op_flags] |= save_op::kRestoreFailed;
        return set_v0(ctx, save_state_no::kPakProblem);
    }
    if (copy != 0) {
        // Changed options are put into a duplicate in the buffer, so the rest of the note is
        // written back as it was and the slot's copy stays untouched.
        copy_guest_bytes(rdram, buffer, copy, kSaveNoteBytes);
        call(func_8008C528, rdram, ctx, {buffer, working});
    } else {
        c[SaveScreenContext::op_flags] |= save_op::kReadBeforeWrite;
    }
    set_v0(ctx, save_state_no::kWriteTitle);
}

}  // namespace game

extern "C" {

// Builds a block with blank names and zero options around the current game state;
// commit_save_options adds the working data afterwards.
void func_8008C3D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    for (uint32_t i = 0; i < 2 * kNameCodes; ++i) store_byte(rdram, block + i, kNameEnd);
    store_byte(rdram, block + save_buffer::kOptions, 0);
    pack_game_after_names(rdram, ctx, block);
}

void func_8008C634(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx), summary = a1(ctx);
    // Nonzero means that the block was accepted. This comes before the other restores, so a
    // refused block never reaches the counters, the completion or func_8008C6E0.
    if (call(func_8005FC18, rdram, ctx, {block}) != 0) {
        call(func_80028B94, rdram, ctx, {block});
        CounterTotal(rdram) = static_cast<int32_t>(load<uint32_t>(rdram, block + save_buffer::kMoney));
        CounterPending(rdram) = 0;
        // The completion takes 16 bits in the block but 8 in the game, so only the low byte is
        // kept; packing widens it from that same byte.
        CompletionPercent(rdram) = static_cast<uint8_t>(load<uint16_t>(rdram, block + save_buffer::kCompletion));
        call(func_8008C6E0, rdram, ctx, {summary});
        return set_v0(ctx, 0);
    }
    // The rule state was written before it was found not to fit: start the game afresh.
    call(func_8005D150, rdram, ctx);
    call(func_8005F01C, rdram, ctx);
    CompletionPercent(rdram) = uint8_t{0};
    // The nonzero result makes commit_save_options set kRestoreFailed and choose kPakProblem
    // instead of kEnd.
    set_v0(ctx, -1);
}

}  // extern "C"
