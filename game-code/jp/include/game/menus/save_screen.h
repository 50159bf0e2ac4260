// The save screen: the event-scene loop's mode by which a game is started, continued, saved,
// deleted or copied on the Controller Pak. A 25-state machine whose handlers the game data's
// state table names; one 6,144-byte note per save slot, three slots; the save-state buffer
// that moves the running game into a note and back; the slot summaries kept between visits.
#ifndef GAME_MENUS_SAVE_SCREEN_H
#define GAME_MENUS_SAVE_SCREEN_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "game/menus/menu_actor.h"
#include "recomp.h"

namespace game {

// ---- slot summaries and the pak status block (kept across screens) -----------------------

struct PakSlotSummary {
    static constexpr uint32_t kSize = 22;
    static constexpr Field<uint16_t> flags{0};
    static constexpr Field<uint8_t> first_name{2}, second_name{7};  // five name codes each
    static constexpr Field<int16_t> parameter32{12};
    static constexpr Field<uint16_t> completion{14};
    static constexpr Field<uint16_t> text_rate_code{16}, saved_flag_code{18}, stick_code{20};
};
static_assert(fits<PakSlotSummary>(PakSlotSummary::stick_code));
namespace slot_flag {
inline constexpr uint16_t kUsable = 0x8000, kSaved = 0x4000, kSaveThere = 0xC000;
}

inline constexpr uint32_t kSaveSlots = 3;
inline constexpr Global<uint16_t> PakStatusFlags{0x80187A10};
inline constexpr Global<uint16_t> PakFreePages{0x80187A12};
inline constexpr Global<int16_t> PakFreeNotes{0x80187A14};
inline constexpr Global<int16_t> PakSelectedSlot{0x80187A16};
inline constexpr GlobalRecords<PakSlotSummary, kSaveSlots> PakSlotSummaries{0x80187AE8};
namespace pak_status {
inline constexpr uint16_t kPresent = 0x8000, kFailed = 0x4000;
}

// A note: 24 pages of 256 bytes, one SaveStateBuffer.
inline constexpr uint32_t kSaveNoteBytes = 6144;
inline constexpr uint32_t kSaveNotePages = 24;
inline constexpr uint32_t kNameCodes = 5;
inline constexpr uint8_t kNameEnd = 0xFF;
// Codes 0-173 name the characters the board offers; any code above ends a name.
inline constexpr uint32_t kNameCharacters = 174;
inline constexpr uint32_t kBoardCharacters = 87;

// ---- the save-state buffer -----------------------------------------------------------------

namespace save_buffer {
inline constexpr uint32_t kFirstName = 0, kSecondName = 5, kWorldObjects = 10, kWorldObjectBytes = 90;
inline constexpr uint32_t kOptions = 100, kMoney = 104, kCompletion = 108, kParameter32 = 174;
}  // namespace save_buffer

// The running game's names (NUL-terminated two-byte strings, five characters at most).
inline constexpr GuestAddr NameString1 = 0x800D9EF0u, NameString2 = 0x800D9EE4u;
inline constexpr uint32_t kNameStringBytes = 12;
// The option the saves keep beside the text rate and the stick response.
inline constexpr Global<uint32_t> SavedOptionFlag{0x800E465C};

// ---- game data -----------------------------------------------------------------------------

inline constexpr GuestAddr kNameCharacterTable = 0x800E4930u;  // two-byte characters, code n at +2n
inline constexpr GuestAddr kDefaultFirstName = 0x800E4BECu, kDefaultSecondName = 0x800E4BF4u;
inline constexpr GuestAddr kSaveNoteName = 0x800E4BFCu;  // 16 bytes

inline constexpr uint32_t kSaveStates = 25;
struct SaveStateHandlers {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint32_t> enter{0}, update{4}, draw{8};
};
inline constexpr GlobalRecords<SaveStateHandlers, kSaveStates> SaveScreenStateTable{0x800E4530};
struct SaveStateInfo {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> mode{0}, sub_mode{2}, message{4}, bounds_kind{6};
};
inline constexpr GlobalRecords<SaveStateInfo, kSaveStates> SaveScreenStateInfo{0x800E4660};
struct SaveElementRow {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<int16_t> state{0}, x{2}, y{4}, text_id{6}, colour{8};
    static constexpr Field<uint16_t> flags{10};
};
inline constexpr GuestAddr SaveScreenElementTable = 0x800E4720u;
inline constexpr GuestAddr SaveScreenEventList = 0x800E4C0Cu;  // {s16 flag, s16 event}, flag -1 ends
// Bounds of the tables that the game data ends with a marker: a walk stops here at the latest.
inline constexpr uint32_t kMaxElementRows = 256, kMaxEventPairs = 256;

// Text tables in the event assets: an index of word addresses, each naming a text.
inline constexpr GuestAddr kMessageIndex = 0x80999028u, kLabelIndex = 0x809996C0u;
inline constexpr uint32_t kMessageIndexBytes = 200, kLabelIndexBytes = 44;
inline constexpr uint32_t kTextBytes = 48;
inline constexpr uint16_t kLabelBase = 0x4000;

// ---- the screen's context ------------------------------------------------------------------

struct SaveScreenHotspot {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<uint16_t> id{0};
    static constexpr Field<int16_t> x0{2}, y0{4}, x1{6}, y1{8};
    static constexpr Field<uint16_t> data{10};
};
inline constexpr uint16_t kHotspotEnd = 0xFFFF;
inline constexpr uint32_t kHotspotRecords = 96;  // with the terminator: 95 hotspots

struct SaveScreenContext {
    static constexpr uint32_t kSize = 3120;
    static constexpr Field<uint16_t> flags{0x000}, op_flags{0x002};
    static constexpr Field<int16_t> state{0x004}, requested{0x006}, previous{0x008};
    static constexpr Field<int16_t> requested_mode{0x00A}, requested_sub_mode{0x00C};
    static constexpr SubRecord<PakSlotSummary> working{0x00E};
    static constexpr SubRecord<SpriteSet> idle_set{0x024}, text_set{0x030}, cursor_set{0x03C};
    static constexpr Field<int16_t> cursor_result{0x046};
    static constexpr SubRecord<GfxObject> highlight{0x048};
    static constexpr RecordArray<GfxObject, 4> markers{0x1A8};
    static constexpr Field<uint32_t> text_sprite{0x728};
    static constexpr Field<uint32_t> message_addrs{0x72C}, label_addrs{0x730}, message_texts{0x734}, label_texts{0x738};
    static constexpr Field<int16_t> message_shown{0x73C};
    static constexpr Field<float> cursor_x{0x740}, cursor_y{0x744};
    static constexpr Field<int16_t> min_x{0x748}, min_y{0x74A}, max_x{0x74C}, max_y{0x74E};
    static constexpr RecordArray<SaveScreenHotspot, kHotspotRecords> hotspots{0x750};
    static constexpr Field<int16_t> fade_phase{0xBD0};
    static constexpr Field<float> blink_timer{0xBD4};
    static constexpr Field<int16_t> copy_mark{0xBD8};
    static constexpr Field<int16_t> glide_x{0xBDA}, glide_y{0xBDC};
    static constexpr Field<float> glide_step_x{0xBE0}, glide_step_y{0xBE4};
    static constexpr Field<int16_t> chosen_slot{0xBE8}, copy_destination{0xBEA}, outcome{0xBEC};
    static constexpr Field<uint8_t> extension{0xBEE};  // four bytes
    static constexpr Field<int16_t> scan_slot{0xBFE};
    static constexpr Field<int32_t> note{0xC00};
    static constexpr Field<uint32_t> slot_copy(uint32_t slot) { return {0xC04 + 4 * slot}; }
    static constexpr Field<uint32_t> buffer{0xC10};
    static constexpr Field<int16_t> pak_step{0xC14};
    static constexpr Field<float> stick_x{0xC18}, stick_y{0xC1C};
    static constexpr Field<uint16_t> pressed{0xC20};
    static constexpr Field<float> highlight_alpha{0xC24}, highlight_change{0xC28};
};
static_assert(fits<SaveScreenContext>(SaveScreenContext::highlight_change));
static_assert(fits<SaveScreenContext>(SaveScreenContext::hotspots));

inline constexpr Global<uint32_t> SaveScreenContextPointer{0x80187B4C};

namespace save_flag {
inline constexpr uint16_t kInGame = 0x8000, kNoSlot = 0x0800, kSecondSet = 0x0400, kImmediate = 0x0200,
                          kGliding = 0x0100, kOwnMessage = 0x0080, kFading = 0x0040, kIdleShown = 0x0020,
                          kTextShown = 0x0010, kMarkersShown = 0x0008, kHighlightShown = 0x0004,
                          kCursorShown = 0x0002, kChangeRequested = 0x0001;
}
namespace save_op {
inline constexpr uint16_t kBlink = 0x0001, kReadBeforeWrite = 0x0002, kRestoreFailed = 0x0004, kFromTitleMenu = 0x0008;
// The port's own bits: the running step's pak request was refused and is posted again next
// frame; something the screen needs could not be allocated at start, so it ends at once; the
// mode change's message found the main thread's queue full and is sent again next frame.
inline constexpr uint16_t kRepost = 0x0100, kStartFailed = 0x0200, kModeChangeRepost = 0x0400;
}  // namespace save_op

namespace save_outcome {
inline constexpr int16_t kNormal = 0, kFailed = 1, kNewGame = 2;
}

// The states.
namespace save_state_no {
inline constexpr int16_t kCheckTitle = 0, kCheckInGame = 1, kScanTitle = 2, kScanInGame = 3, kWriteTitle = 4,
                         kWriteInGame = 5, kPakProblem = 6, kTitleMenu = 7, kChooseSlot = 8, kConfirmSave = 9,
                         kPlaySlot = 10, kDeleteChoice = 11, kDeleteConfirm = 12, kDeleting = 13, kCopySource = 14,
                         kCopyDestination = 15, kCopyConfirm = 16, kCopying = 17, kFirstName = 18,
                         kFirstNameConfirm = 19, kSecondName = 20, kSecondNameConfirm = 21, kOptions = 22,
                         kPakError = 23, kEnd = 24;
}

// Hotspot ids.
namespace hotspot_id {
inline constexpr uint16_t kPlay = 1, kDelete = 2, kCopy = 3, kPlayWithoutSaving = 4;
inline constexpr uint16_t kOk = 0x4000, kBack = 0x4001, kConfirmDelete = 0x4002, kConfirmSave = 0x4005,
                          kConfirmCopy = 0x4006, kYes = 0x4007, kNo = 0x4008;
inline constexpr uint16_t kSlot0 = 0x8000, kFirstCharacter = 0x8003, kCharacterSet = 0x805A;
}  // namespace hotspot_id

inline constexpr int16_t kSaveMode = 11, kInGameSaveSubMode = 25;
inline constexpr int16_t kTitleMusic = 54;
inline constexpr int16_t kEventFailed = 500, kEventNewGame = 502;
namespace save_sound {
inline constexpr int16_t kConfirm = 37, kBack = 38, kChoose = 39, kRefused = 41;
}

// The context the screen runs on (0 when none could be allocated).
inline View<SaveScreenContext> save_context(uint8_t* rdram) { return View<SaveScreenContext>(rdram, SaveScreenContextPointer(rdram)); }
inline View<PakSlotSummary> slot_summary(uint8_t* rdram, int32_t slot) {
    return PakSlotSummaries(rdram, static_cast<uint32_t>(slot) < kSaveSlots ? static_cast<uint32_t>(slot) : 0u);
}

// The hotspot list's room: false (with a warning) when the list is full.
bool hotspot_room(const View<SaveScreenContext>& c);
// Checked guest copies of whole blocks, for host code that moves a note.
void copy_guest_bytes(uint8_t* rdram, GuestAddr to, GuestAddr from, uint32_t bytes);

}  // namespace game

