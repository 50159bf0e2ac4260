/*
 * Most of these tests run the map loop func_800077A0 on the fake console, driven by steps queued
 * beforehand in `script`. Each time the main thread blocks on its queue, the fixture runs one
 * step, which reads the loop's state out of guest memory, sets the input and posts the message
 * that lets the loop go on. Steps must therefore be queued before the loop is run, and what they
 * saw is kept in locals and checked after it returns. The other tests call single map functions
 * directly, on a state block or process they prepare themselves, and the direction test needs no
 * console at all.
 */
#include <set>
#include <string>

#include "game/loops/area_views.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/loops/map_navigation.h"
#include "game/loops/process.h"
#include "game/rules/event_flags.h"
#include "game/residents/registry.h"
#include "game/system/sysmem.h"
#include "game/standins.h"
#include "game/world/message_window.h"
#include "game/loops/sysmain.h"
#include "loops/mode_loop_fixture.h"

using namespace game;
using game::testing::AreaWorld;
namespace standins = game::standins;

namespace {

TEST(MapDirectionTest, StickSelectsOneOfEightDirections) {
    struct Row {
        float x, y;
        MapDirection d;
    };
    // The threshold is exclusive and applies to each axis by itself: exactly 50 on both axes
    // selects nothing, and (50, 60) gives plain up because only y lies past 50. The (60, -50) row
    // shows the same for the negative side.
    for (const Row& r : {Row{0, 0, kMapNone}, Row{50.0f, 50.0f, kMapNone}, Row{-50.0f, -50.0f, kMapNone}, Row{0, 60, kMapUp},
                         Row{0, -60, kMapDown}, Row{-60, 0, kMapLeft}, Row{60, 0, kMapRight}, Row{-60, 60, kMapUpLeft},
                         Row{-60, -60, kMapDownLeft}, Row{60, 60, kMapUpRight}, Row{60, -60, kMapDownRight},
                         Row{50.0f, 60, kMapUp}, Row{60, -50.0f, kMapRight}}) {
        EXPECT_EQ(map_direction(r.x, r.y), r.d) << r.x << ", " << r.y;
    }
}

// One record of the guest's node table, with the fields in the order write_nodes stores them: four
// words, then eight neighbour indices addressed by MapDirection. In a neighbour slot -1 means that
// the direction leads nowhere.
struct Node {
    int32_t flag = -1, picture = -1, palette = 0, event = -1;
    int32_t next[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Map 1: node 0 leads to area (1, 1), node 1 (flag 30) to (2, 1), node 2 (flag 31) to (3, 1).
// Node 0 has a picture and a text, the others neither.
class MapNavTest : public ScriptedLoopTest {
protected:
    // Exactly these event flags set.
    void set_event_flags(const std::set<int32_t>& flags) {
        // All bytes are cleared first, so flags from an earlier call or from the start-up cannot
        // open a node by accident.
        for (uint32_t i = 0; i < game::EventFlags.kCount; ++i) game::EventFlags(rdram, i) = 0;
        // Flag numbers count from 1, hence the subtraction: flag 30 is bit 29, which is bit 5 of
        // byte 3, and flag 31 is bit 6 of the same byte. A flag of 0 would wrap to a huge index,
        // so pass only positive numbers.
        for (int32_t f : flags) game::EventFlags(rdram, static_cast<uint32_t>(f - 1) / 8) |= static_cast<uint8_t>(1u << ((f - 1) % 8));
    }
    // The text table and the letters are named by their guest addresses; taking off the segment's
    // virtual start and adding its ROM start gives the place where the test ROM must hold them.
    static constexpr uint32_t kTextRom = AreaWorld::kEventRom + (0x809975C0u - AreaWorld::kEventVirtual);
    static constexpr uint32_t kTextBaseRom = AreaWorld::kEventRom + (0x80997600u - AreaWorld::kEventVirtual);
    // A palette takes 512 bytes, so one copy of the map's palettes is 2 * 512 = 1024 bytes, and
    // the second copy begins that far into the block. The palette tests count on this.
    static constexpr uint16_t kPalettes = 2;
    // Spots: (10, 11), (110, 56), (-30.5, -3.5).
    static inline const std::vector<AreaWorld::Point> kPoints = {
        {{0, 0, 20, 10, 0, 1, 1, 2}}, {{100, 40, 120, 60, 0, 2, 1, 3}}, {{-41, -20, -20, 1, 0, 3, 1, 0}}};

    // The texts go into `rom` before start(), which installs that ROM and runs the start-up; the
    // node tables are poked afterwards, straight into guest memory. Entering map 1 comes last, so
    // each test begins with that view loaded and its layers in place.
    MapNavTest() {
        AreaWorld w = simple_areas({{1, 1}, {2, 1}});
        w.image_set(7, 1, {.layers = 3, .palettes = kPalettes, .points = kPoints});
        w.area(7, 1, AreaWorld::stream({.images = {{7, 1}}}));
        w.image_set(7, 2, {.layers = 1, .palettes = 0});
        w.area(7, 2, AreaWorld::stream({.images = {{7, 2}}}));
        // Node texts: node 0 "ABCDEF", node 1 none (empty), node 2 "GHIJKL".
        std::vector<uint8_t> offsets;
        // Text i runs from offset i up to offset i + 1, so three nodes need four offsets. Node 1
        // gets 6 to 6, which is empty, and node 2 gets 6 to 12.
        for (uint32_t o : {0u, 6u, 6u, 12u}) AreaWorld::put32(offsets, o);
        rom.bytes(kTextRom, offsets);
        rom.bytes(kTextBaseRom, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'});
        start(w);
        Node n0{.picture = 5, .palette = 1};
        n0.next[kMapRight] = 1;
        n0.next[kMapLeft] = 2;
        Node n1{.flag = 30, .event = 77};
        n1.next[kMapLeft] = 0;
        Node n2{.flag = 31};
        n2.next[kMapRight] = 0;
        write_nodes(kMapData[0].nodes, {n0, n1, n2});
        // Map 2 keeps the same flagged nodes, but its node 0 is plain: no picture, no text and no
        // way out.
        write_nodes(kMapData[1].nodes, {Node{}, n1, n2});
        run(func_80015E94, {11});  // the screen-capture transition
        GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~(game_flag::kAreaEntryPending | game_flag::kTransitionRunning));
        FrameStep(rdram) = 1.0f;
        // Measured after the start-up and before any view is loaded. The reload test compares
        // against this figure once it has released the view, so moving this line below enter_map
        // would hide a lost block.
        heap_without_view = free_space();
        enter_map(1);
    }

    // `at` is a running cursor: put() stores one word and returns the next address. A record is 4
    // + 8 words, or 48 bytes, so three nodes put the end word at offset 144. Rewriting a table
    // with fewer nodes leaves the old records behind the new end word.
    void write_nodes(uint32_t at, const std::vector<Node>& nodes) {
        for (const Node& n : nodes) {
            for (int32_t v : {n.flag, n.picture, n.palette, n.event}) at = put(at, v);
            for (int32_t v : n.next) at = put(at, v);
        }
        poke<int32_t>(at, kMapNodeEnd);
    }
    uint32_t put(uint32_t at, int32_t v) {
        poke<int32_t>(at, v);
        return at + 4;
    }
    // The map's view in group 0, as area entry leaves it.
    void enter_map(int16_t map) {
        // The view already in the group is released first, so the helper can be called again
        // within a test without leaking the previous view's blocks.
        run(func_80005460);
        CurrentAreaId.set(rdram, 7, map);
        NextAreaId.set(rdram, 7, map);
        // A fatal assertion leaves only this helper, not the test or constructor that called it;
        // after a failed load the caller carries on without a view.
        ASSERT_EQ(run(func_80005124, {7, int32_t{map}}), 0);
    }
    View<GfxObject> layer(uint32_t i) { return LayerObjects(rdram, i); }
    // The blinking layer (object 2 on map 1, object 1 on map 2) one step above its bottom.
    void bottom_out_blink() {
        // Both candidate layers are set, so the caller need not know which map is shown. With
        // alpha 2 and a step of -4 the next update would reach -2, past the bottom, which makes it
        // the moment the loop may switch palettes.
        for (uint32_t i : {1u, 2u}) {
            layer(i)[GfxObject::alpha] = int16_t{2};
            store<int16_t>(rdram, layer(i).addr() + 0x120, -4);
        }
    }
    // The loop's MapNavState, found through its marker on the guest stack.
    uint32_t state() {
        // The loop's state is a local on the guest stack, so its address is not known beforehand.
        // The scan goes through the top 0x2000 bytes in steps of 8 and takes the first object that
        // matches the marker in all five fields, then steps back by the marker's offset to reach
        // the start of the state.
        for (uint32_t o = kStackTop - 0x2000; o + GfxObject::kSize <= kStackTop; o += 8) {
            const View<GfxObject> v(rdram, o);
            if (v[GfxObject::size_w] == 10 && v[GfxObject::size_h] == 10 && v[GfxObject::kind] == kKindUntextured &&
                v[GfxObject::order_key] == 60 && v[GfxObject::cameraMask] == 0x20) {
                return o - MapNavState::marker.offset;
            }
        }
        // nav() builds its view on this result without a check, so use it only from steps that run
        // while the loop is active and its marker is set up.
        return 0;
    }
    View<MapNavState> nav() { return View<MapNavState>(rdram, state()); }
    // Writes all three fields on each call, so leaving out `pressed` also releases the buttons.
    void stick(float x, float y, uint16_t pressed = 0) {
        Controllers(rdram, 0)[ControllerRecord::stick_x] = x;
        Controllers(rdram, 0)[ControllerRecord::stick_y] = y;
        Controllers(rdram, 0)[ControllerRecord::pressed] = pressed;
    }
    // Runs `check` before each frame until it answers true, then the next step.
    void frames_until(std::function<bool()> check) {
        // A step that queues itself again. While the check fails, it asks for a frame and puts a
        // copy of itself back at the front, ahead of the steps queued after it. Once the check
        // holds, it runs the next step within the same wait, so no extra frame passes in between.
        // Another step must follow it, since front() on an empty deque is undefined. A check that
        // never holds ends at the fixture's limit of 400 waits.
        struct Until {
            MapNavTest* t;
            std::function<bool()> check;
            void operator()() const {
                if (check()) {
                    // The step is moved out and popped before it is called, because it may itself
                    // push to the front of the script; popping afterwards would then remove the
                    // wrong entry.
                    auto next = std::move(t->script.front());
                    t->script.pop_front();
                    return next();
                }
                t->next_frame();
                t->script.push_front(*this);
            }
        };
        script.push_back(Until{this, std::move(check)});
    }
    // Ends the loop through an area change in the next frame.
    void leave_for(int16_t a, int16_t b) {
        // The area numbers are captured by value, as the step runs long after leave_for has
        // returned.
        script.push_back([this, a, b] {
            NextAreaId.set(rdram, a, b);
            AreaTransitionType(rdram) = 11;
            next_frame();
        });
    }
    uint32_t heap_without_view = 0;
};

TEST_F(MapNavTest, MovesLastEightStepsWhateverTheDistance) {
    const uint32_t s = static_cast<uint32_t>(run(SysMem_HeapAlloc, {MapNavState::kSize}));
    const View<MapNavState> v(rdram, s);
    MapNodeTable(rdram) = kMapData[0].nodes;
    struct Row {
        int32_t to;
        float x, y;
    };
    // The targets follow from the map points: x is the middle of the rectangle, y the middle plus
    // 6. Point 1 gives (100 + 120) / 2 = 110 and (40 + 60) / 2 + 6 = 56. From (10, 11) the speeds
    // are then 100 / 8 = 12.5 and 45 / 8 = 5.625, which floats hold exactly, so the comparisons
    // need no tolerance.
    for (const Row& r : {Row{1, 110.0f, 56.0f}, Row{2, -30.5f, -3.5f}}) {
        // With an area pair the function places the marker on that area's node at once; with -1,
        // -1 below, it sets up the move to `next` instead. Placing again for each row makes both
        // moves start from node 0.
        run(func_80008FF0, {s, 1, 1});
        ASSERT_EQ(v[MapNavState::current], 0);
        ASSERT_EQ(v[MapNavState::marker_pos(0)], 10.0f);
        ASSERT_EQ(v[MapNavState::marker_pos(1)], 11.0f);
        v[MapNavState::next] = r.to;
        run(func_80008FF0, {s, -1, -1});
        EXPECT_EQ(v[MapNavState::marker_timer], 8.0f);
        EXPECT_EQ(v[MapNavState::marker_target(0)], r.x);
        EXPECT_EQ(v[MapNavState::marker_target(1)], r.y);
        EXPECT_EQ(v[MapNavState::marker_velocity(0)] * 8.0f, r.x - 10.0f);
        EXPECT_EQ(v[MapNavState::marker_velocity(1)] * 8.0f, r.y - 11.0f);
    }
}

TEST_F(MapNavTest, PlacesArrivesOnTheSecondFrameMovesOnFlaggedNodesAndLeaves) {
    // Flag 30 opens node 1, while node 2 stays closed because flag 31 is clear.
    set_event_flags({30});
    PreviousAreaId.set(rdram, 1, 1);
    EventNumber(rdram) = -2;
    struct Seen {
        uint32_t flags = 0;
        int32_t current = -1;
        size_t texts = 0;
        float x = 0;
        uint32_t first_text = 0;
        int16_t window = 0;
    };
    Seen first, second, refused;
    std::vector<float> xs;
    auto seen = [&] {
        const View<MapNavState> v = nav();
        return Seen{v[MapNavState::flags], v[MapNavState::current], static_cast<size_t>(MessageRingWrite(rdram).get()),
                    v[MapNavState::marker_pos(0)], MessageTextRing(rdram, 0), MessageWindowState(rdram)};
    };
    script.push_back([&] { next_frame(); });
    script.push_back([&] {
        first = seen();
        next_frame();
    });
    script.push_back([&] {
        second = seen();
        stick(-60, 0);  // node 2: its flag is clear
        next_frame();
    });
    // The push in the step before may fall on a locked stick. The refusal is therefore judged on a
    // second push, made only once the lock is off.
    frames_until([&] { return (nav()[MapNavState::flags] & map_flag::kStickLocked) == 0; });
    script.push_back([&] {
        stick(-60, 0);
        next_frame();
    });
    script.push_back([&] {
        refused = seen();
        stick(60, 0);  // node 1: its flag is set
        next_frame();
    });
    // The check runs once before each frame, so it doubles as the recorder of the marker's path.
    // It also lets the stick go, so that the held direction cannot start another move on arrival.
    frames_until([&] {
        xs.push_back(nav()[MapNavState::marker_pos(0)]);
        stick(0, 0);
        return nav()[MapNavState::current] == 1;
    });
    script.push_back([&] {
        stick(0, 0, peek<uint16_t>(ButtonMask_A.addr));
        next_frame();
    });
    // This is the last scripted step. From here the fixture answers the waits by itself, with task
    // replies and retraces, until the loop has left the map.
    script.push_back([&] {
        stick(0, 0);
        next_frame();
    });
    run(func_800077A0, {MainThreadControl});

    // The first frame only places the marker (on the point of the previous area).
    EXPECT_EQ(first.flags & (map_flag::kPlaced | map_flag::kPictureShown), map_flag::kPlaced);
    EXPECT_EQ(first.texts, 0u);
    EXPECT_EQ(first.x, 10.0f);
    // The second runs the arrival: the picture rises, the text is queued.
    EXPECT_EQ(second.current, 0);
    EXPECT_EQ(second.flags & (map_flag::kPictureShown | map_flag::kPictureRising | map_flag::kTextShown),
              map_flag::kPictureShown | map_flag::kPictureRising | map_flag::kTextShown);
    ASSERT_EQ(second.texts, 1u);
    EXPECT_EQ(peek_bytes(second.first_text, 6), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F'}));
    EXPECT_GE(second.window, window_state::kReady) << "the arrival opens the window";
    // A node whose flag is clear is not entered.
    EXPECT_EQ(refused.current, 0);
    EXPECT_EQ(refused.flags & map_flag::kMoving, 0u);
    // The move: eight frame steps of 12.5 from x = 10, then the arrival frame.
    ASSERT_EQ(xs.size(), 9u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(xs[i], 10.0f + 12.5f * static_cast<float>(i + 1)) << i;
    EXPECT_EQ(xs[8], 110.0f);
    // Leaving from node 1: the area change has taken its area.
    EXPECT_TRUE(CurrentAreaId.is(rdram, 2, 1));
    // The entry index is the last value of the map point for area (2, 1), and the event number is
    // node 1's, replacing the -2 set at the start.
    EXPECT_EQ(AreaEntryIndex(rdram), 3);
    EXPECT_EQ(EventNumber(rdram), 77);
    EXPECT_EQ(AreaTransitionType(rdram), 11);
    EXPECT_NE(AreaTransitionFlags(rdram) & 0x4, 0);
    EXPECT_EQ(MapResumeNode(rdram), 1);
    EXPECT_EQ(MapResumeMap(rdram), 1);
    EXPECT_EQ(MapNodeText(rdram), 0u);
    EXPECT_LE(MessageWindowState(rdram), window_state::kClosedMax) << "leaving closes the window";
    EXPECT_EQ(frame_word(), 0u);
    // The map's own palettes are back and the copies are gone.
    EXPECT_EQ(MapPaletteCopies(rdram), 0u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(layer(i)[GfxObject::palette], MapSavedPalette(rdram));
}

TEST_F(MapNavTest, FlagMarksFollowTheLaterFlaggedNode) {
    const uint32_t palette = layer(0)[GfxObject::palette];
    for (uint32_t k = 0; k < 8; ++k) poke<uint16_t>(palette + 2 * (240 + k), static_cast<uint16_t>(0x100 + k));
    struct Row {
        std::set<int32_t> flags;
        bool marked;
    };
    for (const Row& r : {Row{{}, false}, Row{{30}, false}, Row{{31}, true}, Row{{30, 31}, true}}) {
        set_event_flags(r.flags);
        // The filler differs from both expected results, so the test sees that the band is written
        // in either case: with the colours from entries 240 to 247 when marked, with zeros when
        // not. Flag 30 alone ends in zeros because node 2, later in the table, has the last word.
        for (uint32_t k = 0; k < 8; ++k) poke<uint16_t>(palette + 2 * (248 + k), 0x5555);
        run(func_80009D34, {kMapData[0].nodes});
        for (uint32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(peek<uint16_t>(palette + 2 * (248 + k)), r.marked ? 0x100 + k : 0u) << r.flags.size() << " " << k;
        }
    }
}

TEST_F(MapNavTest, FirstAlphaBottomSelectsCopyOne) {
    const uint32_t saved = layer(0)[GfxObject::palette];
    // These colours must be in the map's palette before the loop starts, since the loop makes its
    // copies from it. In copy 2 they are expected eight entries higher, at 240 to 247.
    for (uint32_t k = 0; k < 8; ++k) poke<uint16_t>(saved + 2 * (232 + k), static_cast<uint16_t>(0x200 + k));
    PreviousAreaId.set(rdram, 2, 1);
    uint32_t copies = 0, at_start = 0, after_first = 0, after_second = 0;
    uint16_t copy2_band = 0;
    script.push_back([&] {
        copies = MapPaletteCopies(rdram);
        at_start = layer(3)[GfxObject::palette];
        copy2_band = peek<uint16_t>(copies + kPalettes * 512 + 2 * 240);
        bottom_out_blink();
        next_frame();
    });
    script.push_back([&] {
        after_first = layer(3)[GfxObject::palette];
        bottom_out_blink();
        next_frame();
    });
    script.push_back([&] {
        after_second = layer(3)[GfxObject::palette];
        EXPECT_EQ(layer(2)[GfxObject::alpha], 0);
        next_frame();
    });
    leave_for(1, 1);
    run(func_800077A0, {MainThreadControl});
    ASSERT_NE(copies, 0u);
    EXPECT_EQ(at_start, copies);
    EXPECT_EQ(after_first, copies);
    EXPECT_EQ(after_second, copies + kPalettes * 512);
    EXPECT_EQ(copy2_band, 0x200);  // copy 2's band holds the alternative colours
    EXPECT_EQ(MapPaletteCopies(rdram), 0u);
}

// The view reload restores the saved palette before the release and makes fresh copies for a
// view with palettes; a view without palettes, a failed load or no heap leaves no copies, and
// blinking and leaving then touch no palette.
TEST_F(MapNavTest, PaletteCopiesSurviveViewReloads) {
    struct Row {
        const char* what;
        int16_t map;
        bool reload;
        int16_t a, b;
        bool heap;
        bool copies_before, copies_after;
    };
    for (const Row& r : {Row{"reload of a view with palettes", 1, true, 7, 1, true, true, true},
                         Row{"reload of a view without palettes", 1, true, 7, 2, true, true, false},
                         Row{"failed reload", 1, true, 9, 9, true, true, false},
                         Row{"start on a view without palettes", 2, false, 0, 0, true, false, false},
                         Row{"no heap for the copies", 1, false, 0, 0, false, false, false}}) {
        SCOPED_TRACE(r.what);
        standins::reset();
        run(func_80015E94, {11});
        // The limit of 400 waits counts over the whole test, so each row starts its own count.
        waits = 0;
        enter_map(r.map);
        PreviousAreaId.set(rdram, 2, 1);
        GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kAreaEntryPending);
        std::vector<uint32_t> taken;
        if (!r.heap) {
            // Both copies together need 2 * 1024 = 2048 bytes. Taking blocks of that size until
            // the allocator answers 0 leaves no gap large enough for them.
            for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {2048u}))) != 0;) taken.push_back(b);
        }
        const uint32_t own = layer(0)[GfxObject::palette];
        bool copies_before = false, copies_after = false;
        uint32_t copies_at = 0, palette_after = 0, palette_blinked = 0;
        script.push_back([&] {
            copies_before = MapPaletteCopies(rdram) != 0;
            // As after an odd number of switches: the group on copy 2, inside the block.
            if (copies_before) {
                // Copy 2 begins 1024 bytes into the block, so a release that freed the palette the
                // layers point to would hand the allocator an address inside a block.
                for (uint32_t i = 0; i < 4; ++i) layer(i)[GfxObject::palette] = MapPaletteCopies(rdram) + kPalettes * 512;
            }
            if (!r.reload) return next_frame();
            ViewRequestAreaId.set(rdram, r.a, r.b);
            // The wanted pair has to be in place before the message is posted, as the loop reads
            // it when it handles the mode change. No area (9, 9) exists, which makes that row's
            // load fail.
            post(ModeChangeMessage);
        });
        script.push_back([&] {
            copies_at = MapPaletteCopies(rdram);
            copies_after = copies_at != 0;
            palette_after = layer(0)[GfxObject::palette];
            bottom_out_blink();
            next_frame();
        });
        script.push_back([&] {
            palette_blinked = layer(0)[GfxObject::palette];
            next_frame();
        });
        leave_for(1, 1);
        run(func_800077A0, {MainThreadControl});
        for (uint32_t b : taken) run(SysMem_Free, {b});
        EXPECT_EQ(copies_before, r.copies_before);
        EXPECT_EQ(copies_after, r.copies_after);
        if (r.copies_after) {
            EXPECT_EQ(palette_after, copies_at);  // the new view on its fresh copy 1
            // The first alpha bottom after copies are made selects copy 1, which the layers
            // already show, so a single bottom leaves the palette where it was.
            EXPECT_EQ(palette_blinked, copies_at);
        } else {
            EXPECT_EQ(palette_after, palette_blinked);  // no cycling
            if (!r.reload) {
                EXPECT_EQ(palette_after, own);
            }
        }
        EXPECT_EQ(MapPaletteCopies(rdram), 0u);
        // Nothing freed twice or inside a block, nothing lost: the view's release gives the heap
        // back whole.
        run(func_80005460);
        EXPECT_EQ(free_space(), heap_without_view);
    }
}

TEST_F(MapNavTest, IndicesOutsideTheTablesAreRefused) {
    const uint32_t s = static_cast<uint32_t>(run(SysMem_HeapAlloc, {MapNavState::kSize}));
    const View<MapNavState> v(rdram, s);
    run(func_80099E2C, {v.addr_of(MapNavState::picture)});
    run(func_80099E2C, {v.addr_of(MapNavState::marker)});
    // Outside the loop nothing has pointed these globals at map 1's tables, so the test does it
    // before calling the map functions directly.
    MapNodeTable(rdram) = kMapData[0].nodes;
    MapTextOffsets(rdram) = kMapData[0].text_offsets;
    MapTextBase(rdram) = kMapData[0].text_base;
    MapResumeMap(rdram) = 1;
    struct Row {
        const char* what;
        int16_t resume;
        int32_t nodes;  // records before the end record
        int32_t placed;  // -1: not placed
    };
    // The map has three points, 0 to 2. Resume node 3 is inside a table of four nodes but has no
    // point, so it falls back to node 0 just as an index past the table does. With an empty table
    // there is no node 0 to fall back to, and the state must stay untouched.
    for (const Row& r : {Row{"known resume node", 2, 3, 2}, Row{"resume node past the table", 7, 3, 0},
                         Row{"resume node past the map points", 3, 4, 0}, Row{"negative resume node", -3, 3, 0},
                         Row{"no node 0", 7, 0, -1}}) {
        SCOPED_TRACE(r.what);
        Node plain;
        write_nodes(kMapData[0].nodes, std::vector<Node>(static_cast<size_t>(r.nodes), plain));
        // The 9s and 1234 are values no placement here produces, so a state that was left alone
        // can be told from one that was written.
        v[MapNavState::current] = 9;
        v[MapNavState::next] = 9;
        v[MapNavState::marker_pos(0)] = 1234.0f;
        MapResumeNode(rdram) = r.resume;
        const unsigned long warnings = warning_count();
        run(func_80008FF0, {s, 5, 5});  // no such area on the map
        // A warning is expected exactly when the resume node could not be used, which is each row
        // but the first.
        EXPECT_EQ(warning_count() > warnings, r.placed != r.resume);
        if (r.placed < 0) {
            EXPECT_EQ(v[MapNavState::current], 9);
            EXPECT_EQ(v[MapNavState::marker_pos(0)], 1234.0f);
        } else {
            EXPECT_EQ(v[MapNavState::current], r.placed);
            EXPECT_EQ(v[MapNavState::next], r.placed);
        }
    }
    // A node past the table has no text and leads nowhere; a neighbour past it is not entered.
    Node n0;
    n0.next[kMapUp] = 9;
    write_nodes(kMapData[0].nodes, {n0, Node{}, Node{}});
    EXPECT_EQ(run(func_80009C64, {3}), 0);
    EXPECT_EQ(run(func_80009C64, {-1}), 0);
    EXPECT_NE(run(func_80009C64, {2}), 0);
    NextAreaId.set(rdram, 4, 4);
    v[MapNavState::current] = 3;
    EXPECT_EQ(run(func_80008F58, {s}), -1);
    EXPECT_TRUE(NextAreaId.is(rdram, 4, 4));
    v[MapNavState::current] = 0;
    v[MapNavState::next] = 0;
    v[MapNavState::flags] = map_flag::kPlaced;
    Controllers(rdram, 0)[ControllerRecord::stick_y] = 60.0f;
    run(func_80032604);
    const unsigned long warnings = warning_count();
    run(func_8000849C, {s});
    EXPECT_GT(warning_count(), warnings);
    EXPECT_EQ(v[MapNavState::next], 0);
    EXPECT_EQ(v[MapNavState::flags] & map_flag::kMoving, 0u);
    // A table whose end lies outside memory has no nodes.
    EXPECT_EQ(map_node_count(rdram, kRamEnd - MapNode::kSize), 0);
}

TEST_F(MapNavTest, MenuShortcutOpensTheEventSceneOnceOnStart) {
    const uint32_t self = ProcessTable.at(20), events = ProcessTable.at(21);
    View<Process>(rdram, events)[Process::flags] = process_flag::kActive;
    View<Process>(rdram, events)[Process::type] = 3;
    View<Process>(rdram, self)[Process::flags] = process_flag::kActive;
    for (int32_t type : {15, 13}) ASSERT_EQ(run(func_80015E94, {type}), 0);
    const uint32_t fade = static_cast<uint32_t>(run(func_80016074, {15})), views = static_cast<uint32_t>(run(func_80016074, {13}));
    GameStateFlags(rdram) = 0;
    EXPECT_EQ(run(func_80009F70, {self}), 0);
    EXPECT_NE(GameStateFlags(rdram) & game_flag::kNoPause, 0);
    EXPECT_EQ(View<Process>(rdram, self)[Process::state], 0u);
    const uint16_t start = peek<uint16_t>(ButtonMask_Start.addr);
    struct Row {
        const char* what;
        int16_t previous_event;
        bool transition_busy;
        uint16_t pressed;
        bool opens;
    };
    // The rows share one process and their order matters: the refused rows must leave the shortcut
    // armed for the fourth, and the fifth repeats the fourth's input to show that it works only
    // once.
    for (const Row& r : {Row{"no press", 500, false, 0, false}, Row{"another event", 499, false, start, false},
                         Row{"transition busy", 500, true, start, false}, Row{"press", 500, false, start, true},
                         Row{"second press", 500, false, start, false}}) {
        SCOPED_TRACE(r.what);
        standins::calls().clear();
        EventNumber(rdram) = 7;
        PreviousEventNumber(rdram) = r.previous_event;
        // Opening the scene changes the transition type, the event number and the next area, so
        // each row sets them again; otherwise the last row would see the results of the one
        // before.
        AreaTransitionType(rdram) = 13;
        View<Process>(rdram, views)[Process::state] = r.transition_busy ? process_state::kRunning : 0u;
        LatchedPad0Pressed(rdram) = r.pressed;
        NextAreaId.set(rdram, 1, 1);
        const uint32_t picture_before = View<GfxObject>(rdram, self)[GfxObject::texture];
        EXPECT_EQ(run(func_80009FA4, {self}), 0);
        // A capture of the shown picture on the loop's own process, with plain blocks.
        const uint32_t picture = View<GfxObject>(rdram, self)[GfxObject::texture];
        EXPECT_EQ(picture != picture_before, r.opens);
        // The block's header lies directly before its data. Comparing the whole flags word, not
        // just one bit, shows that the block carries no other flag.
        if (r.opens) { EXPECT_EQ(View<SysMemBlock>(rdram, picture - SysMemBlock::kSize)[SysMemBlock::flags], kBlockUsed); }
        EXPECT_EQ(NextAreaId.is(rdram, 11, 24), r.opens);
        if (!r.opens) continue;
        // Re-armed (the running script's state taken back) and unloaded.
        EXPECT_EQ(View<Process>(rdram, events)[Process::state] & 1u, 0u);
        EXPECT_EQ(EventNumber(rdram), kNoEvent);
        EXPECT_EQ(View<Process>(rdram, events)[Process::flags] & process_flag::kResident, process_flag::kResident);
        EXPECT_EQ(AreaTransitionType(rdram), 15);
        EXPECT_EQ(AreaTransitionFlags(rdram), 0);
        EXPECT_EQ(TransitionFadeSpeed(rdram), -4.0f);
        EXPECT_EQ(TransitionParams(rdram)[TransitionBlock::height].get(), 240);
        const View<GfxObject> o(rdram, self);
        EXPECT_EQ(o[GfxObject::order_key], 0x7FFFFFFF);
        EXPECT_EQ(o[GfxObject::flags] & 0x48u, 0x48u);
        EXPECT_EQ(o[GfxObject::cameraMask], 16);
        EXPECT_EQ(View<GfxObject>(rdram, fade)[GfxObject::cameraMask], 16);
        EXPECT_EQ(Cameras(rdram, 4)[CameraRecord::scissor_req(3)], 225.0f);
        EXPECT_EQ(Cameras(rdram, 5)[CameraRecord::scissor_req(3)], 1.0f);
    }
}

}  // namespace
