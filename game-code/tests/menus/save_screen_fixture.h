// The save screen's world for its tests: the menu tests' page, text and sound set-up, the
// controller thread with a fake Controller Pak, the game data the screen reads (its state and
// info tables with the real handlers, element rows that give every state its hotspots, the
// name character table, the note name and default names, text tables in the event assets)
// and a frame driver that does what the event-scene loop and the controller thread do.
#ifndef GAME_TESTS_SAVE_SCREEN_FIXTURE_H
#define GAME_TESTS_SAVE_SCREEN_FIXTURE_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/behaviour/character_state.h"
#include "game/menus/save_screen.h"
#include "game/rules/event_flags.h"
#include "game/system/contpak.h"
#include "game/text/stacks.h"
#include "menus/menu_test_support.h"

class SaveScreenTest : public MenuTest {
protected:
    static constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000;
    static constexpr uint16_t kCompany = 0x3031;
    static constexpr uint32_t kIndexWords = 0x80990000u;  // words naming the texts, in the segment

    SaveScreenTest() {
        using namespace game;
        poke<uint16_t>(ButtonMask_Start.addr, kStart);
        run(ContThread_InitControllers);
        run(ContPak_SetPfsCodes, {uint32_t{kCompany}, kPakGameCode});
        run(func_8005D150);
        write_state_tables();
        write_elements();
        for (uint32_t n = 0; n < kNameCharacters; ++n) {
            poke<uint8_t>(kNameCharacterTable + 2 * n, static_cast<uint8_t>(0xB0 + n / 94));
            poke<uint8_t>(kNameCharacterTable + 2 * n + 1, static_cast<uint8_t>(0xA1 + n % 94));
        }
        // What follows the table in the game data: a damaged code must never reach it.
        poke_bytes(kNameCharacterTable + 2 * kNameCharacters, std::vector<uint8_t>(2 * 82, '%'));
        poke_bytes(kSaveNoteName, note_name());
        poke_bytes(kDefaultFirstName, {1, 2, 3, 4, 5});
        poke_bytes(kDefaultSecondName, {6, 7, 8, 0xFF, 0xFF});
        poke<int16_t>(SaveScreenEventList, -1);
        write_texts();
        use_rom(rom);
        TextDefaultSpeedIndex(rdram) = uint16_t{4};
        MoveSpeedSetting(rdram) = uint8_t{1};
        SavedOptionFlag(rdram) = 0u;
        run(func_80083EAC);
        os.pak_free_pages = 123;
        poke<uint8_t>(kSpritePartCounts + 113, 1);  // one part each (the sprites themselves are absent)
    }

    static std::vector<uint8_t> note_name() {
        std::vector<uint8_t> n(16, 0);
        for (uint32_t i = 0; i < 6; ++i) n[i] = static_cast<uint8_t>(0x20 + i);
        return n;
    }

    // ---- the game data ---------------------------------------------------------------------

    void write_state_tables() {
        using namespace game;
        const std::array<std::array<uint32_t, 3>, 25> rows = {{
            {0x80083FD8, 0x80084020, 0x80084D58}, {0x80083FD8, 0x80084020, 0x80084D58},
            {0x800841CC, 0x80084244, 0x80084D58}, {0x800841CC, 0x80084244, 0x80084D58},
            {0x800847EC, 0x800848B4, 0x80084D58}, {0x800847EC, 0x800848B4, 0x80084D58},
            {0x80084D88, 0x80084E38, 0x80084F5C}, {0x800851C4, 0x800854B4, 0x800856B4},
            {0x800856E4, 0x800857BC, 0x800859DC}, {0x80085ACC, 0x80085B20, 0x80085C84},
            {0x80085CC0, 0x80085D2C, 0x80085F20}, {0x80086010, 0x8008606C, 0x800862A0},
            {0x80086390, 0x800863D4, 0x80086514}, {0x80086588, 0x80086600, 0x800867F0},
            {0x80086864, 0x800868C0, 0x80086A94}, {0x80086B84, 0x80086BEC, 0x80086E64},
            {0x80086F54, 0x80086F98, 0x800870BC}, {0x80087104, 0x8008717C, 0x80087598},
            {0x800875E0, 0x80087718, 0x80087B80}, {0x80087C2C, 0x80087D9C, 0x80087EE0},
            {0x80087F30, 0x80087F74, 0x8008834C}, {0x800883F8, 0x80088568, 0x80088674},
            {0x800886C4, 0x80088868, 0x80088AEC}, {0x80088B1C, 0x80088BCC, 0x80088C94},
            {0, 0, 0},
        }};
        for (uint32_t s = 0; s < kSaveStates; ++s) {
            const View<SaveStateHandlers> r = SaveScreenStateTable(rdram, s);
            r[SaveStateHandlers::enter] = rows[s][0];
            r[SaveStateHandlers::update] = rows[s][1];
            r[SaveStateHandlers::draw] = rows[s][2];
            const View<SaveStateInfo> i = SaveScreenStateInfo(rdram, s);
            i[SaveStateInfo::mode] = int16_t{kSaveMode};
            i[SaveStateInfo::sub_mode] = static_cast<int16_t>(26 + s);
            // No state message: the window stays empty, so the input reaches the handlers.
            i[SaveStateInfo::message] = int16_t{-1};
            i[SaveStateInfo::bounds_kind] = int16_t{0};
        }
    }

