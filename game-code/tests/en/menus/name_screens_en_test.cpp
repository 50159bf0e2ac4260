// The English image's name entry and slot screens with scripted input: seven-code names, the
// default names an empty name gets, the name field's cursor pitch, name B of a slot in the
// slot-choice draws, the options page's bytes.
#include "en/menus/english_save_fixture.h"

using namespace game;
using namespace english_save;
using game::en::SlotSummary;
namespace st = save_state_no;
namespace hs = hotspot_id;

namespace {

constexpr GuestAddr kFiller = 0x800EF55Cu, kCursorText = 0x800EF564u;

class EnglishNameScreenTest : public EnglishSaveTest {
protected:
    // Title menu, play, the empty slot 1: name A's entry.
    void to_first_name() {
        begin(false);
        ASSERT_TRUE(reach(st::kTitleMenu));
        ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
        ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kFirstName));
    }
};

enum class Do { kType, kErase, kOk, kYes, kNo };
struct Step {
    Do what;
    std::vector<uint16_t> codes;  // typed; or the number of erasures in codes[0]
    int16_t state;                // where the screen settles
    bool second;                  // the name checked
    std::vector<uint8_t> name;    // its seven codes afterwards
};

TEST_F(EnglishNameScreenTest, TypingErasingAndEndingNames) {
    using V = std::vector<uint8_t>;
    const uint8_t E = kNameEnd;
    const Step steps[] = {
        {Do::kType, {30, 31, 32, 33, 34, 35}, st::kFirstName, false, {30, 31, 32, 33, 34, 35, E}},
        // The seventh character completes the name.
        {Do::kType, {36}, st::kFirstNameConfirm, false, {30, 31, 32, 33, 34, 35, 36}},
        {Do::kNo, {}, st::kFirstName, false, {30, 31, 32, 33, 34, 35, 36}},
        // A character typed into a full name replaces the last one, and completes it again.
        {Do::kType, {50}, st::kFirstNameConfirm, false, {30, 31, 32, 33, 34, 35, 50}},
        {Do::kNo, {}, st::kFirstName, false, {30, 31, 32, 33, 34, 35, 50}},
        {Do::kErase, {7}, st::kFirstName, false, V(7, E)},
        // Ending an empty name A gives six codes of the default; the seventh place stays empty.
        {Do::kOk, {}, st::kFirstNameConfirm, false, {1, 2, 3, 4, 5, 6, E}},
        // Name B starts as its seven-code default.
        {Do::kYes, {}, st::kSecondName, true, {10, 11, 12, 13, 14, 15, 16}},
        {Do::kErase, {1}, st::kSecondName, true, {10, 11, 12, 13, 14, 15, E}},
        {Do::kType, {60}, st::kSecondNameConfirm, true, {10, 11, 12, 13, 14, 15, 60}},
        {Do::kNo, {}, st::kSecondName, true, {10, 11, 12, 13, 14, 15, 60}},
        {Do::kType, {61}, st::kSecondNameConfirm, true, {10, 11, 12, 13, 14, 15, 61}},
        {Do::kNo, {}, st::kSecondName, true, {10, 11, 12, 13, 14, 15, 61}},
        {Do::kErase, {7}, st::kSecondName, true, V(7, E)},
        // Ending an empty name B gives all seven codes of its default.
        {Do::kOk, {}, st::kSecondNameConfirm, true, {10, 11, 12, 13, 14, 15, 16}},
    };
    to_first_name();
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << n++);
        switch (s.what) {
            case Do::kType: type(s.codes); break;
            case Do::kErase: erase(s.codes[0]); break;
            case Do::kOk: ASSERT_TRUE(point(hs::kOk)); frame(kA); break;
            case Do::kYes: ASSERT_TRUE(point(hs::kYes)); frame(kA); break;
            case Do::kNo: ASSERT_TRUE(point(hs::kNo)); frame(kA); break;
        }
        ASSERT_TRUE(reach(s.state)) << "state " << state();
        EXPECT_EQ(working_name(s.second), s.name);
    }
    // The confirmation's enter turned the name into its text: one byte a character.
    EXPECT_EQ(peek_bytes(NameString2, 8), (std::vector<uint8_t>{0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0}));
    run(func_80083AD0);
}

TEST_F(EnglishNameScreenTest, ErasingAnEmptyNameGoesBack) {
    to_first_name();
    ASSERT_TRUE(press_and_reach(kB, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0 + 1, st::kFirstName));
    type({1, 2});
    ASSERT_TRUE(choose(hs::kOk, st::kFirstNameConfirm));
    ASSERT_TRUE(choose(hs::kYes, st::kSecondName));
    erase(7);
    ASSERT_TRUE(reach(st::kSecondName));
    ASSERT_TRUE(press_and_reach(kB, st::kFirstName));
    run(func_80083AD0);
}

