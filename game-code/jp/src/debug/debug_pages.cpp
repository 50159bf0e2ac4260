// Pages of the debug menu: the sub-menu and the sound test (item lists of their own), the
// parameter reset, the Controller Pak test and the area view test.
#include <algorithm>

#include "game/audio/interface.h"
#include "game/audio/setup.h"
#include "game/behaviour/character_state.h"
#include "game/debug/debug_menu.h"
#include "game/debug/page_kit.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/system/boot.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/text/console.h"

using namespace game;
using namespace game::debug_page;

namespace {
// Gives the page's return value: -1 ends the page, 0 keeps it open for another call.
int32_t start_ends(uint8_t* rdram) { return pressed(rdram, ButtonMask_Start) ? -1 : 0; }

// A page that shows an item list of its own; its cursor lives in page word 0.
void list_page(uint8_t* rdram, recomp_context* ctx, GuestAddr title_format, GuestAddr table, const DebugListFormats& formats) {
    const GuestAddr item = a0(ctx);
    title(rdram, ctx, title_format, item);
    // A frame count of 0 marks the first call of a page, when page word 0 may still hold what
    // another page left there, so the cursor is reset before it is read.
    if (DebugPageFrames(rdram) == 0) DebugPageVars(rdram, 0) = 0;
    at(rdram, ctx, 2, 4);
    // The cursor passes through a local: it is read from page word 0, handed to the list code and
    // stored back afterwards, so the next call starts from where this one left it.
    int32_t cursor = DebugPageVars(rdram, 0);
    show_debug_list(rdram, ctx, table, formats, cursor, false);
    DebugPageVars(rdram, 0) = cursor;
    set_v0(ctx, start_ends(rdram));
}

// ---- Controller Pak test ---------------------------------------------------------------

namespace pak {
// The data size is 22 times 256, so the byte pattern that first_call writes runs through 0 to 255
// exactly 22 times.
constexpr uint32_t kNameBytes = 18, kExtBytes = 6, kDataBytes = 5632;
constexpr uint8_t kName[8] = {45, 30, 44, 45, 31, 34, 37, 30};
// Index of the byte right after the eight fixed name bytes. It starts at 0 and changes when an
// open request fails with kExistsCode.
constexpr uint32_t kVariant = 8;
constexpr uint8_t kLetterA = 26;
// The five request states run from 1 to 5 without a gap because state - 1 indexes both kResults
// and kMessages. A new request needs a row in both tables at the same position.
constexpr int32_t kIdle = 0, kOpen = 1, kFind = 2, kWrite = 3, kRead = 4, kDelete = 5;
// A result of -1 means the request is still running. Results above 0x1000 are failures whose code
// is the difference: 0x1009 is code 9. Other values take the success path, where open and find
// deliver a file number.
constexpr int32_t kPending = -1, kFailed = 0x1000;
// Start value of the message timer, which FrameStep counts down while the page is idle; the help
// text stays away until the timer is 0.
constexpr int32_t kShowFor = 60;
constexpr int32_t kNoFile = -1;
constexpr int32_t kExistsCode = 9;

// Indices of the page words this test uses. kFile holds the file number from the last successful
// open or find, or kNoFile.
enum Var : uint32_t { kState = 0, kTimer = 1, kFile = 2 };
enum Block : uint32_t { kNameBlock = 0, kExtBlock = 1, kWriteBlock = 2, kReadBlock = 3 };

// Messages by request: success, then error codes 1-9, then other codes; `true` where the
// text is a format that takes the number (file number, result or code).
struct Message {
    GuestAddr text;
    bool number;
};
struct Messages {
    Message success;
    // Indexed by code - 1, so code 1 is element 0 and code 9 is element 8; codes outside 1 to 9
    // use `other`.
    Message codes[9];
    Message other;
};
// Rows follow the request states: open, find, write, read, delete.
constexpr Messages kMessages[5] = {
    {{0x800EDDDC, true},
     {{0x800EDD4C, false}, {0x800EDD64, false}, {0x800EDD7C, false}, {0x800EDD04, false}, {0x800EDD1C, false}, {0x800EDDC4, true},
      {0x800EDDAC, false}, {0x800EDD94, false}, {0x800EDD34, false}},
     {0x800EDDC4, true}},
    {{0x800EDEB4, true},
     {{0x800EDE3C, false}, {0x800EDE54, false}, {0x800EDE6C, false}, {0x800EDDF4, false}, {0x800EDE0C, false}, {0x800EDE9C, true},
      {0x800EDE9C, true}, {0x800EDE84, false}, {0x800EDE24, false}},
     {0x800EDE9C, true}},
    {{0x800EDF74, true},
     {{0x800EDEFC, false}, {0x800EDF14, false}, {0x800EDF2C, false}, {0x800EDECC, false}, {0x800EDEE4, false}, {0x800EDF44, false},
      {0x800EDF5C, true}, {0x800EDF5C, true}, {0x800EDF5C, true}},
     {0x800EDF5C, true}},
    {{0x800EE038, true},
     {{0x800EDFC0, false}, {0x800EDFD8, false}, {0x800EDFF0, false}, {0x800EDF90, false}, {0x800EDFA8, false}, {0x800EE008, false},
      {0x800EE020, true}, {0x800EE020, true}, {0x800EE020, true}},
     {0x800EE020, true}},
    {{0x800EE148, true},
     {{0x800EE0B8, false}, {0x800EE0D0, false}, {0x800EE0E8, false}, {0x800EE070, false}, {0x800EE088, false}, {0x800EE130, true},
      {0x800EE118, false}, {0x800EE100, false}, {0x800EE0A0, false}},
     {0x800EE130, true}},
};
constexpr GuestAddr kReadMismatch = 0x800EE054u;
constexpr GuestAddr kTitle = 0x800EDC70u, kPlugged = 0x800EDC7Cu, kUnplugged = 0x800EDC98u, kFreePages = 0x800EDCB4u,
                    kNoPak = 0x800EDCDCu, kHelp = 0x800EE164u;

// Same order as the rows of kMessages; poll picks from both with state - 1.
recomp_func_t* const kResults[5] = {ContPak_GetOpenFileResult, ContPak_GetFindFileResult, ContPak_GetWriteFileResult,
                                    ContPak_GetReadFileResult, ContPak_GetDeleteFileResult};

GuestAddr block(uint8_t* rdram, Block b) { return DebugPageBlocks(rdram, b); }


// Prepares the page words and the four buffers. When it returns false the blocks have already been
// given back, so the caller has nothing left to release and just ends the page.
bool first_call(uint8_t* rdram, recomp_context* ctx) {
    DebugPageVars(rdram, kState) = kIdle;
    DebugPageVars(rdram, kTimer) = 0;
    DebugPageVars(rdram, kFile) = kNoFile;
    constexpr uint32_t kSizes[4] = {kNameBytes, kExtBytes, kDataBytes, kDataBytes};
    // All four allocations are made before any is checked, so one loop covers a failure of any of
    // them and one free_page_blocks call handles the partial set.
    for (uint32_t b = 0; b < 4; ++b) DebugPageBlocks(rdram, b) = heap_alloc(rdram, ctx, kSizes[b]);
    for (uint32_t b = 0; b < 4; ++b) {
        if (DebugPageBlocks(rdram, b) != 0) continue;
        warn("Controller Pak test: no heap for its name, extension and data buffers; the page ends");
        free_page_blocks(rdram, ctx);
        return false;
    }
    // Zeroes 17 bytes of the name before the eight fixed ones go in, which leaves bytes 8 to 16 at
    // 0, the variant byte among them.
    for (uint32_t i = 0; i <= 16; ++i) store<uint8_t>(rdram, block(rdram, kNameBlock) + i, 0);
    for (uint32_t i = 0; i <= 4; ++i) store<uint8_t>(rdram, block(rdram, kExtBlock) + i, 0);
    for (uint32_t i = 0; i < 8; ++i) store<uint8_t>(rdram, block(rdram, kNameBlock) + i, kName[i]);
    // The cast keeps the low byte of the index: offset 255 gets 255, offset 256 gets 0 again.
    for (uint32_t i = 0; i < kDataBytes; ++i) store<uint8_t>(rdram, block(rdram, kWriteBlock) + i, static_cast<uint8_t>(i));
    return true;
}

// Turns key presses into Controller Pak requests. It runs while the state is idle, and an accepted
// request moves the state on so that the following calls go to poll instead.
void post_keys(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr name = block(rdram, kNameBlock), ext = block(rdram, kExtBlock);
    const int32_t file = DebugPageVars(rdram, kFile);
    // A return value of 0 means the request was taken. On any other value the state stays idle, so
    // nothing is polled and the key can be tried again.
    auto accepted = [&](int32_t v, int32_t state) {
        if (v == 0) DebugPageVars(rdram, kState) = state;
    };
    if (pressed(rdram, ButtonMask_Z)) call(ContPak_SetPakInitializationAttempts, rdram, ctx, {1});
    if (pressed(rdram, ButtonMask_A)) accepted(call(ContPak_SetOpenFileParams, rdram, ctx, {name, ext, kDataBytes}), kOpen);
    if (pressed(rdram, ButtonMask_B)) accepted(call(ContPak_SetFileFindParams, rdram, ctx, {name, ext}), kFind);
    // Write, read and delete need a file number, so these keys do nothing until an open or find
    // has succeeded, and again after a delete.
    if (pressed(rdram, ButtonMask_CDown) && file != kNoFile) {
        accepted(call(ContPak_SetFileWriteParams, rdram, ctx, {file, 0, kDataBytes, block(rdram, kWriteBlock)}), kWrite);
    }
    if (pressed(rdram, ButtonMask_CLeft) && file != kNoFile) {
        const GuestAddr w = block(rdram, kWriteBlock), r = block(rdram, kReadBlock);
        // Fills the read buffer with the complement of the written pattern, so that every byte
        // starts out wrong (0x05 becomes 0xFA). A byte the read does not deliver then shows up as
        // a mismatch in poll instead of passing on old contents.
        for (uint32_t i = 0; i < kDataBytes; ++i) store<uint8_t>(rdram, r + i, static_cast<uint8_t>(~load<uint8_t>(rdram, w + i)));
        accepted(call(ContPak_SetFileReadParams, rdram, ctx, {file, 0, kDataBytes, r}), kRead);
    }
    if (pressed(rdram, ButtonMask_CRight) && file != kNoFile) accepted(call(ContPak_SetFileDeleteParams, rdram, ctx, {file}), kDelete);
}

// Asks for the outcome of the request in flight. While it is pending nothing changes and the next
// call asks again; any other result prints one message, starts the message timer and returns the
// page to idle.
void poll(uint8_t* rdram, recomp_context* ctx, int32_t state) {
    const int32_t result = call(kResults[state - 1], rdram, ctx);
    if (result == kPending) return;
    const Messages& m = kMessages[state - 1];
    const int32_t file = DebugPageVars(rdram, kFile);
    if (result > kFailed) {
        const int32_t code = result - kFailed;
        // The range test guards the array index; codes above 9 fall back to the general message of
        // the request.
        const Message& msg = code >= 1 && code <= 9 ? m.codes[code - 1] : m.other;
        if (msg.number) {
            print(rdram, ctx, {msg.text, code});
        } else {
            print(rdram, ctx, {msg.text});
        }
        // After this failure the name is altered so that the next press of A asks for a different
        // file: the variant byte goes from 0 to 26, then 27, 28 and so on.
        if (state == kOpen && code == kExistsCode) {
            const GuestAddr variant = block(rdram, kNameBlock) + kVariant;
            const uint8_t v = load<uint8_t>(rdram, variant);
            store<uint8_t>(rdram, variant, v == 0 ? kLetterA : static_cast<uint8_t>(v + 1));
        }
    } else if (state == kRead) {
        // Compares what was read with the pattern that the write request sends, stopping at the
        // first difference. A file that was opened but not yet written with that pattern can
        // therefore report a mismatch.
        bool same = true;
        const GuestAddr w = block(rdram, kWriteBlock), r = block(rdram, kReadBlock);
        for (uint32_t i = 0; i < kDataBytes && same; ++i) same = load<uint8_t>(rdram, w + i) == load<uint8_t>(rdram, r + i);
        print(rdram, ctx, {same ? m.success.text : kReadMismatch, file});
    } else {
        // Open and find return the file number, which the write, read and delete keys use from
        // then on.
        if (state == kOpen || state == kFind) DebugPageVars(rdram, kFile) = result;
        // The number is dropped before the message is printed, which is why the delete message
        // takes `result` while the others take the stored file number.
        if (state == kDelete) DebugPageVars(rdram, kFile) = kNoFile;
        print(rdram, ctx, {m.success.text, state == kDelete ? result : DebugPageVars(rdram, kFile).get()});
    }
    DebugPageVars(rdram, kTimer) = kShowFor;
    DebugPageVars(rdram, kState) = kIdle;
}

}  // namespace pak

// ---- area view test --------------------------------------------------------------------

namespace view {
// kLayerFlag marks the objects the area view handles; those without it are skipped. C-right flips
// kScreenPlacement on the selected one.
constexpr uint32_t kLayerFlag = 0x10000000, kScreenPlacement = 0x8;
// The largest 32-bit order key, given to the debug layer while the page is open.
constexpr int32_t kOnTop = 0x7FFFFFFF;
// kOrderKey keeps the debug layer's own order key for the time the page is open, and kTextX the
// text column that follows the item label.
enum Var : uint32_t { kFirst = 0, kSecond = 1, kLayer = 2, kWhich = 3, kOrderKey = 4, kTextX = 5 };
}  // namespace view

}  // namespace

