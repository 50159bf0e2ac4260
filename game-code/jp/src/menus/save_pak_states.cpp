// The save screen's states that talk to the Controller Pak: the pak check and the slot scan,
// writing a save (title side and in-game) with the in-game slot choice and confirmation,
// deleting and copying a note, and the pak problem and error screens.
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/text/console.h"
#include "game/menus/save_handlers.h"

using namespace game;
using namespace game::save_handlers;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace game::save_handlers {

// Runs the Controller Pak work of the save screen as small state machines that never wait. A
// handler posts a request, stores its progress in pak_step and returns its own state; later calls
// poll for the result and either post the next request or return another state. All requests share
// one note number and one note buffer in the context, so a note must be found or created before it
// is read, written or deleted, and the buffer holds only the note last read or prepared. A refused
// post sets kRepost, which makes poll send the request again, so callers may ignore the return
// value.
bool post(const Context& c, uint8_t* rdram, recomp_context* ctx, PakPost what, int32_t slot) {
    const GuestAddr ext = c.addr_of(SaveScreenContext::extension);
    const uint32_t note = static_cast<uint32_t>(c[SaveScreenContext::note].get());
    const GuestAddr buffer = c[SaveScreenContext::buffer];
    // Starts as a refusal, so a request kind that no case handles is reported as not accepted.
    int32_t r = -1;
    switch (what) {
        case PakPost::kFind:
            // The extension is prepared for the slot first, because the request that follows
            // identifies the note by name and extension; the slot number matters only for finding
            // and creating.
            call(func_8008C2E8, rdram, ctx, {ext, slot});
            r = call(ContPak_SetFileFindParams, rdram, ctx, {kSaveNoteName, ext});
            break;
        case PakPost::kCreate:
            call(func_8008C2E8, rdram, ctx, {ext, slot});
            r = call(ContPak_SetOpenFileParams, rdram, ctx, {kSaveNoteName, ext, kSaveNoteBytes});
            break;
        case PakPost::kRead:
            r = call(ContPak_SetFileReadParams, rdram, ctx, {note, 0u, kSaveNoteBytes, buffer});
            break;
        case PakPost::kWrite:
            r = call(ContPak_SetFileWriteParams, rdram, ctx, {note, 0u, kSaveNoteBytes, buffer});
            break;
        case PakPost::kDelete:
            r = call(ContPak_SetFileDeleteParams, rdram, ctx, {note});
            break;
    }
    if (r < 0) {
        c[SaveScreenContext::op_flags] |= save_op::kRepost;
        return false;
    }
    c[SaveScreenContext::op_flags] &= static_cast<uint16_t>(~save_op::kRepost);
    return true;
}

// Gives -1 as long as there is no result. The request kind and slot must be the ones last posted,
// since they are used again when the post has to be repeated.
int32_t poll(const Context& c, uint8_t* rdram, recomp_context* ctx, PakPost what, int32_t slot) {
    // Until the post is accepted its result would be the previous request's.
    if ((c[SaveScreenContext::op_flags] & save_op::kRepost) != 0) {
        // Even when the pak accepts the request now, the result is read on the next call at the
        // earliest.
        post(c, rdram, ctx, what, slot);
        return -1;
    }
    switch (what) {
        case PakPost::kFind: return call(ContPak_GetFindFileResult, rdram, ctx);
        case PakPost::kCreate: return call(ContPak_GetOpenFileResult, rdram, ctx);
        case PakPost::kRead: return call(ContPak_GetReadFileResult, rdram, ctx);
        case PakPost::kWrite: return call(ContPak_GetWriteFileResult, rdram, ctx);
        case PakPost::kDelete: return call(ContPak_GetDeleteFileResult, rdram, ctx);
    }
    return -1;
}

}  // namespace game::save_handlers

