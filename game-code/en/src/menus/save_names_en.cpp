// The English image's save names and slot records: seven one-byte codes a name, turned into
// text through the first byte of each name-table entry; name B at block 0x651 and summary 9;
// the summary's counter, completion and option codes at 0x10 to 0x15.
#include <atomic>

#include "game/en/save_names.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/menus/save_names.h"
#include "game/menus/save_screen.h"
#include "game/rules/rule_records.h"
#include "game/system/sysmem.h"

using namespace game;
using game::en::SlotSummary;
namespace blk = game::en::block;

namespace {

using Summary = View<SlotSummary>;
using game::en::kNameTextLimit;
// Seven codes a name (the Japanese image's five are game::kNameCodes).
constexpr uint32_t kEnNameCodes = game::en::kNameCodes;

std::atomic<bool> keyed_records_warned{false};

// More keyed records than fit before name B: the game state then shares bytes with it.
void check_keyed_record_room(uint8_t* rdram) {
    const uint32_t records = KeyedRecordCount(rdram);
    if (records <= blk::kMostKeyedRecords || keyed_records_warned.exchange(true)) return;
    warn("save: %u keyed records reach past block offset 0x%X, where name B is kept; the two share bytes", records, blk::kNameB);
}

bool same_options(uint8_t* rdram, GuestAddr chosen_addr, GuestAddr working) {
    const Summary chosen(rdram, chosen_addr), w(rdram, working);
    return chosen[SlotSummary::text_rate_code] == w[SlotSummary::text_rate_code] &&
           chosen[SlotSummary::saved_flag_code] == w[SlotSummary::saved_flag_code] &&
           chosen[SlotSummary::stick_code] == w[SlotSummary::stick_code];
}

constexpr SlotRecordLayout kSlotList{SlotSummary::name_a.offset, SlotSummary::counter.offset, SlotSummary::percent.offset, true,
                                     kNameTextLimit};

}  // namespace

namespace game::en {

void reset_keyed_record_warning() { keyed_records_warned = false; }

}  // namespace game::en

extern "C" {

void func_8008BE0C(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr to = a0(ctx);
    const GuestAddr codes = a1(ctx);
    const int32_t limit = static_cast<int32_t>(a2(ctx));
    int32_t written = 0;
    for (uint32_t j = 0; written < limit; ++j) {
        const uint8_t code = load_byte(rdram, codes + j);
        // Codes past the board's two pages (a damaged or foreign note) end the name like the end
        // mark: the bytes past the table are no characters, and the slot list prints the text as
        // a format.
        if (code >= kNameCharacters) break;
        call(SysMem_Copy8, rdram, ctx, {to, kNameCharacterTable + 2 * code, 1u});
        to += 1;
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
    for (; k < count; ++k, ++s) {
        const uint8_t ch = load_byte(rdram, s);
        if (ch == 0) break;
        // The first entry that starts with the byte; a byte no entry starts with ends the name.
        uint32_t code = 0;
        while (code < kNameCharacters && load_byte(rdram, kNameCharacterTable + 2 * code) != ch) ++code;
        if (code == kNameCharacters) break;
        store_byte(rdram, to + static_cast<uint32_t>(k), static_cast<uint8_t>(code));
    }
    const int32_t written = k;
    for (; k < count; ++k) store_byte(rdram, to + static_cast<uint32_t>(k), kNameEnd);
    set_v0(ctx, written);
}

void func_8008C4AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    check_keyed_record_room(rdram);
    copy_guest_bytes(rdram, block + blk::kNameA, s.addr_of(SlotSummary::name_a), kEnNameCodes);
    copy_guest_bytes(rdram, block + blk::kNameB, s.addr_of(SlotSummary::name_b), kEnNameCodes);
}

void func_8008C528(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    store_byte(rdram, block + save_buffer::kOptions,
               static_cast<uint8_t>((s[SlotSummary::stick_code] << 4) | (s[SlotSummary::text_rate_code] << 1) |
                                    s[SlotSummary::saved_flag_code]));
}

void func_8008C558(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    const GuestAddr block = a1(ctx);
    s[SlotSummary::flags] |= slot_flag::kSaveThere;
    copy_guest_bytes(rdram, s.addr_of(SlotSummary::name_a), block + blk::kNameA, kEnNameCodes);
    copy_guest_bytes(rdram, s.addr_of(SlotSummary::name_b), block + blk::kNameB, kEnNameCodes);
    s[SlotSummary::counter] = load<int16_t>(rdram, block + save_buffer::kParameter32);
    s[SlotSummary::percent] = static_cast<uint8_t>(load<uint16_t>(rdram, block + save_buffer::kCompletion));
    const uint8_t o = load_byte(rdram, block + save_buffer::kOptions);
    s[SlotSummary::text_rate_code] = static_cast<uint8_t>((o >> 1) & 7);
    s[SlotSummary::saved_flag_code] = static_cast<uint8_t>(o & 1);
    s[SlotSummary::stick_code] = static_cast<uint8_t>(o >> 4);
}

void func_8008C6E0(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    call(func_8008BE0C, rdram, ctx, {NameString1, s.addr_of(SlotSummary::name_a), kNameTextLimit});
    call(func_8008BE0C, rdram, ctx, {NameString2, s.addr_of(SlotSummary::name_b), kNameTextLimit});
    apply_saved_options(rdram, s[SlotSummary::text_rate_code], s[SlotSummary::saved_flag_code], s[SlotSummary::stick_code]);
}

void func_8008C854(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    check_keyed_record_room(rdram);
    call(func_8008BEE0, rdram, ctx, {block + blk::kNameA, NameString1, kEnNameCodes});
    call(func_8008BEE0, rdram, ctx, {block + blk::kNameB, NameString2, kEnNameCodes});
    store_byte(rdram, block + save_buffer::kOptions, saved_options_byte(rdram));
    pack_game_after_names(rdram, ctx, block);
}

void func_8008CA00(uint8_t* rdram, recomp_context* ctx) { commit_save_options(rdram, ctx, same_options); }

void func_8008C0D8(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    s[SlotSummary::flags] = uint16_t{0};
    for (uint32_t i = 0; i < 2 * kEnNameCodes; ++i) store_byte(rdram, s.addr_of(SlotSummary::name_a) + i, kNameEnd);
    s[SlotSummary::counter] = int16_t{1};
    s[SlotSummary::percent] = uint8_t{0};
    s[SlotSummary::text_rate_code] = uint8_t{0};
    s[SlotSummary::saved_flag_code] = uint8_t{0};
    s[SlotSummary::stick_code] = uint8_t{0};
}

void func_8008B600(uint8_t* rdram, recomp_context* ctx) { draw_slot_list(rdram, ctx, kSlotList); }

}  // extern "C"
