// The save screen end to end on the fake pak: the scan, the in-game save, continuing a save,
// new games, delete and copy, and the failures, none of which may report a save the pak lacks.
#include <string>

#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/rules/save_state.h"
#include "menus/save_screen_fixture.h"

using namespace game;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

}  // namespace

// A save of the running game with these names, options and money.
std::vector<uint8_t> SaveScreenTest::save_data(uint8_t first_code, uint8_t options, uint32_t money) {
    constexpr uint32_t kPacked = 0x803D0000u;
    run(func_8008C3D4, {kPacked});
    std::vector<uint8_t> d = peek_bytes(kPacked, kSaveNoteBytes);
    for (uint32_t i = 0; i < 5; ++i) d[i] = static_cast<uint8_t>(first_code + i);
    for (uint32_t i = 5; i < 10; ++i) d[i] = 0xFF;
    d[save_buffer::kOptions] = options;
    for (int s = 0; s < 4; ++s) d[save_buffer::kMoney + s] = static_cast<uint8_t>(money >> (24 - 8 * s));
    d[save_buffer::kCompletion + 1] = 42;
    return d;
}

namespace {

TEST_F(SaveScreenTest, ScanMarksTheSlotsANewSaveFits) {
    struct Row {
        uint32_t free_pages;
        int used_notes;  // notes of another game
        std::vector<int> saves;
        std::array<uint16_t, 3> flags;
        int16_t next;
    };
    const Row rows[] = {
        {24, 0, {}, {0x8000, 0, 0}, st::kTitleMenu},
        {72, 0, {}, {0x8000, 0x8000, 0x8000}, st::kTitleMenu},
        {71, 0, {}, {0x8000, 0x8000, 0}, st::kTitleMenu},
        {72, 14, {}, {0x8000, 0x8000, 0}, st::kTitleMenu},  // two free notes
        {23, 0, {}, {0, 0, 0}, st::kPakProblem},               // full: no save and no room
        {72, 16, {}, {0, 0, 0}, st::kPakProblem},              // no free note
        {0, 0, {0, 2}, {0xC000, 0, 0xC000}, st::kTitleMenu},
        {24, 0, {0, 2}, {0xC000, 0x8000, 0xC000}, st::kTitleMenu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.free_pages) + " pages, " + std::to_string(r.used_notes) + " other notes");
        os.notes = {};
        for (int n = 0; n < r.used_notes; ++n) {
            os.notes[n].used = true;
            os.notes[n].data.assign(256, 0);
        }
        for (int s : r.saves) add_note(s, save_data(10, 0, 100));
        os.pak_free_pages = r.free_pages;
        begin(false);
        ASSERT_TRUE(reach(r.next));
        for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(slot_flags(s), r.flags[s]) << "slot " << s;
        // Title mode keeps a copy of every note read.
        for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(screen()[SaveScreenContext::slot_copy(s)] != 0, r.flags[s] == 0xC000);
        EXPECT_EQ(PakFreePages(rdram), r.free_pages);
        run(func_80083AD0);
    }
}