namespace {

void set_step(const Context& c, int16_t step) { c[SaveScreenContext::pak_step] = step; }
int16_t step_of(const Context& c) { return c[SaveScreenContext::pak_step]; }
void status(uint8_t* rdram, uint16_t set, uint16_t clear = 0) {
    // Clears before it sets, so a bit named in both arguments ends up set.
    PakStatusFlags(rdram) = static_cast<uint16_t>((PakStatusFlags(rdram) & ~clear) | set);
}

// A slot's heap copy of its note; a failed allocation is reported to the caller.
bool keep_copy(const Handler& h, int32_t slot) {
    const Field<uint32_t> f = SaveScreenContext::slot_copy(static_cast<uint32_t>(slot));
    GuestAddr copy = h.c[f];
    // A slot keeps its block once it has one, so later saves or copies to it overwrite the old
    // contents instead of allocating again.
    if (copy == 0) {
        copy = heap_alloc(h.rdram(), h.ctx(), kSaveNoteBytes);
        if (copy == 0) {
            warn("save screen: no heap for the copy of slot %d's note", slot);
            return false;
        }
        h.c[f] = copy;
    }
    // Copies whatever the shared buffer holds, so this must run before another note is read into
    // it.
    copy_guest_bytes(h.rdram(), copy, h.c[SaveScreenContext::buffer], kSaveNoteBytes);
    return true;
}

// Pak failures end the screen through the error message, with the outcome of the side.
int16_t pak_failure(const Handler& h) {
    h.c[SaveScreenContext::outcome] = h.in_game() ? save_outcome::kNormal : save_outcome::kFailed;
    return h.result(st::kPakError);
}

// ---- the scan ------------------------------------------------------------------------------

int16_t next_scan_slot(const Handler& h) {
    // Moves the scan on by one slot. While slots remain it posts the next find and stays in the
    // current state; after the last one it decides where the screen goes.
    uint8_t* rdram = h.rdram();
    const int16_t slot = static_cast<int16_t>(h.c[SaveScreenContext::scan_slot] + 1);
    h.c[SaveScreenContext::scan_slot] = slot;
    if (slot < static_cast<int16_t>(kSaveSlots)) {
        post(h.c, rdram, h.ctx(), PakPost::kFind, slot);
        return h.c[SaveScreenContext::state];
    }
    int32_t room = h.fn(func_8008C280);
    const int32_t saves = h.fn(func_8008C160);
    // With neither a save to use nor room for a new one, the player gets the problem screen,
    // in-game as well as on the title side.
    if (saves == 0 && room == 0) {
        h.immediate();
        return st::kPakProblem;
    }
    // Hands the remaining room to slots not yet marked usable, lowest first. With room 2 and only
    // slot 0 usable, slots 1 and 2 are marked; slots already usable take nothing from the room.
    for (uint32_t s = 0; s < kSaveSlots && room > 0; ++s) {
        const Summary sum = PakSlotSummaries(rdram, s);
        if ((sum[PakSlotSummary::flags] & slot_flag::kUsable) != 0) continue;
        sum[PakSlotSummary::flags] |= slot_flag::kUsable;
        --room;
    }
    if (h.in_game()) {
        h.immediate();
        return st::kChooseSlot;
    }
    return st::kTitleMenu;
}

// ---- writing -------------------------------------------------------------------------------

int16_t written(const Handler& h) {
    // Follows a successful write and relies on the buffer still holding exactly what was written.
    uint8_t* rdram = h.rdram();
    const int16_t slot = PakSelectedSlot(rdram);
    const GuestAddr buffer = h.c[SaveScreenContext::buffer];
    // The summary is renewed from the buffer, so the slot display matches the pak without another
    // scan.
    h.fn(func_8008C558, {summary(rdram, slot).addr(), buffer});
    if (h.in_game()) return st::kEnd;
    // The outcome set by an earlier state separates a new game from a continued one, so it has to
    // be stored before the write begins.
    if (h.c[SaveScreenContext::outcome] == save_outcome::kNewGame) {
        h.fn(func_8008C6E0, {summary(rdram, slot).addr()});
        return st::kEnd;
    }
    // A save whose options were rewritten continues from the note just written; when it no
    // longer fits the running game, the player is told so instead of playing on a reset game.
    if (h.fn(func_8008C634, {buffer, summary(rdram, slot).addr()}) != 0) {
        // func_80084F5C tests this flag before the pak status, because the pak itself is in order
        // here and the other texts would mislead.
        h.c[SaveScreenContext::op_flags] |= save_op::kRestoreFailed;
        h.immediate();
        return st::kPakProblem;
    }
    return st::kEnd;
}

}  // namespace

