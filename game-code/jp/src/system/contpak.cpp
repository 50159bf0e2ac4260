/*
 * Runs the controller thread, which shares the serial interface between joypad reads and
 * Controller Pak file work. A caller posts a request through a Set...Params function, which stores
 * parameters and raises a bit in ContPakRequest; ContThread later runs the matching worker, and
 * the caller polls the Get...Result function until it stops returning -1. Requests share one set
 * of parameters and one result code, so a new file request is refused while another is pending or
 * running, and a result should be collected before the next post. ContThread_InitControllers must
 * run first, as it creates the thread and the messages it waits for.
 */
#include "game/system/contpak.h"

#include "game/system/controller.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"

using namespace game;

namespace {

// Byte lengths of a note's name and extension, compared in full when a note is looked up.
constexpr uint32_t kNameSize = 16, kExtSize = 4;

uint32_t slot_queue(uint8_t* rdram, uint32_t slot) { return ThreadSlots(rdram, slot).addr_of(ThreadSlot::queue); }

// A pending initialisation alone does not refuse a post, since its bit is not among the file
// request bits.
bool refused(uint8_t* rdram) {
    return (ContPakRequest(rdram) & kPakPendingFileRequests) != 0 || (ContPakStatus(rdram) & kPakBusyBits) != 0;
}

// Stores the post's parameters only when it is accepted.
template <typename Store>
void post(uint8_t* rdram, recomp_context* ctx, uint32_t request_bit, Store store_parameters) {
    if (refused(rdram)) return set_v0(ctx, -1);
    store_parameters();
    // Raised only after the parameters are in place, because this bit is what makes the controller
    // thread act on them.
    ContPakRequest(rdram) |= request_bit;
    set_v0(ctx, 0);
}

// Gives -1 while the request is pending or running, then the success value or the error code with
// kPakFailureFlag added. The code is the shared one, so it describes whichever operation wrote it
// last.
void poll(uint8_t* rdram, recomp_context* ctx, uint32_t request_bit, uint32_t busy_bit, int32_t success) {
    if ((ContPakRequest(rdram) & request_bit) != 0 || (ContPakStatus(rdram) & busy_bit) != 0) return set_v0(ctx, -1);
    const int32_t code = ContPakResultCode(rdram);
    set_v0(ctx, code != 0 ? (code | kPakFailureFlag) : success);
}

// A worker: clears its request bit, is busy while it runs, leaves its outcome as the result code.
template <typename Work>
void run_worker(uint8_t* rdram, uint32_t request_bit, uint32_t busy_bit, Work work) {
    ContPakRequest(rdram) &= ~request_bit;
    ContPakStatus(rdram) |= busy_bit;
    // An early return inside the work leaves only the lambda, so the busy bit is still cleared
    // afterwards.
    work();
    ContPakStatus(rdram) &= ~busy_bit;
}

// Rereads the pak's note table. It also overwrites the result code, with zero on success, so
// workers that stop on its failure need not record the error themselves.
int32_t refresh(uint8_t* rdram, recomp_context* ctx) { return call(ContPak_UpdateFilesState, rdram, ctx); }

// Looks for the note with the posted name and extension under the codes from ContPak_SetPfsCodes.
// Returns 0 and stores the note number at `result`, or returns kPakNoteMissing and stores nothing.
int32_t match_note(uint8_t* rdram, recomp_context* ctx, GuestAddr result) {
    return call(ContPak_FindPfsSlot, rdram, ctx,
                {ContPakHandle, static_cast<uint32_t>(ContPakCompanyCode(rdram).get()), ContPakGameCode(rdram).get(),
                 ContPakNameAddr(rdram).get(), ContPakExtAddr(rdram).get(), result});
}

void read_write(uint8_t* rdram, recomp_context* ctx, uint32_t request_bit, uint32_t busy_bit, uint32_t write) {
    run_worker(rdram, request_bit, busy_bit, [&] {
        if (refresh(rdram, ctx) != 0) return;
        ContPakResultCode(rdram) = call(osPfsReadWriteFile_recomp, rdram, ctx,
                                        {ContPakHandle, ContPakFileNumber(rdram).get(), write, ContPakOffset(rdram).get(),
                                         ContPakByteCount(rdram).get(), ContPakBufferAddr(rdram).get()});
    });
}

// One service of the thread: the first pending request in the game's order. The
// initialisation waits while a file request is pending, so that request goes first.
void serve_one_request(uint8_t* rdram, recomp_context* ctx, GuestAddr queue) {
    const uint32_t request = ContPakRequest(rdram);
    if ((request & kPakInitRequested) != 0 && (request & kPakPendingFileRequests) == 0) {
        call(ContPak_InitializePak, rdram, ctx, {queue});
        // Runs whether or not the initialisation worked, and fills the note table after a success
        // has marked it invalid.
        call(ContPak_UpdateFilesState, rdram, ctx);
        return;
    }
    const std::pair<uint32_t, recomp_func_t*> order[] = {{kPakDelete, ContPak_DeleteFile}, {kPakCreate, ContPak_OpenFile},
                                                         {kPakFind, ContPak_FindFile},     {kPakWrite, ContPak_WriteFile},
                                                         {kPakRead, ContPak_ReadFile}};
    // Stops at the first match, so one call runs at most one worker and leaves other bits for a
    // later turn.
    for (const auto& [bit, worker] : order) {
        if ((request & bit) != 0) {
            call(worker, rdram, ctx);
            return;
        }
    }
}

}  // namespace