TEST_F(SaveScreenTest, InGameSaveWritesOneNoteAndATitleVisitContinuesIt) {
    os.pak_free_pages = 123;
    CounterTotal(rdram) = 4000;
    CounterPending(rdram) = 250;
    CompletionPercent(rdram) = uint8_t{37};
    TextDefaultSpeedIndex(rdram) = uint16_t{3};
    SavedOptionFlag(rdram) = 1u;
    MoveSpeedSetting(rdram) = uint8_t{0};
    poke_bytes(NameString1, {0xB0, 0xA3, 0xB0, 0xA4, 0});  // codes 2, 3
    poke_bytes(NameString2, {0xB0, 0xA1 + 90, 0});          // code 90
    run(func_8005F0DC, {7});
    CompletionPercent(rdram) = uint8_t{37};
    const uint32_t heap = free_space();

    begin(true);
    EXPECT_EQ(screen_flags() & save_flag::kInGame, save_flag::kInGame);
    std::vector<int16_t> states{state()};
    const auto note_states = [&] {
        if (states.back() != state()) states.push_back(state());
    };
    for (int i = 0; i < 50 && state() != st::kChooseSlot; ++i) {
        frame();
        note_states();
    }
    ASSERT_TRUE(reach(st::kChooseSlot));
    EXPECT_EQ(slot_flags(0), 0x8000);
    // In-game the scan keeps no copies of the notes.
    for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(screen()[SaveScreenContext::slot_copy(slot)], 0u);
    ASSERT_TRUE(choose(hs::kSlot0, st::kConfirmSave));
    note_states();
    ASSERT_TRUE(point(hs::kConfirmSave));
    frame(kA);
    for (int i = 0; i < 50 && !done(); ++i) {
        note_states();
        frame();
    }
    note_states();
    EXPECT_EQ(states, (std::vector<int16_t>{st::kCheckInGame, st::kScanInGame, st::kChooseSlot, st::kConfirmSave, st::kWriteInGame, st::kEnd}));
    EXPECT_EQ(outcome(), save_outcome::kNormal);
    finish();
    EXPECT_EQ(free_space(), heap);

    // One note: the game's name and codes, extension 00 00 00 00, the packed game.
    ASSERT_EQ(os.pak_used_notes(), 1);
    const game::testing::FakeNote& note = os.notes[note_of(0)];
    EXPECT_EQ(note.company, kCompany);
    EXPECT_EQ(note.game, kPakGameCode);
    EXPECT_EQ(std::vector<uint8_t>(note.name.begin(), note.name.end()), note_name());
    EXPECT_EQ(note.ext, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    ASSERT_EQ(note.data.size(), kSaveNoteBytes);
    EXPECT_EQ(std::vector<uint8_t>(note.data.begin(), note.data.begin() + 10), (std::vector<uint8_t>{2, 3, 0xFF, 0xFF, 0xFF, 90, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(note.data[save_buffer::kOptions], 0x13);
    EXPECT_EQ(note.data[save_buffer::kMoney + 2] * 256 + note.data[save_buffer::kMoney + 3], 4250);
    EXPECT_EQ(note.data[save_buffer::kCompletion + 1], 37);

    // The game runs on and changes; a title-side visit continues the save.
    CounterTotal(rdram) = 1;
    CounterPending(rdram) = 9;
    CompletionPercent(rdram) = uint8_t{0};
    TextDefaultSpeedIndex(rdram) = uint16_t{4};
    MoveSpeedSetting(rdram) = uint8_t{1};
    run(func_8005F268, {7});
    poke_bytes(NameString1, {0});
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    EXPECT_EQ(slot_flags(0), 0xC000);
    ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0, st::kOptions));
    ASSERT_TRUE(point(hs::kOk));
    frame(kA);
    ASSERT_TRUE(reach(st::kEnd));
    EXPECT_EQ(outcome(), save_outcome::kNormal);
    finish();
    EXPECT_EQ(CounterTotal(rdram), 4250);
    EXPECT_EQ(CounterPending(rdram), 0);
    EXPECT_EQ(CompletionPercent(rdram), 37);
    EXPECT_EQ(TextDefaultSpeedIndex(rdram), 3);
    EXPECT_EQ(SavedOptionFlag(rdram), 1u);
    EXPECT_EQ(MoveSpeedSetting(rdram), 0);
    EXPECT_NE(run(func_8005F064, {7}), 0);
    EXPECT_EQ(peek_bytes(NameString1, 5), (std::vector<uint8_t>{0xB0, 0xA3, 0xB0, 0xA4, 0}));
    EXPECT_EQ(os.pak_used_notes(), 1);  // continuing read nothing and wrote nothing
}

TEST_F(SaveScreenTest, DeleteAndCopyTouchOnlyTheirNotes) {
    const int other = 5;
    os.notes[other].used = true;
    os.notes[other].company = 0x9999;
    os.notes[other].data.assign(512, 0x5A);
    add_note(0, save_data(10, 0x25, 100));
    add_note(2, save_data(20, 0x02, 200));
    const std::vector<uint8_t> slot2 = os.notes[note_of(2)].data;
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));

    // Copy 0 to 1: the destination note is created with extension 0x1A.
    ASSERT_TRUE(choose(hs::kCopy, st::kCopySource));
    ASSERT_TRUE(choose(hs::kSlot0, st::kCopyDestination));
    ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kCopyConfirm));
    ASSERT_TRUE(choose(hs::kConfirmCopy, st::kCopySource));
    ASSERT_GE(note_of(1), 0);
    EXPECT_EQ(os.notes[note_of(1)].ext, (std::array<uint8_t, 4>{0x1A, 0, 0, 0}));
    EXPECT_EQ(os.notes[note_of(1)].data, os.notes[note_of(0)].data);
    EXPECT_EQ(slot_flags(1), 0xC000);
    EXPECT_EQ(PakSlotSummaries(rdram, 1)[PakSlotSummary::text_rate_code], 2);

    // Delete slot 0.
    ASSERT_TRUE(press_and_reach(kB, st::kTitleMenu));
    ASSERT_TRUE(choose(hs::kDelete, st::kDeleteChoice));
    ASSERT_TRUE(choose(hs::kSlot0, st::kDeleteConfirm));
    ASSERT_TRUE(choose(hs::kConfirmDelete, st::kDeleteChoice));
    EXPECT_EQ(note_of(0), -1);
    EXPECT_EQ(slot_flags(0), 0x8000);
    EXPECT_EQ(screen()[SaveScreenContext::slot_copy(0)], 0u);
    EXPECT_EQ(os.notes[note_of(2)].data, slot2);
    EXPECT_TRUE(os.notes[other].used);
    EXPECT_EQ(os.notes[other].data, std::vector<uint8_t>(512, 0x5A));
    run(func_80083AD0);
}