extern "C" {

void func_8001E654(uint8_t* rdram, recomp_context* ctx) { list_page(rdram, ctx, 0x800EDA6Cu, DebugSubMenuTable, kSubListFormats); }

void SoundDebugMenu(uint8_t* rdram, recomp_context* ctx) { list_page(rdram, ctx, 0x800EE2C4u, DebugSoundMenuTable, kSoundListFormats); }

// Uses the page frame count as a step number: 0 sets the selection, 1 asks for confirmation, 2
// shows the closing text for a while. Start ends the page from any step.
void func_8001E348(uint8_t* rdram, recomp_context* ctx) {
    title(rdram, ctx, 0x800ED9D8u, a0(ctx));
    // These are references into page memory, so assigning to them stores the value for later calls
    // although the references themselves are const.
    const Ref<int32_t> selection = DebugPageVars(rdram, 0), timer = DebugPageVars(rdram, 1);
    switch (DebugPageFrames(rdram).get()) {
        case 0:
            selection = 0;
            break;
        case 1:
            at(rdram, ctx, 2, 4);
            print(rdram, ctx, {0x800ED9E4u});
            at(rdram, ctx, 8, 6);
            // Both lines exist in two versions, and the selection picks the pair that shows which
            // choice is active.
            print(rdram, ctx, {selection == 0 ? 0x800EDA10u : 0x800EDA20u});
            at(rdram, ctx, 8, 7);
            print(rdram, ctx, {selection == 0 ? 0x800EDA18u : 0x800EDA28u});
            // With two choices, up and down do the same thing: they swap 0 and 1.
            if (repeated(rdram, ButtonMask_DUp) || repeated(rdram, ButtonMask_DDown)) selection = selection == 0 ? 1 : 0;
            if (pressed(rdram, ButtonMask_A)) {
                // Selection 1 leaves the page without touching the character parameters; selection
                // 0 carries out the reset.
                if (selection != 0) return set_v0(ctx, -1);
                // The old block goes to func_800BCB10 before the pointer is overwritten, because
                // afterwards its address would be lost. A null pointer skips that call.
                const GuestAddr old = CharacterParamsPointer(rdram);
                if (old != 0) call(func_800BCB10, rdram, ctx, {old});
                CharacterParamsPointer(rdram) = static_cast<uint32_t>(call(func_8005D2B0, rdram, ctx));
                timer = 0;
                // Moves on to step 2, so the reset runs once and not again on the next call.
                DebugPageFrames(rdram) += 1;
            }
            break;
        case 2:
            at(rdram, ctx, 2, 4);
            print(rdram, ctx, {0x800EDA30u});
            at(rdram, ctx, 8, 6);
            print(rdram, ctx, {0x800EDA5Cu});
            at(rdram, ctx, 8, 7);
            print(rdram, ctx, {0x800EDA64u});
            timer += 1;
            // The timer is raised before the test, so the text shows for 120 calls and the 121st
            // ends the page.
            if (timer > 120) return set_v0(ctx, -1);
            break;
        default:
            break;
    }
    set_v0(ctx, start_ends(rdram));
}

// Runs one request at a time: an idle call reads the keys through post_keys, a call with a request
// in flight goes to poll. The pak status is printed in both cases.
void func_80020720(uint8_t* rdram, recomp_context* ctx) {
    using namespace pak;
    title(rdram, ctx, kTitle, a0(ctx));
    if (DebugPageFrames(rdram) == 0) {
        if (!first_call(rdram, ctx)) return set_v0(ctx, -1);
    } else {
        at(rdram, ctx, 0, 4);
        const uint32_t status = ContPakStatus(rdram);
        print(rdram, ctx, {(status & 0x01u) != 0 ? kPlugged : kUnplugged});
        // Bit 0x02 decides whether the free page count is shown; the line above depends on bit
        // 0x01 alone, so the two texts vary independently.
        if ((status & 0x02u) != 0) {
            print(rdram, ctx, {kFreePages, ContPakFreePages(rdram).get()});
        } else {
            print(rdram, ctx, {kNoPak});
        }
        // Read once, so a request accepted by post_keys in this call is first polled in the next
        // one.
        const int32_t state = DebugPageVars(rdram, kState);
        if (state == kIdle) {
            post_keys(rdram, ctx);
            const int32_t timer = DebugPageVars(rdram, kTimer);
            if (timer != 0) {
                // The countdown follows the frame step rather than the number of calls: with a
                // step of 2, 60 becomes 58.
                DebugPageVars(rdram, kTimer) = trunc_w_saturate(static_cast<float>(timer) - FrameStep(rdram));
            } else {
                print(rdram, ctx, {kHelp});
            }
        } else if (state >= kOpen && state <= kDelete) {
            poll(rdram, ctx, state);
        }
    }
    // The buffers are the controller thread's while a request is outstanding: Start is taken
    // only when none is.
    if (pressed(rdram, ButtonMask_Start) && DebugPageVars(rdram, kState) == kIdle) {
        free_page_blocks(rdram, ctx);
        return set_v0(ctx, -1);
    }
    set_v0(ctx, 0);
}

// Handles the music line of the sound list. A negative second argument skips the keys, and the
// line is then just printed with its current values.
void SoundDebugMenu_BGMTest(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) >= 0) {
        int32_t id = CurrentBgmId(rdram);
        if (repeated(rdram, ButtonMask_DRight)) id = wrap_add(id, 1);
        if (repeated(rdram, ButtonMask_DLeft)) id = wrap_sub(id, 1);
        // The lower bound also catches the wrap at the top: stepping left from 0 gives -1 and
        // stores 0, and stepping right from the largest value turns negative and stores 0 too.
        CurrentBgmId(rdram) = std::max(id, 0);
        if (pressed(rdram, ButtonMask_A)) call(AudioGeneral_PlayBGM, rdram, ctx, {CurrentBgmId(rdram).get()});
        if (pressed(rdram, ButtonMask_B)) call(AudioMgr_StopMusic, rdram, ctx);
        int32_t fade = DebugBgmFade(rdram);
        if (repeated(rdram, ButtonMask_CDown)) fade += 1;
        if (repeated(rdram, ButtonMask_CLeft)) fade -= 1;
        // The value is kept in 16 bits, so it is clamped to 1 to 0x7FFF before the narrowing cast;
        // 0 is excluded.
        DebugBgmFade(rdram) = static_cast<int16_t>(std::clamp(fade, 1, 0x7FFF));
        if (pressed(rdram, ButtonMask_CRight)) call(AudioGeneral_BGMFadeOut, rdram, ctx, {int32_t{DebugBgmFade(rdram)}});
    }
    print(rdram, ctx, {0x800EE2DCu, CurrentBgmId(rdram).get(), int32_t{DebugBgmFade(rdram)}});
    set_v0(ctx, 0);
}

