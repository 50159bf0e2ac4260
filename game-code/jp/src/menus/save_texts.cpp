// The save screen's words: the message and label tables loaded from the event assets at start,
// fetching and drawing a text by id, the state's texts, the feeder that keeps the state's
// message in the message window, and the text sprite's three colours.
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/menus/save_screen.h"
#include "game/system/controller.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Context = View<SaveScreenContext>;
namespace sf = save_flag;

constexpr GuestAddr kTextFormat = 0x800EF548u;

// Turns a virtual address inside the event assets into the address that a DMA copy reads from. The
// area's two words are read again at each call, so they have to be set before a table is loaded or
// a message is queued.
uint32_t rom_of(uint8_t* rdram, recomp_context* ctx, uint32_t virtual_address) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {load<uint32_t>(rdram, EventAssetArea.rom_word), load<uint32_t>(rdram, EventAssetArea.base_word),
                                       virtual_address}));
}
void rom_copy(uint8_t* rdram, recomp_context* ctx, uint32_t virtual_address, GuestAddr to, uint32_t bytes) {
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, virtual_address), to, bytes});
}

// Loads one table: the index (n bytes) names words, each naming a text. The loader stops at the
// index's size; the lists stay ended by 0 however far it got, so the end frees what was made.
void load_table(uint8_t* rdram, recomp_context* ctx, const Context& c, Field<uint32_t> addrs_field,
                Field<uint32_t> texts_field, GuestAddr index, uint32_t n) {
    const GuestAddr addrs = heap_alloc(rdram, ctx, n);
    // The text list has one word more than the index, for the 0 that ends it. An index of 40 bytes
    // holds 10 entries, so the list takes 44 bytes and its end can stand at offset 40.
    const GuestAddr texts = heap_alloc(rdram, ctx, n + 4);
    const GuestAddr temp = heap_alloc(rdram, ctx, n);
    c[addrs_field] = addrs;
    c[texts_field] = texts;
    // Whatever was allocated is already in the context, so it can still be freed by the end of the
    // screen. A text list that exists is ended at once, which makes later lookups find no texts;
    // the temporary index is not kept.
    if (addrs == 0 || texts == 0 || temp == 0) {
        warn("save screen: no heap for the text table at 0x%08X", index);
        c[SaveScreenContext::op_flags] |= save_op::kStartFailed;
        if (texts != 0) store<uint32_t>(rdram, texts, 0u);
        heap_release(rdram, ctx, temp);
        return;
    }
    // The list comes from the heap with unknown contents, so it is made a valid empty list before
    // anything else can fail.
    store<uint32_t>(rdram, texts, 0u);
    rom_copy(rdram, ctx, index, temp, n);
    const uint32_t entries = n / 4;
    uint32_t i = 0;
    for (; i < entries; ++i) {
        const uint32_t word = load<uint32_t>(rdram, temp + 4 * i);
        if (word == 0) break;
        // The index is two steps away from the text: its word is the address of a cell, and the
        // cell holds the text's address. That second address is kept in the address list because
        // func_8008A808 queues messages by it, not by the copy.
        rom_copy(rdram, ctx, word, addrs + 4 * i, 4);
        const GuestAddr copy = heap_alloc(rdram, ctx, kTextBytes);
        if (copy == 0) {
            warn("save screen: no heap for text %u of the table at 0x%08X", i, index);
            c[SaveScreenContext::op_flags] |= save_op::kStartFailed;
            break;
        }
        store<uint32_t>(rdram, texts + 4 * i, copy);
        // The end moves on together with the list, so the list is already ended while the text
        // itself is still being copied.
        store<uint32_t>(rdram, texts + 4 * (i + 1), 0u);
        // A fixed kTextBytes is copied whatever the text's length, so the copy can run on into
        // what follows it. func_8008B388 cuts the text to its real length when it is fetched.
        rom_copy(rdram, ctx, load<uint32_t>(rdram, addrs + 4 * i), copy, kTextBytes);
    }
    store<uint32_t>(rdram, texts + 4 * i, 0u);
    heap_release(rdram, ctx, temp);
}

