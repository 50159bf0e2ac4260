// The save screen's machinery and its title-side choices as tables: starting in either mode,
// state changes at once or behind the fade overlay, the end's event, handlers the table names
// without a function, the title menu's refusals, delete and copy choices, and name entry.
#include <string>

#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/residents/registry.h"
#include "menus/save_screen_fixture.h"

using namespace game;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

// Runs the save screen state by state against guest memory. A test starts the screen with begin,
// writes a state into the requested field and runs func_80083E28 to enter it, or gets there with
// pointer and button input through frame. It then reads back the state, flags, message, sounds and
// name bytes, and ends the screen with func_80083AD0 before another begin. The slot flags, the
// element rows and the handler table all live in rdram, so what one step writes is what the screen
// reads in the next.
class SaveStatesTest : public SaveScreenTest {
protected:
    // Slots: 0 holds a save, 1 is empty and usable, 2 unusable; the title menu is shown.
    void title_menu(std::array<uint16_t, 3> flags = {0xC000, 0x8000, 0}) {
        // The slot flags are written only after the menu is reached, so they replace whatever the
        // way there left in the summaries.
        begin(false);
        // ASSERT_TRUE returns from the function it stands in, which is why title_menu must return
        // void.
        ASSERT_TRUE(reach(st::kTitleMenu));
        for (uint32_t s = 0; s < 3; ++s) PakSlotSummaries(rdram, s)[PakSlotSummary::flags] = flags[s];
        // Entering the menu again gives the items the look of these slots.
        screen()[SaveScreenContext::requested] = st::kTitleMenu;
        run(func_80083E28);
    }
    // Copies the list before clearing it, so each call gives only the sounds played since the last
    // clear.
    std::vector<int32_t> sounds_now() {
        std::vector<int32_t> s = sounds();
        clear_sounds();
        return s;
    }
    // Walks the table row by row and returns a live view of the first row with this text id.
    // Without a match the row whose state is -1 comes back, so the walk ends at the table's
    // terminator; a caller asking for an unknown id compares against that row.
    View<SaveElementRow> row_of(int16_t text_id) {
        for (uint32_t i = 0;; ++i) {
            const View<SaveElementRow> r(rdram, SaveScreenElementTable + SaveElementRow::kSize * i);
            if (r[SaveElementRow::text_id] == text_id || r[SaveElementRow::state] == -1) return r;
        }
    }
};

TEST_F(SaveStatesTest, StartsInTheModeItsPairNames) {
    for (bool in_game : {false, true}) {
        SCOPED_TRACE(in_game);
        CurrentBgmId(rdram) = 0;
        // Both bits are set beforehand so that the masked check after begin can show they were
        // cleared. The expected value 1 means the low bit alone is left of the three.
        MenuModeFlags(rdram) = static_cast<int16_t>(menu_flag::kSaveDone | kMenuSkipSave);
        begin(in_game);
        EXPECT_EQ(screen_flags() & save_flag::kInGame, in_game ? save_flag::kInGame : 0);
        EXPECT_EQ(state(), in_game ? st::kCheckInGame : st::kCheckTitle);
        EXPECT_EQ(CurrentBgmId(rdram), in_game ? 0 : kTitleMusic);
        EXPECT_EQ(MenuModeFlags(rdram) & (menu_flag::kSaveDone | kMenuSkipSave | 1), 1);
        EXPECT_EQ(screen()[SaveScreenContext::message_shown], -1);
        EXPECT_EQ(screen()[SaveScreenContext::highlight_alpha], 128.0f);
        EXPECT_NE(screen()[SaveScreenContext::buffer], 0u);
        // A pak whose contents could not be read keeps the check waiting, whatever is pressed.
        ContPakRequest(rdram) = kPakInitialised;
        // The request stands at initialised while the table-valid bit is cleared. Four single
        // updates follow, one with no button, and none may move the check on.
        ContPakStatus(rdram) &= ~kPakStatusTableValid;
        for (uint16_t b : {kA, kB, kStart, uint16_t{0}}) {
            LatchedPad0Pressed(rdram) = b;
            run(func_80083700);
        }
        EXPECT_EQ(state(), in_game ? st::kCheckInGame : st::kCheckTitle);
        run(func_80083AD0);
    }
}