    // Each state's hotspot texts in a column at text-sprite x 200 (right of the slot list).
    void write_elements() {
        using namespace game;
        const std::map<int16_t, std::vector<uint16_t>> ids = {
            {6, {0x4007, 0x4008}}, {7, {1, 2, 3, 4}}, {8, {0x4001}}, {9, {0x4005, 0x4001}},
            {10, {0x4001}}, {11, {0x4001}}, {12, {0x4000, 0x4001, 0x4002}}, {14, {0x4001}},
            {15, {0x4001}}, {16, {0x4006, 0x4001}}, {18, {0x4000, 0x4001}}, {19, {0x4007, 0x4008}},
            {20, {0x4000, 0x4001}}, {21, {0x4007, 0x4008}}, {22, {6, 7, 8, 10, 11, 13, 14, 15, 0x4000, 0x4001}},
            {23, {0x4001}}};
        uint32_t row = 0;
        for (const auto& [state, list] : ids) {
            int16_t y = 10;
            for (uint16_t id : list) {
                const View<SaveElementRow> r(rdram, SaveScreenElementTable + SaveElementRow::kSize * row++);
                r[SaveElementRow::state] = state;
                r[SaveElementRow::x] = int16_t{200};
                r[SaveElementRow::y] = y;
                r[SaveElementRow::text_id] = static_cast<int16_t>(id);
                r[SaveElementRow::colour] = int16_t{128};
                r[SaveElementRow::flags] = uint16_t{1};
                y = static_cast<int16_t>(y + 14);
            }
        }
        poke<int16_t>(SaveScreenElementTable + SaveElementRow::kSize * row, -1);
    }

