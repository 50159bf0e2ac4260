/*
 * Runs the start screen and the menu behind it, with a list of Controller Pak notes that can be
 * deleted. run sets things up, then serves messages until FrontEndDone is set, building a frame on
 * a retrace. Menu and note list come from guest tables whose page words name the handler functions
 * at the end. Those handlers print their line, read the buttons and answer with a result that
 * steers the class, while FrontEndDone, FrontEndDialog and the debug code's progress are shared
 * through guest memory.
 */
#include "game/loops/front_end.h"

#include <algorithm>
#include <iterator>

#include "game/graphics/cameras.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/loops/frame_loop.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/kit/mips_math.h"
#include "game/loops/main_loop.h"
#include "game/resources/model_matrices.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/graphics/render_pass.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/standins.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/world/frame_services.h"

using namespace game;
namespace fmt = game::front_end_format;

namespace {

constexpr int32_t kColourPlain = 0xFF, kColourHighlight = 0xF4;
// Stored in counter_ in place of a frame count; counting starts at 0 and goes up, so the two
// cannot be confused.
constexpr int32_t kMenuOpen = -1;
constexpr int32_t kPakEntryKind = 1;
// Modes handed to a page function. A negative mode asks for drawing alone; 0 marks the highlighted
// entry and lets the function react to buttons.
constexpr int32_t kPageDrawn = -1, kPageHighlighted = 0;
constexpr int32_t kPakEmpty = 2, kPakChosen = 1;
// These double as the results of func_8000B340, which note_list stores straight into
// FrontEndDialog.
constexpr int32_t kDialogBrowse = 0, kDialogConfirm = 1, kDialogLeave = 2;
constexpr int32_t kMessageRow = 14;
constexpr int32_t kDeletedMessageFrames = 2;
constexpr uint32_t kPakAttempts = 10;
constexpr uint16_t kNoteCameraMask = 16;
constexpr uint32_t kNoteCamera = 4;
constexpr float kNoteCameraTop = 48.0f, kNoteCameraBottom = 144.0f, kNoteCameraCentreY = 336.0f;
constexpr float kSpriteWidth = 256.0f, kSpriteHeight = 240.0f;
constexpr uint16_t kNoteFontFlags = kTextFont6x12, kNoteFontCleared = kTextFont12x14;
constexpr uint8_t kNameEnd = 0, kExtensionMark = 0x3C, kNamePad = 0x0F;
constexpr uint32_t kNameChars = 16;
// The debug code is data: its table has no stated length, so the index stops at this bound.
constexpr int32_t kDebugCodeMax = 64;

// Guest locals: the received message word, the note list's text sprite, a note line's name.
struct FrontEndFrame {
    static constexpr uint32_t received = 0x10;
    static constexpr uint32_t sprite = 0x18;
    static constexpr uint32_t kSize = sprite + Process::kSize;
};
// `name` receives the output of write_note_name, so its size must cover the longest name that
// function can write.
struct NoteLineFrame {
    static constexpr uint32_t name = 0x10;
    static constexpr uint32_t kSize = name + kNoteNameBytes;
};

using Entry = View<FrontEndEntry>;

// The mask may combine buttons; one newly pressed button of them is enough.
bool newly_pressed(uint8_t* rdram, uint16_t mask) { return (LatchedPad0Pressed(rdram) & mask) != 0; }
bool a_or_z(uint8_t* rdram) { return newly_pressed(rdram, static_cast<uint16_t>(ButtonMask_A(rdram) | ButtonMask_Z(rdram))); }
void colour(uint8_t* rdram, int32_t c) { TextColorIndex(rdram) = c; }
// A printf to the current text target; unused arguments are harmless to the format.
void print(uint8_t* rdram, recomp_context* ctx, GuestAddr format, uint32_t x = 0, uint32_t y = 0) {
    call(func_8008ECE4, rdram, ctx, {format, x, y});
}

// The entries of a table up to its end entry; a table without one ends at its bound.
template <typename F>
void for_each_entry(uint8_t* rdram, GuestAddr table, uint32_t bound, F&& f) {
    for (uint32_t i = 0; i < bound; ++i) {
        const Entry e(rdram, table + i * FrontEndEntry::kSize);
        if (e[FrontEndEntry::kind] == -1) return;
        f(e);
    }
    warn("front end: the entry table at 0x%08X has no end entry within %u entries", table, bound);
}

class FrontEnd {
public:
    FrontEnd(uint8_t* rdram, recomp_context* ctx, GuestAddr control)
        : rdram_(rdram), ctx_(ctx), frame_(ctx, FrontEndFrame::kSize), t_(rdram, ctx, control, frame_.addr(FrontEndFrame::received)),
          sprite_(rdram, frame_.addr(FrontEndFrame::sprite)) {}

