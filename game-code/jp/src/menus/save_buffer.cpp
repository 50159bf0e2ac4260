// The save-state buffer: packing the running game into one 6,144-byte block and restoring it,
// the names as stored codes and as the game's two-byte strings, a slot summary's names and
// options into a block or into the game, and what the options screen's confirmation does.
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/save_state.h"
#include "game/text/stacks.h"
#include "game/world/world_save_image.h"

using namespace game;

namespace {

using Summary = View<PakSlotSummary>;
using Context = View<SaveScreenContext>;

// The settings as the game holds them, in the order of their stored codes.
constexpr uint16_t kTextRates[3] = {4, 3, 5};
constexpr uint8_t kStickSettings[3] = {1, 0, 2};

template <typename T, size_t N>
uint32_t code_of(const T (&values)[N], T value) {
    for (uint32_t i = 0; i < N; ++i) {
        if (values[i] == value) return i;
    }
    // A value the settings never take is stored as the first code.
    return 0;
}

uint8_t options_byte(uint8_t* rdram) {
    const uint32_t stick = code_of(kStickSettings, MoveSpeedSetting(rdram).get());
    const uint32_t rate = code_of(kTextRates, TextDefaultSpeedIndex(rdram).get());
    const uint32_t flag = SavedOptionFlag(rdram) == 1 ? 1u : 0u;
    return static_cast<uint8_t>((stick << 4) | (rate << 1) | flag);
}

// Everything after the names and the options byte, in the order the game packs it.
void pack_rest(uint8_t* rdram, recomp_context* ctx, GuestAddr block) {
    call(func_80028F74, rdram, ctx, {block});
    store<uint32_t>(rdram, block + save_buffer::kMoney, static_cast<uint32_t>(wrap_add(CounterTotal(rdram), CounterPending(rdram))));
    store<uint16_t>(rdram, block + save_buffer::kCompletion, uint16_t{CompletionPercent(rdram).get()});
    call(func_8005F410, rdram, ctx, {block});
}

uint32_t name_character(uint8_t* rdram, uint32_t code) {
    return (uint32_t{load_byte(rdram, kNameCharacterTable + 2 * code)} << 8) | load_byte(rdram, kNameCharacterTable + 2 * code + 1);
}

}  // namespace

extern "C" {

void func_8008C854(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    call(func_8008BEE0, rdram, ctx, {block + save_buffer::kFirstName, NameString1, kNameCodes});
    call(func_8008BEE0, rdram, ctx, {block + save_buffer::kSecondName, NameString2, kNameCodes});
    store_byte(rdram, block + save_buffer::kOptions, options_byte(rdram));
    pack_rest(rdram, ctx, block);
}

void func_8008C3D4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    for (uint32_t i = 0; i < 2 * kNameCodes; ++i) store_byte(rdram, block + i, kNameEnd);
    store_byte(rdram, block + save_buffer::kOptions, 0);
    pack_rest(rdram, ctx, block);
}

void func_8008C634(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx), summary = a1(ctx);
    if (call(func_8005FC18, rdram, ctx, {block}) != 0) {
        call(func_80028B94, rdram, ctx, {block});
        CounterTotal(rdram) = static_cast<int32_t>(load<uint32_t>(rdram, block + save_buffer::kMoney));
        CounterPending(rdram) = 0;
        CompletionPercent(rdram) = static_cast<uint8_t>(load<uint16_t>(rdram, block + save_buffer::kCompletion));
        call(func_8008C6E0, rdram, ctx, {summary});
        return set_v0(ctx, 0);
    }
    // The rule state was written before it was found not to fit: start the game afresh.
    call(func_8005D150, rdram, ctx);
    call(func_8005F01C, rdram, ctx);
    CompletionPercent(rdram) = uint8_t{0};
    set_v0(ctx, -1);
}

void func_8008BE0C(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr to = a0(ctx);
    const GuestAddr codes = a1(ctx);
    const int32_t limit = static_cast<int32_t>(a2(ctx));
    int32_t written = 0;
    for (uint32_t j = 0; written < limit; ++j) {
        const uint8_t code = load_byte(rdram, codes + j);
        // Codes past the table (a damaged or foreign note) end the name like the end mark.
        if (code >= kNameCharacters) break;
        store_byte(rdram, to, load_byte(rdram, kNameCharacterTable + 2 * code));
        store_byte(rdram, to + 1, load_byte(rdram, kNameCharacterTable + 2 * code + 1));
        to += 2;
        written += 2;
    }
    store_byte(rdram, to, 0);
    set_v0(ctx, written);
}

