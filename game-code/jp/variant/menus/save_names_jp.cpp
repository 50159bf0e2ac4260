// The Japanese image's save names and slot records: names of five codes, each code a two-byte
// character of the name table; name B at block 5 and summary 7; the summary's small fields as
// halfwords.
#include "game/kit/call.h"
#include "game/menus/save_names.h"
#include "game/menus/save_screen.h"

using namespace game;

namespace {

using Summary = View<PakSlotSummary>;

// Two bytes a character, five characters.
constexpr uint32_t kTextLimit = 10;

// Joins the table's two bytes with the first one on top, so 0x82 followed by 0x60 gives 0x8260;
// code 3 is read from bytes 6 and 7. There is no range check, so the caller keeps the code below
// kNameCharacters.
uint32_t name_character(uint8_t* rdram, uint32_t code) {
    return (uint32_t{load_byte(rdram, kNameCharacterTable + 2 * code)} << 8) | load_byte(rdram, kNameCharacterTable + 2 * code + 1);
}

// Compares the three option codes and nothing else, so records with different names or progress
// still count as equal. It is handed to commit_save_options as its comparison.
bool same_options(uint8_t* rdram, GuestAddr chosen_addr, GuestAddr working) {
    const Summary chosen(rdram, chosen_addr), w(rdram, working);
    return chosen[PakSlotSummary::text_rate_code] == w[PakSlotSummary::text_rate_code] &&
           chosen[PakSlotSummary::saved_flag_code] == w[PakSlotSummary::saved_flag_code] &&
           chosen[PakSlotSummary::stick_code] == w[PakSlotSummary::stick_code];
}

constexpr SlotRecordLayout kSlotList{PakSlotSummary::first_name.offset, PakSlotSummary::parameter32.offset,
                                     PakSlotSummary::completion.offset, false, kTextLimit};

}  // namespace

extern "C" {

void func_8008C854(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    // The live names are text, while the block holds one code a character, so both are converted
    // here and not copied.
    call(func_8008BEE0, rdram, ctx, {block + save_buffer::kFirstName, NameString1, kNameCodes});
    call(func_8008BEE0, rdram, ctx, {block + save_buffer::kSecondName, NameString2, kNameCodes});
    store_byte(rdram, block + save_buffer::kOptions, saved_options_byte(rdram));
    pack_game_after_names(rdram, ctx, block);
}

void func_8008BE0C(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr to = a0(ctx);
    const GuestAddr codes = a1(ctx);
    const int32_t limit = static_cast<int32_t>(a2(ctx));
    int32_t written = 0;
    // The limit counts bytes, not characters, and is tested before each pair: 10 allows five
    // characters, while an odd limit would be passed by one byte. A full name needs no end mark
    // among its codes.
    for (uint32_t j = 0; written < limit; ++j) {
        const uint8_t code = load_byte(rdram, codes + j);
        // Codes past the table (a damaged or foreign note) end the name like the end mark.
        if (code >= kNameCharacters) break;
        store_byte(rdram, to, load_byte(rdram, kNameCharacterTable + 2 * code));
        store_byte(rdram, to + 1, load_byte(rdram, kNameCharacterTable + 2 * code + 1));
        to += 2;
        written += 2;
    }
    // The closing zero comes on top of the limit, so a limit of 10 needs room for 11 bytes. The
    // returned length leaves it out.
    store_byte(rdram, to, 0);
    set_v0(ctx, written);
}

void func_8008BEE0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr to = a0(ctx);
    GuestAddr s = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    int32_t k = 0;
    // An empty string skips the loop, and the fill at the end then writes nothing but end marks.
    if (load_byte(rdram, s) != 0) {
        while (k < count) {
            const uint32_t ch = (uint32_t{load_byte(rdram, s)} << 8) | load_byte(rdram, s + 1);
            // A linear search through the table, so the lowest code wins if a character occurs
            // twice. Ending at kNameCharacters means that nothing matched.
            uint32_t code = 0;
            while (code < kNameCharacters && name_character(rdram, code) != ch) ++code;
            // A character the table lacks ends the name.
            if (code == kNameCharacters) break;
            store_byte(rdram, to + static_cast<uint32_t>(k), static_cast<uint8_t>(code));
            ++k;
            s += 2;
            // Only the first byte of the next pair is tested, since a zero there is the end of the
            // text.
            if (load_byte(rdram, s) == 0) break;
        }
    }
    // Exactly count bytes are written whatever the text: three characters with a count of 5 give
    // three codes and two end marks. A name that fills the field has no end mark at all.
    for (; k < count; ++k) store_byte(rdram, to + static_cast<uint32_t>(k), kNameEnd);
}