    void run();

private:
    int32_t fn(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram_, ctx_, args); }
    void start();
    void frame();
    void menu_frame();
    void menu_table();
    void confirmation();
    void status_line();
    void note_list();
    void navigate();
    void finish();
    // Places the text cursor for an entry; row -1 continues after the previous entry.
    void place(const Entry& e);
    // The entry's page with the mode, or 0 when it has none (or names no translated function).
    int32_t page(const Entry& e, int32_t mode);

    uint8_t* rdram_;
    recomp_context* ctx_;
    // Must stay ahead of t_ and sprite_, which both take addresses inside this frame when they are
    // constructed.
    StackFrame frame_;
    MainThread t_;
    View<Process> sprite_;
    int32_t counter_ = 0;  // start-screen frames, or kMenuOpen
    int32_t menu_cursor_ = 0, menu_count_ = 0;
    int32_t note_cursor_ = 0, note_count_ = 0;
    bool note_list_ = false;
    int32_t choice_ = 1;
    int32_t message_frames_ = 0;
    // Set when a press opens the note list or answers the confirmation. The note list runs later
    // in the same frame and would otherwise take that same press as an action on the highlighted
    // note.
    bool ignore_next_ = false;
    int32_t last_result_ = 0;
    // The row for the next entry that has row -1. It is not reset between tables, so a table that
    // begins with -1 continues below the previous one.
    int32_t row_ = 0;
};

void FrontEnd::place(const Entry& e) {
    const int32_t row = e[FrontEndEntry::row] == -1 ? row_ : e[FrontEndEntry::row].get();
    fn(func_8008EAA8, {e[FrontEndEntry::column].get(), row});
    // An entry at row 5 followed by two with row -1 fills rows 5, 6 and 7.
    row_ = wrap_add(row, 1);
}

int32_t FrontEnd::page(const Entry& e, int32_t mode) {
    const GuestAddr address = e[FrontEndEntry::page];
    if (address == 0) return 0;
    // The tables' page words are code addresses: only the page functions take an entry and a
    // mode, and any other function called so would run on garbage.
    constexpr uint32_t kPages[] = {0x8000B194, 0x8000B260, 0x8000B2DC, 0x8000B340};
    if (std::find(std::begin(kPages), std::end(kPages), address) == std::end(kPages)) {
        warn("front end: entry 0x%08X names page 0x%08X, which is no page function; skipped", e.addr(), address);
        return 0;
    }
    recomp_func_t* f = find_function(static_cast<int32_t>(address));
    if (f == nullptr) {
        warn("front end: entry 0x%08X names page 0x%08X, which is no translated function; skipped", e.addr(), address);
        return 0;
    }
    return fn(f, {e.addr(), mode});
}

// Resets the shared guest state, builds the note list's sprite and its camera window, and clears
// the done flag that run tests.
void FrontEnd::start() {
    DebugCodeIndex(rdram_) = 0;
    DebugStartFlag(rdram_) = 0;
    fn(func_800BCB54);
    fn(func_800BDC70, {0u, 60u, 100u, 1u});
    fn(func_80099F90, {0.0f, -4.0f});
    DrawListFlags(rdram_) = 0u;
    DrawListFlagMask(rdram_) = 0xFFFFFFFFu;
    for (const auto& f : {ViewStartA, ViewStartB, ViewStartC}) f(rdram_) = 1.0f;
    // Near and far are cut to whole numbers here, and frame turns them back into floats.
    ProjectionNear(rdram_) = trunc_w(ProjectionParams(rdram_, 1).get());
    ProjectionFar(rdram_) = trunc_w(ProjectionParams(rdram_, 2).get());
    fn(func_80015E50);
    fn(func_80015E94, {1});

    // The record lies on the guest stack and may hold leftovers, so it is zeroed before the size
    // is set and func_8001A690 receives it.
    for (uint32_t off = 0; off < Process::kSize; off += 4) store<uint32_t>(rdram_, sprite_.addr() + off, 0u);
    sprite_[Process::sprite_width] = kSpriteWidth;
    sprite_[Process::sprite_height] = kSpriteHeight;
    fn(func_8001A690, {sprite_.addr()});
    // Has to follow func_8001A690: the object word was zeroed above and is set to something usable
    // by that call.
    sprite_[Process::object][GfxObject::cameraMask] = kNoteCameraMask;

    fn(func_800ACE50);
    const View<CameraRecord> camera = Cameras(rdram_, kNoteCamera);
    camera[CameraRecord::scissor_req(1)] = kNoteCameraTop;
    camera[CameraRecord::scissor_req(3)] = kNoteCameraBottom;
    camera[CameraRecord::vp_center_y] = kNoteCameraCentreY;

    FrontEndDone(rdram_) = 0;
    fn(ContPak_SetPakInitializationAttempts, {kPakAttempts});
    t_.reset_timing();
    t_.reset_clients();
}