// Plays the selected sound with two adjustable parameters. The selection is shared with
// SoundDebugMenu_SfxOneShotTest, so a number chosen on one line also appears on the other.
void SoundDebugMenu_SfxTest(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) >= 0) {
        int32_t id = SoundTestSelection(rdram);
        if (repeated(rdram, ButtonMask_DRight)) id = wrap_add(id, 1);
        if (repeated(rdram, ButtonMask_DLeft)) id = wrap_sub(id, 1);
        SoundTestSelection(rdram) = std::max(id, 0);
        int32_t first = DebugSfxParamA(rdram), second = DebugSfxParamB(rdram);
        // Steps of 100 stop at the ends of the range: 32700 goes to 32767, not 32800, and from
        // there one step down gives 32667. The second parameter moves by 1 within 0 to 127.
        if (repeated(rdram, ButtonMask_CDown)) first = first + 100 > 0x7FFF ? 0x7FFF : first + 100;
        if (repeated(rdram, ButtonMask_CLeft)) first = first - 100 < 0 ? 0 : first - 100;
        if (repeated(rdram, ButtonMask_CRight)) second = std::min(second + 1, 127);
        if (repeated(rdram, ButtonMask_CUp)) second = std::max(second - 1, 0);
        DebugSfxParamA(rdram) = static_cast<int16_t>(first);
        DebugSfxParamB(rdram) = static_cast<int16_t>(second);
        if (pressed(rdram, ButtonMask_A)) {
            call(func_8002206C, rdram, ctx, {SoundTestSelection(rdram).get(), int32_t{DebugSfxParamA(rdram)}, int32_t{DebugSfxParamB(rdram)}});
        }
        if (pressed(rdram, ButtonMask_B)) call(func_800220F4, rdram, ctx, {SoundTestSelection(rdram).get()});
    }
    print(rdram, ctx, {0x800EE2F0u, SoundTestSelection(rdram).get(), int32_t{DebugSfxParamA(rdram)}, int32_t{DebugSfxParamB(rdram)}});
    set_v0(ctx, 0);
}