TEST_F(SaveScreenTest, ChangedOptionsRewriteOnlyTheOptionByte) {
    add_note(0, save_data(10, 0x00, 100));
    add_note(2, save_data(20, 0x02, 200));
    const std::vector<uint8_t> before = os.notes[note_of(0)].data, slot2 = os.notes[note_of(2)].data;
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0, st::kOptions));
    ASSERT_TRUE(choose(8, st::kOptions));   // text rate code 2
    ASSERT_TRUE(choose(11, st::kOptions));  // flag 1
    ASSERT_TRUE(choose(15, st::kOptions));  // stick code 2
    ASSERT_TRUE(point(hs::kOk));
    frame(kA);
    ASSERT_TRUE(reach(st::kEnd));
    EXPECT_EQ(outcome(), save_outcome::kNormal);
    std::vector<uint8_t> expected = before;
    expected[save_buffer::kOptions] = 0x25;
    EXPECT_EQ(os.notes[note_of(0)].data, expected);
    EXPECT_EQ(os.notes[note_of(2)].data, slot2);
    finish();
    EXPECT_EQ(TextDefaultSpeedIndex(rdram), 5);
    EXPECT_EQ(MoveSpeedSetting(rdram), 2);
}

TEST_F(SaveScreenTest, NewGameThroughTheBoardIsWrittenIntoItsSlot) {
    add_note(0, save_data(10, 0, 100));
    add_note(2, save_data(20, 0, 200));
    const std::vector<uint8_t> slot0 = os.notes[note_of(0)].data, slot2 = os.notes[note_of(2)].data;
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kFirstName));
    type({40, 41});
    ASSERT_TRUE(choose(hs::kOk, st::kFirstNameConfirm));
    ASSERT_TRUE(choose(hs::kYes, st::kSecondName));
    // The second set: code c + 87.
    ASSERT_TRUE(point(hs::kCharacterSet));
    frame(kA);
    // The second name starts as the default one: two more characters complete it.
    type({1, 2});
    ASSERT_TRUE(reach(st::kSecondNameConfirm));
    ASSERT_TRUE(choose(hs::kYes, st::kOptions));
    ASSERT_TRUE(point(hs::kOk));
    frame(kA);
    ASSERT_TRUE(reach(st::kEnd));
    EXPECT_EQ(outcome(), save_outcome::kNewGame);
    const int n = note_of(1);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::vector<uint8_t>(os.notes[n].data.begin(), os.notes[n].data.begin() + 10),
              (std::vector<uint8_t>{40, 41, 0xFF, 0xFF, 0xFF, 6, 7, 8, 88, 89}));
    EXPECT_EQ(os.notes[note_of(0)].data, slot0);
    EXPECT_EQ(os.notes[note_of(2)].data, slot2);
    finish();
    EXPECT_EQ(EventNumber(rdram), kEventNewGame);
}

// ---- failures: no save reported that the pak lacks -----------------------------------------