void FrontEnd::frame() {
    fn(func_80099768);
    fn(func_800AFB28);
    fn(func_800BE510, {ProjectionFov(rdram_).get(), static_cast<float>(ProjectionNear(rdram_).get()),
                       float_bits(static_cast<float>(ProjectionFar(rdram_).get()))});
    fn(func_80032604);
    if (counter_ != kMenuOpen) {
        // Tests the held state, not a new press, so a Start button held down since earlier opens
        // the menu as soon as the waiting time is over. The menu itself is first drawn on the next
        // frame.
        if (counter_ > kFrontEndMenuAfter && LatchedPad0Absent(rdram_) != -1 && (LatchedPad0Held(rdram_) & ButtonMask_Start(rdram_)) != 0) {
            counter_ = kMenuOpen;
        } else if (counter_ >= 0 && ++counter_ == kFrontEndFrames) {
            // Ends the start screen when nobody opened the menu. The current frame is still
            // submitted, and run stops before it receives again.
            FrontEndDone(rdram_) = 1;
        }
    } else {
        menu_frame();
    }
    const bool queued = submit_frame_list(rdram_, ctx_);
    t_.read_controllers();
    fn(func_80099450);
    if (queued) t_.task_queued();
}

// Draws the menu and acts on the highlighted entry. Entries marked as not selectable are printed
// but take no cursor position.
void FrontEnd::menu_table() {
    int32_t selectable = 0;
    for_each_entry(rdram_, FrontEndMenuTable, kFrontEndMenuEntries, [&](const Entry& e) {
        place(e);
        const GuestAddr text = e[FrontEndEntry::text];
        if (e[FrontEndEntry::selectable] == 0) {
            print(rdram_, ctx_, fmt::kPlain, text);
            page(e, kPageDrawn);
            return;
        }
        // The count rises for the highlighted entry too, so it ends as the total. With the cursor
        // at 1, the second selectable entry is the highlighted one.
        if (selectable++ != menu_cursor_) {
            colour(rdram_, kColourPlain);
            print(rdram_, ctx_, fmt::kEntry, text);
            page(e, kPageDrawn);
            return;
        }
        // The highlighted entry's page runs before its text is printed, because the result picks
        // the format.
        last_result_ = page(e, kPageHighlighted);
        const bool pak_entry = e[FrontEndEntry::kind] == kPakEntryKind;
        if (pak_entry && last_result_ == kPakEmpty) {
            // Moves the cursor off an entry that cannot be used. If that entry is at position 0,
            // the next selectable one is highlighted in the same pass, since the comparison above
            // reads the changed cursor.
            menu_cursor_ = 1;
            print(rdram_, ctx_, fmt::kPakEntryEmpty, text);
        } else if (pak_entry && last_result_ == kPakChosen) {
            // The menu table is still processed while the list is open, so a later press can
            // arrive here again; the test keeps it from resetting the dialog.
            if (!note_list_) {
                note_list_ = true;
                ignore_next_ = true;
                FrontEndDialog(rdram_) = kDialogBrowse;
            }
        } else {
            colour(rdram_, kColourHighlight);
            print(rdram_, ctx_, fmt::kHighlighted, text);
        }
        colour(rdram_, kColourPlain);
    });
    // Measured on each menu frame, so navigate, which runs later, clamps the cursor to the current
    // table.
    menu_count_ = selectable;
}