extern "C" {

void ContThread_InitControllers(uint8_t* rdram, recomp_context* ctx) {
    ContPakRequest(rdram) = 0u;
    set_default_buttons(rdram);
    for (uint32_t n = 0; n < kControllerCount; ++n) {
        const View<ControllerRecord> r = Controllers(rdram, n);
        // The whole record is zeroed first, so the stick ranges have to be written afterwards.
        recomp::guest::fill_guest(rdram, r.addr(), 0, ControllerRecord::kSize);
        r[ControllerRecord::range_x] = DefaultStickRangeX(rdram).get();
        r[ControllerRecord::range_y] = DefaultStickRangeY(rdram).get();
    }
    ContSiIdle(rdram) = 1u;

    const GuestAddr control = static_cast<uint32_t>(call(Thread_CreateExtended, rdram, ctx, {kContThreadEntry, kContThreadPriority}));
    const uint32_t slot = load<uint8_t>(rdram, control + ThreadControl::slot.offset);
    ContThreadSlotId(rdram) = slot;
    // ContThread tells its messages apart by these type fields, so they are set before the thread
    // can receive one.
    View<SysMessage>(rdram, ContSerialDone)[SysMessage::type] = kMsgSerial;
    View<SysMessage>(rdram, ContReadRequest)[SysMessage::type] = kMsgRetrace;
    View<SysMessage>(rdram, ContUnpostedRecord)[SysMessage::type] = kMsgUnposted;

    call(func_800C1154, rdram, ctx, {slot, kSlotQueueCapacity});
    const GuestAddr queue = slot_queue(rdram, slot);
    // Serial completion is delivered to the thread's own queue, the same one it waits on for its
    // other messages.
    call(osSetEventMesg_recomp, rdram, ctx, {kEventSi, queue, ContSerialDone});
    call(osContInit_recomp, rdram, ctx, {queue, ControllerPlugPattern.addr, ControllerStatus.addr});
    // Status bit 0x01 reports a pak in the first controller. In that case one pad read and the pak
    // setup are completed here.
    if ((ControllerStatus(rdram, 0)[OSContStatus::status] & 0x01) != 0) {
        ContSiIdle(rdram) = 0u;
        call(osContStartReadData_recomp, rdram, ctx, {queue});
        // Waits for the read to finish and discards the message; the data may be fetched only
        // after that.
        call(osRecvMesg_recomp, rdram, ctx, {queue, 0u, kBlock});
        call(osContGetReadData_recomp, rdram, ctx, {PadSamples.addr});
        call(ContPak_InitializePak, rdram, ctx, {queue});
        call(ContPak_UpdateFilesState, rdram, ctx);
        ContSiIdle(rdram) = 1u;
    }
    // Started last, so the thread does not compete for messages on its queue while the setup above
    // is still waiting on it.
    call(Thread_Start, rdram, ctx, {slot});
}

void ContThread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = load<uint8_t>(rdram, a0(ctx) + ThreadControl::slot.offset);
    const GuestAddr queue = slot_queue(rdram, slot);
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr received = frame.addr(16);
    bool stopped = false;
    for (;;) {
        // Pak work waits until no pad read is in flight. Both use this queue for serial
        // completion, and a worker could otherwise take the pad read's message as its own.
        if (!stopped && ContSiIdle(rdram) != 0) {
            ContSiIdle(rdram) = 0u;
            serve_one_request(rdram, ctx, queue);
            ContSiIdle(rdram) = 1u;
        }
        // Blocks until a message arrives, so at most one pak request is served per message.
        call(osRecvMesg_recomp, rdram, ctx, {queue, received, kBlock});
        // After the reset warning the loop only drains its queue and starts no more serial
        // transfers.
        if (stopped) continue;
        switch (View<SysMessage>(rdram, load<uint32_t>(rdram, received))[SysMessage::type]) {
            case kMsgRetrace:
                call(osContStartReadData_recomp, rdram, ctx, {queue});
                // Stays zero until the serial message reports that the read is done, which keeps
                // pak requests waiting meanwhile.
                ContSiIdle(rdram) = 0u;
                break;
            case kMsgSerial:
                call(osContGetReadData_recomp, rdram, ctx, {PadSamples.addr});
                ContSiIdle(rdram) = 1u;
                break;
            case kMsgPreNmi:
                stopped = true;
                break;
            default:
                break;
        }
    }
}