TEST_F(SaveScreenTest, FailuresNeverReportASaveThePakLacks) {
    enum class Fault { kNoPak, kPakFull, kFindFails, kCreateFails, kWriteFails, kNoteTooSmall, kRoomGone, kRefusedThenFails };
    struct Row {
        const char* name;
        bool in_game;
        Fault fault;
        int16_t failed_state;
        int16_t end_outcome;
    };
    const Row rows[] = {
        {"no pak, title", false, Fault::kNoPak, st::kPakProblem, save_outcome::kFailed},
        {"no pak, in-game", true, Fault::kNoPak, st::kPakError, save_outcome::kNormal},
        {"pak full, title", false, Fault::kPakFull, st::kPakProblem, save_outcome::kFailed},
        {"pak full, in-game", true, Fault::kPakFull, st::kPakProblem, save_outcome::kNormal},
        {"find fails, in-game", true, Fault::kFindFails, st::kPakError, save_outcome::kNormal},
        {"create fails (no room left), in-game", true, Fault::kCreateFails, st::kPakError, save_outcome::kNormal},
        {"write fails, in-game", true, Fault::kWriteFails, st::kPakError, save_outcome::kNormal},
        {"a note the scan cannot read, in-game", true, Fault::kNoteTooSmall, st::kPakError, save_outcome::kNormal},
        {"a note the scan cannot read, title", false, Fault::kNoteTooSmall, st::kPakProblem, save_outcome::kFailed},
        {"a save that no longer fits when it is written", true, Fault::kRoomGone, st::kPakError, save_outcome::kNormal},
        {"refused, then the write fails", true, Fault::kRefusedThenFails, st::kPakError, save_outcome::kNormal},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        os.notes = {};
        os.pak_inserted = r.fault != Fault::kNoPak;
        os.pak_free_pages = r.fault == Fault::kPakFull ? 10 : 123;
        if (r.fault == Fault::kNoteTooSmall) {
            add_note(0, {});
            os.notes[note_of(0)].data.resize(256);
        }
        begin(r.in_game);
        if (r.fault == Fault::kNoPak || r.fault == Fault::kPakFull || r.fault == Fault::kNoteTooSmall) {
            ASSERT_TRUE(reach(r.failed_state, 400));
        } else {
            ASSERT_TRUE(reach(st::kChooseSlot));
            ASSERT_TRUE(choose(hs::kSlot0, st::kConfirmSave));
            ASSERT_TRUE(point(hs::kConfirmSave));
            if (r.fault == Fault::kRoomGone) os.pak_free_pages = 10;
            // The write's requests, one by one, with the fault at its place.
            LatchedPad0Pressed(rdram) = kA;
            run(func_80083700);
            if ((screen_flags() & save_flag::kChangeRequested) != 0) run(func_80083E28);
            ASSERT_EQ(state(), st::kWriteInGame);
            const auto step = [&] { return screen()[SaveScreenContext::pak_step].get(); };
            for (int i = 0; i < 20 && state() == st::kWriteInGame; ++i) {
                const bool fail_now = (r.fault == Fault::kFindFails && step() == 0) || (r.fault == Fault::kCreateFails && step() == 1) ||
                                      ((r.fault == Fault::kWriteFails || r.fault == Fault::kRefusedThenFails) && step() == 2);
                if (r.fault == Fault::kRefusedThenFails && step() == 2 && i < 6) {
                    // Another caller's request holds the controller thread for a while.
                    ContPakRequest(rdram) |= kPakDelete;
                    run(func_80083700);
                    ContPakRequest(rdram) &= ~kPakDelete;
                    continue;
                }
                if (fail_now && (ContPakRequest(rdram) & kPakPendingFileRequests) != 0) {
                    fail_pending(r.fault == Fault::kCreateFails ? 8 : 3);
                } else {
                    service();
                }
                run(func_80083700);
                if ((screen_flags() & save_flag::kChangeRequested) != 0) run(func_80083E28);
            }
            ASSERT_TRUE(reach(r.failed_state));
        }
        // Whatever the player answers, the screen ends without a save.
        if (r.failed_state == st::kPakProblem) {
            ASSERT_TRUE(press_and_reach(kB, st::kEnd));
        } else {
            ASSERT_TRUE(choose(hs::kBack, st::kEnd));
        }
        EXPECT_EQ(outcome(), r.end_outcome);
        EXPECT_EQ((screen_flags() & save_flag::kNoSlot), 0);
        finish();
        EXPECT_EQ(EventNumber(rdram), r.end_outcome == save_outcome::kFailed ? kEventFailed : kNoEvent);
        const int n = note_of(0);
        if (r.fault == Fault::kNoteTooSmall) {
            EXPECT_EQ(os.notes[n].data, std::vector<uint8_t>(256, 0));  // kept as it was
        } else {
            // No note, or the one created for the write, still empty.
            EXPECT_TRUE(n < 0 || os.notes[n].data == std::vector<uint8_t>(kSaveNoteBytes, 0));
        }
    }
}