extern "C" {
// The screen (the event-scene loop's entries) and its frame machinery.
void func_800831E0(uint8_t* rdram, recomp_context* ctx);  // start
void func_80083700(uint8_t* rdram, recomp_context* ctx);  // one frame
void func_80083E28(uint8_t* rdram, recomp_context* ctx);  // carry out the requested state change
void func_80083AD0(uint8_t* rdram, recomp_context* ctx);  // end
void func_80083EAC(uint8_t* rdram, recomp_context* ctx);  // reset the pak status and summaries
void func_80083F28(uint8_t* rdram, recomp_context* ctx);  // event of the first flagged pair
void func_80088CC4(uint8_t* rdram, recomp_context* ctx);  // enter the current state
void func_80088DF4(uint8_t* rdram, recomp_context* ctx);  // request a state change
void func_80088F50(uint8_t* rdram, recomp_context* ctx);  // fade steps
void func_8008997C(uint8_t* rdram, recomp_context* ctx);  // cursor bounds
void func_8008B494(uint8_t* rdram, recomp_context* ctx);  // mode change message
// Pak check and scan.
void func_80083FD8(uint8_t* rdram, recomp_context* ctx);
void func_80084020(uint8_t* rdram, recomp_context* ctx);
void func_800841CC(uint8_t* rdram, recomp_context* ctx);
void func_80084244(uint8_t* rdram, recomp_context* ctx);
void func_80084D58(uint8_t* rdram, recomp_context* ctx);
// Writing.
void func_800847EC(uint8_t* rdram, recomp_context* ctx);
void func_800848B4(uint8_t* rdram, recomp_context* ctx);
void func_800856E4(uint8_t* rdram, recomp_context* ctx);
void func_800857BC(uint8_t* rdram, recomp_context* ctx);
void func_800859DC(uint8_t* rdram, recomp_context* ctx);
void func_80085ACC(uint8_t* rdram, recomp_context* ctx);
void func_80085B20(uint8_t* rdram, recomp_context* ctx);
void func_80085C84(uint8_t* rdram, recomp_context* ctx);
// Title menu and slot choice.
void func_800851C4(uint8_t* rdram, recomp_context* ctx);
void func_800854B4(uint8_t* rdram, recomp_context* ctx);
void func_800856B4(uint8_t* rdram, recomp_context* ctx);
void func_80085CC0(uint8_t* rdram, recomp_context* ctx);
void func_80085D2C(uint8_t* rdram, recomp_context* ctx);
void func_80085F20(uint8_t* rdram, recomp_context* ctx);
// Delete and copy.
void func_80086010(uint8_t* rdram, recomp_context* ctx);
void func_8008606C(uint8_t* rdram, recomp_context* ctx);
void func_800862A0(uint8_t* rdram, recomp_context* ctx);
void func_80086390(uint8_t* rdram, recomp_context* ctx);
void func_800863D4(uint8_t* rdram, recomp_context* ctx);
void func_80086514(uint8_t* rdram, recomp_context* ctx);
void func_80086588(uint8_t* rdram, recomp_context* ctx);
void func_80086600(uint8_t* rdram, recomp_context* ctx);
void func_800867F0(uint8_t* rdram, recomp_context* ctx);
void func_80086864(uint8_t* rdram, recomp_context* ctx);
void func_800868C0(uint8_t* rdram, recomp_context* ctx);
void func_80086A94(uint8_t* rdram, recomp_context* ctx);
void func_80086B84(uint8_t* rdram, recomp_context* ctx);
void func_80086BEC(uint8_t* rdram, recomp_context* ctx);
void func_80086E64(uint8_t* rdram, recomp_context* ctx);
void func_80086F54(uint8_t* rdram, recomp_context* ctx);
void func_80086F98(uint8_t* rdram, recomp_context* ctx);
void func_800870BC(uint8_t* rdram, recomp_context* ctx);
void func_80087104(uint8_t* rdram, recomp_context* ctx);
void func_8008717C(uint8_t* rdram, recomp_context* ctx);
void func_80087598(uint8_t* rdram, recomp_context* ctx);
// Names and options.
void func_800875E0(uint8_t* rdram, recomp_context* ctx);
void func_80087718(uint8_t* rdram, recomp_context* ctx);
void func_80087B80(uint8_t* rdram, recomp_context* ctx);
void func_80087C2C(uint8_t* rdram, recomp_context* ctx);
void func_80087D9C(uint8_t* rdram, recomp_context* ctx);
void func_80087EE0(uint8_t* rdram, recomp_context* ctx);
void func_80087F30(uint8_t* rdram, recomp_context* ctx);
void func_80087F74(uint8_t* rdram, recomp_context* ctx);
void func_8008834C(uint8_t* rdram, recomp_context* ctx);
void func_800883F8(uint8_t* rdram, recomp_context* ctx);
void func_80088568(uint8_t* rdram, recomp_context* ctx);
void func_80088674(uint8_t* rdram, recomp_context* ctx);
void func_800886C4(uint8_t* rdram, recomp_context* ctx);
void func_80088868(uint8_t* rdram, recomp_context* ctx);
void func_80088AEC(uint8_t* rdram, recomp_context* ctx);
// Pak problem and error.
void func_80084D88(uint8_t* rdram, recomp_context* ctx);
void func_80084E38(uint8_t* rdram, recomp_context* ctx);
void func_80084F5C(uint8_t* rdram, recomp_context* ctx);
void func_80088B1C(uint8_t* rdram, recomp_context* ctx);
void func_80088BCC(uint8_t* rdram, recomp_context* ctx);
void func_80088C94(uint8_t* rdram, recomp_context* ctx);
// Save-state buffer.
void func_8008C854(uint8_t* rdram, recomp_context* ctx);  // pack the running game
void func_8008C3D4(uint8_t* rdram, recomp_context* ctx);  // pack with blank names and options
void func_8008C634(uint8_t* rdram, recomp_context* ctx);  // restore; v0 0 or -1
void func_8008BE0C(uint8_t* rdram, recomp_context* ctx);  // name codes to a string
void func_8008BEE0(uint8_t* rdram, recomp_context* ctx);  // string to name codes
void func_8008C6E0(uint8_t* rdram, recomp_context* ctx);  // apply a summary
void func_8008C4AC(uint8_t* rdram, recomp_context* ctx);  // a summary's names into a buffer
void func_8008C528(uint8_t* rdram, recomp_context* ctx);  // a summary's options into a buffer
void func_8008CA00(uint8_t* rdram, recomp_context* ctx);  // the options' confirmation
// Slots and slot list.
void func_8008C558(uint8_t* rdram, recomp_context* ctx);
void func_8008C0D8(uint8_t* rdram, recomp_context* ctx);
void func_8008C160(uint8_t* rdram, recomp_context* ctx);
void func_8008C1F0(uint8_t* rdram, recomp_context* ctx);
void func_8008C280(uint8_t* rdram, recomp_context* ctx);
void func_8008C34C(uint8_t* rdram, recomp_context* ctx);
void func_8008C2E8(uint8_t* rdram, recomp_context* ctx);
void func_8008B600(uint8_t* rdram, recomp_context* ctx);
void func_80089418(uint8_t* rdram, recomp_context* ctx);
void func_8008BFF4(uint8_t* rdram, recomp_context* ctx);
// Cursor and hotspots.
void func_80089BA4(uint8_t* rdram, recomp_context* ctx);
void func_8008CC08(uint8_t* rdram, recomp_context* ctx);
void func_80089B04(uint8_t* rdram, recomp_context* ctx);
void func_800897A8(uint8_t* rdram, recomp_context* ctx);
void func_800898D8(uint8_t* rdram, recomp_context* ctx);
void func_8008A518(uint8_t* rdram, recomp_context* ctx);
void func_80089170(uint8_t* rdram, recomp_context* ctx);
void func_80089584(uint8_t* rdram, recomp_context* ctx);
void func_8008A368(uint8_t* rdram, recomp_context* ctx);
void func_8008A46C(uint8_t* rdram, recomp_context* ctx);
void func_8008B1D8(uint8_t* rdram, recomp_context* ctx);
// Texts.
void func_8008ABB4(uint8_t* rdram, recomp_context* ctx);
void func_8008AD88(uint8_t* rdram, recomp_context* ctx);
void func_8008B388(uint8_t* rdram, recomp_context* ctx);
void func_8008B2FC(uint8_t* rdram, recomp_context* ctx);
void func_8008B4EC(uint8_t* rdram, recomp_context* ctx);
void func_8008A808(uint8_t* rdram, recomp_context* ctx);
void func_8008A730(uint8_t* rdram, recomp_context* ctx);
void func_8008A788(uint8_t* rdram, recomp_context* ctx);
void func_8008C0A4(uint8_t* rdram, recomp_context* ctx);
// Name board and copy line.
void func_8008BC70(uint8_t* rdram, recomp_context* ctx);
void func_8008B738(uint8_t* rdram, recomp_context* ctx);
void func_8008BA24(uint8_t* rdram, recomp_context* ctx);
// Sprites and sounds.
void func_8008A964(uint8_t* rdram, recomp_context* ctx);
void func_8008AAA8(uint8_t* rdram, recomp_context* ctx);
void func_8008B108(uint8_t* rdram, recomp_context* ctx);
void func_8008B18C(uint8_t* rdram, recomp_context* ctx);
void func_8008AA44(uint8_t* rdram, recomp_context* ctx);
void func_8008AF5C(uint8_t* rdram, recomp_context* ctx);
void func_8008A674(uint8_t* rdram, recomp_context* ctx);
void func_8008CE48(uint8_t* rdram, recomp_context* ctx);
}

