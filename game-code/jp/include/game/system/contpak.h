// The controller thread: it alone talks to the serial interface, reading the controllers when
// the frame asks and, between readings, serving one Controller Pak request that other threads
// posted (initialise, find, create, read, write, delete); the posters poll for the result.
#ifndef GAME_CONTPAK_H
#define GAME_CONTPAK_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<uint32_t> ContSiIdle{0x801824D4};
inline constexpr Global<uint32_t> ContThreadSlotId{0x80153E04};
inline constexpr GuestAddr ContReadRequest = 0x801816C8u;   // SysMessage type 1
inline constexpr GuestAddr ContSerialDone = 0x801816A0u;    // SysMessage type 2
inline constexpr GuestAddr ContUnpostedRecord = 0x801819B0u;  // SysMessage type 3
inline constexpr GuestAddr kContThreadEntry = 0x800AD9A0u;
inline constexpr int32_t kContThreadPriority = 53;

// Note state record filled by osPfsFileState.
struct PfsNoteState {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<uint32_t> size{0x00};
    static constexpr Field<uint32_t> game_code{0x04};
    static constexpr Field<uint16_t> company_code{0x08};
    static constexpr Field<uint32_t> extension{0x0A};  // 4 bytes, compared byte-wise
    static constexpr Field<uint8_t> name{0x0E};         // 16 bytes
};
static_assert(PfsNoteState::name.offset + 16 <= PfsNoteState::kSize);

inline constexpr uint32_t kPakNotes = 16;

// The request block.
inline constexpr Global<uint32_t> ContPakRequest{0x80181350};
inline constexpr GuestAddr ContPakHandle = 0x80181360u;
inline constexpr GlobalRecords<PfsNoteState, kPakNotes> ContPakNoteRecords{0x801813D0};
inline constexpr GlobalArray<int32_t, kPakNotes> ContPakNoteState{0x801815D8};
inline constexpr Global<int32_t> ContPakMaxNotes{0x80181620};
inline constexpr Global<int32_t> ContPakUsedNotes{0x8018162C};
inline constexpr Global<int32_t> ContPakFreePages{0x80181638};
inline constexpr Global<int32_t> ContPakDeleteNote{0x80181640};
inline constexpr Global<uint16_t> ContPakCompanyCode{0x80181646};
inline constexpr Global<uint32_t> ContPakGameCode{0x8018164C};
inline constexpr Global<uint32_t> ContPakNameAddr{0x80181654};
inline constexpr Global<uint32_t> ContPakExtAddr{0x80181660};
inline constexpr Global<uint32_t> ContPakBufferAddr{0x80181670};
inline constexpr Global<int32_t> ContPakByteCount{0x80181674};
inline constexpr Global<int32_t> ContPakOffset{0x80181678};
inline constexpr Global<int32_t> ContPakFileNumber{0x8018167C};
inline constexpr Global<int32_t> ContPakResultCode{0x80181684};
inline constexpr Global<int32_t> ContPakInitAttempts{0x80181690};
inline constexpr Global<uint32_t> ContPakStatus{0x8018129C};

// Request word bits.
inline constexpr uint32_t kPakInitFailed = 0x01, kPakInitRequested = 0x02, kPakInitialised = 0x04,
                          kPakRefreshMark = 0x08, kPakDelete = 0x10, kPakCreate = 0x20, kPakRead = 0x40,
                          kPakWrite = 0x80, kPakFind = 0x100;
// Status word bits; the busy bits are set while an operation runs.
inline constexpr uint32_t kPakStatusBankPattern = 0x01, kPakStatusPlugged = 0x02, kPakStatusTableValid = 0x04,
                          kPakStatusNumFilesFailed = 0x08, kPakStatusFreeBlocksFailed = 0x10,
                          kPakBusyDelete = 0x20, kPakBusyCreate = 0x40, kPakBusyRead = 0x80, kPakBusyWrite = 0x100,
                          kPakBusyFind = 0x200;
inline constexpr uint32_t kPakBusyBits = 0x3E0;
// File requests that make a post or the initialisation wait; the create counts as pending.
inline constexpr uint32_t kPakPendingFileRequests = kPakRefreshMark | kPakDelete | kPakCreate | kPakRead | kPakWrite | kPakFind;

inline constexpr int32_t kPakNoteMissing = 5;  // no matching note, or the note is not in use
inline constexpr int32_t kPakNoteExists = 9;   // create found the note already there
inline constexpr int32_t kPakFailureFlag = 0x1000;

}  // namespace game

extern "C" {
void ContThread_InitControllers(uint8_t* rdram, recomp_context* ctx);
void ContThread(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetPfsCodes(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetPakInitializationAttempts(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetPakInitilizationResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetAvailableSlots(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetFileDeleteParams(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetDeleteFileResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetOpenFileParams(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetOpenFileResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetFileFindParams(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetFindFileResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetFileWriteParams(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetWriteFileResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_SetFileReadParams(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetReadFileResult(uint8_t* rdram, recomp_context* ctx);
void ContPak_InitializePak(uint8_t* rdram, recomp_context* ctx);
void ContPak_UpdateFilesState(uint8_t* rdram, recomp_context* ctx);
void ContPak_DeleteFile(uint8_t* rdram, recomp_context* ctx);
void ContPak_OpenFile(uint8_t* rdram, recomp_context* ctx);
void ContPak_FindFile(uint8_t* rdram, recomp_context* ctx);
void ContPak_WriteFile(uint8_t* rdram, recomp_context* ctx);
void ContPak_ReadFile(uint8_t* rdram, recomp_context* ctx);
void ContPak_FindPfsSlot(uint8_t* rdram, recomp_context* ctx);
void ContPak_GetPfsFile(uint8_t* rdram, recomp_context* ctx);
}

#endif