extern "C" {

// ---- pak check and scan (states 0-3) ---------------------------------------------------------

void func_80083FD8(uint8_t* rdram, recomp_context* ctx) {
    // Sets up the pak check and stays in the same state; func_80084020 then asks for the outcome.
    const Context c(rdram, a0(ctx));
    call(func_80083EAC, rdram, ctx);
    call(ContPak_SetPakInitializationAttempts, rdram, ctx, {10});
    set_v0(ctx, c[SaveScreenContext::state].get());
}

void func_80084020(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int16_t here = h.c[SaveScreenContext::state];
    // Three results end the check: 0 for a working pak, -1 for none and -2 for a failed one.
    // Anything else means staying in this state and asking again on the next call.
    switch (h.fn(func_8008C34C)) {
        case 0:
            status(rdram, pak_status::kPresent);
            // A pak's directory has 16 note entries, and the call's result is taken off that
            // number: 6 leaves 10.
            PakFreeNotes(rdram) = static_cast<int16_t>(16 - h.fn(ContPak_GetAvailableSlots));
            PakFreePages(rdram) = static_cast<uint16_t>(ContPakFreePages(rdram).get());
            h.immediate();
            return void(h.result(h.in_game() ? st::kScanInGame : st::kScanTitle));
        case -1:
            // Clearing kPresent is enough to choose the text, as func_80084F5C looks at that bit
            // before kFailed.
            status(rdram, 0, pak_status::kPresent);
            break;
        case -2:
            status(rdram, pak_status::kPresent | pak_status::kFailed);
            break;
        default:
            return void(h.result(here));
    }
    if (h.in_game()) return void(h.result(st::kPakError));
    h.immediate();
    h.result(st::kPakProblem);
}

// Begins at slot 0 with step 0. The first find is posted here because func_80084244 starts by
// polling.
void func_800841CC(uint8_t* rdram, recomp_context* ctx) {
    const Context c(rdram, a0(ctx));
    c[SaveScreenContext::scan_slot] = int16_t{0};
    set_step(c, 0);
    post(c, rdram, ctx, PakPost::kFind, 0);
    set_v0(ctx, c[SaveScreenContext::state].get());
}

// Handles one slot in two steps: step 0 waits for the find, step 1 for the read. A missing note
// skips step 1 and goes straight to the next slot.
void func_80084244(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int16_t here = h.c[SaveScreenContext::state];
    const int16_t slot = h.c[SaveScreenContext::scan_slot];
    if (step_of(h.c) == 0) {
        const int32_t r = poll(h.c, rdram, ctx, PakPost::kFind, slot);
        if (r < 0) return void(h.result(here));
        h.c[SaveScreenContext::note] = r;
        // An absent note is a normal answer in a scan, so it is sorted out before the test for pak
        // errors; the slot merely loses its saved mark.
        if (r == kMissingNote) {
            summary(rdram, slot)[PakSlotSummary::flags] &= static_cast<uint16_t>(~slot_flag::kSaved);
            return void(h.result(next_scan_slot(h)));
        }
        if (pak_error(r)) {
            status(rdram, pak_status::kFailed);
            return void(h.result(st::kPakProblem));
        }
        // The note number was stored above, as the read request takes it from the context.
        post(h.c, rdram, ctx, PakPost::kRead, slot);
        set_step(h.c, 1);
        return void(h.result(here));
    }
    const int32_t r = poll(h.c, rdram, ctx, PakPost::kRead, slot);
    if (r == 0) {
        // The step must be back at 0 before next_scan_slot posts another find, or the next call
        // would poll for a read.
        set_step(h.c, 0);
        // Only the title side keeps a heap copy of each note found. In-game no copy is made, and
        // the buffer alone feeds the summary.
        if (!h.in_game() && !keep_copy(h, slot)) {
            status(rdram, pak_status::kFailed);
            return void(pak_failure(h));
        }
        h.fn(func_8008C558, {summary(rdram, slot).addr(), h.c[SaveScreenContext::buffer].get()});
        return void(h.result(next_scan_slot(h)));
    }
    if (pak_error(r)) {
        status(rdram, pak_status::kFailed);
        return void(h.result(h.in_game() ? st::kPakError : st::kPakProblem));
    }
    // Reached while the read is pending: poll's -1 is neither 0 nor a pak error, so the same step
    // is tried again.
    h.result(here);
}

void func_80084D58(uint8_t* rdram, recomp_context* ctx) { call(func_8008B600, rdram, ctx); }

// ---- writing (states 4 and 5) ----------------------------------------------------------------

void func_800847EC(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.hide_markers();
    // Writing starts with a find, since the selected slot may or may not have a note and its
    // number isn't known yet.
    set_step(h.c, 0);
    post(h.c, rdram, ctx, PakPost::kFind, PakSelectedSlot(rdram));
    // In-game the buffer was prepared when the player confirmed, so the slot's summary can be
    // renewed before the write has finished.
    if (h.in_game()) h.fn(func_8008C558, {summary(rdram, PakSelectedSlot(rdram)).addr(), h.c[SaveScreenContext::buffer].get()});
    h.result(h.c[SaveScreenContext::state]);
}

// Steps are 0 find, 1 create, 2 write and 3 read. An existing note goes 0, 2, or 0, 3, 2 when it
// must be read first; a missing one goes 0, 1, 2. Each call performs at most one of them.
void func_800848B4(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int16_t here = h.c[SaveScreenContext::state];
    const int16_t slot = PakSelectedSlot(rdram);
    const auto failed = [&] { return pak_failure(h); };
    switch (step_of(h.c)) {
        case 0: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kFind, slot);
            if (r < 0) return void(h.result(here));
            // Tested before pak_error, so that a missing note leads to creating one instead of to
            // the error screen.
            if (r == kMissingNote) {
                post(h.c, rdram, ctx, PakPost::kCreate, slot);
                set_step(h.c, 1);
                return void(h.result(here));
            }
            if (pak_error(r)) return void(failed());
            h.c[SaveScreenContext::note] = r;
            const bool read_first = (h.c[SaveScreenContext::op_flags] & save_op::kReadBeforeWrite) != 0;
            post(h.c, rdram, ctx, read_first ? PakPost::kRead : PakPost::kWrite, slot);
            set_step(h.c, read_first ? 3 : 2);
            return void(h.result(here));
        }
        case 1: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kCreate, slot);
            if (r < 0) return void(h.result(here));
            if (pak_error(r)) return void(failed());
            // A successful create returns the new note's number, which the write below needs just
            // as if the note had been found.
            h.c[SaveScreenContext::note] = r;
            post(h.c, rdram, ctx, PakPost::kWrite, slot);
            set_step(h.c, 2);
            return void(h.result(here));
        }
        case 2: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kWrite, slot);
            if (r < 0) return void(h.result(here));
            // Negative results were handled above, so the write succeeded only if the result is
            // exactly 0.
            if (pak_error(r) || r != 0) return void(failed());
            return void(h.result(written(h)));
        }
        case 3: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kRead, slot);
            if (r < 0) return void(h.result(here));
            if (pak_error(r) || r != 0) return void(failed());
            // The buffer holds the note just read and is combined with the working data before it
            // goes back. This has to happen between the read and the post of the write, which
            // sends the buffer.
            h.fn(func_8008C528, {h.c[SaveScreenContext::buffer].get(), h.c.addr_of(SaveScreenContext::working)});
            post(h.c, rdram, ctx, PakPost::kWrite, slot);
            set_step(h.c, 2);
            return void(h.result(here));
        }
        default:
            return void(h.result(here));
    }
}

