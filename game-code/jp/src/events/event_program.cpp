// The event program: a few guarded words in the ROM that the event start runs every time an
// area of the event is entered, to pick the script key and the area (an event word) or the area
// to return to when the event is over (an end word).
#include "game/events/event_data.h"

#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/sysmain.h"
#include "game/rules/event_flags.h"
#include "game/system/sysmem.h"
#include "game/world/debug_overlays.h"

using namespace game;

namespace {

namespace op {
// The words of an event program. kEvent is followed by three key words, a separator and two area
// words, kIf by a flag number, kJump by a 32-bit offset and kEnd by two area words. Scripts use
// the same range differently: script.cpp puts 0xC002 before an actor id.
inline constexpr uint16_t kEvent = 0xC000, kSeparator = 0xC001, kIf = 0xC002, kElse = 0xC003, kEndIf = 0xC004,
                          kJump = 0xC005, kEnd = 0xC006;
}

using Record = View<EventControlRecord>;

// One ROM entry copied into a guest local, as the game reads each one by DMA.
template <typename R>
class RomEntry {
public:
    RomEntry(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx), frame_(ctx, R::kSize) {}
    // The view returned points at the one buffer of this object, so the next read replaces what an
    // earlier view shows. Copy a field out before reading again, as func_8000C584 does with the
    // offset.
    View<R> read(uint32_t rom) {
        call(SysMem_DmaCopy, rdram_, ctx_, {rom, frame_.base(), R::kSize});
        return View<R>(rdram_, frame_.base());
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    StackFrame frame_;
};

bool copy_from_rom(uint8_t* rdram, recomp_context* ctx, uint32_t rom, GuestAddr to, uint32_t bytes) {
    // Zero bytes count as copied, without a DMA being started.
    return bytes == 0 || call(SysMem_DmaCopy, rdram, ctx, {rom, to, bytes}) == 0;
}

// The heap's answer is passed on as a signed number; callers cast it to a guest address and take 0
// as no room.
int32_t temp_alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) { return call(TempHeap_Alloc, rdram, ctx, {bytes}); }

// The cursor's word if it lies inside the program; a cursor outside it ends the run as
// running out of words does.
bool next_word(const Record& r, uint8_t* rdram, uint16_t& out) {
    const GuestAddr cursor = r[EventControlRecord::cursor];
    // The range is half open: `end` is the first address past the program. On failure neither the
    // cursor nor `out` changes.
    if (cursor < r[EventControlRecord::program] || cursor >= r[EventControlRecord::end]) return false;
    out = load<uint16_t>(rdram, cursor);
    r[EventControlRecord::cursor] = cursor + 2;
    return true;
}

}  // namespace

namespace game {

// The event tables are named by virtual addresses. This turns one into a ROM address with the two
// words of EventAssetArea, read anew on each call.
uint32_t event_rom(uint8_t* rdram, recomp_context* ctx, GuestAddr virtual_address) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {load<uint32_t>(rdram, EventAssetArea.rom_word), load<uint32_t>(rdram, EventAssetArea.base_word), virtual_address}));
}

// Finds the position of a key in its table, not its script: the caller passes that position to
// event_key_start. The three parts must match together, a first part of -1 ends the table, and
// kMaxIndexEntries bounds the search if no such entry turns up.
int32_t find_event_key(uint8_t* rdram, recomp_context* ctx, const EventTables& t, int16_t k0, int16_t k1, int16_t k2) {
    RomEntry<EventKeyEntry> entry(rdram, ctx);
    const uint32_t table = event_rom(rdram, ctx, t.keys);
    for (int32_t i = 0; i < kMaxIndexEntries; ++i) {
        const View<EventKeyEntry> e = entry.read(table + EventKeyEntry::kSize * static_cast<uint32_t>(i));
        if (e[EventKeyEntry::k0] == k0 && e[EventKeyEntry::k1] == k1 && e[EventKeyEntry::k2] == k2) return i;
        if (e[EventKeyEntry::k0] == -1) return -1;
    }
    warn("event key table at 0x%08X has no end", t.keys);
    return -1;
}

