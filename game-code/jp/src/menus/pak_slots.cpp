// The three save slots: their summaries built from a note's data, reset, counted; the room a
// pak has for new saves; the pak-ready test; a slot's note extension; the slot list's texts,
// its hotspots and the dimming of the slots that cannot be used.
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/menus/save_names.h"
#include "game/menus/save_screen.h"
#include "game/system/contpak.h"
#include "game/text/console.h"

using namespace game;

namespace {

using Summary = View<PakSlotSummary>;
constexpr GuestAddr kListColourFormat = 0x800EF550u, kListParameterFormat = 0x800EF554u, kListCompletionFormat = 0x800EF558u;
constexpr uint16_t kNormalColour = 128;

// The flags are masked with kSaveThere before the comparison, so want has to match all of the
// masked bits, clear ones included. Asking for kUsable therefore leaves out slots that have the
// mask's other bits set too.
int32_t count_slots(uint8_t* rdram, uint16_t want) {
    int32_t n = 0;
    for (uint32_t s = 0; s < kSaveSlots; ++s) n += (PakSlotSummaries(rdram, s)[PakSlotSummary::flags] & slot_flag::kSaveThere) == want ? 1 : 0;
    return n;
}

}  // namespace

namespace game {

void draw_slot_list(uint8_t* rdram, recomp_context* ctx, const SlotRecordLayout& layout) {
    call(func_80090754, rdram, ctx, {uint32_t{kTextFont10}});
    call(func_80090728, rdram, ctx, {uint32_t{kTextFont12x14}});
    call(func_8008ECE4, rdram, ctx, {kListColourFormat, uint32_t{kNormalColour}});
    StackFrame frame(ctx, 16 + 16);
    // The converted name has 16 bytes of stack, its terminator included, so a layout's text_limit
    // must keep it within that.
    const GuestAddr name = frame.addr(16);
    for (uint32_t n = 0; n < kSaveSlots; ++n) {
        const Summary s = PakSlotSummaries(rdram, n);
        // All bits of the mask must be set; having just some of them is not enough for a slot to
        // be listed.
        if ((s[PakSlotSummary::flags] & slot_flag::kSaveThere) != slot_flag::kSaveThere) continue;
        const int32_t y = 8 + 48 * static_cast<int32_t>(n);
        TextCursorX(rdram) = 34;
        TextCursorY(rdram) = y;
        call(func_8008BE0C, rdram, ctx, {name, s.addr() + layout.name_a, layout.text_limit});
        call(func_8008ECE4, rdram, ctx, {name});
        TextCursorX(rdram) = 110;
        call(func_8008ECE4, rdram, ctx, {kListParameterFormat, int32_t{load<int16_t>(rdram, s.addr() + layout.counter)}});
        TextCursorX(rdram) = 118;
        TextCursorY(rdram) = y + 15;
        // The layouts store the percentage in different widths, and reading with the wrong one
        // would give a different number.
        const uint32_t percent = layout.percent_byte ? uint32_t{load_byte(rdram, s.addr() + layout.percent)}
                                                     : uint32_t{load<uint16_t>(rdram, s.addr() + layout.percent)};
        call(func_8008ECE4, rdram, ctx, {kListCompletionFormat, percent});
    }
}

}  // namespace game

extern "C" {

void func_8008C160(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, count_slots(rdram, slot_flag::kSaveThere)); }

void func_8008C1F0(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, count_slots(rdram, slot_flag::kUsable)); }

// A new save needs both its pages and a note entry, so the scarcer one decides: pages for three
// notes but one free entry give 1.
void func_8008C280(uint8_t* rdram, recomp_context* ctx) {
    const int32_t by_pages = static_cast<int32_t>(PakFreePages(rdram) / kSaveNotePages);
    const int32_t notes = PakFreeNotes(rdram);
    set_v0(ctx, by_pages < notes ? by_pages : notes);
}

// Returns 0 when the pak is ready. An error from the initialisation goes back unchanged and comes
// before the two flag tests, which both report 1.
void func_8008C34C(uint8_t* rdram, recomp_context* ctx) {
    const int32_t r = call(ContPak_GetPakInitilizationResult, rdram, ctx);
    if (r != 0) return set_v0(ctx, r);
    if ((ContPakRequest(rdram) & kPakInitialised) == 0) return set_v0(ctx, 1);
    set_v0(ctx, (ContPakStatus(rdram) & kPakStatusTableValid) != 0 ? 0 : 1);
}

void func_8008C2E8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr ext = a0(ctx);
    const int32_t slot = static_cast<int32_t>(a1(ctx));
    // Slot 0 gets an empty extension; the others count up from 26, so slot 1 stores 26 and slot 2
    // stores 27. The other three bytes are cleared so that the whole four-byte extension is
    // defined.
    store_byte(rdram, ext, slot == 0 ? uint8_t{0} : static_cast<uint8_t>(((slot - 1) & 0xFF) + 26));
    for (uint32_t i = 1; i < 4; ++i) store_byte(rdram, ext + i, 0);
}

void func_80089418(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr c = a0(ctx);
    const int32_t mode = static_cast<int32_t>(a1(ctx));
    for (uint32_t n = 0; n < kSaveSlots; ++n) {
        const uint16_t f = PakSlotSummaries(rdram, n)[PakSlotSummary::flags];
        // An unusable slot is disabled in every mode. Mode 1 also needs kSaved to be set, and mode
        // 2 needs it to be clear.
        const bool disabled = (f & slot_flag::kUsable) == 0 || (mode == 1 && (f & slot_flag::kSaved) == 0) || (mode == 2 && (f & slot_flag::kSaved) != 0);
        // These areas start at 42, -6 and -54, each 40 high. They keep the drawn list's spacing of
        // 48 but run the other way, since y falls here as the slot number grows.
        const int32_t y = 42 - 48 * static_cast<int32_t>(n);
        call(func_800897A8, rdram, ctx, {c, uint32_t{static_cast<uint16_t>(hotspot_id::kSlot0 + n)}, -113, y, 49, y + 40, disabled ? 3u : 1u});
    }
}

void func_8008BFF4(uint8_t* rdram, recomp_context*) {
    const GuestAddr picture = LayerGroups(rdram, 0)[LayerGroup::first];
    if (picture == 0) return;
    const GuestAddr palette = load<uint32_t>(rdram, picture + GfxObject::palette.offset);
    if (palette == 0) return;
    for (uint32_t n = 0; n < kSaveSlots; ++n) {
        if ((PakSlotSummaries(rdram, n)[PakSlotSummary::flags] & slot_flag::kUsable) != 0) continue;
        // Each slot has its own 32-byte palette row, at 160, 192 and 224, and the row at 480
        // replaces it. The palette itself is overwritten, so calling this again does not bring a
        // row back once its slot is usable.
        copy_guest_bytes(rdram, palette + 160 + 32 * n, palette + 480, 32);
    }
}

}  // extern "C"