// ---- the in-game slot choice and confirmation (states 8 and 9) -------------------------------

void func_800856E4(uint8_t* rdram, recomp_context* ctx) {
    // Hotspots are built before the cursor is sent to one, as the glide target is named by hotspot
    // id. Slot ids are consecutive from kSlot0, so the cursor starts on the slot selected last.
    const Handler h(rdram, ctx);
    h.hide_markers();
    h.dim_slots();
    h.build_hotspots();
    h.slot_hotspots(0);
    h.glide_to(static_cast<uint16_t>(hs::kSlot0 + PakSelectedSlot(rdram)));
    h.result(h.c[SaveScreenContext::state]);
}

void func_800857BC(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    if (h.select()) {
        const int32_t id = h.hit();
        const int32_t slot = h.hit_slot();
        if (id == hs::kBack) {
            h.sound(save_sound::kBack);
            h.c[SaveScreenContext::outcome] = save_outcome::kNormal;
            return void(h.result(st::kEnd));
        }
        if (slot >= 0) {
            // A slot without the usable mark can be pointed at but not chosen: the player gets
            // refusal 28 and stays on this screen.
            if ((slot_flags(rdram, slot) & slot_flag::kUsable) == 0) {
                h.refuse(28);
                return void(h.result(st::kChooseSlot));
            }
            // The choice is parked in scan_slot, which the finished scan no longer needs.
            // PakSelectedSlot changes only on confirmation, so going back leaves the earlier
            // selection in place.
            h.c[SaveScreenContext::scan_slot] = static_cast<int16_t>(slot);
            h.sound(save_sound::kChoose);
            h.mark(0);
            // The cursor goes to the back entry and not to the confirming one, so a second press
            // without moving cancels the save.
            h.glide_to(hs::kBack);
            h.immediate();
            return void(h.result(st::kConfirmSave));
        }
    }
    if (h.back()) {
        h.sound(save_sound::kBack);
        h.c[SaveScreenContext::outcome] = save_outcome::kNormal;
        return void(h.result(st::kEnd));
    }
    h.result(st::kChooseSlot);
}