TEST_F(SaveStatesTest, ChangesAreMadeAtOnceOrBehindTheFade) {
    title_menu();
    // The fade overlay registered as the area entry leaves it.
    run(func_80015E50);
    // The registration must succeed (0) before func_80016074 can give the overlay's address, which
    // the loops below need to reach its process state.
    ASSERT_EQ(run(func_80015E94, {kResidentFadeOverlay}), 0);
    const GuestAddr fade = static_cast<GuestAddr>(run(func_80016074, {kResidentFadeOverlay}));
    ASSERT_NE(fade, 0u);
    // A faded change: the update is not called while it runs, the mode change comes after the
    // picture is covered, the new state is entered during the fade-in.
    ASSERT_TRUE(point(hs::kPlay));
    frame(kA);
    EXPECT_NE(screen_flags() & save_flag::kFading, 0);
    EXPECT_EQ(AreaTransitionType(rdram), kFadeTransition);
    EXPECT_EQ(state(), st::kTitleMenu);
    int frames = 0;
    // kExitFinished is set by hand before each frame, so the fade's progress does not depend on
    // the overlay finishing by itself. The limit of 50 frames turns a change that never comes into
    // a failed check instead of an endless loop.
    for (; frames < 50 && state() == st::kTitleMenu; ++frames) {
        View<Process>(rdram, fade)[Process::state] |= process_state::kExitFinished;
        frame(kA);  // presses while fading reach no handler
    }
    EXPECT_EQ(state(), st::kPlaySlot);
    // The save mode's sub mode is the state number plus 26, so it must have moved together with
    // the state.
    EXPECT_TRUE(MenuScreenMode.is(rdram, kSaveMode, 26 + st::kPlaySlot));
    // The state has changed by now but the fading bit may still be set for the fade-in, hence a
    // second wait of at most 10 frames.
    for (int i = 0; i < 10 && (screen_flags() & save_flag::kFading) != 0; ++i) {
        View<Process>(rdram, fade)[Process::state] |= process_state::kExitFinished;
        frame();
    }
    EXPECT_EQ(screen_flags() & save_flag::kFading, 0);
    EXPECT_EQ(state(), st::kPlaySlot);
    // The slot choice fades again; the delete choice's change is made at once (0x0200), in the
    // same frame, and clears the bit.
    ASSERT_TRUE(point(hs::kSlot0));
    frame(kA);
    EXPECT_EQ(state(), st::kPlaySlot);
    EXPECT_NE(screen_flags() & save_flag::kFading, 0);
    // The screen is ended while its second fade is still pending, then func_80015E50 runs without
    // func_80015E94 after it, so the second half does not register the overlay again.
    run(func_80083AD0);
    run(func_80015E50);
    title_menu();
    screen()[SaveScreenContext::requested] = st::kDeleteChoice;
    run(func_80083E28);
    ASSERT_TRUE(point(hs::kSlot0));
    frame(kA);
    EXPECT_EQ(state(), st::kDeleteConfirm);
    // Zero for both bits shows that the immediate bit was used up by the change and that no fade
    // was started in its place.
    EXPECT_EQ(screen_flags() & (save_flag::kImmediate | save_flag::kFading), 0);
    run(func_80083AD0);
}