// The copy of text `index` in a list, or 0 past its loaded entries.
GuestAddr loaded_text(uint8_t* rdram, GuestAddr list, uint32_t count_bound, uint32_t index) {
    if (list == 0 || index >= count_bound) return 0;
    // The walk goes through the entries before the wanted one because words after the ending 0
    // were never written. With 3 texts loaded, index 5 stops at the 0 in place 3 and gives 0
    // without reading place 5.
    for (uint32_t i = 0; i <= index; ++i) {
        const GuestAddr t = load<uint32_t>(rdram, list + 4 * i);
        if (t == 0) return 0;
        if (i == index) return t;
    }
    return 0;
}

// The message id that the table of states gives the current state, or -1 for a state outside the
// table. A table entry may hold -1 too, so callers must treat a negative id as no message.
int16_t state_message(uint8_t* rdram, const Context& c) {
    const int16_t state = c[SaveScreenContext::state];
    if (state < 0 || state >= static_cast<int16_t>(kSaveStates)) return -1;
    return SaveScreenStateInfo(rdram, static_cast<uint32_t>(state))[SaveStateInfo::message];
}

}  // namespace

extern "C" {

void func_8008ABB4(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    load_table(rdram, ctx, c, SaveScreenContext::message_addrs, SaveScreenContext::message_texts, kMessageIndex, kMessageIndexBytes);
}

void func_8008AD88(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    load_table(rdram, ctx, c, SaveScreenContext::label_addrs, SaveScreenContext::label_texts, kLabelIndex, kLabelIndexBytes);
}

// Copies text a2 into the buffer a0, ends it at the first newline or 0 and returns its length. Ids
// from kLabelBase up count from 0 in the label list, lower ones in the message list. The buffer
// needs kTextBytes + 1 bytes, since a text with no end among its kTextBytes gets its 0 just after
// them.
void func_8008B388(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr to = a0(ctx);
    const Context c(rdram, a1(ctx));
    const uint16_t id = static_cast<uint16_t>(a2(ctx));
    const bool label = id >= kLabelBase;
    const GuestAddr text = label ? loaded_text(rdram, c[SaveScreenContext::label_texts], kLabelIndexBytes / 4, id - kLabelBase)
                                 : loaded_text(rdram, c[SaveScreenContext::message_texts], kMessageIndexBytes / 4, id);
    // An id past the loaded entries reads as an empty text.
    if (text == 0) {
        store_byte(rdram, to, 0);
        return set_v0(ctx, 0);
    }
    copy_guest_bytes(rdram, to, text, kTextBytes);
    uint32_t n = 0;
    while (n < kTextBytes) {
        const uint8_t b = load_byte(rdram, to + n);
        if (b == 0 || b == '\n') break;
        ++n;
    }
    store_byte(rdram, to + n, 0);
    set_v0(ctx, static_cast<int32_t>(n));
}

void func_8008B2FC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr c = a0(ctx);
    const uint16_t id = static_cast<uint16_t>(a1(ctx)), colour = static_cast<uint16_t>(a2(ctx));
    if (id >= kLabelBase) {
        call(func_80090754, rdram, ctx, {uint32_t{kTextFont12x14}});
        call(func_80090728, rdram, ctx, {uint32_t{kTextFont10}});
    } else {
        call(func_80090754, rdram, ctx, {uint32_t{kTextFont10}});
        call(func_80090728, rdram, ctx, {uint32_t{kTextFont12x14}});
    }
    // The buffer starts above the frame's first 16 bytes, which a MIPS callee may use to store its
    // register arguments. The 56 bytes left have to hold kTextBytes and the ending 0.
    StackFrame frame(ctx, 16 + 56);
    const GuestAddr buffer = frame.addr(16);
    call(func_8008B388, rdram, ctx, {buffer, c, uint32_t{id}});
    call(func_8008ECE4, rdram, ctx, {kTextFormat, uint32_t{colour}, buffer});
}