void func_80085ACC(uint8_t* rdram, recomp_context* ctx) {
    // Markers are not hidden here, unlike on entry to the slot choice, so the one just placed on
    // the chosen slot stays visible.
    const Handler h(rdram, ctx);
    h.dim_slots();
    h.build_hotspots();
    h.result(h.c[SaveScreenContext::state]);
}

void func_80085B20(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    // Without a press the id is -1, so only the back button can still lead out of this state.
    const int32_t id = h.select() ? h.hit() : -1;
    if (id == hs::kConfirmSave) {
        h.sound(save_sound::kConfirm);
        // The buffer is prepared and the slot selected before the state changes, because
        // func_800847EC reads both on entry.
        h.fn(func_8008C854, {h.c[SaveScreenContext::buffer].get()});
        PakSelectedSlot(rdram) = h.c[SaveScreenContext::scan_slot].get();
        h.c[SaveScreenContext::outcome] = save_outcome::kNormal;
        h.immediate();
        return void(h.result(st::kWriteInGame));
    }
    if (id == hs::kBack || h.back()) {
        h.sound(save_sound::kBack);
        h.immediate();
        return void(h.result(st::kChooseSlot));
    }
    h.result(st::kConfirmSave);
}

void func_80085C84(uint8_t* rdram, recomp_context* ctx) {
    call(func_8008B4EC, rdram, ctx, {a0(ctx)});
    call(func_8008B600, rdram, ctx);
}

// ---- deleting (state 13) and copying (state 17) ----------------------------------------------

