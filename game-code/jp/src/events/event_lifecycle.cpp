// The event's lifecycle on area entry: the controller lays the event's memory out, the start
// runs the event program and publishes its key and area (or ends the event), the re-arm and the
// unload stop a running script, and the EventProcess looks the key up and plays the script.
#include "game/events/event_data.h"

#include "game/audio/interface.h"
#include "game/events/actor_slots.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/behaviour/entry_modes.h"
#include "game/standins.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/world/message_window.h"

#include <algorithm>

using namespace game;

namespace {

using Record = View<EventControlRecord>;
using Proc = View<Process>;

// The operands are promoted to int for the bit operation, so the result is cast back to the 16-bit
// word. Bits outside the mask keep their value.
void set_bits(uint8_t* rdram, const Global<int16_t>& word, int16_t bits) { word(rdram) = static_cast<int16_t>(word(rdram) | bits); }
void clear_bits(uint8_t* rdram, const Global<int16_t>& word, int16_t bits) { word(rdram) = static_cast<int16_t>(word(rdram) & ~bits); }

// The record of a controller that went through its init (it stays readable after an unload,
// until the purge), or 0.
GuestAddr control_record(uint8_t* rdram, GuestAddr controller) { return Proc(rdram, controller)[Process::event_data]; }

// The same for a record the init is about to reuse: only one inside the event's area (a record
// word a new Process record carries from an earlier use is not followed).
GuestAddr held_control_record(uint8_t* rdram, GuestAddr controller) {
    const GuestAddr rec = control_record(rdram, controller);
    const GuestAddr area = EventDataBlocks(rdram);
    // The whole record must fit: one that starts inside the area but whose last byte would lie
    // past its end counts as none. With no area at all the answer is 0 too.
    if (rec == 0 || area == 0 || rec < area || rec + EventControlRecord::kSize > area + kEventHeapBytes) return 0;
    return rec;
}

// A record of 0 gives a process of 0, so callers can pass in the result of either record lookup
// and test just the process.
GuestAddr event_process(uint8_t* rdram, GuestAddr rec) { return rec == 0 ? 0 : Record(rdram, rec)[EventControlRecord::process].get(); }

// Frees the running script's context and forgets it. Zeroing the global matters as much as the
// free: func_800B55B0 allocates a new context when it reads 0 there, and the EventProcess reads
// the status through this pointer.
void free_script_context(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr context = EventScriptContext(rdram);
    if (context != 0) call(TempHeap_Free, rdram, ctx, {context});
    EventScriptContext(rdram) = 0u;
}

// A locked block holding the decompressed asset, or 0 with a warning. A block that was taken
// goes back when the asset cannot be decompressed into it.
GuestAddr load_string_block(uint8_t* rdram, recomp_context* ctx, GuestAddr asset) {
    const uint32_t rom = event_rom(rdram, ctx, asset);
    // The header call comes first because it fills SpiCurrentHeader, from which the decompressed
    // size is read below. Its own result is handed on to the decompression, and a negative one
    // ends the load before anything is allocated.
    const int32_t bytes = call(Spi_GetHeader, rdram, ctx, {rom});
    if (bytes < 0) {
        warn("event string block 0x%08X: no Spi container at ROM 0x%08X", asset, rom);
        return 0;
    }
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {size}));
    if (block == 0) {
        warn("event string block 0x%08X: no room for its %u bytes", asset, size);
        return 0;
    }
    if (call(Spi_DecompressAsset, rdram, ctx, {rom, static_cast<uint32_t>(bytes), block}) < 0) {
        warn("event string block 0x%08X cannot be decompressed", asset);
        call(func_800BCB10, rdram, ctx, {block});
        return 0;
    }
    return block;
}

// The event's memory goes back to the game heap at the next purge.
void unlock_event_memory(uint8_t* rdram, recomp_context* ctx) {
    // Words that are 0 are skipped, which covers a string block that could not be loaded. Zeroing
    // EventDataBlocks is what makes the next func_8000B7A0 allocate a new area instead of reusing
    // this one.
    for (const Global<uint32_t>& word : {EventDataBlocks, EventStringBlockA, EventStringBlockB}) {
        if (word(rdram) != 0u) call(func_800BCCE4, rdram, ctx, {word(rdram).get()});
        word(rdram) = 0u;
    }
}