void func_8008B4EC(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int16_t state = c[SaveScreenContext::state];
    for (uint32_t i = 0; i < kMaxElementRows; ++i) {
        const View<SaveElementRow> row(rdram, SaveScreenElementTable + SaveElementRow::kSize * i);
        const int16_t s = row[SaveElementRow::state];
        if (s == -1) break;
        if (s != state) continue;
        // func_8008B2FC takes no position, so the cursor has to be set before each row is drawn.
        TextCursorX(rdram) = int32_t{row[SaveElementRow::x].get()};
        TextCursorY(rdram) = int32_t{row[SaveElementRow::y].get()};
        call(func_8008B2FC, rdram, ctx,
             {c.addr(), uint32_t{static_cast<uint16_t>(row[SaveElementRow::text_id].get())},
              uint32_t{static_cast<uint16_t>(row[SaveElementRow::colour].get())}});
    }
}

// Queues a message when the one last shown is not the state's and the window reports 0. If the
// state's message is 5 and func_8008A730 has set 28, the first pass clears kOwnMessage and queues
// 28; when the window is back at 0, the next pass finds the flag clear, takes 5 and queues that.
// Once both ids agree, the pass just holds the message open.
void func_8008A808(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int32_t window = call(func_80031AC8, rdram, ctx);
    const int16_t message = state_message(rdram, c);
    const int16_t shown = c[SaveScreenContext::message_shown];
    if (shown == message && window != -1) {
        // The state's message never times out, and Z never reaches the window.
        MessageWaitTimer(rdram) = 0.0f;
        LatchedPads(rdram, 0)[ControllerRecord::pressed] &= static_cast<uint16_t>(~ButtonMask_Z(rdram).get());
        return;
    }
    if (shown == message || window != 0) return;
    if ((c[SaveScreenContext::flags] & sf::kOwnMessage) != 0) {
        c[SaveScreenContext::flags] &= static_cast<uint16_t>(~sf::kOwnMessage);
    } else {
        c[SaveScreenContext::message_shown] = message;
    }
    const int16_t id = c[SaveScreenContext::message_shown];
    const GuestAddr addrs = c[SaveScreenContext::message_addrs];
    // A message the table did not load (or none, -1) is not queued.
    if (id < 0 || addrs == 0 || loaded_text(rdram, c[SaveScreenContext::message_texts], kMessageIndexBytes / 4, static_cast<uint32_t>(id)) == 0) return;
    // The text's own address is queued, not the loaded copy. The check above also covers this
    // read, because an address is stored before its text enters the list.
    call(func_800319B0, rdram, ctx, {rom_of(rdram, ctx, load<uint32_t>(rdram, addrs + 4 * static_cast<uint32_t>(id)))});
}

// Puts a message of the caller's choice in place of the state's. It queues nothing itself: the id
// and the flag wait for func_8008A808, which clears the flag when it takes the id.
void func_8008A730(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    const int16_t id = static_cast<int16_t>(a1(ctx));
    call(func_80031BB0, rdram, ctx);
    c[SaveScreenContext::message_shown] = id;
    c[SaveScreenContext::flags] |= sf::kOwnMessage;
}

// Deals with a window still busy with something other than the state's message. message_shown
// stays as it is, so func_8008A808 still sees the difference and queues the new message when the
// window reports 0.
void func_8008A788(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    if (state_message(rdram, c) == c[SaveScreenContext::message_shown]) return;
    if (call(func_80031AC8, rdram, ctx) == -1) {
        call(func_800317E4, rdram, ctx);
    } else {
        call(func_80031BB0, rdram, ctx);
    }
}

void func_8008C0A4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr palette = load<uint32_t>(rdram, a0(ctx) + GfxObject::palette.offset);
    if (palette == 0) return;
    // Palette entries are two bytes, so offsets 256, 258 and 260 are entries 128, 129 and 130.
    store<uint16_t>(rdram, palette + 256, 0x0001);
    store<uint16_t>(rdram, palette + 258, 0xD6B5);
    store<uint16_t>(rdram, palette + 260, 0xFFFF);
}

}  // extern "C"