void func_80086588(uint8_t* rdram, recomp_context* ctx) {
    // The note number left in the context may belong to another slot, so the chosen slot's note is
    // looked up again before anything is deleted.
    const Handler h(rdram, ctx);
    h.dim_slots();
    set_step(h.c, 0);
    post(h.c, rdram, ctx, PakPost::kFind, h.c[SaveScreenContext::chosen_slot]);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80086600(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int16_t here = h.c[SaveScreenContext::state];
    const int16_t slot = h.c[SaveScreenContext::chosen_slot];
    const auto failed = [&] {
        h.c[SaveScreenContext::outcome] = save_outcome::kFailed;
        h.result(st::kPakError);
    };
    if (step_of(h.c) == 0) {
        const int32_t r = poll(h.c, rdram, ctx, PakPost::kFind, slot);
        if (r < 0) return void(h.result(here));
        if (pak_error(r)) return failed();
        // The delete request carries no slot, only this number; posting it before the number is
        // stored would delete whichever note was handled last.
        h.c[SaveScreenContext::note] = r;
        post(h.c, rdram, ctx, PakPost::kDelete, slot);
        set_step(h.c, 1);
        return void(h.result(here));
    }
    const int32_t r = poll(h.c, rdram, ctx, PakPost::kDelete, slot);
    if (r < 0) return void(h.result(here));
    if (r != 0) return failed();
    // Only the saved mark goes. The usable mark stays, so the slot can take a new save.
    summary(rdram, slot)[PakSlotSummary::flags] &= static_cast<uint16_t>(~slot_flag::kSaved);
    // The cast turns a negative slot into a large number, so one comparison covers both ends
    // before the slot picks a field.
    if (static_cast<uint32_t>(slot) < kSaveSlots) {
        const Field<uint32_t> f = SaveScreenContext::slot_copy(static_cast<uint32_t>(slot));
        heap_release(rdram, ctx, h.c[f]);
        // The zero tells keep_copy to allocate again; with the old address left in place it would
        // write into released memory.
        h.c[f] = 0u;
    }
    h.result(st::kDeleteChoice);
}

void func_80087104(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.dim_slots();
    set_step(h.c, 0);
    post(h.c, rdram, ctx, PakPost::kFind, h.c[SaveScreenContext::chosen_slot]);
    h.result(h.c[SaveScreenContext::state]);
}

// Copies in five steps: 0 find source, 1 read it, 2 find destination, 3 create it if missing, 4
// write. The source's contents wait in the shared buffer from step 1 to step 4, so nothing in
// between may read another note.
void func_8008717C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int16_t here = h.c[SaveScreenContext::state];
    const int16_t source = h.c[SaveScreenContext::chosen_slot], destination = h.c[SaveScreenContext::copy_destination];
    const auto failed = [&] {
        h.c[SaveScreenContext::outcome] = save_outcome::kFailed;
        h.result(st::kPakError);
    };
    const auto stay = [&] { h.result(here); };
    switch (step_of(h.c)) {
        case 0: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kFind, source);
            if (r < 0) return stay();
            if (pak_error(r)) return failed();
            h.c[SaveScreenContext::note] = r;
            post(h.c, rdram, ctx, PakPost::kRead, source);
            set_step(h.c, 1);
            return stay();
        }
        case 1: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kRead, source);
            if (r < 0) return stay();
            if (r != 0) return failed();
            // The source's number is finished with once its data is in the buffer, so from here
            // the note field is free to take the destination's number.
            post(h.c, rdram, ctx, PakPost::kFind, destination);
            set_step(h.c, 2);
            return stay();
        }
        case 2: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kFind, destination);
            if (r < 0) return stay();
            // An existing destination goes from step 2 to step 4 and is overwritten; only a
            // missing one passes through step 3.
            if (r == kMissingNote) {
                post(h.c, rdram, ctx, PakPost::kCreate, destination);
                set_step(h.c, 3);
                return stay();
            }
            if (pak_error(r)) return failed();
            h.c[SaveScreenContext::note] = r;
            post(h.c, rdram, ctx, PakPost::kWrite, destination);
            set_step(h.c, 4);
            return stay();
        }
        case 3: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kCreate, destination);
            if (r < 0) return stay();
            if (pak_error(r)) return failed();
            h.c[SaveScreenContext::note] = r;
            post(h.c, rdram, ctx, PakPost::kWrite, destination);
            set_step(h.c, 4);
            return stay();
        }
        case 4: {
            const int32_t r = poll(h.c, rdram, ctx, PakPost::kWrite, destination);
            if (r < 0) return stay();
            if (r != 0) return failed();
            h.fn(func_8008C558, {summary(rdram, destination).addr(), h.c[SaveScreenContext::buffer].get()});
            // The title side holds a heap copy for each saved slot, so the destination needs one
            // too. If the heap has no room, the screen ends in the error state although the note
            // is already written.
            if (static_cast<uint32_t>(destination) < kSaveSlots && !keep_copy(h, destination)) return failed();
            return void(h.result(st::kCopySource));
        }
        default:
            return stay();
    }
}