void func_8008BEE0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr to = a0(ctx);
    GuestAddr s = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    int32_t k = 0;
    if (load_byte(rdram, s) != 0) {
        while (k < count) {
            const uint32_t ch = (uint32_t{load_byte(rdram, s)} << 8) | load_byte(rdram, s + 1);
            uint32_t code = 0;
            while (code < kNameCharacters && name_character(rdram, code) != ch) ++code;
            // A character the table lacks ends the name.
            if (code == kNameCharacters) break;
            store_byte(rdram, to + static_cast<uint32_t>(k), static_cast<uint8_t>(code));
            ++k;
            s += 2;
            if (load_byte(rdram, s) == 0) break;
        }
    }
    for (; k < count; ++k) store_byte(rdram, to + static_cast<uint32_t>(k), kNameEnd);
}

void func_8008C6E0(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    call(func_8008BE0C, rdram, ctx, {NameString1, s.addr_of(PakSlotSummary::first_name), 10u});
    call(func_8008BE0C, rdram, ctx, {NameString2, s.addr_of(PakSlotSummary::second_name), 10u});
    const uint16_t rate = s[PakSlotSummary::text_rate_code], flag = s[PakSlotSummary::saved_flag_code], stick = s[PakSlotSummary::stick_code];
    if (rate < 3) TextDefaultSpeedIndex(rdram) = kTextRates[rate];
    if (flag < 2) SavedOptionFlag(rdram) = uint32_t{flag};
    if (stick < 3) MoveSpeedSetting(rdram) = kStickSettings[stick];
}

void func_8008C4AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    copy_guest_bytes(rdram, block + save_buffer::kFirstName, s.addr_of(PakSlotSummary::first_name), kNameCodes);
    copy_guest_bytes(rdram, block + save_buffer::kSecondName, s.addr_of(PakSlotSummary::second_name), kNameCodes);
}

void func_8008C528(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    store_byte(rdram, block + save_buffer::kOptions,
               static_cast<uint8_t>((s[PakSlotSummary::stick_code] << 4) | (s[PakSlotSummary::text_rate_code] << 1) |
                                    s[PakSlotSummary::saved_flag_code]));
}

void func_8008CA00(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const GuestAddr buffer = c[SaveScreenContext::buffer];
    const GuestAddr working = c.addr_of(SaveScreenContext::working);
    if (c[SaveScreenContext::previous] == save_state_no::kSecondNameConfirm) {
        c[SaveScreenContext::outcome] = save_outcome::kNewGame;
        if ((c[SaveScreenContext::flags] & save_flag::kNoSlot) == 0) {
            call(func_8008C3D4, rdram, ctx, {buffer});
            call(func_8008C4AC, rdram, ctx, {buffer, working});
            call(func_8008C528, rdram, ctx, {buffer, working});
            return set_v0(ctx, save_state_no::kWriteTitle);
        }
        call(func_8008C6E0, rdram, ctx, {working});
        return set_v0(ctx, save_state_no::kEnd);
    }
    c[SaveScreenContext::outcome] = save_outcome::kNormal;
    const int16_t slot = PakSelectedSlot(rdram);
    const Summary chosen = slot_summary(rdram, slot);
    const Summary w(rdram, working);
    const bool same = chosen[PakSlotSummary::text_rate_code] == w[PakSlotSummary::text_rate_code] &&
                      chosen[PakSlotSummary::saved_flag_code] == w[PakSlotSummary::saved_flag_code] &&
                      chosen[PakSlotSummary::stick_code] == w[PakSlotSummary::stick_code];
    const GuestAddr copy = static_cast<uint32_t>(slot) < kSaveSlots ? c[SaveScreenContext::slot_copy(static_cast<uint32_t>(slot))].get() : 0u;
    if (same) {
        // Without the note's copy there is nothing to restore from: read it with the write.
        if (copy == 0) {
            c[SaveScreenContext::op_flags] |= save_op::kReadBeforeWrite;
            return set_v0(ctx, save_state_no::kWriteTitle);
        }
        if (call(func_8008C634, rdram, ctx, {copy, working}) == 0) return set_v0(ctx, save_state_no::kEnd);
        c[SaveScreenContext::op_flags] |= save_op::kRestoreFailed;
        return set_v0(ctx, save_state_no::kPakProblem);
    }
    if (copy != 0) {
        copy_guest_bytes(rdram, buffer, copy, kSaveNoteBytes);
        call(func_8008C528, rdram, ctx, {buffer, working});
    } else {
        c[SaveScreenContext::op_flags] |= save_op::kReadBeforeWrite;
    }
    set_v0(ctx, save_state_no::kWriteTitle);
}

}  // extern "C"