// The codes must be set before a find or create request runs, since those workers read them to
// identify the game's notes.
void ContPak_SetPfsCodes(uint8_t* rdram, recomp_context* ctx) {
    ContPakCompanyCode(rdram) = static_cast<uint16_t>(a0(ctx));
    ContPakGameCode(rdram) = a1(ctx);
}

void ContPak_SetPakInitializationAttempts(uint8_t* rdram, recomp_context* ctx) {
    const int32_t attempts = static_cast<int32_t>(a0(ctx));
    // Clears the previous outcome so that polling cannot mistake it for this request's.
    ContPakRequest(rdram) = (ContPakRequest(rdram) & ~(kPakInitFailed | kPakInitialised)) | kPakInitRequested;
    // A negative count means one attempt. Zero stays zero: ContPak_InitializePak then returns at
    // once, and the result reads -2.
    ContPakInitAttempts(rdram) = attempts < 0 ? 1 : attempts;
    set_v0(ctx, 0);
}

// Returns 0 when initialised, -1 when the attempts ran out, 1 while attempts remain, and -2 when
// there is neither an outcome nor an attempt left.
void ContPak_GetPakInitilizationResult(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t request = ContPakRequest(rdram);
    if ((request & kPakInitialised) != 0) return set_v0(ctx, 0);
    if ((request & kPakInitFailed) != 0) return set_v0(ctx, -1);
    set_v0(ctx, ContPakInitAttempts(rdram) > 0 ? 1 : -2);
}

// Counts the notes whose state is 0, which are those in use, as of the last table refresh or
// deletion.
void ContPak_GetAvailableSlots(uint8_t* rdram, recomp_context* ctx) {
    int32_t in_use = 0;
    for (uint32_t n = 0; n < kPakNotes; ++n) in_use += ContPakNoteState(rdram, n) == 0 ? 1 : 0;
    set_v0(ctx, in_use);
}

void ContPak_SetFileDeleteParams(uint8_t* rdram, recomp_context* ctx) {
    const int32_t note = static_cast<int32_t>(a0(ctx));
    // The note number is accepted as given; the worker checks its range.
    post(rdram, ctx, kPakDelete, [&] { ContPakDeleteNote(rdram) = note; });
}