TEST_F(SaveStatesTest, TheEndGivesTheEventOfItsOutcome) {
    // The event list is made of pairs, a flag number and the event it gives, closed by -1. Here
    // flag 9 gives 601 and flag 4 gives 602.
    poke<int16_t>(SaveScreenEventList, 9);
    poke<int16_t>(SaveScreenEventList + 2, 601);
    poke<int16_t>(SaveScreenEventList + 4, 4);
    poke<int16_t>(SaveScreenEventList + 6, 602);
    poke<int16_t>(SaveScreenEventList + 8, -1);
    struct Row {
        int16_t outcome;
        bool flag4;
        bool no_slot;
        int16_t event;
    };
    // Outcomes 1 and 2 give their fixed events, the first even though flag 4 is set. Outcome 0
    // goes by the list: with flag 4 set the pair of flag 9 is passed over and 602 results; with
    // flag 4 clear the list runs out and there is no event.
    for (const Row& r : {Row{1, true, false, kEventFailed}, Row{2, false, true, kEventNewGame}, Row{0, true, false, 602},
                         Row{0, false, false, kNoEvent}}) {
        SCOPED_TRACE(r.event);
        // The flag is set or cleared in every pass, since it would otherwise carry over from the
        // row before.
        if (r.flag4) run(func_8005F0DC, {4}); else run(func_8005F268, {4});
        begin(false);
        screen()[SaveScreenContext::outcome] = r.outcome;
        if (r.no_slot) screen()[SaveScreenContext::flags] |= save_flag::kNoSlot;
        screen()[SaveScreenContext::requested] = st::kEnd;
        run(func_80083E28);
        EXPECT_TRUE(done());
        // 5, 5 is a marker: finding 1, 1 afterwards proves that func_80083AD0 wrote the area.
        NextAreaId.set(rdram, 5, 5);
        run(func_80083AD0);
        EXPECT_EQ(EventNumber(rdram), r.event);
        EXPECT_TRUE(NextAreaId.is(rdram, 1, 1));
        EXPECT_EQ((MenuModeFlags(rdram) & kMenuSkipSave) != 0, r.no_slot);
    }
}

TEST_F(SaveStatesTest, AHandlerTheTableNamesWithoutAFunctionIsSkippedWithOneWarning) {
    // The entries are replaced before begin because kCheckTitle is the state the title mode starts
    // in. Five frames meet both addresses repeatedly, yet the expected count is 2, one warning for
    // each address.
    SaveScreenStateTable(rdram, st::kCheckTitle)[SaveStateHandlers::draw] = 0x80001234u;
    SaveScreenStateTable(rdram, st::kCheckTitle)[SaveStateHandlers::update] = 0x80001238u;
    ::testing::internal::CaptureStderr();
    begin(false);
    for (int i = 0; i < 5; ++i) frame();
    const std::string err = ::testing::internal::GetCapturedStderr();
    size_t count = 0;
    // Each search starts one character after the last match, so the same warning is not counted
    // twice.
    for (size_t at = err.find("is no game function"); at != std::string::npos; at = err.find("is no game function", at + 1)) ++count;
    EXPECT_EQ(count, 2u) << err;
    // Without its update the state stays; the screen runs on.
    EXPECT_EQ(state(), st::kCheckTitle);
    EXPECT_FALSE(done());
    run(func_80083AD0);
}