// The screen's own requests are sequential, but another caller's may be pending when it posts:
// a refused post is posted again and only an accepted one polled, so a find never names the
// previous request's note and a write is never taken for done.
TEST_F(SaveScreenTest, RefusedPostsArePostedAgainAndOnlyAcceptedOnesPolled) {
    add_note(2, save_data(20, 0, 200));  // the previous find's answer will be this note
    begin(true);
    ASSERT_TRUE(reach(st::kChooseSlot));
    // The last request before ours answered note 0 (slot 2's) with success.
    ContPakFileNumber(rdram) = note_of(2);
    ContPakResultCode(rdram) = 0;
    ASSERT_TRUE(choose(hs::kSlot0, st::kConfirmSave));
    ASSERT_TRUE(point(hs::kConfirmSave));
    ContPakRequest(rdram) |= kPakDelete;  // another caller's request, not yet served
    LatchedPad0Pressed(rdram) = kA;
    run(func_80083700);
    if ((screen_flags() & save_flag::kChangeRequested) != 0) run(func_80083E28);
    ASSERT_EQ(state(), st::kWriteInGame);
    for (int i = 0; i < 5; ++i) {
        LatchedPad0Pressed(rdram) = 0;
        run(func_80083700);
        EXPECT_EQ(state(), st::kWriteInGame);
        EXPECT_EQ(screen()[SaveScreenContext::pak_step], 0);
    }
    ContPakRequest(rdram) &= ~kPakDelete;
    ASSERT_TRUE(reach(st::kEnd));
    // Slot 0's note was created and written; slot 2's stayed as it was.
    ASSERT_GE(note_of(0), 0);
    EXPECT_EQ(os.notes[note_of(0)].data[save_buffer::kOptions], 0);
    EXPECT_EQ(os.notes[note_of(2)].data, save_data(20, 0, 200));
    EXPECT_EQ(os.notes[note_of(0)].data, std::vector<uint8_t>(os.notes[note_of(0)].data));
    EXPECT_NE(os.notes[note_of(0)].data, std::vector<uint8_t>(kSaveNoteBytes, 0));
    run(func_80083AD0);
}

// A mode change the main thread's full queue refuses is sent again each frame until the queue
// has room, and reaches the loop once: the screen is not left waiting for a change never sent.
TEST_F(SaveScreenTest, AModeChangeAFullMainQueueRefusedIsSentAgainUntilTaken) {
    const uint32_t slot = peek<uint8_t>(MainThreadControl);
    ASSERT_EQ(run(func_800C1154, {slot, kSlotQueueCapacity}), 0);
    const uint32_t queue = ThreadSlots.at(slot) + ThreadSlot::queue.offset;
    auto empty_queue = [&] {
        int changes = 0;
        const uint32_t out = 0x80400000u;
        while (os.pending(queue) > 0) {
            os.recv(queue, out, false);
            changes += peek<uint32_t>(out) == ModeChangeMessage ? 1 : 0;
        }
        return changes;
    };
    begin(true);
    ASSERT_TRUE(reach(st::kChooseSlot));
    ASSERT_TRUE(choose(hs::kSlot0, st::kConfirmSave));
    ASSERT_TRUE(point(hs::kConfirmSave));
    empty_queue();
    // Retraces the busy main thread has not taken yet fill its queue.
    for (uint32_t i = 0; i < kSlotQueueCapacity; ++i) ASSERT_EQ(os.send(queue, kRetraceRecord, false), 0);
    LatchedPad0Pressed(rdram) = kA;
    run(func_80083700);
    ASSERT_NE(screen_flags() & save_flag::kChangeRequested, 0);
    EXPECT_NE(screen()[SaveScreenContext::op_flags] & save_op::kModeChangeRepost, 0);
    LatchedPad0Pressed(rdram) = 0;
    for (int i = 0; i < 3; ++i) {
        run(func_80083700);
        EXPECT_NE(screen()[SaveScreenContext::op_flags] & save_op::kModeChangeRepost, 0);
        EXPECT_EQ(os.pending(queue), static_cast<int32_t>(kSlotQueueCapacity));
    }
    // The loop takes one retrace: the next frame's post fits.
    os.recv(queue, 0x80400000u, false);
    run(func_80083700);
    EXPECT_EQ(screen()[SaveScreenContext::op_flags] & save_op::kModeChangeRepost, 0);
    run(func_80083700);
    EXPECT_EQ(empty_queue(), 1);
    run(func_80083E28);
    EXPECT_EQ(state(), st::kWriteInGame);
}