void func_8008C6E0(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    call(func_8008BE0C, rdram, ctx, {NameString1, s.addr_of(PakSlotSummary::first_name), kTextLimit});
    call(func_8008BE0C, rdram, ctx, {NameString2, s.addr_of(PakSlotSummary::second_name), kTextLimit});
    apply_saved_options(rdram, s[PakSlotSummary::text_rate_code], s[PakSlotSummary::saved_flag_code], s[PakSlotSummary::stick_code]);
}

void func_8008C4AC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    // Summary and block hold the same codes, so the names are copied byte for byte without going
    // through text.
    copy_guest_bytes(rdram, block + save_buffer::kFirstName, s.addr_of(PakSlotSummary::first_name), kNameCodes);
    copy_guest_bytes(rdram, block + save_buffer::kSecondName, s.addr_of(PakSlotSummary::second_name), kNameCodes);
}

void func_8008C528(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = a0(ctx);
    const Summary s(rdram, a1(ctx));
    // Bit 0 is the saved flag, bits 1 to 3 the text rate and the bits from 4 up the stick code:
    // stick 2, rate 3 and flag 1 give 0x27. Nothing is masked, so a rate above 7 or a flag above 1
    // would spill into its neighbour's bits.
    store_byte(rdram, block + save_buffer::kOptions,
               static_cast<uint8_t>((s[PakSlotSummary::stick_code] << 4) | (s[PakSlotSummary::text_rate_code] << 1) |
                                    s[PakSlotSummary::saved_flag_code]));
}

void func_8008CA00(uint8_t* rdram, recomp_context* ctx) { commit_save_options(rdram, ctx, same_options); }

void func_8008C558(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    const GuestAddr block = a1(ctx);
    // Only this one bit is added and the other flags stay, whereas func_8008C0D8 resets the whole
    // field.
    s[PakSlotSummary::flags] |= slot_flag::kSaveThere;
    copy_guest_bytes(rdram, s.addr_of(PakSlotSummary::first_name), block + save_buffer::kFirstName, kNameCodes);
    copy_guest_bytes(rdram, s.addr_of(PakSlotSummary::second_name), block + save_buffer::kSecondName, kNameCodes);
    s[PakSlotSummary::parameter32] = load<int16_t>(rdram, block + save_buffer::kParameter32);
    s[PakSlotSummary::completion] = load<uint16_t>(rdram, block + save_buffer::kCompletion);
    // Undoes the packing in func_8008C528: 0x27 gives rate 3, flag 1 and stick 2. The two must be
    // changed together, or saved options are read back as different ones.
    const uint8_t o = load_byte(rdram, block + save_buffer::kOptions);
    s[PakSlotSummary::text_rate_code] = static_cast<uint16_t>((o >> 1) & 7);
    s[PakSlotSummary::saved_flag_code] = static_cast<uint16_t>(o & 1);
    s[PakSlotSummary::stick_code] = static_cast<uint16_t>(o >> 4);
}

void func_8008C0D8(uint8_t* rdram, recomp_context* ctx) {
    const Summary s(rdram, a0(ctx));
    s[PakSlotSummary::flags] = uint16_t{0};
    // One loop clears both names, which relies on second_name lying directly behind first_name in
    // the record.
    for (uint32_t i = 0; i < 2 * kNameCodes; ++i) store_byte(rdram, s.addr_of(PakSlotSummary::first_name) + i, kNameEnd);
    // An empty record starts this value at 1, unlike the other number fields, which start at 0.
    s[PakSlotSummary::parameter32] = int16_t{1};
    s[PakSlotSummary::completion] = uint16_t{0};
    s[PakSlotSummary::text_rate_code] = uint16_t{0};
    s[PakSlotSummary::saved_flag_code] = uint16_t{0};
    s[PakSlotSummary::stick_code] = uint16_t{0};
}

void func_8008B600(uint8_t* rdram, recomp_context* ctx) { draw_slot_list(rdram, ctx, kSlotList); }

}  // extern "C"