void ContPak_GetDeleteFileResult(uint8_t* rdram, recomp_context* ctx) { poll(rdram, ctx, kPakDelete, kPakBusyDelete, 0); }

void ContPak_SetOpenFileParams(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t name = a0(ctx), ext = a1(ctx), size = a2(ctx);
    post(rdram, ctx, kPakCreate, [&] {
        // Only the addresses of the name and extension are kept, so the caller must leave the text
        // in place until the request has finished.
        ContPakNameAddr(rdram) = name;
        ContPakExtAddr(rdram) = ext;
        ContPakByteCount(rdram) = static_cast<int32_t>(size);
    });
}

void ContPak_GetOpenFileResult(uint8_t* rdram, recomp_context* ctx) {
    // Success yields the number of the new file, which later read and write requests take as their
    // file argument.
    poll(rdram, ctx, kPakCreate, kPakBusyCreate, ContPakFileNumber(rdram));
}

void ContPak_SetFileFindParams(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t name = a0(ctx), ext = a1(ctx);
    post(rdram, ctx, kPakFind, [&] {
        ContPakNameAddr(rdram) = name;
        ContPakExtAddr(rdram) = ext;
    });
}

void ContPak_GetFindFileResult(uint8_t* rdram, recomp_context* ctx) {
    // Success yields the note number that the search stored.
    poll(rdram, ctx, kPakFind, kPakBusyFind, ContPakFileNumber(rdram));
}

void ContPak_SetFileWriteParams(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t file = a0(ctx), offset = a1(ctx), count = a2(ctx), buffer = a3(ctx);
    post(rdram, ctx, kPakWrite, [&] {
        ContPakFileNumber(rdram) = static_cast<int32_t>(file);
        ContPakOffset(rdram) = static_cast<int32_t>(offset);
        ContPakByteCount(rdram) = static_cast<int32_t>(count);
        // The transfer happens later on the controller thread, so the buffer must stay valid until
        // the result is in.
        ContPakBufferAddr(rdram) = buffer;
    });
}

void ContPak_GetWriteFileResult(uint8_t* rdram, recomp_context* ctx) { poll(rdram, ctx, kPakWrite, kPakBusyWrite, 0); }

void ContPak_SetFileReadParams(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t file = a0(ctx), offset = a1(ctx), count = a2(ctx), buffer = a3(ctx);
    post(rdram, ctx, kPakRead, [&] {
        ContPakFileNumber(rdram) = static_cast<int32_t>(file);
        ContPakOffset(rdram) = static_cast<int32_t>(offset);
        ContPakByteCount(rdram) = static_cast<int32_t>(count);
        ContPakBufferAddr(rdram) = buffer;
    });
}

void ContPak_GetReadFileResult(uint8_t* rdram, recomp_context* ctx) { poll(rdram, ctx, kPakRead, kPakBusyRead, 0); }

