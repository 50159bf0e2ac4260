#include <functional>
#include <string>
#include <vector>

#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/loops/front_end.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/standins.h"
#include "game/text/stacks.h"
#include "game/loops/sysmain.h"
#include "game/text/console.h"
#include "loops/main_thread_fixture.h"

using namespace game;
namespace standins = game::standins;

namespace {

constexpr uint32_t kPakPage = 0x8000B194, kStatusPage = 0x8000B260, kStartPage = 0x8000B2DC, kNotePage = 0x8000B340;
constexpr uint32_t kText = 0x800ED000;  // the entries' texts: empty strings

struct Pad {
    uint16_t held = 0, pressed = 0, repeat = 0;
    bool absent = false;
};

// The front end on the fake console: the game's menu and note tables, and a scheduler that
// answers each wait with the reply of a task in flight, else the retrace of the next frame,
// whose pad state the test gives by frame number (from 1).
class FrontEndTest : public MainThreadTest {
protected:
    FrontEndTest() {
        sysmain_startup(rdram, ctx, MainThreadControl);
        entry(FrontEndMenuTable, 0, {0, 0, 2, 0, 0});
        entry(FrontEndMenuTable, 1, {1, 2, 4, 1, kPakPage});
        entry(FrontEndMenuTable, 2, {0, 2, -1, 0, kStatusPage});
        entry(FrontEndMenuTable, 3, {2, 2, -1, 1, kStartPage});
        entry(FrontEndMenuTable, 4, {-1, 0, 0, 0, 0});
        for (int32_t n = 0; n < 16; ++n) entry(FrontEndNoteTable, static_cast<uint32_t>(n), {n, 0, n == 0 ? 0 : -1, 1, kNotePage});
        entry(FrontEndNoteTable, 16, {-1, 0, 0, 0, 0});
        os.on_block = [this](uint32_t queue) {
            if (queue != main_queue() || ++waits > 2000) return;
            if (frame_word() != 0) return task_done();
            if (first_message) {
                first_message();
                first_message = nullptr;
                return;
            }
            if (frames > 0 && after_frame) after_frame(frames);
            menu_drawn.push_back(menu_frames());
            ++frames;
            if (frames > last_frame) FrontEndDone(rdram) = 1;
            set_pad(input ? input(frames) : Pad{});
            post(kRetraceRecord);
        };
    }