// The lowest event number above `n` that either program index holds, or -1 past the highest:
// the debug sequence goes straight to it rather than trying each missing number in turn.
int32_t next_program_number(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    // Reads both indexes entry by entry up to their -1 end mark and keeps the smallest number
    // above `n`, so neither the order of the entries nor that of the tables matters. With n = 12,
    // an index holding 10, 12, 20 and another holding 15, 100, next becomes 20 and then 15.
    int32_t next = -1;
    StackFrame entry(ctx, EventProgramEntry::kSize);
    for (const EventTables& t : kEventTables) {
        const uint32_t index = event_rom(rdram, ctx, t.index);
        for (int32_t i = 0; i < kMaxIndexEntries; ++i) {
            call(SysMem_DmaCopy, rdram, ctx, {index + EventProgramEntry::kSize * static_cast<uint32_t>(i), entry.base(), EventProgramEntry::kSize});
            const int16_t number = View<EventProgramEntry>(rdram, entry.base())[EventProgramEntry::number];
            if (number == -1) break;
            if (number > n && (next < 0 || number < next)) next = number;
        }
    }
    return next;
}

// Gives the record a program to run. A negative event number has no index entry, so func_8000C778
// builds a short program from the script key already published; other numbers are looked up by
// func_8000C584.
bool load_program(uint8_t* rdram, recomp_context* ctx, GuestAddr rec) {
    if (EventNumber(rdram) < 0) return call(func_8000C778, rdram, ctx, {rec}) == 0;
    for (;;) {
        if (call(func_8000C584, rdram, ctx, {rec, static_cast<uint32_t>(int32_t{EventNumber(rdram)})}) == 0) return true;
        // Outside the debug sequence a number that cannot be loaded ends the attempt. In the
        // sequence the loop moves on, and it must finish because next_program_number returns a
        // strictly higher number or -1.
        if ((AreaStateFlags(rdram) & event_bit::kRunInSequence) == 0) return false;
        const int32_t next = next_program_number(rdram, ctx, EventNumber(rdram));
        if (next < 0) return false;
        // The number found replaces EventNumber itself, so the sequence later counts on from the
        // program that really runs. If 13 is absent and 20 is the next one held, the event becomes
        // 20 and its successor is sought from 21.
        EventNumber(rdram) = static_cast<int16_t>(next);
    }
}

// The re-arm; `create` makes the EventProcess when the record has none.
int32_t rearm(uint8_t* rdram, recomp_context* ctx, bool create) {
    // Puts the script back to its starting point for the area just entered: the old script's
    // actors go, the context goes, and the EventProcess is left with state 0 so that func_8000DB14
    // looks the key up afresh. Returns -1 without a controller, otherwise 0.
    const GuestAddr controller = static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kEventControllerType}));
    if (controller == 0) return -1;
    const Proc ctl(rdram, controller);
    // kRunning on the controller means func_8000BDDC moved the event to another area or ended it,
    // so the actors of the script that played there are torn down. The test has to come before the
    // bit is cleared on the next line.
    if ((ctl[Process::state] & process_state::kRunning) != 0) call(func_800B81B4, rdram, ctx);
    ctl[Process::state] &= ~process_state::kRunning;
    const GuestAddr rec = control_record(rdram, controller);
    if (rec != 0) {
        const GuestAddr p = event_process(rdram, rec);
        if (p != 0) {
            free_script_context(rdram, ctx);
            Proc(rdram, p)[Process::state] = 0u;
            // func_8000DB14 sets kResident when a script has ended, and func_8000BDDC takes an
            // active process without it as one still playing. Clearing it marks the process as
            // having a script to play again.
            Proc(rdram, p)[Process::flags] &= ~process_flag::kResident;
        } else {
            // Reached when the record has no process, as after func_8000B7A0 wrote a new record.
            // If the creation does not succeed, the process word stays 0 and a later creating
            // re-arm can try again.
            if (create && call(func_80004654, rdram, ctx, {kEventProcessType}) == kProcessCreated) {
                Record(rdram, rec)[EventControlRecord::process] = LastCreatedProcess(rdram).get();
            }
            // Zeroing the status drops kEnded among its bits, so a context left from an earlier
            // script does not make the process believe that its new script is over.
            if (EventScriptContext(rdram) != 0u) View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status] = uint16_t{0};
        }
    }
    // The flag is tested before func_8005F268 is called with the same flag number, which happens
    // whatever the test found.
    if (call(func_8005F064, rdram, ctx, {kKeepSoundsFlag}) == 0) call(func_80022124, rdram, ctx);
    call(func_8005F268, rdram, ctx, {kKeepSoundsFlag});
    return 0;
}

}  // namespace