void ContPak_InitializePak(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr queue = a0(ctx);
    if (refused(rdram) || ContPakInitAttempts(rdram) <= 0) return set_v0(ctx, -1);
    // Each call uses up one attempt. With 3 attempts, two failures leave the request bit set so
    // the thread tries again, and the third marks the initialisation as failed.
    ContPakInitAttempts(rdram) -= 1;
    call(osContReset_recomp, rdram, ctx, {queue, ControllerStatus.addr});
    const bool pak = (ControllerStatus(rdram, 0)[OSContStatus::status] & 0x01) != 0;
    // The plug test runs only if the status bit shows a pak; a negative answer from it counts as a
    // failed attempt as well.
    if (!pak || call(osPfsIsPlug_recomp, rdram, ctx, {queue, ControllerPlugPattern.addr}) < 0) {
        if (ContPakInitAttempts(rdram) <= 0) {
            // Only the initialisation's own bits change: a pending request stays pending.
            ContPakRequest(rdram) = (ContPakRequest(rdram) & ~(kPakInitRequested | kPakInitialised)) | kPakInitFailed;
            ControllerPlugPattern(rdram) = 0;
            ContPakStatus(rdram) = 0u;
        }
        return set_v0(ctx, -1);
    }
    const uint8_t pattern = ControllerPlugPattern(rdram);
    uint32_t status = ContPakStatus(rdram) & ~(kPakStatusPlugged | kPakStatusBankPattern);
    if (pattern != 0) status |= kPakStatusPlugged;
    if ((pattern & 0x10) != 0) status |= kPakStatusBankPattern;
    ContPakStatus(rdram) = status;
    // Bit 0 of the pattern stands for the first controller, the only one whose pak is opened.
    if ((pattern & 0x01) != 0) call(osPfsInit_recomp, rdram, ctx, {queue, ContPakHandle, 0u});
    ContPakRequest(rdram) = (ContPakRequest(rdram) & ~(kPakInitRequested | kPakInitFailed)) | kPakInitialised;
    // The note table may describe a different pak, so it counts as invalid until
    // ContPak_UpdateFilesState has read it again.
    ContPakStatus(rdram) &= ~kPakStatusTableValid;
    ContPakInitAttempts(rdram) = 0;
    set_v0(ctx, 0);
}

void ContPak_UpdateFilesState(uint8_t* rdram, recomp_context* ctx) {
    ContPakRequest(rdram) &= ~kPakRefreshMark;
    // Cleared up front, so each early return below leaves the table marked invalid along with the
    // bit for the step that failed.
    ContPakStatus(rdram) &= ~(kPakStatusTableValid | kPakStatusNumFilesFailed | kPakStatusFreeBlocksFailed);
    int32_t result = call(osPfsNumFiles_recomp, rdram, ctx, {ContPakHandle, ContPakMaxNotes.addr, ContPakUsedNotes.addr});
    ContPakResultCode(rdram) = result;
    if (result != 0) {
        ContPakStatus(rdram) |= kPakStatusNumFilesFailed;
        return set_v0(ctx, -1);
    }
    for (uint32_t n = 0; n < kPakNotes; ++n) {
        // A nonzero state marks a note as not readable, usually an empty one, and does not fail
        // the refresh.
        ContPakNoteState(rdram, n) = call(osPfsFileState_recomp, rdram, ctx, {ContPakHandle, n, ContPakNoteRecords.at(n)});
    }
    result = call(osPfsFreeBlocks_recomp, rdram, ctx, {ContPakHandle, ContPakFreePages.addr});
    ContPakResultCode(rdram) = result;
    if (result != 0) {
        ContPakStatus(rdram) |= kPakStatusFreeBlocksFailed;
        return set_v0(ctx, -1);
    }
    // The library reports free space in bytes, while this field holds pages of 256 bytes: 31488
    // becomes 123.
    ContPakFreePages(rdram) = ContPakFreePages(rdram) >> 8;
    ContPakStatus(rdram) |= kPakStatusTableValid;
    set_v0(ctx, 0);
}

void ContPak_DeleteFile(uint8_t* rdram, recomp_context* ctx) {
    run_worker(rdram, kPakDelete, kPakBusyDelete, [&] {
        // The unsigned cast makes a negative note number huge, so the single range test rejects it
        // too.
        const uint32_t note = static_cast<uint32_t>(ContPakDeleteNote(rdram).get());
        if (note >= kPakNotes || ContPakNoteState(rdram, note) != 0) {
            ContPakResultCode(rdram) = kPakNoteMissing;
            return;
        }
        const View<PfsNoteState> record = ContPakNoteRecords(rdram, note);
        // The codes and names come from the note's own record and not from ContPak_SetPfsCodes, so
        // notes of other games can be deleted as well.
        const int32_t result = call(osPfsDeleteFile_recomp, rdram, ctx,
                                    {ContPakHandle, static_cast<uint32_t>(record[PfsNoteState::company_code].get()),
                                     record[PfsNoteState::game_code].get(), record.addr_of(PfsNoteState::name),
                                     record.addr_of(PfsNoteState::extension)});
        if (result != 0) {
            ContPakResultCode(rdram) = result;
            return;
        }
        ContPakNoteState(rdram, note) = -1;
        // Sizes round up to whole pages, so a note of 257 bytes gives back 2. The update keeps the
        // totals right even if the refresh below fails early.
        ContPakFreePages(rdram) += static_cast<int32_t>((record[PfsNoteState::size] + 255) / 256);
        // On this path the refresh also supplies the result code, as nothing above has stored one.
        refresh(rdram, ctx);
    });
}