    // Messages "Mnn" (ids 0-49) and labels "LLLL" (0x4000-0x400A), four bytes each.
    void write_texts() {
        using namespace game;
        const auto table = [&](uint32_t index, uint32_t count, const std::string& prefix, uint32_t words) {
            std::vector<uint8_t> index_bytes;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t t = text(prefix == "L" ? std::string("LLLL") : prefix + std::to_string(10 + i));
                const uint32_t word = words + 4 * i;
                rom.bytes(rom_of(word), {static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8),
                                         static_cast<uint8_t>(t)});
                for (int s = 24; s >= 0; s -= 8) index_bytes.push_back(static_cast<uint8_t>(word >> s));
            }
            rom.bytes(rom_of(index), index_bytes);
        };
        table(kMessageIndex, kMessageIndexBytes / 4, "M", kIndexWords);
        table(kLabelIndex, kLabelIndexBytes / 4, "L", kIndexWords + 0x400);
    }

    // ---- the pak ---------------------------------------------------------------------------

    uint32_t cont_control() {
        return peek<uint32_t>(game::ThreadControls.at(peek<uint32_t>(game::ContThreadSlotId.addr)));
    }
    // One service of the controller thread, when a request waits for it.
    void service() {
        using namespace game;
        if ((ContPakRequest(rdram) & (kPakPendingFileRequests | kPakInitRequested)) == 0) return;
        EXPECT_THROW(run(ContThread, {cont_control()}), game::testing::WouldBlock);
    }
    // The request in service ends with a library failure instead.
    void fail_pending(int32_t code) {
        using namespace game;
        ContPakRequest(rdram) &= ~kPakPendingFileRequests;
        ContPakResultCode(rdram) = code;
    }
    // A save note of slot s already on the pak, holding `data`.
    int add_note(int slot, const std::vector<uint8_t>& data) {
        for (int n = 0; n < 16; ++n) {
            if (os.notes[n].used) continue;
            game::testing::FakeNote& note = os.notes[n];
            note.used = true;
            note.company = kCompany;
            note.game = game::kPakGameCode;
            const auto name = note_name();
            std::copy(name.begin(), name.end(), note.name.begin());
            note.ext = {static_cast<uint8_t>(slot == 0 ? 0 : 25 + slot), 0, 0, 0};
            note.data = data;
            note.data.resize(game::kSaveNoteBytes);
            os.pak_free_pages -= game::kSaveNotePages;
            return n;
        }
        return -1;
    }
    int note_of(int slot) const {
        for (int n = 0; n < 16; ++n) {
            if (os.notes[n].used && os.notes[n].company == kCompany && os.notes[n].ext[0] == (slot == 0 ? 0 : 25 + slot)) return n;
        }
        return -1;
    }

    // ---- the screen ------------------------------------------------------------------------

    std::vector<uint8_t> save_data(uint8_t first_code, uint8_t options, uint32_t money);
    game::View<game::SaveScreenContext> screen() { return {rdram, game::SaveScreenContextPointer(rdram)}; }
    int16_t state() { return screen()[game::SaveScreenContext::state]; }
    uint16_t screen_flags() { return screen()[game::SaveScreenContext::flags]; }
    int16_t outcome() { return screen()[game::SaveScreenContext::outcome]; }
    uint16_t slot_flags(uint32_t s) { return game::PakSlotSummaries(rdram, s)[game::PakSlotSummary::flags]; }
    bool done() { return (game::MenuModeFlags(rdram) & game::menu_flag::kSaveDone) != 0; }

    void begin(bool in_game) {
        game::MenuScreenMode.set(rdram, game::kSaveMode, in_game ? game::kInGameSaveSubMode : 24);
        run(func_800831E0);
    }
    // One frame as the event-scene loop runs it, then what the loop and the controller thread do
    // before the next: the mode change the screen asked for, one pak service.
    void frame(uint16_t buttons = 0) {
        using namespace game;
        LatchedPad0Pressed(rdram) = buttons;
        run(func_80083700);
        if (SaveScreenContextPointer(rdram) != 0 && (screen_flags() & save_flag::kChangeRequested) != 0) run(func_80083E28);
        service();
    }
    // Frames without input until the screen is in `s` and its cursor rests, or the screen ended.
    bool reach(int16_t s, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return s == game::save_state_no::kEnd;
            if (state() == s && (screen_flags() & (game::save_flag::kGliding | game::save_flag::kFading)) == 0) return true;
            frame();
        }
        return false;
    }
    // Puts the cursor on the centre of hotspot `id` (false when the state has none).
    bool point(uint16_t id) {
        using namespace game;
        const auto c = screen();
        for (uint32_t i = 0; i < kHotspotRecords; ++i) {
            const View<SaveScreenHotspot> h = c.at(SaveScreenContext::hotspots, i);
            if (h[SaveScreenHotspot::id] == kHotspotEnd) break;
            if (h[SaveScreenHotspot::id] != id) continue;
            c[SaveScreenContext::flags] &= static_cast<uint16_t>(~save_flag::kGliding);
            c[SaveScreenContext::cursor_x] = static_cast<float>((h[SaveScreenHotspot::x0] + h[SaveScreenHotspot::x1]) / 2);
            c[SaveScreenContext::cursor_y] = static_cast<float>((h[SaveScreenHotspot::y0] + h[SaveScreenHotspot::y1]) / 2);
            return true;
        }
        return false;
    }
    // Chooses hotspot `id` with A and waits for the screen to settle in `next`.
    ::testing::AssertionResult choose(uint16_t id, int16_t next, uint16_t button = kA) {
        if (!point(id)) return ::testing::AssertionFailure() << "no hotspot 0x" << std::hex << id << " in state " << std::dec << state();
        frame(button);
        if (!reach(next)) return ::testing::AssertionFailure() << "state " << state() << " instead of " << next;
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult press_and_reach(uint16_t buttons, int16_t next) {
        frame(buttons);
        if (!reach(next)) return ::testing::AssertionFailure() << "state " << state() << " instead of " << next;
        return ::testing::AssertionSuccess();
    }
    // The window has shown the message it was given and is empty again.
    void dismiss() {
        game::MessageTextRing(rdram, static_cast<uint32_t>(game::MessageRingRead(rdram))) = 0u;
        game::MessageWindowState(rdram) = game::window_state::kReady;
    }
    // Runs the end as the loop does once the screen set its end bit.
    void finish() {
        ASSERT_TRUE(done());
        run(func_80083AD0);
    }
    // A name typed on the board: character codes of the first page.
    void type(const std::vector<uint16_t>& codes) {
        for (uint16_t c : codes) {
            ASSERT_TRUE(point(static_cast<uint16_t>(game::hotspot_id::kFirstCharacter + c)));
            frame(kA);
        }
    }
};

#endif
