// The front end: the first frame loop of every game start. It shows 30 empty frames, or, with
// Start held on pad 0 after the twentieth, a text menu of the Controller Pak in pad 1 (its notes,
// their deletion after a confirmation) with a start entry; a Z sequence on the note lines sets
// DebugStartFlag. Layout and texts are the game's data: two entry tables and format strings.
#ifndef GAME_FRONT_END_H
#define GAME_FRONT_END_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct FrontEndEntry {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<int32_t> kind{0x00};  // -1 ends a table; 1 the pak entry; a note's number
    static constexpr Field<uint32_t> text{0x04};
    static constexpr Field<int32_t> column{0x08};
    static constexpr Field<int32_t> row{0x0C};  // -1: the row after the previous entry
    static constexpr Field<int32_t> selectable{0x10};
    static constexpr Field<uint32_t> page{0x14};  // page function, 0 = none
};
static_assert(fits<FrontEndEntry>(FrontEndEntry::page));

// The two tables lie back to back in the game's data, the note table before the debug code.
inline constexpr GuestAddr FrontEndMenuTable = 0x800DA540u;
inline constexpr GuestAddr FrontEndNoteTable = 0x800DA608u;
inline constexpr uint32_t kFrontEndMenuEntries = (FrontEndNoteTable - FrontEndMenuTable) / FrontEndEntry::kSize;
inline constexpr GuestAddr PakCharTable = 0x800DA410u;  // two text bytes per pak character code
inline constexpr GuestAddr DebugCodeTable = 0x800DA8B0u;  // s32 note numbers + 1, ended by -1
inline constexpr uint32_t kFrontEndNoteEntries = (DebugCodeTable - FrontEndNoteTable) / FrontEndEntry::kSize;

inline constexpr Global<int32_t> FrontEndDone{0x801AA4E0};
inline constexpr Global<int32_t> FrontEndDialog{0x801AA4E4};  // 0 browsing, 1 confirming, 2 leave the notes
inline constexpr Global<int32_t> DebugCodeIndex{0x801AA4E8};

namespace front_end_format {
inline constexpr GuestAddr kPakEntryEmpty = 0x800ED258u, kHighlighted = 0x800ED25Cu, kEntry = 0x800ED260u,
                           kPlain = 0x800ED264u, kConfirm = 0x800ED268u, kConfirmYes = 0x800ED27Cu,
                           kConfirmNo = 0x800ED284u, kConfirmed = 0x800ED28Cu, kPakBusy = 0x800ED2ACu,
                           kMessage = 0x800ED2C0u, kNoteHighlighted = 0x800ED2D4u, kNote = 0x800ED2D8u,
                           kNotePlain = 0x800ED2DCu, kPakFree = 0x800ED2E0u, kNoPak = 0x800ED2F8u,
                           kNoteLine = 0x800ED310u, kNoNote = 0x800ED318u;
}

inline constexpr int32_t kFrontEndFrames = 30;
inline constexpr int32_t kFrontEndMenuAfter = 20;  // Start opens the menu only after this frame
inline constexpr float kNoteRowHeight = 12.0f;
inline constexpr int32_t kNoteRowsShown = 8;
// A note line's name: 16 characters, the extension pair, two text bytes each, and the end byte.
inline constexpr uint32_t kNoteNameBytes = (16 + 2) * 2 + 1;

// Writes note `note`'s name as text bytes through PakCharTable, padded to 16 characters and
// ended by 0; returns the bytes written, at most kNoteNameBytes.
uint32_t write_note_name(uint8_t* rdram, uint32_t note, GuestAddr dest);

}  // namespace game

extern "C" {
void func_8000A2C0(uint8_t* rdram, recomp_context* ctx);  // the front end
void func_8000B194(uint8_t* rdram, recomp_context* ctx);  // page: the Controller Pak entry
void func_8000B260(uint8_t* rdram, recomp_context* ctx);  // page: the pak status line
void func_8000B2DC(uint8_t* rdram, recomp_context* ctx);  // page: the start entry
void func_8000B340(uint8_t* rdram, recomp_context* ctx);  // page: a note line
}

#endif