// ---- the pak problem screen (state 6) and the error message (state 23) -----------------------

void func_80084D88(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.hide_markers();
    h.build_hotspots();
    // The cursor starts on the declining answer, so going on without a save takes a deliberate
    // move.
    h.glide_to(hs::kNo);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80084E38(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    const int32_t id = h.select() ? h.hit() : -1;
    // The back button counts as a no. If yes was selected in the same call, yes wins, because it
    // is tested first below.
    const bool yes = id == hs::kYes, no = id == hs::kNo || h.back();
    if (!yes && !no) return void(h.result(st::kPakProblem));
    if (h.in_game()) {
        // In-game the running game goes on unsaved, whichever answer.
        h.sound(yes ? save_sound::kConfirm : save_sound::kBack);
        h.c[SaveScreenContext::outcome] = save_outcome::kNormal;
        return void(h.result(st::kEnd));
    }
    if (yes) {
        h.sound(save_sound::kConfirm);
        h.fn(func_8008C0D8, {h.c.addr_of(SaveScreenContext::working)});
        // Records that this game has no slot, then goes on to the name entry as a new game would.
        h.c[SaveScreenContext::flags] |= save_flag::kNoSlot;
        return void(h.result(st::kFirstName));
    }
    h.sound(save_sound::kBack);
    h.c[SaveScreenContext::outcome] = save_outcome::kFailed;
    h.result(st::kEnd);
}

void func_80084F5C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.fn(func_8008B4EC, {h.c.addr()});
    // Printing starts at the global text cursor, so the position is set before each text.
    const auto text = [&](uint16_t id, int32_t x, int32_t y) {
        TextCursorX(rdram) = x;
        TextCursorY(rdram) = y;
        h.fn(func_8008B2FC, {h.c.addr(), uint32_t{id}, 128u});
    };
    // Measures from where the previous text left the cursor, so the order of the calls decides the
    // layout: a text that ended on a lower line pushes the next one down.
    const auto below = [&](int32_t dy) { return TextCursorY(rdram) + dy; };
    const uint16_t status_flags = PakStatusFlags(rdram);
    // The cases run from the most specific cause to the general one: failed restore, no pak,
    // failed pak. What remains is a working pak without enough room.
    if ((h.c[SaveScreenContext::op_flags] & save_op::kRestoreFailed) != 0) {
        text(23, 28, 50);
        text(24, 28, below(16));
    } else if ((status_flags & pak_status::kPresent) == 0) {
        text(16, 28, 50);
        text(17, 58, below(16));
    } else if ((status_flags & pak_status::kFailed) != 0) {
        text(21, 24, 50);
        text(22, 24, below(16));
    } else {
        text(18, 24, 50);
        text(19, 5, below(32));
        TextCursorX(rdram) = 5;
        TextCursorY(rdram) = below(16);
        // Shows the pages a save note needs; the matching call below shows the free pages that
        // func_80084020 stored during the pak check.
        h.fn(func_8008ECE4, {0x800EF530u, static_cast<int32_t>(kSaveNotePages)});
        h.fn(func_8008B2FC, {h.c.addr(), 20u, 128u});
        TextCursorX(rdram) = 5;
        TextCursorY(rdram) = below(16);
        h.fn(func_8008ECE4, {0x800EF534u, uint32_t{PakFreePages(rdram).get()}});
    }
}

void func_80088B1C(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    h.hide_markers();
    h.build_hotspots();
    h.glide_to(hs::kBack);
    h.result(h.c[SaveScreenContext::state]);
}

void func_80088BCC(uint8_t* rdram, recomp_context* ctx) {
    const Handler h(rdram, ctx);
    // The only way on is to leave, by the back entry or the back button. The outcome is not
    // touched, so the one stored before the error reaches the caller of the screen.
    if ((h.select() && h.hit() == hs::kBack) || h.back()) {
        h.sound(save_sound::kConfirm);
        return void(h.result(st::kEnd));
    }
    h.result(st::kPakError);
}

void func_80088C94(uint8_t* rdram, recomp_context* ctx) { call(func_8008B4EC, rdram, ctx, {a0(ctx)}); }

}  // extern "C"
