// The save screen's services one by one, as tables of cases: the cursor and hotspots, the
// input filter, the message feeder, names and codes, the options byte, the slots and the
// name and copy lines.
#include <string>

#include "game/graphics/display_list.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/world/message_window.h"
#include "menus/save_screen_fixture.h"

using namespace game;
namespace st = save_state_no;

namespace {

// Drives guest routines through run(), with their inputs poked into guest memory and their results
// read back from the screen context, message window globals or a scratch buffer. The constructor
// sets the stick rates before begin() opens the screen, so every test starts from an open screen.
// Most tests walk a table of rows against the same context, so each row has to set again the
// fields it depends on. Rows that change FrameStep or the message ring are followed by a line that
// puts them back.
class SaveServicesTest : public SaveScreenTest {
protected:
    SaveServicesTest() {
        poke<double>(0x800EF5D0, 10.0);  // stick rates
        poke<double>(0x800EF5D8, 10.0);
        begin(false);
    }
    // Runs before the base fixture's destructor, so the guest memory that run() works on still
    // exists.
    ~SaveServicesTest() override { run(func_80083AD0); }
    // Puts the end marker in entry 0, which empties the list for code that walks it. The old
    // entries stay in memory behind the marker until add() overwrites them.
    void clear_hotspots() { screen().at(SaveScreenContext::hotspots, 0)[SaveScreenHotspot::id] = kHotspotEnd; }
    // Corners go in as lower x, lower y, upper x, upper y. The coordinates are widened as signed
    // values, so -10 reaches the guest as -10 and not as 65526. A data value of 1 is a normal
    // hotspot and 3 a disabled one.
    void add(uint16_t id, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t data = 1) {
        run(func_800897A8, {screen().addr(), uint32_t{id}, int32_t{x0}, int32_t{y0}, int32_t{x1}, int32_t{y1}, uint32_t{data}});
    }
    void cursor(float x, float y) {
        screen()[SaveScreenContext::cursor_x] = x;
        screen()[SaveScreenContext::cursor_y] = y;
    }
    // Guest address where services put their results. A copied hotspot has its id at +0, the
    // corners at +2, +4, +6 and +8 and the data at +10. Each call overwrites the last result, so
    // it has to be read before the next one.
    static constexpr uint32_t kScratch = 0x803D8000u;
};

TEST_F(SaveServicesTest, HitTestTakesTheFirstHotspotAroundTheCursorBordersIncluded) {
    clear_hotspots();
    add(0x10, -10, -10, 10, 10);
    add(0x11, 0, 0, 30, 30, 3);  // overlaps; disabled ones are still hit
    add(0x12, 40, 40, 40, 40);
    struct Row {
        float x, y;
        int32_t id;  // -1 none
        bool highlight;
    };
    // (0, 0) lies in both of the first two hotspots and the earlier one wins. At x 10.5 the first
    // has ended at 10, so the disabled second is hit but gets no highlight. The third is a single
    // point: 40 hits and 40.01 misses, so the cursor is compared with its fraction and not
    // truncated.
    for (const Row& r : {Row{0, 0, 0x10, true}, Row{10, 10, 0x10, true}, Row{10.5f, 10, 0x11, false}, Row{30, 30, 0x11, false},
                         Row{40, 40, 0x12, true}, Row{40.01f, 40, -1, false}, Row{-10.01f, 0, -1, false}}) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        cursor(r.x, r.y);
        const int32_t hit = run(func_8008A518, {kScratch, screen().addr()});
        // The scratch id means something only after a hit. On a miss the result is 0 and the row
        // expects -1.
        EXPECT_EQ(hit ? int32_t{peek<uint16_t>(kScratch)} : -1, r.id);
        screen()[SaveScreenContext::pressed] = uint16_t{0};
        run(func_80089BA4, {screen().addr()});
        EXPECT_EQ((screen_flags() & save_flag::kHighlightShown) != 0, r.highlight);
        if (r.highlight) {
            // The highlight takes its place and width from the hotspot copied to scratch: for the
            // first one x is -10 and the width 10 - -10 = 20, for the single point the width is 0.
            EXPECT_EQ(screen()[SaveScreenContext::highlight][GfxObject::pos(0)], static_cast<float>(peek<int16_t>(kScratch + 2)));
            EXPECT_EQ(screen()[SaveScreenContext::highlight][GfxObject::size_w], peek<int16_t>(kScratch + 6) - peek<int16_t>(kScratch + 2));
        }
    }
}