extern "C" {

void func_8000B7A0(uint8_t* rdram, recomp_context* ctx) {
    const Proc r(rdram, a0(ctx));
    // The process gives up its own kActive before the search for a controller. It gets the bit
    // back if the search finds none, and then becomes the controller itself; otherwise the one
    // found is used and this process stays inactive.
    r[Process::flags] &= ~process_flag::kActive;
    GuestAddr controller = static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kEventControllerType}));
    if (controller == 0) {
        controller = r.addr();
        r[Process::flags] |= process_flag::kActive;
        r[Process::state] = 0u;
    }
    const Proc ctl(rdram, controller);
    if (EventNumber(rdram) == kNoEvent) return set_v0(ctx, -1);
    // The area still exists when the event goes on from one map to the next, so it and the string
    // blocks are kept. The old process is stopped and its flags zeroed entirely, because the new
    // record below no longer points to it and the re-arm creates another.
    if (EventDataBlocks(rdram) != 0u) {
        const GuestAddr p = event_process(rdram, held_control_record(rdram, controller));
        if (p != 0) {
            free_script_context(rdram, ctx);
            Proc(rdram, p)[Process::state] = 0u;
            Proc(rdram, p)[Process::flags] = 0u;
        }
    } else {
        const GuestAddr area = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {kEventHeapBytes}));
        if (area == 0) {
            // Without its memory the event cannot run this entry; it is tried again at the next.
            warn("event %d: no room for the event's 0x%X-byte area", int32_t{EventNumber(rdram)}, kEventHeapBytes);
            // A process that made itself controller a few lines up is switched off again; a
            // controller that already existed keeps its flags.
            if (controller == r.addr()) r[Process::flags] = 0u;
            return set_v0(ctx, -1);
        }
        EventDataBlocks(rdram) = area;
        // These words are zeroed before the blocks load. A load that answers 0 does not stop the
        // init: the event goes on without that string block.
        EventScriptContext(rdram) = 0u;
        EventStringBlockA(rdram) = 0u;
        EventStringBlockB(rdram) = 0u;
        EventStringBlockA(rdram) = load_string_block(rdram, ctx, kEventStringAssetA);
        EventStringBlockB(rdram) = load_string_block(rdram, ctx, kEventStringAssetB);
    }
    // The heap is set up over the whole area on both paths, also when the area is reused. Whatever
    // pointed into its former contents must therefore be dropped, which is why the actor slots and
    // the script context are zeroed straight after.
    call(TempHeap_Init, rdram, ctx, {EventDataBlocks(rdram).get(), kEventHeapBytes});
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) EventActorSlots(rdram, i) = 0u;
    EventActorSpawnId(rdram) = 0;
    EventScriptContext(rdram) = 0u;
    ctl[Process::flags] = process_flag::kActive | process_flag::kPersistent;
    const GuestAddr rec = static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {EventControlRecord::kSize}));
    ctl[Process::event_data] = rec;
    const Record record(rdram, rec);
    // These values steer the first func_8000BDDC: no process lets the re-arm create one, empty
    // bits make it load the program, and areas of -1 differ from a real area. A program that opens
    // with area 3, 0 is thus seen as a change and requested.
    record[EventControlRecord::process] = 0u;
    record[EventControlRecord::bits] = uint16_t{0};
    record[EventControlRecord::area_a] = int16_t{-1};
    record[EventControlRecord::area_b] = int16_t{-1};
    set_bits(rdram, GameStateFlags, kEventEntryPending);
    call(func_8005F268, rdram, ctx, {kKeepSoundsFlag});
    call(func_80059D48, rdram, ctx);
    set_v0(ctx, 0);
}