// Asks whether to delete the highlighted note; choice_ is 0 for yes and 1 for no. The text is
// printed before the buttons are read, so a move shows on the next frame.
void FrontEnd::confirmation() {
    fn(func_8008EAA8, {0, kMessageRow});
    print(rdram_, ctx_, fmt::kConfirm);
    for (const auto& [format, highlighted] : {std::pair{fmt::kConfirmYes, choice_ == 0}, std::pair{fmt::kConfirmNo, choice_ != 0}}) {
        colour(rdram_, highlighted ? kColourHighlight : kColourPlain);
        print(rdram_, ctx_, format);
    }
    colour(rdram_, kColourPlain);
    const uint16_t repeat = LatchedPad0Repeat(rdram_);
    if ((repeat & ButtonMask_DLeft(rdram_)) != 0) --choice_;
    if ((repeat & ButtonMask_DRight(rdram_)) != 0) ++choice_;
    choice_ = std::clamp(choice_, 0, 1);
    // Tested after the move, so left and A in the same frame act on the new choice.
    if (!a_or_z(rdram_)) return;
    fn(func_8008EAA8, {0, kMessageRow});
    print(rdram_, ctx_, fmt::kConfirmed);
    // Either answer returns to browsing; a yes also starts the deletion.
    FrontEndDialog(rdram_) = kDialogBrowse;
    ignore_next_ = true;
    if (choice_ == 0) {
        // The cursor position serves as the note number here, while func_8000B340 takes the number
        // from the entry's `kind`. The table's selectable entries must therefore run in note order
        // from 0.
        fn(ContPak_SetFileDeleteParams, {note_cursor_});
        message_frames_ = kDeletedMessageFrames;
    }
}

// The busy text takes priority and holds the countdown, so the two message frames are still due
// when the deletion has ended.
void FrontEnd::status_line() {
    if ((ContPakStatus(rdram_) & kPakBusyDelete) != 0) {
        fn(func_8008EAA8, {0, kMessageRow});
        print(rdram_, ctx_, fmt::kPakBusy);
    } else if (message_frames_ != 0) {
        fn(func_8008EAA8, {0, kMessageRow});
        print(rdram_, ctx_, fmt::kMessage);
        --message_frames_;
    }
}

// Scrolls by moving the sprite's object and then prints the notes. It draws them while the list is
// closed too, but then without a highlight or a reaction to buttons.
void FrontEnd::note_list() {
    const Ref<float> y = sprite_[Process::object][GfxObject::pos(1)];
    // Derives the first visible row from the object's position, so no separate scroll value has to
    // be kept in step.
    const int32_t top = trunc_w(y / kNoteRowHeight);
    if (note_cursor_ < top) y -= kNoteRowHeight;
    // Counts the rows from the top one to the cursor, both included: top 2 and cursor 5 need 4
    // rows. One row of movement per frame is enough because navigate moves the cursor by at most
    // one.
    if (note_cursor_ - top + 1 > kNoteRowsShown) y += kNoteRowHeight;
    fn(func_80090754, {uint32_t{kNoteFontCleared}});
    fn(func_80090728, {uint32_t{kNoteFontFlags}});
    int32_t selectable = 0;
    for_each_entry(rdram_, FrontEndNoteTable, kFrontEndNoteEntries, [&](const Entry& e) {
        place(e);
        const GuestAddr text = e[FrontEndEntry::text];
        if (e[FrontEndEntry::selectable] == 0) {
            print(rdram_, ctx_, fmt::kNotePlain, text);
            return;
        }
        // With the list closed, the first test settles it and the count stays 0, so no entry is
        // treated as highlighted.
        if (!note_list_ || selectable++ != note_cursor_) {
            colour(rdram_, kColourPlain);
            print(rdram_, ctx_, fmt::kNote, text);
            page(e, kPageDrawn);
            return;
        }
        colour(rdram_, kColourHighlight);
        print(rdram_, ctx_, fmt::kNoteHighlighted, text);
        if (e[FrontEndEntry::page] != 0) {
            const int32_t result = page(e, kPageHighlighted);
            // Swallows the result of this one frame; the next frame's result is used.
            if (ignore_next_) {
                ignore_next_ = false;
            } else if (FrontEndDialog(rdram_) != kDialogConfirm) {
                // The page's result becomes the dialog state: 0 keeps browsing, 1 asks for
                // confirmation, 2 leaves the list.
                FrontEndDialog(rdram_) = result;
                // Preselects no, so pressing A twice in a row does not delete a note.
                choice_ = 1;
            }
        }
        colour(rdram_, kColourPlain);
    });
}