// Same selection handling as SoundDebugMenu_SfxTest, but A starts the sound through func_800B9000
// with its number alone, without the two parameters.
void SoundDebugMenu_SfxOneShotTest(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) >= 0) {
        int32_t id = SoundTestSelection(rdram);
        if (repeated(rdram, ButtonMask_DRight)) id = wrap_add(id, 1);
        if (repeated(rdram, ButtonMask_DLeft)) id = wrap_sub(id, 1);
        SoundTestSelection(rdram) = std::max(id, 0);
        if (pressed(rdram, ButtonMask_A)) call(func_800B9000, rdram, ctx, {SoundTestSelection(rdram).get()});
        if (pressed(rdram, ButtonMask_B)) call(func_800220F4, rdram, ctx, {SoundTestSelection(rdram).get()});
    }
    print(rdram, ctx, {0x800EE308u, SoundTestSelection(rdram).get()});
    set_v0(ctx, 0);
}

void func_8001DC00(uint8_t* rdram, recomp_context* ctx) {
    using namespace view;
    const Ref<int32_t> first = DebugPageVars(rdram, kFirst), second = DebugPageVars(rdram, kSecond), layer = DebugPageVars(rdram, kLayer),
                       which = DebugPageVars(rdram, kWhich), order = DebugPageVars(rdram, kOrderKey), text_x = DebugPageVars(rdram, kTextX);
    const View<GfxObject> debug_layer = DebugLayer(rdram);
    const GuestAddr item = a0(ctx);
    at(rdram, ctx, 2, 16);
    print(rdram, ctx, {0x800ED9A0u, View<DebugMenuItem>(rdram, item)[DebugMenuItem::label].get()});
    // Remembers where the cursor stands after the label, so that the two lines printed below can
    // start in that column whatever the length of the label.
    text_x = TextCursorX(rdram).get();
    const int32_t frames = DebugPageFrames(rdram);
    if (frames == 0) {
        first = 1;
        second = 1;
        layer = 0;
        which = 0;
        // The old order key must be saved before it is overwritten on the next line; Start puts it
        // back.
        order = debug_layer[GfxObject::order_key].get();
        debug_layer[GfxObject::order_key] = kOnTop;
    }
    if (frames <= 1) {
        at(rdram, ctx, 2, 16);
        // The `at` call sets the row, and this line then replaces its column with the remembered
        // one.
        TextCursorX(rdram) = text_x.get();
        print(rdram, ctx, {0x800ED9ACu, first.get(), second.get(), layer.get()});
        if (repeated(rdram, ButtonMask_B)) which = which == 0 ? 1 : 0;
        at(rdram, ctx, 2, 17);
        TextCursorX(rdram) = text_x.get();
        // One reference stands for whichever number B has selected, so the C keys need a single
        // set of code. The lower bound of 1 is applied to both numbers afterwards.
        const Ref<int32_t>& edited = which != 0 ? second : first;
        print(rdram, ctx, {which != 0 ? 0x800ED9CCu : 0x800ED9C0u});
        if (repeated(rdram, ButtonMask_CLeft)) edited -= 1;
        if (repeated(rdram, ButtonMask_CDown)) edited += 1;
        if (first < 1) first = 1;
        if (second < 1) second = 1;
        if (repeated(rdram, ButtonMask_A)) {
            const uint32_t slot = load<uint8_t>(rdram, MainThreadControl + ThreadControl::slot.offset);
            // Posts the mode change to the main thread's queue without blocking, so the page goes
            // on with this call.
            call(Thread_SendMesgNoBlock, rdram, ctx, {slot, ModeChangeMessage, 1u});
        }
        // Cycles through 0 to 3: 3 + 1 leaves remainder 0.
        if (pressed(rdram, ButtonMask_Z)) layer = rem_s32(wrap_add(layer, 1), 4);
        const GuestAddr objects = LayerGroups(rdram, 0)[LayerGroup::first];
        // Looks at the first four objects of layer group 0, stored one after another; an empty
        // group with a null first object skips the loop.
        for (uint32_t n = 0; n < 4 && objects != 0; ++n) {
            const View<GfxObject> o(rdram, objects + n * GfxObject::kSize);
            if ((o[GfxObject::flags] & kLayerFlag) == 0) continue;
            call(MtxUtil_PushIdentity, rdram, ctx);
            // The keys edit the selected object alone, while the calls below are made for all
            // objects that carry the layer flag.
            if (static_cast<int32_t>(n) == layer) {
                if (pressed(rdram, ButtonMask_CRight)) o[GfxObject::flags] ^= kScreenPlacement;
                // Movement is scaled by the frame step, so a held key covers the same distance per
                // unit of time when frames take longer.
                const float step = FrameStep(rdram);
                if (held(rdram, ButtonMask_DLeft)) o[GfxObject::pos(0)] -= step;
                if (held(rdram, ButtonMask_DRight)) o[GfxObject::pos(0)] += step;
                if (held(rdram, ButtonMask_DUp)) o[GfxObject::pos(1)] += step;
                if (held(rdram, ButtonMask_DDown)) o[GfxObject::pos(1)] -= step;
                if (held(rdram, ButtonMask_L)) o[GfxObject::pos(2)] -= step;
                if (held(rdram, ButtonMask_R)) o[GfxObject::pos(2)] += step;
                o[GfxObject::alpha] = static_cast<int16_t>(std::clamp<int32_t>(o[GfxObject::alpha], 0, 255));
            }
            call(func_800A7230, rdram, ctx, {o.addr()});
            call(func_800997D8, rdram, ctx, {o.addr()});
            call(MtxUtil_Pop, rdram, ctx);
        }
    }
    if (pressed(rdram, ButtonMask_Start)) {
        // Without this the debug layer would keep the largest order key after the page has closed.
        debug_layer[GfxObject::order_key] = order.get();
        return set_v0(ctx, -1);
    }
    set_v0(ctx, 0);
}

}  // extern "C"