TEST_F(SaveStatesTest, TitleMenuItemsAndTheirRefusals) {
    struct Row {
        std::array<uint16_t, 3> flags;
        uint16_t item;
        int16_t next;
        int16_t delete_colour, copy_colour;
        int16_t message;  // -1 none
    };
    // Delete needs one slot with a save. Copy also needs a second usable slot, whether empty
    // (0x8000) or holding a save (0xC000): with {0xC000, 0, 0} delete opens but copy is refused
    // with message 43. With no save at all both are refused with message 42. Colour 129 marks a
    // refused item, 128 an open one.
    const Row rows[] = {
        {{0, 0x8000, 0x8000}, hs::kDelete, st::kTitleMenu, 129, 129, 42},
        {{0, 0x8000, 0x8000}, hs::kCopy, st::kTitleMenu, 129, 129, 42},
        {{0xC000, 0, 0}, hs::kCopy, st::kTitleMenu, 128, 129, 43},
        {{0xC000, 0, 0}, hs::kDelete, st::kDeleteChoice, 128, 129, -1},
        {{0xC000, 0xC000, 0}, hs::kCopy, st::kCopySource, 128, 128, -1},
        {{0xC000, 0x8000, 0}, hs::kCopy, st::kCopySource, 128, 128, -1},
        {{0, 0, 0}, hs::kPlayWithoutSaving, st::kFirstName, 129, 129, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.item) + " with " + std::to_string(r.flags[0]) + "/" + std::to_string(r.flags[1]));
        title_menu(r.flags);
        EXPECT_EQ(row_of(2)[SaveElementRow::colour], r.delete_colour);
        EXPECT_EQ(row_of(3)[SaveElementRow::colour], r.copy_colour);
        EXPECT_EQ(row_of(3)[SaveElementRow::flags], r.copy_colour == 128 ? 1 : 3);
        // Cleared here so that the exact comparison below sees only the sound of the choice, not
        // those from entering the menu.
        clear_sounds();
        ASSERT_TRUE(choose(r.item, r.next));
        if (r.message >= 0) {
            EXPECT_EQ(sounds_now(), std::vector<int32_t>{save_sound::kRefused});
            EXPECT_EQ(screen()[SaveScreenContext::message_shown], r.message);
            dismiss();
        } else {
            EXPECT_EQ(sounds_now(), std::vector<int32_t>{save_sound::kConfirm});
        }
        // These two bits are what the name entry's way back depends on: with both set, B on an
        // empty name returns to the title menu.
        if (r.item == hs::kPlayWithoutSaving) {
            EXPECT_NE(screen_flags() & save_flag::kNoSlot, 0);
            EXPECT_NE(screen()[SaveScreenContext::op_flags] & save_op::kFromTitleMenu, 0);
        }
        run(func_80083AD0);
    }
}

TEST_F(SaveStatesTest, SlotChoicesOfPlayDeleteAndCopy) {
    struct Row {
        int16_t state;
        uint32_t slot;
        int16_t next;
        int16_t message;
    };
    // Each state is tried with a slot holding a save, an empty one and an unusable one. The
    // unusable slot gives message 28 everywhere. The empty one leads to name entry when playing,
    // but is refused with 35 where a save is needed.
    const Row rows[] = {
        {st::kPlaySlot, 0, st::kOptions, -1},          {st::kPlaySlot, 1, st::kFirstName, -1},
        {st::kPlaySlot, 2, st::kPlaySlot, 28},         {st::kDeleteChoice, 0, st::kDeleteConfirm, -1},
        {st::kDeleteChoice, 1, st::kDeleteChoice, 35}, {st::kDeleteChoice, 2, st::kDeleteChoice, 28},
        {st::kCopySource, 0, st::kCopyDestination, -1}, {st::kCopySource, 1, st::kCopySource, 35},
        {st::kCopySource, 2, st::kCopySource, 28},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.state) + " slot " + std::to_string(r.slot));
        title_menu();
        screen()[SaveScreenContext::requested] = r.state;
        run(func_80083E28);
        ASSERT_TRUE(reach(r.state));
        ASSERT_TRUE(choose(static_cast<uint16_t>(hs::kSlot0 + r.slot), r.next));
        if (r.message >= 0) { EXPECT_EQ(screen()[SaveScreenContext::message_shown], r.message); }
        dismiss();
        run(func_80083AD0);
    }
    // The copy's destination: the source itself is refused (message 39) after being taken.
    title_menu({0xC000, 0xC000, 0});
    // Slot 1 is chosen first as the source and then again as the destination, so the state stays
    // at the destination choice.
    ASSERT_TRUE(choose(hs::kCopy, st::kCopySource));
    ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kCopyDestination));
    ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kCopyDestination));
    EXPECT_EQ(screen()[SaveScreenContext::message_shown], 39);
    EXPECT_EQ(screen()[SaveScreenContext::copy_destination], 1);
    dismiss();
    frame();
    ASSERT_TRUE(choose(hs::kSlot0 + 2, st::kCopyDestination));
    EXPECT_EQ(screen()[SaveScreenContext::message_shown], 28);
    dismiss();
    frame();
    // Back from the delete confirmation's 0x4000 goes straight to the title menu.
    ASSERT_TRUE(press_and_reach(kB, st::kCopySource));
    ASSERT_TRUE(press_and_reach(kB, st::kTitleMenu));
    ASSERT_TRUE(choose(hs::kDelete, st::kDeleteChoice));
    ASSERT_TRUE(choose(hs::kSlot0, st::kDeleteConfirm));
    ASSERT_TRUE(choose(hs::kOk, st::kTitleMenu));
    run(func_80083AD0);
}