// Moves the menu cursor while the list is closed and the note cursor while it is open. During a
// confirmation neither moves, so the note in question stays the same.
void FrontEnd::navigate() {
    const uint16_t repeat = LatchedPad0Repeat(rdram_);
    auto step = [&](int32_t& cursor, int32_t count) {
        if ((repeat & ButtonMask_DUp(rdram_)) != 0) --cursor;
        if ((repeat & ButtonMask_DDown(rdram_)) != 0) ++cursor;
        // The inner max keeps the range valid for a count of 0, where the cursor simply stays at
        // 0.
        cursor = std::clamp(cursor, 0, std::max(count - 1, 0));
    };
    if (!note_list_) {
        step(menu_cursor_, menu_count_);
    } else if (FrontEndDialog(rdram_) != kDialogConfirm) {
        step(note_cursor_, note_count_);
    }
    note_count_ = static_cast<int32_t>(kPakNotes);
}

// The order matters: menu_table can open the list and confirmation can close itself, and both take
// effect on the note list drawn later in the same frame. navigate comes after the drawing, so a
// cursor move shows on the next frame.
void FrontEnd::menu_frame() {
    fn(func_8001AB84);
    menu_table();
    if (note_list_ && FrontEndDialog(rdram_) == kDialogConfirm) confirmation();
    status_line();
    fn(func_8001AC74);
    fn(func_8001ABEC, {sprite_.addr()});
    if (FrontEndDialog(rdram_) != kDialogConfirm) note_list();
    fn(func_8001ACDC, {sprite_.addr()});
    fn(func_8001ADBC, {sprite_.addr()});
    // The dialog state stays at leave after the list closes; menu_table sets it back to browse
    // when the list is opened again.
    if (FrontEndDialog(rdram_) == kDialogLeave) note_list_ = false;
    navigate();
    // The flag is raised for the next two calls and cleared after them, even if it was set before.
    GameStateFlags(rdram_) |= game_flag::kDebugOverlay;
    fn(func_80002824);
    fn(func_8001635C);
    GameStateFlags(rdram_) = static_cast<int16_t>(GameStateFlags(rdram_) & ~game_flag::kDebugOverlay);
    render_draw_lists(rdram_, ctx_);
}

void FrontEnd::finish() {
    t_.drain();
    t_.reset_timing();
    t_.reset_clients();
    // The sprite lives in this object's stack frame, so it has to be handed over before the object
    // goes out of scope.
    fn(func_8001AE90, {sprite_.addr()});
}

void FrontEnd::run() {
    start();
    // Checked before each receive, so a done flag set during a frame ends the loop without waiting
    // for another message.
    while (FrontEndDone(rdram_) == 0) {
        switch (t_.receive()) {
            case kMsgTaskDone:
                t_.task_done();
                break;
            case kMsgPreNmi:
                fn(func_800029BC);
                break;
            case kMsgRetrace:
                if (t_.tasks_in_flight() < 2) frame();
                break;
            default:
                break;
        }
    }
    finish();
}

}  // namespace

namespace game {

// Writes the note's name as two-byte characters, padded to 16 of them and closed by a zero byte,
// and returns the length with that zero. Five letters and an extension make 7 characters, 9 pads
// fill the rest, and the result is 33 bytes. A full 16-letter name with an extension takes 18
// characters, so `dest` needs room for 37.
uint32_t write_note_name(uint8_t* rdram, uint32_t note, GuestAddr dest) {
    const View<PfsNoteState> state = ContPakNoteRecords(rdram, note);
    uint32_t at = 0, chars = 0;
    auto put = [&](uint8_t code) {
        // Table entries are two bytes wide: code 0x0F reads bytes 30 and 31.
        store<uint8_t>(rdram, dest + at, load<uint8_t>(rdram, PakCharTable + 2u * code));
        store<uint8_t>(rdram, dest + at + 1, load<uint8_t>(rdram, PakCharTable + 2u * code + 1));
        at += 2;
        ++chars;
    };
    for (uint32_t i = 0; i < kNameChars; ++i) {
        const uint8_t code = load<uint8_t>(rdram, state.addr() + PfsNoteState::name.offset + i);
        if (code == kNameEnd) break;
        put(code);
    }
    const uint8_t extension = load<uint8_t>(rdram, state.addr() + PfsNoteState::extension.offset);
    if (extension != 0) {
        put(kExtensionMark);
        put(extension);
    }
    while (chars < kNameChars) put(kNamePad);
    store<uint8_t>(rdram, dest + at, 0);
    return at + 1;
}

}  // namespace game