    struct Entry {
        int32_t kind, column, row, selectable;
        uint32_t page;
    };
    void entry(GuestAddr table, uint32_t i, const Entry& e) {
        const GuestAddr at = table + i * FrontEndEntry::kSize;
        for (uint32_t off = 0; off < FrontEndEntry::kSize; off += 4) poke<uint32_t>(at + off, 0);
        poke<int32_t>(at + FrontEndEntry::kind.offset, e.kind);
        poke<uint32_t>(at + FrontEndEntry::text.offset, kText);
        poke<int32_t>(at + FrontEndEntry::column.offset, e.column);
        poke<int32_t>(at + FrontEndEntry::row.offset, e.row);
        poke<int32_t>(at + FrontEndEntry::selectable.offset, e.selectable);
        poke<uint32_t>(at + FrontEndEntry::page.offset, e.page);
    }
    void set_pad(const Pad& p) {
        const View<ControllerRecord> c = Controllers(rdram, 0);
        c[ControllerRecord::absent] = p.absent ? 0xFFFFFFFFu : 0u;
        c[ControllerRecord::held] = p.held;
        c[ControllerRecord::pressed] = p.pressed;
        c[ControllerRecord::repeat] = p.repeat;
    }
    // A pak in controller 1 with all 16 notes.
    void pak_with_notes() {
        poke<uint32_t>(ContPakStatus.addr, kPakStatusPlugged | kPakStatusTableValid);
        poke<uint8_t>(ControllerPlugPattern.addr, 1);
        for (uint32_t n = 0; n < kPakNotes; ++n) poke<int32_t>(ContPakNoteState.at(n), 0);
    }
    uint16_t mask(const Global<uint16_t>& m) { return peek<uint16_t>(m.addr); }
    // Start held until the menu opens (frame 22), then one pad state per frame from frame 23;
    // the test ends the loop after the last.
    void menu_script(const std::vector<Pad>& steps) {
        input = [this, steps](int frame) {
            if (frame < 23) return Pad{.held = mask(ButtonMask_Start)};
            const size_t i = static_cast<size_t>(frame - 23);
            return i < steps.size() ? steps[i] : Pad{};
        };
        last_frame = 22 + static_cast<int>(steps.size());
    }
    Pad press(const Global<uint16_t>& m) { return Pad{.pressed = mask(m)}; }
    Pad repeat(const Global<uint16_t>& m) { return Pad{.repeat = mask(m)}; }
    // The first frame that drew the menu (1-based), or 0.
    int first_menu_frame() const {
        for (size_t k = 1; k < menu_drawn.size(); ++k) {
            if (menu_drawn[k] > menu_drawn[k - 1]) return static_cast<int>(k);
        }
        return 0;
    }
    // The note list's text sprite: the record on the loop's stack with the list's size.
    GuestAddr note_sprite() const {
        for (uint32_t o = kStackTop - 0x2000; o + TextSprite::kSize <= kStackTop; o += 4) {
            const View<GfxObject> v(rdram, o);
            if (v[GfxObject::size_w] == 256 && v[GfxObject::size_h] == 240 && v[GfxObject::flags] == kTextSpriteFlags &&
                v[GfxObject::kind] == kKindIndexed8) {
                return o;
            }
        }
        return 0;
    }
    // Frames that drew the menu so far: each leaves its cursor in the resident text sprite's
    // saved state, where the count's last look left a mark.
    int menu_frames() {
        const uint32_t sprite = ResidentRegistry(rdram, 0);
        if (sprite == 0 || View<Process>(rdram, sprite)[Process::type] != 1) return menu_drawn_count;
        const View<TextState> st(rdram, View<TextSprite>(rdram, sprite)[TextSprite::text_state]);
        if (sprite == seen_sprite && st[TextState::cursor_y] != kUnseen) ++menu_drawn_count;
        seen_sprite = sprite;
        st[TextState::cursor_y] = kUnseen;
        return menu_drawn_count;
    }
    static constexpr int32_t kUnseen = -12345;
    int menu_drawn_count = 0;
    uint32_t seen_sprite = 0;
    void run_front_end() { run(func_8000A2C0, {MainThreadControl}); }