TEST_F(SaveServicesTest, GlidesArriveAfterThirtyFrameStepsAndStickMovesAreClamped) {
    struct Glide {
        float from_x, from_y;
        int16_t to_x, to_y;
        float step;
        int frames;
    };
    // A glide lasts 30 frame steps whatever the distance, so a step of 2.0 needs 15 frames and one
    // of 45.0 arrives at once. With the target equal to the start it ends in the first frame.
    for (const Glide& g : {Glide{0, 0, 30, -60, 1.0f, 30}, Glide{5, 5, 5, 5, 1.0f, 1}, Glide{-100, 20, 50, 20, 2.0f, 15},
                           Glide{0, 0, -7, 3, 45.0f, 1}}) {
        SCOPED_TRACE(std::to_string(g.to_x) + ", " + std::to_string(g.to_y));
        FrameStep(rdram) = g.step;
        cursor(g.from_x, g.from_y);
        run(func_80089B04, {screen().addr(), int32_t{g.to_x}, int32_t{g.to_y}});
        int frames = 0;
        // The limit of 100 keeps a glide that never ends from hanging the test; the frame count
        // check then fails instead.
        while ((screen_flags() & save_flag::kGliding) != 0 && frames < 100) {
            // A is pressed anew for each frame, so there is a press to hold back in every step of
            // the glide.
            screen()[SaveScreenContext::pressed] = kA;
            const int32_t word = run(func_80089BA4, {screen().addr()});
            // No choice while gliding; the frame it arrives in passes it.
            EXPECT_EQ(word & kA, (screen_flags() & save_flag::kGliding) != 0 ? 0 : kA);
            ++frames;
        }
        EXPECT_EQ(frames, g.frames);
        EXPECT_EQ(screen()[SaveScreenContext::cursor_x], static_cast<float>(g.to_x));
        EXPECT_EQ(screen()[SaveScreenContext::cursor_y], static_cast<float>(g.to_y));
    }
    // The last glide row leaves the step at 45.0, which must not carry over into the stick moves.
    FrameStep(rdram) = 1.0f;
    // Bounds -140..123 x -53..94; the cursor starts outside them (after a glide).
    struct Stick {
        float sx, sy;
        float x, y;  // from (200, 0)
    };
    // Each axis has its own dead zone, with 5.0 still inside it. An axis that does not move is not
    // clamped either: at stick x 5.0 the cursor stays at 200, beyond the bound of 123, while 5.1
    // moves it and so pulls it back. The last row moves only y, which stops at -53 while x stays
    // at 200.
    for (const Stick& s : {Stick{5.0f, 0, 200, 0}, Stick{-5.0f, 5.0f, 200, 0}, Stick{5.1f, 0, 123, 0}, Stick{-10.0f, 10.0f, 123, 2.0f},
                           Stick{0, -300.0f, 200, -53}}) {
        SCOPED_TRACE(std::to_string(s.sx) + ", " + std::to_string(s.sy));
        cursor(200, 0);
        screen()[SaveScreenContext::stick_x] = s.sx;
        screen()[SaveScreenContext::stick_y] = s.sy;
        screen()[SaveScreenContext::pressed] = uint16_t{0};
        run(func_80089BA4, {screen().addr()});
        if (s.sx < -5.0f) {
            EXPECT_FLOAT_EQ(screen()[SaveScreenContext::cursor_x], 123.0f);  // 200 - 2, clamped
        } else {
            EXPECT_FLOAT_EQ(screen()[SaveScreenContext::cursor_x], s.x);
        }
        EXPECT_FLOAT_EQ(screen()[SaveScreenContext::cursor_y], s.y);
    }
}