extern "C" {

void func_8000A2C0(uint8_t* rdram, recomp_context* ctx) { FrontEnd(rdram, ctx, a0(ctx)).run(); }

// Page of the pak entry. Drawn without the highlight it returns 0 at once, so the pak is queried
// just for the highlighted entry.
void func_8000B194(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) < 0) return set_v0(ctx, 0);
    if ((ContPakStatus(rdram) & kPakStatusPlugged) == 0 || (ControllerPlugPattern(rdram) & 1u) == 0) return set_v0(ctx, kPakEmpty);
    if (call(ContPak_GetAvailableSlots, rdram, ctx) == 0) return set_v0(ctx, kPakEmpty);
    set_v0(ctx, a_or_z(rdram) ? kPakChosen : 0);
}

// Shows the free pages when the pak is plugged in and its table is valid; one of the two bits is
// not enough. The mode does not matter, and the result is 0.
void func_8000B260(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint32_t kReady = kPakStatusPlugged | kPakStatusTableValid;
    if ((ContPakStatus(rdram) & kReady) == kReady) {
        print(rdram, ctx, fmt::kPakFree, static_cast<uint32_t>(ContPakFreePages(rdram).get()));
    } else {
        print(rdram, ctx, fmt::kNoPak);
    }
    set_v0(ctx, 0);
}

// Ends the front end on A or Z. Its result 1 equals kPakChosen, but menu_table also checks the
// entry's kind before it opens the note list.
void func_8000B2DC(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) >= 0 && a_or_z(rdram)) {
        FrontEndDone(rdram) = 1;
        return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}

// Prints one note line in both modes, then reacts to buttons if highlighted. B is tested before A
// and A before Z, so one press combination gives one result.
void func_8000B340(uint8_t* rdram, recomp_context* ctx) {
    const int32_t note = Entry(rdram, a0(ctx))[FrontEndEntry::kind];
    const int32_t mode = static_cast<int32_t>(a1(ctx));
    const bool valid = note >= 0 && note < static_cast<int32_t>(kPakNotes);
    // The range test comes first so that the note state is not read with an index outside the
    // pak's notes.
    const bool exists = valid && (ContPakStatus(rdram) & kPakStatusTableValid) != 0 && ContPakNoteState(rdram, static_cast<uint32_t>(note)) == 0;
    if (exists) {
        StackFrame frame(ctx, NoteLineFrame::kSize);
        const GuestAddr name = frame.addr(NoteLineFrame::name);
        // Turns bytes into pages of 256: a size of 0x0500 shows as 5.
        const uint32_t pages = ContPakNoteRecords(rdram, static_cast<uint32_t>(note))[PfsNoteState::size] >> 8;
        write_note_name(rdram, static_cast<uint32_t>(note), name);
        print(rdram, ctx, fmt::kNoteLine, name, pages);
    } else {
        print(rdram, ctx, fmt::kNoNote);
    }
    if (mode < 0) return set_v0(ctx, 0);
    if (newly_pressed(rdram, ButtonMask_B(rdram))) return set_v0(ctx, kDialogLeave);
    // A on a line without a note does not ask for deletion and goes on to the Z test.
    if (newly_pressed(rdram, ButtonMask_A(rdram)) && exists) return set_v0(ctx, kDialogConfirm);
    if (newly_pressed(rdram, ButtonMask_Z(rdram))) {
        const int32_t index = DebugCodeIndex(rdram);
        if (index >= 0 && index < kDebugCodeMax) {
            // A matching Z press advances the code by one step, and a wrong one leaves the
            // progress as it was. With a table of 3, 1, -1, pressing Z on note 2 and then on note
            // 0 reaches the -1 and sets the start flag.
            if (load<int32_t>(rdram, DebugCodeTable + 4u * static_cast<uint32_t>(index)) == note + 1) DebugCodeIndex(rdram) = index + 1;
            const int32_t now = DebugCodeIndex(rdram);
            if (now < kDebugCodeMax && load<int32_t>(rdram, DebugCodeTable + 4u * static_cast<uint32_t>(now)) == -1) DebugStartFlag(rdram) = 1;
        }
    }
    set_v0(ctx, 0);
}

}  // extern "C"
