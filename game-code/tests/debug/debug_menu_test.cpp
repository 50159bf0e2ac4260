/*
 * Runs the whole debug menu loop, func_8001AFA0, on scripted frames and checks which handlers and
 * pages ran on which frame and what state the loop leaves behind. The loop blocks on the main
 * queue, and the os.on_block callback then either answers a finished task or starts the next
 * frame: it writes the planned pads, calls on_frame and posts a retrace. test_handler and
 * test_page stand behind the items and record what they see in file-level variables. The
 * constructor clears those, so tests don't see each other's calls.
 */
#include <functional>
#include <string>
#include <vector>

#include "game/debug/debug_menu.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/thread.h"
#include "game/testing/fixture.h"
#include "game/text/console.h"
#include "loops/mode_loop_fixture.h"

using namespace game;
using game::testing::AreaWorld;

namespace {

constexpr uint32_t kHandler = 0x80370000u, kPage = 0x80370010u;
constexpr uint32_t kLabel = 0x80300000u;

// What the test's handler and page saw, frame by frame.
struct Seen {
    int frame;
    uint32_t item;
    int32_t a1;
    uint16_t ground;
    bool image_follows_buffer;
    float card_angle;
};
// These are file-level variables because test_handler and test_page are registered as plain
// functions and have no fixture object to reach.
std::vector<Seen> g_handler_calls, g_page_calls;
int g_frame = 0;
uint32_t g_start_item = 0;   // the item whose handler asks for its page (under the cursor)
int g_page_ends_at = 0;      // the frame on which the page returns -1 (0: on its first call)
std::vector<int32_t> g_page_frames;

// Reads the state at the moment of the call, which the loop may change later. The texture should
// be kDebugImageA while FrameBufferIndex is nonzero and kDebugImageB while it is 0. The ground
// colour is the second 16-bit entry of the layer's palette.
Seen seen(uint8_t* rdram, uint32_t item, int32_t a1) {
    const View<GfxObject> layer = DebugLayer(rdram);
    const uint32_t image = FrameBufferIndex(rdram) != 0 ? layer[kDebugImageA] : layer[kDebugImageB];
    return {g_frame, item, a1, load<uint16_t>(rdram, layer[GfxObject::palette] + 2), layer[GfxObject::texture] == image,
            LayerObjects(rdram, 12)[GfxObject::rot(0)]};
}
// Asks for a page only when its item is both under the cursor and the one the test chose, so other
// items return 0.
void test_handler(uint8_t* rdram, recomp_context* ctx) {
    g_handler_calls.push_back(seen(rdram, a0(ctx), static_cast<int32_t>(a1(ctx))));
    set_v0(ctx, static_cast<int32_t>(a1(ctx)) == 0 && a0(ctx) == g_start_item ? 1 : 0);
}
void test_page(uint8_t* rdram, recomp_context* ctx) {
    g_page_calls.push_back(seen(rdram, a0(ctx), 0));
    g_page_frames.push_back(DebugPageFrames(rdram));
    set_v0(ctx, g_page_ends_at == 0 || g_frame >= g_page_ends_at ? -1 : 0);
}

class DebugMenuTest : public ScriptedLoopTest {
protected:
    DebugMenuTest() {
        AreaWorld w = simple_areas({{11, 26}});
        w.image_set(3, 3, {.layers = 2});
        w.area(3, 3, AreaWorld::stream({.images = {{3, 3}}}));
        start(w);
        game::testing::register_function(kHandler, test_handler);
        game::testing::register_function(kPage, test_page);
        g_handler_calls.clear();
        g_page_calls.clear();
        g_page_frames.clear();
        g_frame = 0;
        g_start_item = 0;
        g_page_ends_at = 0;
        poke_bytes(kLabel, {'I', 'T', 'E', 'M', 0});
        // The list prints through these three format strings in game memory; with a plain %s the
        // label passes through unchanged.
        for (uint32_t f : {kMainListFormats.cursor, kMainListFormats.selectable, kMainListFormats.label}) poke_bytes(f, {'%', 's', 0});
        // The list: a label, three selectable items (the second without a handler), the end.
        item(0, {.selectable = 0, .row = 1});
        item(1, {.handler = kHandler, .page = kPage, .row = 3});
        item(2, {.handler = 0, .page = kPage});
        item(3, {.handler = kHandler, .page = kPage});
        poke<int32_t>(DebugMenuTable + 4 * DebugMenuItem::kSize, kDebugTableEnd);
        // The driver: pads by frame from the plan, a reply for every task.
        os.on_block = [this](uint32_t queue) {
            if (queue != main_queue()) return;
            // A nonzero frame word means that drawn tasks still await their reply. They are
            // answered first, so a new frame begins only when none is in flight.
            if (frame_word() != 0) return task_done();
            if (++g_frame > 200) return;  // the run ends
            // Frames count from 1 and the plan from 0, so plan[4] is frame 5. Past the plan's end
            // no button is down.
            const Pads p = g_frame <= static_cast<int>(plan.size()) ? plan[g_frame - 1] : Pads{};
            poke<uint16_t>(Controllers.at(0) + 6, p.pressed);
            poke<uint16_t>(Controllers.at(0) + 8, p.repeat);
            poke<uint16_t>(Controllers.at(0) + 4, p.held);
            // Runs after the pads are written and before the retrace is posted, so what it changes
            // already applies to this frame's handlers.
            if (on_frame) on_frame(g_frame);
            post(kRetraceRecord);
        };
    }
    struct ItemSpec {
        int32_t selectable = 1;
        uint32_t handler = 0, page = 0;
        int32_t row = kDebugNextRow;
    };
    void item(uint32_t n, ItemSpec s) {
        const View<DebugMenuItem> i(rdram, item_addr(n));
        i[DebugMenuItem::marker] = 0;
        i[DebugMenuItem::label] = kLabel;
        i[DebugMenuItem::column] = 2;
        i[DebugMenuItem::row] = s.row;
        i[DebugMenuItem::selectable] = s.selectable;
        i[DebugMenuItem::handler] = s.handler;
        i[DebugMenuItem::page] = s.page;
    }
    static uint32_t item_addr(uint32_t n) { return DebugMenuTable + n * DebugMenuItem::kSize; }
    uint16_t mask(const Global<uint16_t>& m) { return peek<uint16_t>(m.addr); }
    // Handler calls of one frame, as (item index, a1) pairs.
    std::vector<std::pair<uint32_t, int32_t>> calls_of(int frame) {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const Seen& s : g_handler_calls) {
            if (s.frame == frame) out.emplace_back((s.item - DebugMenuTable) / DebugMenuItem::kSize, s.a1);
        }
        return out;
    }
    // Frames spent in a page don't count, because a page records its calls in g_page_calls
    // instead.
    int last_frame_drawn() {
        int last = 0;
        for (const Seen& s : g_handler_calls) last = std::max(last, s.frame);
        return last;
    }