TEST_F(SaveServicesTest, TheInputFilterHoldsChoicesWhileAMessageIsShownOrTheCursorGlides) {
    const int16_t m = 5;
    // The message belongs to the state the screen is in now. The filter compares message_shown
    // with it to tell the state's own prompt from another message.
    SaveScreenStateInfo(rdram, static_cast<uint32_t>(state()))[SaveStateInfo::message] = m;
    struct Row {
        int16_t shown;
        int16_t window;  // 0 empty, 1 waiting, -1 typing, -2 closed
        bool gliding;
        bool passes;
    };
    // With the state's own message shown, choices are held only while it is typing. With another
    // message (7) they are held until the window is empty, even if it is waiting or closed. A
    // glide holds them in the one case tested that would pass otherwise.
    const Row rows[] = {
        {m, 1, false, true},  {m, 0, false, true},   {m, -1, false, false}, {m, -2, false, true},
        {7, 0, false, true},  {7, 1, false, false},  {7, -2, false, false}, {7, -1, false, false},
        {m, 1, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.shown) + " / " + std::to_string(r.window) + (r.gliding ? " gliding" : ""));
        screen()[SaveScreenContext::message_shown] = r.shown;
        // The window's state as its query reads it.
        MessageWindowState(rdram) = r.window == -2 ? int16_t{0} : window_state::kReady;
        // A zero entry at the read position means no text is left. A nonzero one makes the window
        // count as busy, and the wait timer below then decides between waiting (1.0) and typing
        // (0.0).
        MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = r.window == 0 ? 0u : 0x10000u;
        MessageWaitTimer(rdram) = r.window == 1 ? 1.0f : 0.0f;
        // Proves that the poked globals really give the window state the row asks for; otherwise a
        // wrong set-up would look like a filter error.
        ASSERT_EQ(run(func_80031AC8), r.window);
        // Overwrites the whole flag word, so neither a glide nor a highlight from the row before
        // is left.
        screen()[SaveScreenContext::flags] = static_cast<uint16_t>(r.gliding ? save_flag::kGliding : 0);
        if (r.gliding) run(func_80089B04, {screen().addr(), 100, 0});
        // Puts the cursor 100 away from the glide's target, so the glide cannot count as arrived
        // in the one frame that is run.
        cursor(0, 0);
        screen()[SaveScreenContext::pressed] = static_cast<uint16_t>(kA | kB | kZ | kStart);
        const uint16_t word = static_cast<uint16_t>(run(func_80089BA4, {screen().addr()}));
        EXPECT_EQ(word & (kA | kB | kZ), r.passes ? (kA | kB | kZ) : 0);
        // Start gets through in every row, also in those where A, B and Z are held.
        EXPECT_EQ(word & kStart, kStart);
    }
    // The last row leaves a nonzero entry in the ring, so it is emptied here.
    MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = 0u;
}

TEST_F(SaveServicesTest, TheFeederKeepsTheStatesMessageAndShowsAHandlersOwnOnce) {
    const int16_t m = 5;
    SaveScreenStateInfo(rdram, static_cast<uint32_t>(state()))[SaveStateInfo::message] = m;
    // No message has the id -1, so the state's message counts as not yet shown.
    screen()[SaveScreenContext::message_shown] = int16_t{-1};
    MessageWindowState(rdram) = window_state::kReady;
    const uint32_t read = static_cast<uint32_t>(MessageRingRead(rdram));
    MessageTextRing(rdram, read) = 0u;
    // An empty window gets the state's message.
    run(func_8008A808, {screen().addr()});
    EXPECT_EQ(screen()[SaveScreenContext::message_shown], m);
    // The test texts are numbered ten above the message ids: M15 is message 5 and M22 below is
    // message 12.
    EXPECT_EQ(messages().back(), "M15");
    // Shown and waiting: the wait never runs out and Z never reaches the window.
    MessageWaitTimer(rdram) = 120.0f;
    // Z is pressed together with A to show that the feeder takes out only Z and leaves A for the
    // window.
    LatchedPad0Pressed(rdram) = static_cast<uint16_t>(kA | kZ);
    run(func_8008A808, {screen().addr()});
    EXPECT_EQ(MessageWaitTimer(rdram), 0.0f);
    EXPECT_EQ(LatchedPad0Pressed(rdram), kA);
    // A handler's own message 12 once the window is empty, then the state's again.
    run(func_8008A730, {screen().addr(), 12});
    // Empties the window by hand, since the request for message 12 is served only when no text is
    // left.
    MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = 0u;
    MessageWindowState(rdram) = window_state::kReady;
    run(func_8008A808, {screen().addr()});
    EXPECT_EQ(screen()[SaveScreenContext::message_shown], 12);
    EXPECT_EQ(messages().back(), "M22");
    MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = 0u;
    run(func_8008A808, {screen().addr()});
    EXPECT_EQ(screen()[SaveScreenContext::message_shown], m);
    // An id past the loaded texts is not queued, and reads as an empty text.
    const int16_t pending = queued();
    run(func_8008A730, {screen().addr(), 60});
    MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = 0u;
    run(func_8008A808, {screen().addr()});
    EXPECT_EQ(queued(), pending);
    EXPECT_EQ(run(func_8008B388, {kScratch, screen().addr(), 60u}), 0);
    EXPECT_EQ(peek<uint8_t>(kScratch), 0);
    MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram))) = 0u;
}