// Advances the event by one step of its program. It returns 0 while a script is playing or when a
// new key has been published, and -1 when there is no record, no program, or the event is over.
void func_8000BDDC(uint8_t* rdram, recomp_context* ctx) {
    const Proc ctl(rdram, a0(ctx));
    const GuestAddr rec = ctl.addr() == 0 ? 0 : control_record(rdram, ctl.addr());
    if (rec == 0) return set_v0(ctx, -1);
    const Record record(rdram, rec);
    const GuestAddr process = event_process(rdram, rec);
    if (process != 0) {
        const uint32_t flags = Proc(rdram, process)[Process::flags];
        // An active process without kResident has not finished its script, so the program must not
        // move on. Without this return the next event word would be consumed while the present
        // script still plays.
        if ((flags & process_flag::kActive) != 0 && (flags & process_flag::kResident) == 0) return set_v0(ctx, 0);
    }
    if ((record[EventControlRecord::bits] & control_bit::kProgramLoaded) == 0) {
        if (!load_program(rdram, ctx, rec)) return set_v0(ctx, -1);
        // kProgramLoaded keeps later entries from loading the program again, which would put the
        // cursor back to its start. kRequestArea marks the first area change, and is used up
        // there.
        record[EventControlRecord::bits] |= static_cast<uint16_t>(control_bit::kProgramLoaded | control_bit::kRequestArea);
    }
    // The areas are saved before the program runs, because func_8000CC44 writes the new ones into
    // the same record and the comparison below needs both.
    const int16_t area_a = record[EventControlRecord::area_a], area_b = record[EventControlRecord::area_b];
    // The program is over, by an end word or by running out of words. An end word has left the
    // area to return to in the record, which is still read below although its memory has been
    // unlocked.
    if (call(func_8000CC44, rdram, ctx, {rec}) == -1) {
        if (process != 0) Proc(rdram, process)[Process::flags] &= ~process_flag::kPersistent;
        unlock_event_memory(rdram, ctx);
        ctl[Process::flags] = (ctl[Process::flags] & ~process_flag::kPersistent) | process_flag::kResident;
        ctl[Process::state] |= process_state::kRunning;
        call(func_80016264, rdram, ctx);
        clear_bits(rdram, GameStateFlags, game_flag::kEventRunning);
        set_bits(rdram, AreaStateFlags, event_bit::kEventHeld);
    }
    // kPersistent on the controller doubles as the mark that the event goes on: func_8000B7A0 sets
    // it and the branch above removes it. The value is kept here because it decides three tests
    // below.
    const bool persistent = (ctl[Process::flags] & process_flag::kPersistent) != 0;
    // An event word naming the same area skips this block: no area is requested and kEventRunning
    // is not set, so the new script can start where the last one ended.
    if (record[EventControlRecord::area_a] != area_a || record[EventControlRecord::area_b] != area_b || !persistent) {
        NextAreaId.set(rdram, record[EventControlRecord::area_a], record[EventControlRecord::area_b]);
        if ((record[EventControlRecord::bits] & control_bit::kRequestArea) != 0) {
            NextAreaId.a(rdram) = static_cast<int16_t>(NextAreaId.a(rdram) | kAreaRequest);
            record[EventControlRecord::bits] &= static_cast<uint16_t>(~control_bit::kRequestArea);
        }
        AreaEntryIndex(rdram) = 0;
        if (process != 0 && persistent) ctl[Process::state] |= process_state::kRunning;
        if (!persistent) {
            NextAreaId.a(rdram) = static_cast<int16_t>(NextAreaId.a(rdram) | kAreaRequest);
            // In the sequence the number simply goes up by one, 12 to 13; whether 13 exists is
            // settled by load_program when the next event starts. Outside it, kNoEvent stops the
            // event functions from acting.
            EventNumber(rdram) = (AreaStateFlags(rdram) & event_bit::kRunInSequence) != 0 ? static_cast<int16_t>(EventNumber(rdram) + 1) : kNoEvent;
            call(func_80031728, rdram, ctx);
            if (process != 0) Proc(rdram, process)[Process::flags] &= ~(process_flag::kPersistent | process_flag::kResident);
            AreaTransitionType(rdram) = kFadeTransition;
            AreaTransitionFlags(rdram) = 0;
            return set_v0(ctx, -1);
        }
        // While kEventRunning is set, func_8000DB14 returns at once, so the key published below is
        // not played before the area has changed.
        set_bits(rdram, GameStateFlags, game_flag::kEventRunning);
    }
    // From here func_8000DB14 takes the key to find the script. The returns above leave the
    // previous key standing.
    EventScriptKey(rdram, 0) = record[EventControlRecord::key0].get();
    EventScriptKey(rdram, 1) = record[EventControlRecord::key1].get();
    EventScriptKey(rdram, 2) = record[EventControlRecord::key2].get();
    // An idle process is reset to start the new key. One still marked kRunning is left as it is;
    // rearm resets a process whatever its state.
    if (process != 0 && (Proc(rdram, process)[Process::state] & process_state::kRunning) == 0) {
        free_script_context(rdram, ctx);
        Proc(rdram, process)[Process::state] = 0u;
        Proc(rdram, process)[Process::flags] &= ~process_flag::kResident;
    }
    set_v0(ctx, 0);
}