TEST_F(EnglishNameScreenTest, TheNameFieldCursorKeepsANinePixelPitch) {
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    // An empty cursor text leaves the text cursor where the cursor was put.
    poke<uint8_t>(kCursorText, 0);
    const struct {
        std::vector<uint8_t> codes;
        int32_t x;
    } cases[] = {
        {{}, 187}, {{0}, 196}, {{0, 1, 2}, 214}, {{0, 1, 2, 3, 4, 5}, 241}, {{0, 1, 2, 3, 4, 5, 6}, 241},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.size());
        poke_bytes(kSummary, padded(c.codes));
        screen()[SaveScreenContext::op_flags] |= save_op::kBlink;
        screen()[SaveScreenContext::blink_timer] = 0.0f;
        run(fn(0x8008B738), {screen().addr(), kSummary, 1u});
        EXPECT_EQ(TextCursorX(rdram).get(), c.x);
        EXPECT_EQ(TextCursorY(rdram).get(), 130);
    }
    run(func_80083AD0);
}

// The name field's line lies in the draw's stack frame: find it there after the draw.
class SlotChoiceDrawTest : public EnglishNameScreenTest {
protected:
    static constexpr uint32_t kStackRoom = 0x4000;
    bool line_in_stack(const std::vector<uint8_t>& line) {
        const std::vector<uint8_t> stack = peek_bytes(kStackTop - kStackRoom, kStackRoom);
        return std::search(stack.begin(), stack.end(), line.begin(), line.end()) != stack.end();
    }
    void clear_stack() { recomp::guest::fill_guest(rdram, kStackTop - kStackRoom, 0, kStackRoom); }
};

TEST_F(SlotChoiceDrawTest, NameBOfTheSlotComesFromSummaryNine) {
    poke<uint8_t>(kFiller, '_');
    add_note(0, english_save({0, 1, 2, 3, 4, 40, 41}, {20, 21, 22}, 0, 1, 0));
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    const std::vector<uint8_t> name_b_line = {0x35, 0x36, 0x37, '_', '_', '_', '_', 0};
    const struct {
        const char* what;
        uint32_t draw;
        uint16_t to;        // the menu item that leads to the state, 0 for the play choice
        int16_t state;
        bool chosen;        // the state shows its chosen slot, not the one under the cursor
    } cases[] = {
        {"play", 0x80085F20, hs::kPlay, st::kPlaySlot, false},
        {"delete", 0x800862A0, hs::kDelete, st::kDeleteChoice, false},
        {"copy source", 0x80086A94, hs::kCopy, st::kCopySource, false},
        {"delete confirmation", 0x80086514, hs::kDelete, st::kDeleteChoice, true},
        {"deleting", 0x800867F0, hs::kDelete, st::kDeleteChoice, true},
        {"in-game slot choice", 0x800859DC, hs::kPlay, st::kPlaySlot, false},
        {"copy destination", 0x80086E64, hs::kCopy, st::kCopySource, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(choose(c.to, c.state));
        if (c.chosen) {
            screen()[SaveScreenContext::chosen_slot] = int16_t{0};
            ASSERT_TRUE(point(hs::kBack));
        } else {
            ASSERT_TRUE(point(hs::kSlot0));
        }
        clear_stack();
        run(fn(c.draw), {screen().addr(), 0u});
        EXPECT_TRUE(line_in_stack(name_b_line));
        // Away from the slots, the field is empty.
        if (!c.chosen) {
            ASSERT_TRUE(point(hs::kBack));
            clear_stack();
            run(fn(c.draw), {screen().addr(), 0u});
            EXPECT_FALSE(line_in_stack(name_b_line));
        }
        ASSERT_TRUE(press_and_reach(kB, st::kTitleMenu));
    }
    run(func_80083AD0);
}

TEST_F(EnglishNameScreenTest, TheOptionsPageKeepsItsCodesInBytes) {
    add_note(0, english_save({0, 1}, {2}, 0x00, 1, 0));
    begin(false);
    ASSERT_TRUE(reach(st::kTitleMenu));
    ASSERT_TRUE(choose(hs::kPlay, st::kPlaySlot));
    ASSERT_TRUE(choose(hs::kSlot0, st::kOptions));
    const uint32_t w = screen().addr();
    EXPECT_EQ(peek_bytes(w + 0x21, 3), (std::vector<uint8_t>{0, 0, 0}));
    const struct {
        uint16_t item;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {8, {2, 0, 0}}, {11, {2, 1, 0}}, {15, {2, 1, 2}}, {6, {0, 1, 2}}, {13, {0, 1, 0}}, {10, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(choose(c.item, st::kOptions));
        EXPECT_EQ(peek_bytes(w + 0x21, 3), c.bytes);
        EXPECT_EQ(peek<uint8_t>(w + 0x20), 0);  // the completion byte beside them stays
    }
    // Changed options rewrite the option byte: text rate 1, flag 1, stick 2.
    ASSERT_TRUE(choose(7, st::kOptions));
    ASSERT_TRUE(choose(11, st::kOptions));
    ASSERT_TRUE(choose(15, st::kOptions));
    ASSERT_TRUE(point(hs::kOk));
    frame(kA);
    ASSERT_TRUE(reach(st::kEnd));
    EXPECT_EQ(os.notes[note_of(0)].data[save_buffer::kOptions], 0x23);
    finish();
}

}  // namespace