TEST_F(SaveStatesTest, NameEntryPlacesBacksOutAndCompletes) {
    struct Back {
        bool no_slot, from_menu;
        int16_t to;
    };
    // Without kNoSlot, B goes back to the slot choice. With it, kFromTitleMenu decides between the
    // title menu and the pak problem state.
    for (const Back& b : {Back{false, false, st::kPlaySlot}, Back{true, true, st::kTitleMenu}, Back{true, false, st::kPakProblem}}) {
        SCOPED_TRACE(b.to);
        title_menu();
        // Both flag words are overwritten whole, so no bit left by title_menu can choose the way
        // back.
        screen()[SaveScreenContext::flags] = static_cast<uint16_t>(b.no_slot ? save_flag::kNoSlot : 0);
        screen()[SaveScreenContext::op_flags] = static_cast<uint16_t>(b.from_menu ? save_op::kFromTitleMenu : 0);
        run(func_8008C0D8, {screen().addr_of(SaveScreenContext::working)});
        screen()[SaveScreenContext::requested] = st::kFirstName;
        run(func_80083E28);
        ASSERT_TRUE(reach(st::kFirstName));
        type({3});
        // B takes the last character back first, then leaves.
        ASSERT_TRUE(press_and_reach(kB, st::kFirstName));
        // 0xFF marks an empty place; the five characters of the first name lie at 0x10 to 0x14 of
        // the screen record.
        EXPECT_EQ(peek<uint8_t>(screen().addr() + 0x10), 0xFF);
        ASSERT_TRUE(press_and_reach(kB, b.to));
        run(func_80083AD0);
    }
    // Placing: the fifth completes the name; a sixth (on return) replaces the fifth; the second
    // set stores c + 87; an empty name confirmed is the default one.
    title_menu();
    run(func_8008C0D8, {screen().addr_of(SaveScreenContext::working)});
    screen()[SaveScreenContext::requested] = st::kFirstName;
    run(func_80083E28);
    ASSERT_TRUE(reach(st::kFirstName));
    type({1, 2, 3, 4});
    EXPECT_EQ(state(), st::kFirstName);
    ASSERT_TRUE(point(hs::kCharacterSet));
    frame(kA);
    type({5});
    ASSERT_TRUE(reach(st::kFirstNameConfirm));
    // The fifth character is typed after the set was switched, so 5 is stored as 5 + 87 = 92 while
    // the first four stay as typed.
    EXPECT_EQ(peek_bytes(screen().addr() + 0x10, 5), (std::vector<uint8_t>{1, 2, 3, 4, 92}));
    EXPECT_EQ(peek_bytes(NameString1, 3), (std::vector<uint8_t>{0xB0, 0xA2, 0xB0}));
    ASSERT_TRUE(choose(hs::kNo, st::kFirstName));
    type({6});
    ASSERT_TRUE(reach(st::kFirstNameConfirm));
    // The name is still full after the return, so 6 overwrites the last place, 0x10 + 4. The
    // second set is still in use: 6 + 87 = 93.
    EXPECT_EQ(peek<uint8_t>(screen().addr() + 0x14), 93);
    ASSERT_TRUE(choose(hs::kNo, st::kFirstName));
    // Five presses match the five characters; one more on an empty name would leave the state. The
    // 0xFF bytes are then written by hand, so the confirmation starts from an empty name in any
    // case.
    for (int i = 0; i < 5; ++i) frame(kB);
    ASSERT_TRUE(reach(st::kFirstName));
    for (uint32_t i = 0; i < 5; ++i) poke<uint8_t>(screen().addr() + 0x10 + i, 0xFF);
    ASSERT_TRUE(press_and_reach(kStart, st::kFirstNameConfirm));
    EXPECT_EQ(peek_bytes(screen().addr() + 0x10, 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    run(func_80083AD0);
}

}  // namespace