void func_8000BB00(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, rearm(rdram, ctx, true)); }

// Unlike func_8000BB00, this re-arm leaves a record without a process as it is.
void func_8000BC7C(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, rearm(rdram, ctx, false)); }

// Ends the event from outside its program. It follows the ending in func_8000BDDC, but requests no
// area and sets EventNumber to kNoEvent even in the sequence, so no further event follows.
void func_8000C3B0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr controller = a0(ctx);
    if (controller == 0 || EventNumber(rdram) == kNoEvent) return set_v0(ctx, 0);
    const Proc ctl(rdram, controller);
    // The process is looked up before the memory is unlocked, since its address is stored in the
    // record and is needed again at the end.
    const GuestAddr process = event_process(rdram, control_record(rdram, controller));
    if (process != 0) call(func_8000DD94, rdram, ctx, {process});
    unlock_event_memory(rdram, ctx);
    ctl[Process::flags] = (ctl[Process::flags] & ~process_flag::kPersistent) | process_flag::kResident;
    call(func_80016264, rdram, ctx);
    clear_bits(rdram, GameStateFlags, game_flag::kEventRunning);
    set_bits(rdram, AreaStateFlags, event_bit::kEventHeld);
    EventNumber(rdram) = kNoEvent;
    call(func_80031728, rdram, ctx);
    if (process != 0) Proc(rdram, process)[Process::flags] &= ~(process_flag::kPersistent | process_flag::kResident);
    set_v0(ctx, 0);
}

// Stops the script without freeing its context: state 0 keeps func_8000DB14 from stepping it, and
// the zeroed status forgets its waits and any end it had reached.
void func_8000DD94(uint8_t* rdram, recomp_context* ctx) {
    Proc(rdram, a0(ctx))[Process::state] = 0u;
    if (EventScriptContext(rdram) != 0u) View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status] = uint16_t{0};
}

void func_8000D580(uint8_t* rdram, recomp_context* ctx) {
    const Proc p(rdram, a0(ctx));
    p[Process::flags] = process_flag::kActive | process_flag::kPersistent;
    p[Process::state] = 0u;
    set_v0(ctx, 0);
}

void func_8000DB14(uint8_t* rdram, recomp_context* ctx) {
    const Proc p(rdram, a0(ctx));
    // The process idles without an event, and also while an area change holds kEventRunning.
    if (EventNumber(rdram) == kNoEvent || (GameStateFlags(rdram) & game_flag::kEventRunning) != 0) return set_v0(ctx, 0);
    if (EventScriptContext(rdram) != 0u &&
        (View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status] & script_status::kEnded) != 0) {
        // kResident is the signal func_8000BDDC waits for before it runs the program further. This
        // test comes before the step, so an ended script is not stepped again.
        p[Process::flags] |= process_flag::kResident;
        return set_v0(ctx, 0);
    }
    if (p[Process::state] != 0u) {
        // A step that answers nonzero puts the state back to 0, so the next call looks the key up
        // and starts the script anew.
        if (call(func_800B56F0, rdram, ctx) != 0) {
            p[Process::state] = 0u;
            if (EventScriptContext(rdram) != 0u) View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status] = uint16_t{0};
        }
        return set_v0(ctx, 0);
    }
    const int16_t k0 = EventScriptKey(rdram, 0);
    const EventTables& t = event_tables(k0);
    const int32_t entry = find_event_key(rdram, ctx, t, k0, EventScriptKey(rdram, 1), EventScriptKey(rdram, 2));
    if (entry < 0) return set_v0(ctx, -1);
    // kRunning is set before the start, because func_800B55B0 already runs the script's first
    // step. It is taken back when the start fails.
    p[Process::state] |= process_state::kRunning;
    const uint32_t start = event_key_start(rdram, ctx, t, static_cast<uint32_t>(entry));
    // The start is counted in 16-bit words, hence the doubling: a start of 0x120 lies 0x240 bytes
    // into the scripts.
    if (call(func_800B55B0, rdram, ctx, {event_rom(rdram, ctx, t.scripts) + 2 * start}) != 0) p[Process::state] = 0u;
    set_v0(ctx, 0);
}

}  // extern "C"