// Returns the entry's start in 16-bit words. The position is not checked against the table;
// func_8000C778 also asks for the entry after a match, which for the last key is the end entry.
uint32_t event_key_start(uint8_t* rdram, recomp_context* ctx, const EventTables& t, uint32_t entry) {
    RomEntry<EventKeyEntry> e(rdram, ctx);
    return e.read(event_rom(rdram, ctx, t.keys) + EventKeyEntry::kSize * entry)[EventKeyEntry::start];
}

}  // namespace game

extern "C" {

// Loads the numbered program into the event's heap and points the record at its first word. It
// answers 0, or -1 when the number is not in the index, the heap has no room or the copy fails.
void func_8000C584(uint8_t* rdram, recomp_context* ctx) {
    const Record r(rdram, a0(ctx));
    const int32_t number = static_cast<int32_t>(a1(ctx));
    const EventTables& t = event_tables(number);
    const uint32_t index = event_rom(rdram, ctx, t.index);
    RomEntry<EventProgramEntry> entry(rdram, ctx);
    for (int32_t i = 0; i < kMaxIndexEntries; ++i) {
        const View<EventProgramEntry> e = entry.read(index + EventProgramEntry::kSize * static_cast<uint32_t>(i));
        if (e[EventProgramEntry::number] == number) {
            // The offset must be taken now, because the read below overwrites the entry that `e`
            // shows. The program has no stored length: offsets 0x40 here and 0x64 in the next
            // entry make 0x24 bytes.
            const uint32_t offset = e[EventProgramEntry::offset];
            // A size from entries out of order wraps: the heap finds no block for it.
            const uint32_t size = entry.read(index + EventProgramEntry::kSize * static_cast<uint32_t>(i + 1))[EventProgramEntry::offset] - offset;
            const GuestAddr program = static_cast<uint32_t>(temp_alloc(rdram, ctx, size));
            if (program == 0) {
                warn("event program %d: no room for its %u bytes", number, size);
                return set_v0(ctx, -1);
            }
            // Jump words hold offsets counted from the start of the programs in ROM, so
            // func_8000CC44 needs this value to turn them into positions in the copy.
            r[EventControlRecord::program_offset] = offset;
            r[EventControlRecord::program] = program;
            if (!copy_from_rom(rdram, ctx, event_rom(rdram, ctx, t.programs) + offset, program, size)) {
                warn("event program %d cannot be read", number);
                call(TempHeap_Free, rdram, ctx, {program});
                // The freed block must not stay in the record as its program. Cursor and end are
                // written only after the copy has succeeded.
                r[EventControlRecord::program] = 0u;
                return set_v0(ctx, -1);
            }
            r[EventControlRecord::cursor] = program;
            r[EventControlRecord::end] = program + size;
            return set_v0(ctx, 0);
        }
        if (e[EventProgramEntry::number] == -1) return set_v0(ctx, -1);
    }
    warn("event program index at 0x%08X has no end", t.index);
    set_v0(ctx, -1);
}

// Makes a program for a script chosen by its key instead of by event number: one event word with
// that key and the area named in the script itself, then an end word that leads back to the
// current area.
void func_8000C778(uint8_t* rdram, recomp_context* ctx) {
    const Record r(rdram, a0(ctx));
    const int16_t k0 = EventScriptKey(rdram, 0), k1 = EventScriptKey(rdram, 1), k2 = EventScriptKey(rdram, 2);
    const EventTables& t = event_tables(k0);
    const int32_t i = find_event_key(rdram, ctx, t, k0, k1, k2);
    if (i < 0) return set_v0(ctx, -1);
    const uint32_t start = event_key_start(rdram, ctx, t, static_cast<uint32_t>(i));
    const uint32_t next = event_key_start(rdram, ctx, t, static_cast<uint32_t>(i) + 1);
    // Starts count words and the copy needs bytes: starts of 100 and 150 give 50 words, that is
    // 100 bytes.
    const uint32_t bytes = (next - start) * 2;
    const GuestAddr script = static_cast<uint32_t>(temp_alloc(rdram, ctx, bytes));
    if (script == 0) {
        warn("event script (%d, %d, %d): no room for its %u bytes", k0, k1, k2, bytes);
        return set_v0(ctx, -1);
    }
    // From here on the copy of the script is held, so the failures go through this helper, which
    // frees it and answers -1. A null reason leaves out the warning.
    auto fail = [&](const char* why) {
        if (why != nullptr) warn("event script (%d, %d, %d): %s", k0, k1, k2, why);
        call(TempHeap_Free, rdram, ctx, {script});
        set_v0(ctx, -1);
    };
    if (!copy_from_rom(rdram, ctx, event_rom(rdram, ctx, t.scripts) + 2 * start, script, bytes)) return fail("cannot be read");
    // The scan stops at the script's end: a script must open with an event block.
    uint32_t at = 0;
    const uint32_t words = bytes / 2;
    while (at < words) {
        const uint16_t w = load<uint16_t>(rdram, script + 2 * at);
        if (w == op::kEvent || w == op::kSeparator) break;
        ++at;
    }
    if (at >= words) return fail("has no event block");
    // A separator met before any event word means that the script names no area of its own. That
    // is refused without a warning.
    if (load<uint16_t>(rdram, script + 2 * at) == op::kSeparator) return fail(nullptr);
    // The two words after the event word are read below and must lie inside the script. With 6
    // words, an event word at 3 passes, since 3 + 2 = 5 is the last one; at 4 it does not.
    if (at + 2 >= words) return fail("its event block is cut short");
    const GuestAddr program = static_cast<uint32_t>(temp_alloc(rdram, ctx, 20));
    if (program == 0) return fail("no room for its program");
    // Ten words, hence the 20 bytes above. The first func_8000CC44 run consumes the seven words up
    // to the area and returns 0; the second meets kEnd, takes the current area and returns -1.
    // There is no jump among them, so program_offset is not needed.
    const uint16_t built[10] = {op::kEvent,
                                static_cast<uint16_t>(k0),
                                static_cast<uint16_t>(k1),
                                static_cast<uint16_t>(k2),
                                op::kSeparator,
                                load<uint16_t>(rdram, script + 2 * (at + 1)),
                                load<uint16_t>(rdram, script + 2 * (at + 2)),
                                op::kEnd,
                                static_cast<uint16_t>(CurrentAreaId.a(rdram).get()),
                                static_cast<uint16_t>(CurrentAreaId.b(rdram).get())};
    for (uint32_t w = 0; w < 10; ++w) store<uint16_t>(rdram, program + 2 * w, built[w]);
    r[EventControlRecord::program] = program;
    r[EventControlRecord::cursor] = program;
    r[EventControlRecord::end] = program + 20;
    // The script was needed just for its two area words, which are in the program by now.
    // func_800B55B0 plays the script from ROM.
    call(TempHeap_Free, rdram, ctx, {script});
    set_v0(ctx, 0);
}

// Runs the program from where the last call stopped, since the cursor lives in the record. It
// returns 0 at an event word, with key and area stored, and -1 at an end word, at the end of the
// words or after too many jumps.
void func_8000CC44(uint8_t* rdram, recomp_context* ctx) {
    const Record r(rdram, a0(ctx));
    // Nothing the program reads changes while it runs (but through the debug flag viewer), so a
    // program jumping back this often without reaching its event loops for ever: it ends there.
    constexpr uint32_t kMaxJumps = 1u << 16;
    uint32_t jumps = 0;
    uint16_t operand[6] = {};
    // Reads `n` operands in order and answers false if the program ends among them, so that a word
    // cut short does not put half-read values into the record.
    auto operands = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!next_word(r, rdram, operand[i])) return false;
        }
        return true;
    };
    for (;;) {
        uint16_t w = 0;
        if (!next_word(r, rdram, w)) return set_v0(ctx, -1);
        switch (w) {
            case op::kEvent:
                // Six words follow: three for the key, the separator, and two for the area.
                // Operand 3 is the separator and is skipped without being checked.
                if (!operands(6)) return set_v0(ctx, -1);
                r[EventControlRecord::key0] = static_cast<int16_t>(operand[0]);
                r[EventControlRecord::key1] = static_cast<int16_t>(operand[1]);
                r[EventControlRecord::key2] = static_cast<int16_t>(operand[2]);
                r[EventControlRecord::area_a] = static_cast<int16_t>(operand[4]);
                r[EventControlRecord::area_b] = static_cast<int16_t>(operand[5]);
                return set_v0(ctx, 0);
            case op::kIf:
                if ((AreaStateFlags(rdram) & event_bit::kShowFlags) != 0) call(func_800338D0, rdram, ctx);
                if (!operands(1)) return set_v0(ctx, -1);
                // A flag that is clear skips to just behind the matching kElse, or behind kEndIf
                // when there is no kElse. A set flag simply lets the loop run on into the words
                // that follow.
                if (call(func_8005F064, rdram, ctx, {uint32_t{operand[0]}}) == 0) call(func_8000CFE4, rdram, ctx, {r.addr(), uint32_t{op::kElse}});
                break;
            case op::kElse:
                // The loop meets kElse itself only after running the branch before it, because the
                // skip for a clear flag consumes that word. So the other branch is passed over
                // here.
                call(func_8000CFE4, rdram, ctx, {r.addr(), uint32_t{op::kEndIf}});
                break;
            case op::kJump:
                if (!operands(2)) return set_v0(ctx, -1);
                if (++jumps > kMaxJumps) {
                    warn("event program at 0x%08X: %u jumps without reaching an event; it ends here",
                         r[EventControlRecord::program].get(), kMaxJumps);
                    return set_v0(ctx, -1);
                }
                // The target is a 32-bit offset, high word first. With a program_offset of 0x400,
                // the operands 0x0000 and 0x0412 lead to 0x12 bytes into the copy. A target
                // outside the program is caught by the next next_word.
                r[EventControlRecord::cursor] = r[EventControlRecord::program] +
                                                ((uint32_t{operand[0]} << 16 | operand[1]) - r[EventControlRecord::program_offset]);
                break;
            case op::kEnd:
                if (!operands(2)) return set_v0(ctx, -1);
                r[EventControlRecord::area_a] = static_cast<int16_t>(operand[0]);
                r[EventControlRecord::area_b] = static_cast<int16_t>(operand[1]);
                return set_v0(ctx, -1);
            // kEndIf, a lone separator and unknown words have no effect here and are stepped over
            // one at a time.
            default:
                break;
        }
    }
}

// Stops at the program's end when the closing word is missing (the run then ends there).
void func_8000CFE4(uint8_t* rdram, recomp_context* ctx) {
    // Moves the cursor just behind the kElse or kEndIf that belongs to the present level. Going
    // from a clear kIf over the words kIf, kElse, kEndIf, kElse, the depth goes to 1, the first
    // kElse is passed, the depth returns to 0 and the second kElse ends the search.
    const Record r(rdram, a0(ctx));
    const uint16_t target = static_cast<uint16_t>(a1(ctx));
    int32_t depth = 0;
    for (;;) {
        const GuestAddr cursor = r[EventControlRecord::cursor];
        if (cursor < r[EventControlRecord::program] || cursor >= r[EventControlRecord::end]) return;
        const uint16_t w = load<uint16_t>(rdram, cursor);
        r[EventControlRecord::cursor] = cursor + 2;
        if (w == target && depth <= 0) return;
        if (w == op::kIf) {
            ++depth;
        } else if (w == op::kEndIf) {
            // A kEndIf at depth 0 closes the block being skipped, so a search for kElse stops here
            // when the block has none.
            if (depth <= 0) return;
            --depth;
        }
    }
}

}  // extern "C"