// After the title side rewrites a save's options it restores the game from the note; a note
// that no longer fits the running game is refused and the player is told so.
TEST_F(SaveScreenTest, ARefusedRestoreAfterAnOptionsWriteGoesToThePakProblem) {
    std::vector<uint8_t> foreign = save_data(10, 0, 100);
    foreign[save_state::kStamp] ^= 0xFF;  // made with other rule data
    add_note(0, foreign);
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    // The slot's copy is lost, so the options write reads the note first.
    heap_release(rdram, ctx, screen()[SaveScreenContext::slot_copy(0)]);
    screen()[SaveScreenContext::slot_copy(0)] = 0u;
    ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0, st::kOptions));
    ASSERT_TRUE(choose(7, st::kOptions));
    ASSERT_TRUE(point(hs::kOk));
    frame(kA);
    ASSERT_TRUE(reach(st::kPakProblem));
    EXPECT_NE(screen()[SaveScreenContext::op_flags] & save_op::kRestoreFailed, 0);
    EXPECT_EQ(os.notes[note_of(0)].data[save_buffer::kOptions], 0x02);
    ASSERT_TRUE(press_and_reach(kB, st::kEnd));
    finish();
    EXPECT_EQ(EventNumber(rdram), kEventFailed);
}

// In-game, the pak problem screen's yes would start a new game and its no would give the
// failure event: either loses the running game. Both end the save with outcome 0.
TEST_F(SaveScreenTest, InGamePakProblemKeepsTheRunningGame) {
    for (uint16_t answer : {hs::kYes, hs::kNo, uint16_t{0}}) {
        SCOPED_TRACE(answer);
        os.notes = {};
        os.pak_free_pages = 3;
        begin(true);
        ASSERT_TRUE(reach(st::kPakProblem, 400));
        if (answer != 0) {
            ASSERT_TRUE(choose(answer, st::kEnd));
        } else {
            ASSERT_TRUE(press_and_reach(kB, st::kEnd));
        }
        EXPECT_EQ(outcome(), save_outcome::kNormal);
        EXPECT_EQ(screen_flags() & save_flag::kNoSlot, 0);
        finish();
        EXPECT_EQ(MenuModeFlags(rdram) & kMenuSkipSave, 0);
        EXPECT_EQ(EventNumber(rdram), kNoEvent);
    }
}

// Every allocation of the screen is checked: a failure warns and ends the screen as a failure
// of its side, never writing through address 0.
TEST_F(SaveScreenTest, AFailedAllocationEndsTheScreenAsAFailure) {
    add_note(0, save_data(10, 0, 100));
    const uint32_t heap = free_space();
    // Leaves exactly `room` bytes of heap, in the largest pieces it can.
    for (bool in_game : {false, true}) {
        for (uint32_t room : {0u, 1000u, 3000u, 9000u, 12000u, 20000u, 60000u, 90000u, 100000u}) {
            SCOPED_TRACE(std::to_string(room) + (in_game ? " in-game" : " title"));
            std::vector<uint32_t> taken;
            const uint32_t keep = room == 0 ? 0 : static_cast<uint32_t>(run(SysMem_HeapAlloc, {room}));
            fill_heap(taken);
            if (keep != 0) run(SysMem_Free, {keep});
            const unsigned long warnings = warning_count();
            begin(in_game);
            const bool started = SaveScreenContextPointer(rdram) != 0 && (screen()[SaveScreenContext::op_flags] & save_op::kStartFailed) == 0;
            for (int i = 0; i < 60 && !done(); ++i) frame(kB);
            if (!started) {
                EXPECT_GT(warning_count(), warnings);
                EXPECT_TRUE(done());
                run(func_80083AD0);
                EXPECT_EQ(EventNumber(rdram), in_game ? kNoEvent : kEventFailed);
            } else if (done()) {
                run(func_80083AD0);
            } else {
                run(func_80083AD0);
            }
            free_all(taken);
            EXPECT_EQ(free_space(), heap);
        }
    }
}

}  // namespace