    std::function<Pad(int)> input;
    std::function<void(int)> after_frame;
    std::function<void()> first_message;
    std::vector<int> menu_drawn;
    int frames = 0, waits = 0, last_frame = 1000;  // frames: retraces sent, each with a frame to draw
};

TEST_F(FrontEndTest, StartScreenEndsAfterThirtyFramesUnlessHeldStartOpensTheMenu) {
    struct Row {
        const char* what;
        bool start, absent;
        int want_frames;
        int want_menu_from;
    };
    for (const Row& r : {Row{"no input", false, false, 30, 0}, Row{"Start without a controller", true, true, 30, 0},
                         Row{"Start held", true, false, 26, 23}}) {
        SCOPED_TRACE(r.what);
        standins::reset();
        menu_drawn.clear();
        menu_drawn_count = 0;
        seen_sprite = 0;
        frames = waits = 0;
        poke<int32_t>(DebugStartFlag.addr, 1);
        // A task reply with nothing in flight first: counted below 0, no frame would be drawn again.
        first_message = [this] { task_done(); };
        const uint16_t a = mask(ButtonMask_A);
        input = [&](int frame) {
            // No pak: the pak entry passes the cursor on to the start entry, which A takes.
            return Pad{.held = static_cast<uint16_t>(r.start ? mask(ButtonMask_Start) : 0), .pressed = frame >= 26 ? a : uint16_t{0},
                       .absent = r.absent};
        };
        run_front_end();
        EXPECT_EQ(frames, r.want_frames);
        EXPECT_EQ(first_menu_frame(), r.want_menu_from);
        EXPECT_EQ(peek<int32_t>(DebugStartFlag.addr), 0);
        EXPECT_EQ(frame_word(), 0u);
        // The note list's sprite was freed; the resident one is the only resident.
        const uint32_t notes = note_sprite();
        ASSERT_NE(notes, 0u);
        EXPECT_EQ(View<TextSprite>(rdram, notes)[TextSprite::text_state], 0u);
        EXPECT_EQ(View<GfxObject>(rdram, notes)[GfxObject::palette], 0u);
        EXPECT_EQ(View<Process>(rdram, ResidentRegistry(rdram, 0))[Process::type], 1);
        for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(ResidentRegistry(rdram, i), 0u) << i;
    }
}

TEST_F(FrontEndTest, ConfirmationClampsItsChoiceAndOnlyTheFirstDeletesTheNoteUnderTheCursor) {
    struct Row {
        const char* what;
        std::vector<const Global<uint16_t>*> moves;
        bool deletes;
    };
    const Pad down = repeat(ButtonMask_DDown), a = press(ButtonMask_A);
    for (const Row& r : {Row{"no move keeps the second", {}, false}, Row{"rights stay at the second", {&ButtonMask_DRight, &ButtonMask_DRight, &ButtonMask_DRight}, false},
                         Row{"one left after rights", {&ButtonMask_DRight, &ButtonMask_DRight, &ButtonMask_DLeft}, true},
                         Row{"lefts stop at the first", {&ButtonMask_DLeft, &ButtonMask_DLeft}, true},
                         Row{"right after lefts", {&ButtonMask_DLeft, &ButtonMask_DLeft, &ButtonMask_DRight}, false}}) {
        SCOPED_TRACE(r.what);
        standins::reset();
        menu_drawn.clear();
        frames = waits = 0;
        poke<uint32_t>(ContPakRequest.addr, 0);
        poke<int32_t>(ContPakDeleteNote.addr, -1);
        pak_with_notes();
        // A on the pak entry opens the notes; three downs; A on note 3 asks; the moves; A confirms.
        std::vector<Pad> steps = {a, down, down, down, a};
        for (const auto* m : r.moves) steps.push_back(repeat(*m));
        steps.push_back(a);
        std::vector<int32_t> dialog;
        after_frame = [&](int) { dialog.push_back(peek<int32_t>(FrontEndDialog.addr)); };
        menu_script(steps);
        run_front_end();
        after_frame = nullptr;
        ASSERT_GE(dialog.size(), 28u);
        EXPECT_EQ(dialog[26], 1) << "note 3 asks for the confirmation";
        EXPECT_EQ(dialog.back(), 0);
        EXPECT_EQ((peek<uint32_t>(ContPakRequest.addr) & kPakDelete) != 0, r.deletes);
        EXPECT_EQ(peek<int32_t>(ContPakDeleteNote.addr), r.deletes ? 3 : -1);
    }
}

// A page word naming a translated function that is no page function (here the front end's own
// loop, which would run again on the entry) is skipped with a warning, as one naming no function
// is; the menu still opens and the loop ends with its script.
TEST_F(FrontEndTest, APageWordNamingAnotherFunctionIsSkipped) {
    entry(FrontEndMenuTable, 2, {0, 2, -1, 0, 0x8000A2C0});
    menu_script({Pad{}, Pad{}});
    ::testing::internal::CaptureStderr();
    run_front_end();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("names page 0x8000A2C0, which is no page function; skipped"), std::string::npos) << err;
    EXPECT_EQ(first_menu_frame(), 23);
    EXPECT_EQ(frames, last_frame + 1);
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(FrontEndTest, DebugCodeCompletesWithAWrongNoteBetween) {
    pak_with_notes();
    for (uint32_t i = 0; i < 4; ++i) poke<int32_t>(DebugCodeTable + 4 * i, std::vector<int32_t>{2, 5, 1, -1}[i]);
    const Pad down = repeat(ButtonMask_DDown), up = repeat(ButtonMask_DUp), z = press(ButtonMask_Z);
    // Notes 1, 3 (wrong), 4, 0.
    const std::vector<Pad> steps = {press(ButtonMask_A), down, z, down, down, z, down, z, up, up, up, up, z};
    std::vector<int32_t> flag;
    after_frame = [&](int) { flag.push_back(peek<int32_t>(DebugStartFlag.addr)); };
    menu_script(steps);
    run_front_end();
    ASSERT_EQ(flag.size(), 22u + steps.size());
    EXPECT_EQ(flag[flag.size() - 2], 0) << "three notes of the code are not enough";
    EXPECT_EQ(flag.back(), 1);
    EXPECT_EQ(peek<int32_t>(DebugCodeIndex.addr), 3);
}

TEST_F(FrontEndTest, NoteListScrollsTwelvePixelsAFrameTowardTheCursor) {
    pak_with_notes();
    std::vector<Pad> steps = {press(ButtonMask_A)};
    for (int i = 0; i < 15; ++i) steps.push_back(repeat(ButtonMask_DDown));
    for (int i = 0; i < 4; ++i) steps.push_back(Pad{});
    for (int i = 0; i < 15; ++i) steps.push_back(repeat(ButtonMask_DUp));
    for (int i = 0; i < 4; ++i) steps.push_back(Pad{});
    std::vector<float> y;
    after_frame = [&](int frame) {
        if (frame >= 23) y.push_back(View<GfxObject>(rdram, note_sprite())[GfxObject::pos(1)]);
    };
    menu_script(steps);
    run_front_end();
    ASSERT_EQ(y.size(), steps.size());
    float lowest = 0.0f;
    for (size_t i = 1; i < y.size(); ++i) {
        const float step = y[i] - y[i - 1];
        EXPECT_TRUE(step == 0.0f || step == 12.0f || step == -12.0f) << "frame " << 23 + i << ": " << step;
        lowest = std::max(lowest, y[i]);
    }
    // Note 15 at the bottom of eight rows: the top row is note 8.
    EXPECT_EQ(y[19], 96.0f);
    EXPECT_EQ(lowest, 96.0f);
    EXPECT_EQ(y.back(), 0.0f);
}

TEST_F(FrontEndTest, NoteListFontStaysInItsTextSpriteAndTheMenuKeepsItsOwn) {
    pak_with_notes();
    const uint16_t fonts = kTextFont6x12 | kTextFont12x14 | kTextFont10 | kTextFont16;
    const std::vector<Pad> steps = {press(ButtonMask_A), repeat(ButtonMask_DDown), Pad{}, Pad{}};
    // The fonts each frame's menu starts with: what the frame before left.
    std::vector<uint16_t> at_frame_start;
    after_frame = [&](int frame) {
        if (frame >= 21) at_frame_start.push_back(peek<uint16_t>(TextFlags.addr) & fonts);
    };
    menu_script(steps);
    run_front_end();
    ASSERT_GE(at_frame_start.size(), steps.size());
    EXPECT_EQ(at_frame_start.front() & kTextFont6x12, 0) << "the menu's font before the menu opened";
    for (size_t i = 1; i < at_frame_start.size(); ++i) {
        EXPECT_EQ(at_frame_start[i], at_frame_start.front()) << "frame " << 22 + i << " starts in the note list's font";
    }
}

TEST_F(FrontEndTest, NoteNamesHoldSixteenCharactersAndTheExtension) {
    for (uint32_t code = 0; code < 256; ++code) poke<uint16_t>(PakCharTable + 2 * code, static_cast<uint16_t>(0x8000 | code));
    struct Row {
        const char* what;
        std::string name;
        uint8_t extension;
        std::vector<uint8_t> want;  // character codes
    };
    const std::vector<uint8_t> sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto padded = [](std::vector<uint8_t> v) {
        while (v.size() < 16) v.push_back(0x0F);
        return v;
    };
    std::vector<uint8_t> full = sixteen;
    full.push_back(0x3C);
    full.push_back(0x21);
    for (const Row& r : {Row{"full name and extension", std::string(sixteen.begin(), sixteen.end()), 0x21, full},
                         Row{"short name padded", "\x05\x06", 0, padded({5, 6})},
                         Row{"short name, extension, padded", "\x05", 0x21, padded({5, 0x3C, 0x21})}}) {
        SCOPED_TRACE(r.what);
        const View<PfsNoteState> note = ContPakNoteRecords(rdram, 7);
        for (uint32_t i = 0; i < 16; ++i) poke<uint8_t>(note.addr() + PfsNoteState::name.offset + i, i < r.name.size() ? r.name[i] : 0);
        poke<uint8_t>(note.addr() + PfsNoteState::extension.offset, r.extension);
        const GuestAddr dest = 0x80300000;
        for (uint32_t i = 0; i < 64; ++i) poke<uint8_t>(dest + i, 0xEE);
        const uint32_t bytes = write_note_name(rdram, 7, dest);
        ASSERT_EQ(bytes, 2 * r.want.size() + 1);
        EXPECT_LE(bytes, kNoteNameBytes);
        for (size_t i = 0; i < r.want.size(); ++i) {
            EXPECT_EQ(peek<uint8_t>(dest + 2 * i), 0x80) << i;
            EXPECT_EQ(peek<uint8_t>(dest + 2 * i + 1), r.want[i]) << i;
        }
        EXPECT_EQ(peek<uint8_t>(dest + bytes - 1), 0);
        EXPECT_EQ(peek<uint8_t>(dest + bytes), 0xEE);
    }
}

}  // namespace