TEST_F(SaveServicesTest, HotspotSizesFollowTheirTextsAndTheListHoldsNinetyFive) {
    // Element texts: labels of 4 bytes are 20 x 10, messages of 3 bytes 18 x 12.
    screen()[SaveScreenContext::state] = st::kOptions;
    clear_hotspots();
    run(func_80089170, {screen().addr()});
    struct Row {
        uint16_t id;
        int16_t x0, y0, x1, y1;
    };
    // Rows at text x 200, y 10 + 14 k; the sprite's corner is (-128, 84).
    for (const Row& r : {Row{6, 72, 62, 90, 74}, Row{0x4000, 72, -48, 92, -38}, Row{0x4001, 72, -62, 92, -52}}) {
        SCOPED_TRACE(r.id);
        ASSERT_EQ(run(func_800898D8, {kScratch, screen().addr(), uint32_t{r.id}}), 1);
        // Compares raw bytes, high byte first as the guest stores them, so -48 has to read FF D0.
        EXPECT_EQ(peek_bytes(kScratch + 2, 8), (std::vector<uint8_t>{static_cast<uint8_t>(r.x0 >> 8), static_cast<uint8_t>(r.x0),
                                                                     static_cast<uint8_t>(r.y0 >> 8), static_cast<uint8_t>(r.y0),
                                                                     static_cast<uint8_t>(r.x1 >> 8), static_cast<uint8_t>(r.x1),
                                                                     static_cast<uint8_t>(r.y1 >> 8), static_cast<uint8_t>(r.y1)}));
    }
    // The board: 87 characters, ids 0x8003-0x8059; cell 36 sits at column 2 of row 7.
    clear_hotspots();
    run(func_80089584, {screen().addr()});
    ASSERT_EQ(run(func_800898D8, {kScratch, screen().addr(), 0x8003u + 36}), 1);
    // Works out to -92 for x and, on the next line, -39 for y.
    EXPECT_EQ(peek<int16_t>(kScratch + 2), -128 + 2 * 16 + 6 - 2);
    EXPECT_EQ(peek<int16_t>(kScratch + 4), 84 - (7 * 15 + 5) - 13);
    // 0x8003 + 86 = 0x8059 is the last of the 87 cells, so the id after it must not be found.
    EXPECT_EQ(run(func_800898D8, {kScratch, screen().addr(), 0x8059u}), 1);
    EXPECT_EQ(run(func_800898D8, {kScratch, screen().addr(), 0x805Au}), 0);
    // Full: the 96th is refused with a warning and the list stays ended.
    for (uint16_t i = 87; i < 95; ++i) add(static_cast<uint16_t>(0x100 + i), 0, 0, 1, 1);
    const unsigned long warnings = warning_count();
    add(0x7777, 0, 0, 1, 1);
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(run(func_800898D8, {kScratch, screen().addr(), 0x7777u}), 0);
    // The end marker needs an entry of its own, so the array has 96 places for 95 hotspots.
    EXPECT_EQ(screen().at(SaveScreenContext::hotspots, 95)[SaveScreenHotspot::id], kHotspotEnd);
}