// clang-format off
#define GAME_SAVE_SCREEN_FUNCTION_LIST(X) \
    X(0x800831E0, func_800831E0) X(0x80083700, func_80083700) X(0x80083E28, func_80083E28) \
    X(0x80083AD0, func_80083AD0) X(0x80083EAC, func_80083EAC) X(0x80083F28, func_80083F28) \
    X(0x80088CC4, func_80088CC4) X(0x80088DF4, func_80088DF4) X(0x80088F50, func_80088F50) \
    X(0x8008997C, func_8008997C) X(0x8008B494, func_8008B494) \
    X(0x80083FD8, func_80083FD8) X(0x80084020, func_80084020) X(0x800841CC, func_800841CC) \
    X(0x80084244, func_80084244) X(0x80084D58, func_80084D58) \
    X(0x800847EC, func_800847EC) X(0x800848B4, func_800848B4) X(0x800856E4, func_800856E4) \
    X(0x800857BC, func_800857BC) X(0x800859DC, func_800859DC) X(0x80085ACC, func_80085ACC) \
    X(0x80085B20, func_80085B20) X(0x80085C84, func_80085C84) \
    X(0x800851C4, func_800851C4) X(0x800854B4, func_800854B4) X(0x800856B4, func_800856B4) \
    X(0x80085CC0, func_80085CC0) X(0x80085D2C, func_80085D2C) X(0x80085F20, func_80085F20) \
    X(0x80086010, func_80086010) X(0x8008606C, func_8008606C) X(0x800862A0, func_800862A0) \
    X(0x80086390, func_80086390) X(0x800863D4, func_800863D4) X(0x80086514, func_80086514) \
    X(0x80086588, func_80086588) X(0x80086600, func_80086600) X(0x800867F0, func_800867F0) \
    X(0x80086864, func_80086864) X(0x800868C0, func_800868C0) X(0x80086A94, func_80086A94) \
    X(0x80086B84, func_80086B84) X(0x80086BEC, func_80086BEC) X(0x80086E64, func_80086E64) \
    X(0x80086F54, func_80086F54) X(0x80086F98, func_80086F98) X(0x800870BC, func_800870BC) \
    X(0x80087104, func_80087104) X(0x8008717C, func_8008717C) X(0x80087598, func_80087598) \
    X(0x800875E0, func_800875E0) X(0x80087718, func_80087718) X(0x80087B80, func_80087B80) \
    X(0x80087C2C, func_80087C2C) X(0x80087D9C, func_80087D9C) X(0x80087EE0, func_80087EE0) \
    X(0x80087F30, func_80087F30) X(0x80087F74, func_80087F74) X(0x8008834C, func_8008834C) \
    X(0x800883F8, func_800883F8) X(0x80088568, func_80088568) X(0x80088674, func_80088674) \
    X(0x800886C4, func_800886C4) X(0x80088868, func_80088868) X(0x80088AEC, func_80088AEC) \
    X(0x80084D88, func_80084D88) X(0x80084E38, func_80084E38) X(0x80084F5C, func_80084F5C) \
    X(0x80088B1C, func_80088B1C) X(0x80088BCC, func_80088BCC) X(0x80088C94, func_80088C94) \
    X(0x8008C854, func_8008C854) X(0x8008C3D4, func_8008C3D4) X(0x8008C634, func_8008C634) \
    X(0x8008BE0C, func_8008BE0C) X(0x8008BEE0, func_8008BEE0) X(0x8008C6E0, func_8008C6E0) \
    X(0x8008C4AC, func_8008C4AC) X(0x8008C528, func_8008C528) X(0x8008CA00, func_8008CA00) \
    X(0x8008C558, func_8008C558) X(0x8008C0D8, func_8008C0D8) X(0x8008C160, func_8008C160) \
    X(0x8008C1F0, func_8008C1F0) X(0x8008C280, func_8008C280) X(0x8008C34C, func_8008C34C) \
    X(0x8008C2E8, func_8008C2E8) X(0x8008B600, func_8008B600) X(0x80089418, func_80089418) \
    X(0x8008BFF4, func_8008BFF4) \
    X(0x80089BA4, func_80089BA4) X(0x8008CC08, func_8008CC08) X(0x80089B04, func_80089B04) \
    X(0x800897A8, func_800897A8) X(0x800898D8, func_800898D8) X(0x8008A518, func_8008A518) \
    X(0x80089170, func_80089170) X(0x80089584, func_80089584) X(0x8008A368, func_8008A368) \
    X(0x8008A46C, func_8008A46C) X(0x8008B1D8, func_8008B1D8) \
    X(0x8008ABB4, func_8008ABB4) X(0x8008AD88, func_8008AD88) X(0x8008B388, func_8008B388) \
    X(0x8008B2FC, func_8008B2FC) X(0x8008B4EC, func_8008B4EC) X(0x8008A808, func_8008A808) \
    X(0x8008A730, func_8008A730) X(0x8008A788, func_8008A788) X(0x8008C0A4, func_8008C0A4) \
    X(0x8008BC70, func_8008BC70) X(0x8008B738, func_8008B738) X(0x8008BA24, func_8008BA24) \
    X(0x8008A964, func_8008A964) X(0x8008AAA8, func_8008AAA8) X(0x8008B108, func_8008B108) \
    X(0x8008B18C, func_8008B18C) X(0x8008AA44, func_8008AA44) X(0x8008AF5C, func_8008AF5C) \
    X(0x8008A674, func_8008A674) X(0x8008CE48, func_8008CE48)
// clang-format on

#endif