    struct Pads {
        uint16_t pressed = 0, repeat = 0, held = 0;
    };
    std::vector<Pads> plan;
    std::function<void(int)> on_frame;
};

using Calls = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(DebugMenuTest, CursorWrapsOverSelectableItemsAndAStartedPageRunsOnce) {
    g_start_item = item_addr(1);
    plan = {{}, {.repeat = mask(ButtonMask_DUp)}, {}, {.repeat = mask(ButtonMask_DDown)}, {.pressed = 0}, {}, {},
            {.pressed = mask(ButtonMask_L)}};
    // Frame 5 starts the page (item 1 under the cursor asks for it); it ends on its first call.
    on_frame = [this](int f) {
        if (f == 5) g_start_item = item_addr(1);
        if (f < 5) g_start_item = 0;
        if (f > 5) g_start_item = 0;
    };
    CurrentAreaId.set(rdram, 4, 5);
    TextPalette(rdram, 0) = uint16_t{0x1234};
    const uint32_t heap = free_space();
    run(func_8001AFA0, {MainThreadControl});
    // A frame's handlers see the cursor as it was before that frame's input: D-up on frame 2 shows
    // on frame 3, and D-down on frame 4 shows on frame 5. Item 0 can't be selected and item 2 has
    // no handler, so only 1 and 3 appear.
    EXPECT_EQ(calls_of(1), (Calls{{1, 0}, {3, -1}}));
    EXPECT_EQ(calls_of(2), (Calls{{1, 0}, {3, -1}}));
    EXPECT_EQ(calls_of(3), (Calls{{1, -1}, {3, 0}}));  // D-up from the first: the last selectable
    EXPECT_EQ(calls_of(4), (Calls{{1, -1}, {3, 0}}));
    EXPECT_EQ(calls_of(5), (Calls{{1, 0}, {3, -1}}));  // D-down from the last: the first
    EXPECT_EQ(calls_of(6), Calls{});                    // the page's frame: no list
    ASSERT_EQ(g_page_calls.size(), 1u);
    EXPECT_EQ(g_page_calls[0].frame, 6);
    EXPECT_EQ(g_page_calls[0].item, item_addr(1));
    EXPECT_EQ(g_page_calls[0].ground, debug_menu::kPageGround);
    EXPECT_EQ(g_page_frames, std::vector<int32_t>{0});
    EXPECT_EQ(calls_of(7), (Calls{{1, 0}, {3, -1}}));
    // L on frame 8, then 18 frames turning away; the reply after the last ends the menu.
    EXPECT_EQ(last_frame_drawn(), 8 + 18);
    for (const Seen& s : g_handler_calls) {
        EXPECT_EQ(s.ground, debug_menu::kListGround) << s.frame;
        EXPECT_TRUE(s.image_follows_buffer) << s.frame;
    }
    EXPECT_TRUE(CurrentAreaId.is(rdram, 4, 5));
    EXPECT_EQ(TextPalette(rdram, 0), 0x1234);
    EXPECT_EQ(free_space(), heap);
    EXPECT_EQ(peek<uint32_t>(MainThreadControl + ThreadControl::mode_word.offset), 1u);
    EXPECT_EQ(peek<uint32_t>(LayerGroups.at(0)), LayerObjects.at(0));
    EXPECT_EQ(peek<uint32_t>(LayerGroups.at(1)), LayerObjects.at(4));
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(DebugMenuTest, AtMostTwoTasksAreInFlight) {
    plan = {{.pressed = 0}};
    int drawn_without_replies = -1;
    os.on_block = [&, this](uint32_t queue) {
        if (queue != main_queue()) return;
        // drawn_without_replies doubles as the step counter: -1 before the retraces are posted, 0
        // once they are, then the number of handler calls made by the time the loop blocks again.
        // At that point two tasks are in flight and neither has been answered.
        if (drawn_without_replies < 0) {
            // Three retraces with no reply: the third is dropped.
            for (int i = 0; i < 3; ++i) post(kRetraceRecord);
            drawn_without_replies = 0;
            return;
        }
        if (drawn_without_replies == 0) {
            drawn_without_replies = static_cast<int>(g_handler_calls.size());
            EXPECT_EQ(frame_word(), 2u);
        }
        if (frame_word() != 0) return task_done();
        // Then L, to leave.
        poke<uint16_t>(Controllers.at(0) + 6, g_frame++ == 0 ? mask(ButtonMask_L) : uint16_t{0});
        if (g_frame < 100) post(kRetraceRecord);
    };
    run(func_8001AFA0, {MainThreadControl});
    EXPECT_EQ(drawn_without_replies, 2 * 2);  // two frames, two handler calls each
    EXPECT_EQ(frame_word(), 0u);
}

TEST_F(DebugMenuTest, FromTheStatusScreenTheCardOpensAndIgnoresLWhileOpeningOrInAPage) {
    poke<int16_t>(GameStateFlags.addr, game_flag::kStatusScreen);
    // Start values that the menu has to change: during the opening 0x10 replaces 0x8 in these flag
    // bits, and on leaving 0x8 is back and the 33 degrees have become 0.
    LayerObjects(rdram, 12)[GfxObject::flags] = 0x8u;
    LayerObjects(rdram, 12)[GfxObject::rot(1)] = 33.0f;
    CurrentAreaId.set(rdram, 4, 5);
    // L during the opening (frame 5), item 1's page from frame 20 to 24 with L on 22, L on 30.
    plan.resize(30);
    plan[4].pressed = mask(ButtonMask_L);
    plan[21].pressed = mask(ButtonMask_L);
    plan[29].pressed = mask(ButtonMask_L);
    on_frame = [](int f) { g_start_item = f == 19 ? item_addr(1) : 0; };
    g_page_ends_at = 24;
    const uint32_t heap = free_space();
    bool card_turned = false;
    std::vector<float> angles;
    on_frame = [&](int f) {
        // Only frame 19 asks for the page, so its first call falls on frame 20 and, with
        // g_page_ends_at at 24, it gets five calls.
        g_start_item = f == 19 ? item_addr(1) : 0;
        if (f == 3) card_turned = (LayerObjects(rdram, 12)[GfxObject::flags] & 0x18u) == 0x10u;
    };
    run(func_8001AFA0, {MainThreadControl});
    for (const Seen& s : g_handler_calls) {
        if (s.frame <= 18) angles.push_back(s.card_angle);
    }
    // The card before each frame's turn: 10 at first, 180 from the 17th frame on.
    ASSERT_GE(angles.size(), 34u);
    // Two handlers run per frame, so angles[2 * k] belongs to frame k + 1. From frame 2 the card
    // stands at 10 degrees times the frame number: 20 on frame 2, 170 on frame 17 and 180 on frame
    // 18.
    EXPECT_EQ(angles[0], 0.0f);  // as the entry left it
    EXPECT_EQ(angles[2], 20.0f);
    EXPECT_EQ(angles[2 * 16], 170.0f);
    EXPECT_EQ(angles[2 * 17], 180.0f);
    EXPECT_TRUE(card_turned);
    ASSERT_EQ(g_page_calls.size(), 5u);  // frames 20 to 24; L on 22 did nothing
    EXPECT_EQ(g_page_calls.front().frame, 20);
    // The page sees 0 on its first call only, which is how it can tell a new visit.
    EXPECT_EQ(g_page_frames, (std::vector<int32_t>{0, 1, 1, 1, 1}));
    EXPECT_EQ(last_frame_drawn(), 30 + 18);
    const View<GfxObject> card = LayerObjects(rdram, 12);
    EXPECT_EQ(card[GfxObject::flags] & 0x18u, 0x08u);
    EXPECT_EQ(card[GfxObject::rot(0)], 0.0f);
    EXPECT_EQ(card[GfxObject::rot(1)], 0.0f);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 4, 5));  // the status screen keeps its area
    EXPECT_EQ(free_space(), heap);
}