TEST_F(SaveServicesTest, NamesBetweenCodesAndStrings) {
    struct Row {
        std::vector<uint8_t> codes;
        uint32_t limit;
        std::vector<uint8_t> string;  // without the NUL
    };
    // Each code becomes two bytes, with 94 codes to a lead byte: 0 is B0 A1, 94 is B1 A1, and 173,
    // the last in the table, is B1 F0. 0xFF ends the name. The limit does not cut a character in
    // half: a limit of 3 still gives two characters, 4 bytes, and the NUL comes on top of that.
    const Row rows[] = {
        {{0xFF, 1, 2, 3, 4}, 10, {}},
        {{0, 1, 2, 3, 4}, 10, {0xB0, 0xA1, 0xB0, 0xA2, 0xB0, 0xA3, 0xB0, 0xA4, 0xB0, 0xA5}},
        {{94, 173, 0xFF, 3, 4}, 10, {0xB1, 0xA1, 0xB1, 0xA1 + 79}},
        {{5, 6, 7, 8, 9}, 0, {}},
        {{5, 6, 7, 8, 9}, 3, {0xB0, 0xA6, 0xB0, 0xA7}},
        // Codes past the table end the name: they would print the bytes behind it.
        {{2, 174, 3, 4, 5}, 10, {0xB0, 0xA3}},
        {{200, 1, 2, 3, 4}, 10, {}},
        {{1, 2, 254, 3, 4}, 10, {0xB0, 0xA2, 0xB0, 0xA3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.codes));
        poke_bytes(kScratch, r.codes);
        // Filled with 0xEE so that a missing NUL cannot be hidden by a zero that was there before.
        poke_bytes(kScratch + 0x20, std::vector<uint8_t>(16, 0xEE));
        // The result is the length in bytes without the NUL.
        EXPECT_EQ(run(func_8008BE0C, {kScratch + 0x20, kScratch, r.limit}), static_cast<int32_t>(r.string.size()));
        std::vector<uint8_t> expected = r.string;
        expected.push_back(0);
        EXPECT_EQ(peek_bytes(kScratch + 0x20, expected.size()), expected);
    }
    // And back: a string of table characters; one the table lacks ends the name.
    struct Back {
        std::vector<uint8_t> string;
        std::vector<uint8_t> codes;
    };
    // Unused places are filled with 0xFF. The third string stops at A4 A2, which is not in the
    // table, and the valid B0 A3 behind it is dropped. The last one has six characters and is cut
    // to the five that were asked for.
    for (const Back& b : {Back{{0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, Back{{0xB0, 0xA2, 0xB1, 0xA1, 0}, {1, 94, 0xFF, 0xFF, 0xFF}},
                          Back{{0xB0, 0xA2, 0xA4, 0xA2, 0xB0, 0xA3, 0}, {1, 0xFF, 0xFF, 0xFF, 0xFF}},
                          Back{{0xB0, 0xA2, 0xB0, 0xA3, 0xB0, 0xA4, 0xB0, 0xA5, 0xB0, 0xA6, 0xB0, 0xA7, 0}, {1, 2, 3, 4, 5}}}) {
        SCOPED_TRACE(::testing::PrintToString(b.string));
        poke_bytes(kScratch, b.string);
        poke_bytes(kScratch + 0x20, std::vector<uint8_t>(8, 0xEE));
        run(func_8008BEE0, {kScratch + 0x20, kScratch, 5u});
        std::vector<uint8_t> expected = b.codes;
        // The sixth byte must still be 0xEE: only five codes may be written.
        expected.push_back(0xEE);
        EXPECT_EQ(peek_bytes(kScratch + 0x20, 6), expected);
    }
}

TEST_F(SaveServicesTest, OptionCodesBetweenTheGameTheByteAndTheSummary) {
    struct Row {
        uint16_t rate;
        uint32_t flag;
        uint8_t stick;
        uint8_t byte;
    };
    // The byte holds the stick code in the high four bits, the rate code in bits 1 to 3 and the
    // flag in bit 0. Rates 4, 3, 5 have the codes 0, 1, 2, and stick settings 1, 0, 2 likewise.
    // Rate 5, flag 1 and stick 2 give 2 << 4 | 2 << 1 | 1 = 0x25.
    for (const Row& r : {Row{4, 0, 1, 0x00}, Row{3, 1, 0, 0x13}, Row{5, 1, 2, 0x25}, Row{3, 0, 2, 0x22}, Row{5, 0, 0, 0x14}}) {
        SCOPED_TRACE(std::to_string(r.byte));
        TextDefaultSpeedIndex(rdram) = r.rate;
        SavedOptionFlag(rdram) = r.flag;
        MoveSpeedSetting(rdram) = r.stick;
        run(func_8008C854, {kScratch});
        EXPECT_EQ(peek<uint8_t>(kScratch + save_buffer::kOptions), r.byte);
        const View<PakSlotSummary> s(rdram, kScratch + 0x2000);
        // Starts with only bit 0 set, so 0xC001 afterwards shows that the two top bits are added
        // and the others kept.
        s[PakSlotSummary::flags] = uint16_t{0x0001};
        run(func_8008C558, {s.addr(), kScratch});
        EXPECT_EQ(s[PakSlotSummary::flags], 0xC001);
        EXPECT_EQ(s[PakSlotSummary::text_rate_code], (r.byte >> 1) & 7);
        EXPECT_EQ(s[PakSlotSummary::saved_flag_code], r.byte & 1);
        EXPECT_EQ(s[PakSlotSummary::stick_code], r.byte >> 4);
        // Cleared so that the byte compared below has to come from the summary's codes.
        poke<uint8_t>(kScratch + save_buffer::kOptions, 0);
        run(func_8008C528, {kScratch, s.addr()});
        EXPECT_EQ(peek<uint8_t>(kScratch + save_buffer::kOptions), r.byte);
        // 9 is in none of the rows, so each setting must really be written to pass.
        TextDefaultSpeedIndex(rdram) = uint16_t{9};
        SavedOptionFlag(rdram) = 9u;
        MoveSpeedSetting(rdram) = uint8_t{9};
        run(func_8008C6E0, {s.addr()});
        EXPECT_EQ(TextDefaultSpeedIndex(rdram), r.rate);
        EXPECT_EQ(SavedOptionFlag(rdram), r.flag);
        EXPECT_EQ(MoveSpeedSetting(rdram), r.stick);
        // Codes the settings do not have leave them as they are.
        s[PakSlotSummary::text_rate_code] = uint16_t{3};
        s[PakSlotSummary::saved_flag_code] = uint16_t{2};
        s[PakSlotSummary::stick_code] = uint16_t{7};
        run(func_8008C6E0, {s.addr()});
        EXPECT_EQ(TextDefaultSpeedIndex(rdram), r.rate);
        EXPECT_EQ(SavedOptionFlag(rdram), r.flag);
        EXPECT_EQ(MoveSpeedSetting(rdram), r.stick);
    }
}

TEST_F(SaveServicesTest, SlotRoomExtensionsAndSlotHotspots) {
    struct Room {
        uint16_t pages;
        int16_t notes;
        int32_t room;
    };
    // A save needs 24 pages and one note, and the scarcer of the two decides: 47 pages hold one
    // save, and 96 pages would hold four but two notes allow only two.
    for (const Room& r : {Room{47, 16, 1}, Room{48, 1, 1}, Room{24, 0, 0}, Room{72, 16, 3}, Room{23, 5, 0}, Room{96, 2, 2}}) {
        PakFreePages(rdram) = r.pages;
        PakFreeNotes(rdram) = r.notes;
        EXPECT_EQ(run(func_8008C280), r.room) << r.pages << " pages, " << r.notes << " notes";
    }
    for (int32_t slot : {0, 1, 2}) {
        // The nines show that all four bytes are written, the zeros behind the first one too. Slot
        // 0 gets 0, slot 1 gets 0x1A and slot 2 gets 0x1B.
        poke_bytes(kScratch, {9, 9, 9, 9});
        run(func_8008C2E8, {kScratch, slot});
        EXPECT_EQ(peek_bytes(kScratch, 4), (std::vector<uint8_t>{static_cast<uint8_t>(slot == 0 ? 0 : 0x19 + slot), 0, 0, 0}));
    }
    // Slot flags 0 (unusable), 0x8000 (usable, empty), 0xC000 (a save): data flags by mode.
    const uint16_t flags[3] = {0, 0x8000, 0xC000};
    for (uint32_t s = 0; s < 3; ++s) PakSlotSummaries(rdram, s)[PakSlotSummary::flags] = flags[s];
    struct Mode {
        int32_t mode;
        std::array<uint16_t, 3> data;
    };
    // An unusable slot is disabled (3) in every mode. Mode 0 leaves both usable slots open, mode 1
    // only the one with a save, mode 2 only the empty one.
    for (const Mode& m : {Mode{0, {3, 1, 1}}, Mode{1, {3, 3, 1}}, Mode{2, {3, 1, 3}}}) {
        SCOPED_TRACE(m.mode);
        clear_hotspots();
        run(func_80089418, {screen().addr(), m.mode});
        for (uint32_t s = 0; s < 3; ++s) {
            ASSERT_EQ(run(func_800898D8, {kScratch, screen().addr(), 0x8000u + s}), 1);
            // Slots are 40 high and 48 apart going down: 42 to 82, -6 to 34 and -54 to -14.
            EXPECT_EQ(peek<int16_t>(kScratch + 4), 42 - 48 * static_cast<int32_t>(s));
            EXPECT_EQ(peek<int16_t>(kScratch + 8), 82 - 48 * static_cast<int32_t>(s));
            EXPECT_EQ(peek<uint16_t>(kScratch + 10), m.data[s]);
        }
    }
    EXPECT_EQ(run(func_8008C160), 1);
    EXPECT_EQ(run(func_8008C1F0), 1);
}

TEST_F(SaveServicesTest, NameLineBlinkAndCopyMarkTimers) {
    struct Blink {
        float timer;
        float step;
        bool phase_after;
        float timer_after;
    };
    // The phase flips each time the timer goes past 40.0, not when it reaches it, and the rest is
    // kept: 45 flips once and leaves 5, 40 stays as it is. A step of 81 flips twice, so the phase
    // is back where it was with 1 left.
    for (const Blink& b : {Blink{0, 45.0f, true, 5.0f}, Blink{0, 40.0f, false, 40.0f}, Blink{39, 2.0f, true, 1.0f}, Blink{0, 81.0f, false, 1.0f}}) {
        SCOPED_TRACE(std::to_string(b.step));
        FrameStep(rdram) = b.step;
        screen()[SaveScreenContext::blink_timer] = b.timer;
        // The phase is cleared for each row because phase_after counts from the off state.
        screen()[SaveScreenContext::op_flags] &= static_cast<uint16_t>(~save_op::kBlink);
        run(func_8008B738, {screen().addr(), 0u, 1u});
        EXPECT_EQ((screen()[SaveScreenContext::op_flags] & save_op::kBlink) != 0, b.phase_after);
        EXPECT_FLOAT_EQ(screen()[SaveScreenContext::blink_timer], b.timer_after);
    }
    // Without the blink the timer restarts.
    run(func_8008B738, {screen().addr(), 0u, 0u});
    EXPECT_EQ(screen()[SaveScreenContext::blink_timer], 0.0f);
    EXPECT_EQ(screen()[SaveScreenContext::op_flags] & save_op::kBlink, 0);
    // The copy mark: one place per 20.0 frame steps, 3 = not drawn.
    struct Mark {
        int16_t d;
        float timer, step;
        int16_t d_after;
        float timer_after;
    };
    // Here too only going past the limit counts: 40 moves one place and leaves 20, 41 moves two
    // and leaves 1. After 3 the mark returns to 0, as in 19 + 2 = 21, which leaves 1.
    for (const Mark& m : {Mark{0, 0, 40.0f, 1, 20.0f}, Mark{0, 0, 41.0f, 2, 1.0f}, Mark{2, 0, 20.5f, 3, 0.5f}, Mark{3, 19, 2.0f, 0, 1.0f},
                          Mark{1, 0, 20.0f, 1, 20.0f}}) {
        screen()[SaveScreenContext::copy_mark] = m.d;
        // The copy mark runs on the same timer field as the name line's blink.
        screen()[SaveScreenContext::blink_timer] = m.timer;
        FrameStep(rdram) = m.step;
        run(func_8008BA24, {screen().addr()});
        EXPECT_EQ(screen()[SaveScreenContext::copy_mark], m.d_after) << m.step;
        EXPECT_FLOAT_EQ(screen()[SaveScreenContext::blink_timer], m.timer_after) << m.step;
    }
    FrameStep(rdram) = 1.0f;
}

TEST_F(SaveServicesTest, SpriteSetsDrawWhatTheyHoldAndNothingWhenTheLoadFailed) {
    const GuestAddr set = kScratch;
    // The part count has to be in the table before the set-up call, which reads it to size the
    // set.
    poke<uint8_t>(kSpritePartCounts + 50, 4);
    run(func_8008A964, {set, 50u});
    const View<SpriteSet> s(rdram, set);
    ASSERT_NE(s[SpriteSet::objects], 0u);
    EXPECT_EQ(s[SpriteSet::parts], 4);
    struct Row {
        int16_t drawn;
        uint32_t entries;
    };
    // The number drawn is limited to the parts the set has, so 9 gives 4 entries, and a negative
    // number gives none.
    for (const Row& r : {Row{2, 2}, Row{9, 4}, Row{-1, 0}, Row{0, 0}}) {
        SCOPED_TRACE(r.drawn);
        s[SpriteSet::drawn] = r.drawn;
        // Counts the entries in both draw lists whose object lies within the set's four objects.
        // Other sprites are left out by the address range, and entries listed earlier by
        // subtracting the count from before the call.
        const auto listed = [&] {
            uint32_t n = 0;
            for (const auto& list : {DrawList1, DrawList2}) {
                for (uint32_t i = 0; i < list.kCount; ++i) {
                    const uint32_t o = list(rdram, i)[DrawListEntry::object];
                    n += o >= s[SpriteSet::objects] && o < s[SpriteSet::objects] + 4 * GfxObject::kSize ? 1 : 0;
                }
            }
            return n;
        };
        const uint32_t before = listed();
        run(func_8008B108, {set});
        EXPECT_EQ(listed() - before, r.entries);
    }
    run(func_8008AA44, {set});
    EXPECT_EQ(s[SpriteSet::objects], 0u);
    // A sprite without parts draws nothing, and its release gives back what its set-up took.
    poke<uint8_t>(kSpritePartCounts + 51, 0);
    // Measured before the set-up, so that the comparison at the end covers set-up and release
    // together.
    const uint32_t heap = free_space();
    run(func_8008A964, {set, 51u});
    EXPECT_EQ(s[SpriteSet::parts], 0);
    run(func_8008B108, {set});
    run(func_8008AA44, {set});
    EXPECT_EQ(free_space(), heap);
    // Clearing the text sprite: 256 x 168 bytes of each texture.
    const GuestAddr sprite = screen()[SaveScreenContext::text_sprite];
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr t = peek<uint32_t>(sprite + GfxObject::buf_block(i).offset);
        ASSERT_NE(t, 0u);
        // Fills four bytes more than the texture area. The first of them is checked after the
        // clear and must still be 0x77, which catches a clear that runs too far.
        recomp::guest::fill_guest(rdram, t, 0x77, 256 * 168 + 4);
    }
    run(func_8008A674, {sprite});
    for (uint32_t i = 0; i < 2; ++i) {
        const GuestAddr t = peek<uint32_t>(sprite + GfxObject::buf_block(i).offset);
        EXPECT_EQ(peek_bytes(t, 256 * 168), std::vector<uint8_t>(256 * 168, 0));
        EXPECT_EQ(peek<uint8_t>(t + 256 * 168), 0x77);
    }
}

}  // namespace