void ContPak_OpenFile(uint8_t* rdram, recomp_context* ctx) {
    run_worker(rdram, kPakCreate, kPakBusyCreate, [&] {
        if (refresh(rdram, ctx) != 0) return;
        const int32_t result = call(ContPak_GetPfsFile, rdram, ctx);
        ContPakResultCode(rdram) = result;
        // The new note enters the table through this second refresh, whose own error, if it has
        // one, replaces the zero just stored.
        if (result == 0) refresh(rdram, ctx);
    });
}

void ContPak_FindFile(uint8_t* rdram, recomp_context* ctx) {
    run_worker(rdram, kPakFind, kPakBusyFind, [&] {
        if (refresh(rdram, ctx) != 0) return;
        // A miss leaves ContPakFileNumber as it was; the nonzero result code is what tells the
        // caller.
        ContPakResultCode(rdram) = match_note(rdram, ctx, ContPakFileNumber.addr);
    });
}

void ContPak_WriteFile(uint8_t* rdram, recomp_context* ctx) { read_write(rdram, ctx, kPakWrite, kPakBusyWrite, 1); }

void ContPak_ReadFile(uint8_t* rdram, recomp_context* ctx) { read_write(rdram, ctx, kPakRead, kPakBusyRead, 0); }

void ContPak_FindPfsSlot(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t company = static_cast<uint16_t>(a1(ctx));
    const uint32_t game = a2(ctx), name = a3(ctx);
    const uint32_t ext = stack_arg(rdram, ctx, 0), result = stack_arg(rdram, ctx, 1);
    for (uint32_t n = 0; n < kPakNotes; ++n) {
        // Only records with state 0 are compared, since the others may hold stale contents.
        if (ContPakNoteState(rdram, n) != 0) continue;
        const View<PfsNoteState> record = ContPakNoteRecords(rdram, n);
        if (record[PfsNoteState::company_code] != company || record[PfsNoteState::game_code] != game) continue;
        // All 16 bytes take part, so the padding after a short name has to match too.
        if (call(SysMem_Bcmp, rdram, ctx, {record.addr_of(PfsNoteState::name), name, kNameSize}) != 0) continue;
        if (call(SysMem_Bcmp, rdram, ctx, {record.addr_of(PfsNoteState::extension), ext, kExtSize}) != 0) continue;
        store<int32_t>(rdram, result, static_cast<int32_t>(n));
        return set_v0(ctx, 0);
    }
    set_v0(ctx, kPakNoteMissing);
}

void ContPak_GetPfsFile(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 16 + 8);
    // The match goes to a stack slot so that finding an existing note does not change
    // ContPakFileNumber.
    const GuestAddr found = frame.addr(16);
    // Creating never reuses a note: a match with the same codes, name and extension is reported as
    // kPakNoteExists.
    if (match_note(rdram, ctx, found) == 0) return set_v0(ctx, kPakNoteExists);
    set_v0(ctx, call(osPfsAllocateFile_recomp, rdram, ctx,
                     {ContPakHandle, static_cast<uint32_t>(ContPakCompanyCode(rdram).get()), ContPakGameCode(rdram).get(),
                      ContPakNameAddr(rdram).get(), ContPakExtAddr(rdram).get(), ContPakByteCount(rdram).get(),
                      ContPakFileNumber.addr}));
}

}  // extern "C"