TEST_F(DebugMenuTest, WithoutHeapForItsImagesTheMenuDoesNotOpen) {
    std::vector<uint32_t> taken;
    // Takes blocks of 0x8000 bytes until the allocator returns 0. Smaller gaps may remain, so the
    // free space is measured afterwards and not assumed to be 0.
    for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {0x8000u}))) != 0;) taken.push_back(b);
    const uint32_t heap = free_space();
    TextPalette(rdram, 0) = uint16_t{0x1234};
    CurrentAreaId.set(rdram, 4, 5);
    const unsigned long warnings = warning_count();
    run(func_8001AFA0, {MainThreadControl});
    EXPECT_GT(warning_count(), warnings);
    // The driver wasn't asked for a single frame: the loop gave up before its first wait, yet it
    // still sets the mode word as a normal exit does.
    EXPECT_EQ(g_frame, 0);
    EXPECT_EQ(peek<uint32_t>(MainThreadControl + ThreadControl::mode_word.offset), 1u);
    EXPECT_EQ(free_space(), heap);
    EXPECT_EQ(TextPalette(rdram, 0), 0x1234);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 4, 5));
    for (uint32_t b : taken) run(SysMem_Free, {b});
}

TEST_F(DebugMenuTest, AnItemNamingNoFunctionIsSkippedWithOneWarning) {
    item(1, {.handler = 0x80371230u, .page = kPage, .row = 3});
    plan.resize(4);
    plan[3].pressed = mask(ButtonMask_L);
    const unsigned long warnings = warning_count();
    run(func_8001AFA0, {MainThreadControl});
    // The item stays in the list on all the frames up to the exit, so a count of 1 shows that the
    // warning isn't repeated on each frame.
    EXPECT_EQ(warning_count() - warnings, 1u);
    // Item 1 keeps the cursor although its handler can't run, so item 3 still gets -1.
    EXPECT_EQ(calls_of(1), (Calls{{3, -1}}));
    EXPECT_TRUE(g_page_calls.empty());
}

TEST_F(DebugMenuTest, TheAreaViewPageReloadsLayerGroupZero) {
    // The handler is func_8001CD4C, given by its address in game memory; it returns 1 on a pressed
    // A.
    item(1, {.handler = 0x8001CD4Cu, .page = 0x8001DC00u, .row = 3});
    const uint16_t a = mask(ButtonMask_A), b = mask(ButtonMask_B), cdown = mask(ButtonMask_CDown), start = mask(ButtonMask_Start);
    // A starts the page; its first call; the first id up twice, B, the second up twice, A posts
    // the reload; Start ends the page; L leaves.
    plan = {{.pressed = a}, {}, {.repeat = cdown}, {.repeat = cdown}, {.repeat = b}, {.repeat = cdown}, {.repeat = cdown},
            {.repeat = a}, {}, {.pressed = start}, {}, {.pressed = mask(ButtonMask_L)}};
    int32_t order = 0;
    uint32_t layers_loaded = 0;
    int32_t order_in_page = 0;
    on_frame = [&](int f) {
        if (f == 1) order = DebugLayer(rdram)[GfxObject::order_key];
        if (f == 10) {
            const uint32_t first = peek<uint32_t>(LayerGroups.at(0));
            // Counts the objects of group 0 that have flag 0x10000000. This happens on frame 10,
            // after the A of frame 8 and before the loop has handled the Start that ends the page.
            for (uint32_t n = 0; n < 4; ++n) layers_loaded += (View<GfxObject>(rdram, first + n * GfxObject::kSize)[GfxObject::flags] & 0x10000000u) != 0;
            order_in_page = DebugLayer(rdram)[GfxObject::order_key];
        }
    };
    const uint32_t heap = free_space();
    run(func_8001AFA0, {MainThreadControl});
    // B moves the C-down steps from the first id to the second. Area (3, 3) is the one the
    // constructor gave an image set with two layers, hence the 2 below.
    EXPECT_EQ(DebugPageVars(rdram, 0), 3);
    EXPECT_EQ(DebugPageVars(rdram, 1), 3);
    EXPECT_EQ(layers_loaded, 2u);  // the view of (3, 3)
    EXPECT_EQ(peek<uint32_t>(LayerGroups.at(0)), LayerObjects.at(0));
    EXPECT_EQ(order_in_page, 0x7FFFFFFF);
    EXPECT_NE(order, 0x7FFFFFFF);
    EXPECT_EQ(DebugLayer(rdram)[GfxObject::order_key], order);
    EXPECT_EQ(free_space(), heap);  // the loaded view's images went with the menu
}

}  // namespace
