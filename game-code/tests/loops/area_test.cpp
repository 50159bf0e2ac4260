/*
 * Builds small areas and layer sets with AreaWorld, writes them into emulated memory and ROM, runs
 * the area routines through run(), and checks the globals, layer objects and free heap they leave
 * behind. AreaTest drives the view section loader, the group loaders, the swap, the releases and
 * the point queries directly. AreaEntryTest goes through the whole entry, func_80002F20, and looks
 * at events, transitions, listed processes and failed entries. The tests depend on order: a world
 * reaches emulated memory only when it is installed, and free heap is read before a load so that
 * the release can be measured against it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/log.h"
#include "game/rules/event_flags.h"
#include "game/graphics/layers.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/loops/process.h"
#include "game/residents/capture_layer.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/frame_rect_wipe.h"
#include "game/residents/registry.h"
#include "game/scenes/scene_dispatch.h"
#include "game/standins.h"
#include "game/loops/sysmain.h"
#include "game/system/scheduler.h"
#include "game/system/sysmem.h"
#include "game/testing/area_world.h"
#include "game/testing/guest_memory.h"
#include "loops/main_thread_fixture.h"

using namespace game;
using game::testing::AreaWorld;
using game::testing::WouldBlock;
namespace standins = game::standins;

namespace {

using Point = AreaWorld::Point;
using Set = AreaWorld::Set;
using Stream = AreaWorld::Stream;

constexpr uint32_t kGroup0 = 0x801A7340u;
constexpr uint32_t kSectionWord = 0x80150000u;  // a free word for the section loader's cursor
constexpr uint32_t kSection = 0x800E3000u;      // a hand-written view section

// The main thread after SysMain's start-up, with areas written into the image and the ROM.
class AreaTest : public MainThreadTest {
protected:
    AreaTest() { sysmain_startup(rdram, ctx, MainThreadControl); }

    // Writes what world holds at this moment, so a test adds its sets and areas first and installs
    // afterwards.
    void install() {
        game::testing::RomBuilder rom;
        install_areas(world, rom);
    }
    View<GfxObject> object(uint32_t group_first, uint32_t i) { return View<GfxObject>(rdram, group_first + GfxObject::kSize * i); }
    // The index runs across the groups of four: 0 to 3 are group 0, 4 to 7 are group 1, and so on.
    View<GfxObject> layer(uint32_t i) { return View<GfxObject>(rdram, LayerObjects.at(i)); }
    bool is_layer(uint32_t i) { return (layer(i)[GfxObject::flags] & gfx_flag::kLayer) != 0; }
    uint32_t free_space() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }
    // Loads a hand-written section with the given words; its result and the words consumed.
    std::pair<int32_t, uint32_t> section(const std::vector<uint16_t>& words, uint32_t first = 0) {
        // Each word becomes two bytes, so the returned difference is in bytes: the pair 0xFFFF,
        // 0xFFFF of an empty section counts as 4.
        std::vector<uint8_t> bytes;
        for (uint16_t w : words) AreaWorld::put16(bytes, w);
        poke_bytes(kSection, bytes);
        // The loader gets the address of this cursor word, not of the section, and moves the
        // cursor itself. A load that fails is expected to leave it at the start, which gives a
        // difference of 0.
        poke<uint32_t>(kSectionWord, kSection);
        const int32_t r = run(func_80004CD4, {kSectionWord, first});
        return {r, peek<uint32_t>(kSectionWord) - kSection};
    }
    AreaWorld world;
};

TEST_F(AreaTest, ViewSectionsLoadTheirSetsIntoOneGroup) {
    world.image_set(2, 1, Set{.layers = 1});
    world.image_set(2, 2, Set{.layers = 2});
    world.image_set(2, 3, Set{.layers = 3});
    world.image_set(2, 4, Set{.layers = 1, .size_units = 0});
    world.image_set(2, 5, Set{.layers = 1});
    // These 200 sets and the five above make 205 records. The row that asks for (3, 205) expects
    // the last one to be reported missing even though it is in the table.
    for (int i = 6; i <= 205; ++i) world.image_set(3, static_cast<int16_t>(i), Set{});  // 205 sets: no end record
    install();
    struct Row {
        const char* what;
        std::vector<uint16_t> words;
        uint32_t first;
        int32_t result;
        uint32_t consumed;
        std::vector<uint32_t> layers;  // layer objects holding a layer afterwards
    };
    // Pairs of set ids run up to the first 0xFFFF. In the second row (2, 1) fills layer 0 and (2,
    // 2) fills layers 1 and 2, six words or 12 bytes in all. In the fourth row (2, 2) takes layers
    // 0 and 1, and the three layers of (2, 3) would need 2, 3 and 4; that crosses the group's end,
    // so none of them is loaded.
    const Row rows[] = {
        {"empty section", {0xFFFF, 0xFFFF}, 0, 0, 4, {}},
        {"two sets in a row", {2, 1, 2, 2, 0xFFFF, 0xFFFF}, 0, 0, 12, {0, 1, 2}},
        {"into group 1", {2, 2, 0xFFFF, 0xFFFF}, 4, 0, 8, {4, 5}},
        {"a set past the group's fourth layer", {2, 2, 2, 3, 0xFFFF, 0xFFFF}, 0, kViewSetMissing, 0, {0, 1}},
        {"missing set keeps the earlier ones", {2, 1, 7, 7, 0xFFFF, 0xFFFF}, 0, kViewSetMissing, 0, {0}},
        {"ids of 0x8000 and more never match", {0x8002, 1, 0xFFFF, 0xFFFF}, 0, kViewSetMissing, 0, {}},
        {"layer-data size of 0", {2, 4, 0xFFFF, 0xFFFF}, 0, kViewSetMissing, 0, {}},
        {"the table's last record", {3, 205, 0xFFFF, 0xFFFF}, 0, kViewSetMissing, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Runs before the free space is read, so whatever it does to the heap is already part of
        // the figure the row is compared with.
        run(func_800BDC70, {0u, 60u, 0u, 1u});
        const uint32_t heap = free_space();
        const auto [result, consumed] = section(r.words, r.first);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(consumed, r.consumed);
        // Eight layers cover both groups, so a set that spilled into the neighbouring group would
        // show up here.
        for (uint32_t i = 0; i < 8; ++i) {
            const bool want = std::find(r.layers.begin(), r.layers.end(), i) != r.layers.end();
            EXPECT_EQ(is_layer(i), want) << "layer " << i;
        }
        // A row with loaded layers still holds their blocks at this point, so its heap can be
        // compared only after the release below.
        if (r.layers.empty()) {
            EXPECT_EQ(free_space(), heap);  // the table copy freed
        }
        // The first call releases group 0 and the second group 1. Running both returns each row to
        // its starting heap, whichever group it loaded into.
        run(func_80005460);
        run(func_800055DC);
        EXPECT_EQ(free_space(), heap);
    }
    // No heap for the table copy: the set counts as missing.
    std::vector<uint32_t> taken;
    // Takes 4096-byte blocks until the allocator returns 0. Smaller pieces may remain, so the
    // check relies on the table copy not fitting into them.
    for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {4096u}))) != 0;) taken.push_back(b);
    EXPECT_EQ(section({2, 1, 0xFFFF, 0xFFFF}).first, kViewSetMissing);
    // The blocks go back before the next check, so that its failure comes from the stream and not
    // from a full heap.
    for (uint32_t b : taken) run(SysMem_Free, {b});
    // A stream that runs past the end of memory.
    poke<uint32_t>(kSectionWord, kRamEnd - 2);
    // One 16-bit word is left before the end of memory, while a set id needs two. The result is
    // the same as for a missing set, so the raised warning count is what tells the two cases
    // apart.
    const unsigned long warnings = warning_count();
    EXPECT_EQ(run(func_80004CD4, {kSectionWord, 0u}), kViewSetMissing);
    EXPECT_GT(warning_count(), warnings);
}

TEST_F(AreaTest, LayerSettingsOrderHideAndStayInTheirGroup) {
    world.image_set(2, 2, Set{.layers = 2});
    install();
    for (uint32_t first : {0u, 4u}) {
        // The second pass expects layers 0 and 1 to be back at order key 0 after the first pass
        // left them at 25 and 10. No release runs in between, so this call has to clear them.
        run(func_800BDC70, {0u, 60u, 0u, 1u});
        // After the ids (2, 2) and their 0xFFFF come settings of four words each, up to the next
        // 0xFFFF. {0, 25, 0, 7} gives layer 0 the order key 25 and palette base 7, {1, 99, 3, 0}
        // hides layer 1, and {5, 40, 0, 0} names a layer outside the group. Sixteen words make the
        // 32 bytes consumed. Layer numbers count from the group's first layer.
        const auto [result, consumed] = section({2, 2, 0xFFFF, 0, 25, 0, 7, 1, 99, 3, 0, 5, 40, 0, 0, 0xFFFF}, first);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(consumed, 32u);
        EXPECT_EQ(layer(first)[GfxObject::order_key], 25);
        EXPECT_EQ(layer(first)[GfxObject::palette_base], 7);
        EXPECT_EQ(layer(first + 1)[GfxObject::order_key], 10);  // hidden, key unchanged
        EXPECT_NE(layer(first + 1)[GfxObject::flags] & gfx_flag::kHidden, 0u);
        EXPECT_EQ(layer(first)[GfxObject::flags] & gfx_flag::kHidden, 0u);
        // Layer 5 of the section would be object 5 when the group starts at 0 and object 9 when it
        // starts at 4; sixteen objects cover both.
        for (uint32_t i = 0; i < 16; ++i) {
            if (i < first || i > first + 1) {
                EXPECT_EQ(layer(i)[GfxObject::order_key], 0) << i;  // layer 5 refused
            }
        }
        EXPECT_EQ(layer(first)[GfxObject::cameraMask], 32);
        EXPECT_EQ(layer(first)[GfxObject::flags] & 12u, 12u);
    }
}

TEST_F(AreaTest, ReleaseSwapAndQueries) {
    // The fifth word carries the kind of point and, for entry points, the index from bit 2 up. The
    // last point also sets bits 0, 1, 6 and 7, so a lookup of index 5 works only if those bits are
    // masked off.
    world.image_set(2, 2, Set{.layers = 2, .points = {Point{{10, 20, 30, 40, 0x4000 | (3 << 2), 77, 0x1205, 0}},
                                                      Point{{0, 8, 0, 12, 0x8300, 0, 0, 0}},
                                                      Point{{50, 60, 70, 80, 0x40C0 | (5 << 2) | 3, 88, 0x0304, 0}}}});
    world.image_set(3, 3, Set{.layers = 1});
    world.area(2, 2, AreaWorld::stream({.images = {{2, 2}}}));
    world.area(3, 3, AreaWorld::stream({.images = {{3, 3}}}));
    world.area(4, 4, AreaWorld::stream({.images = {{3, 3}, {5, 5}}}));
    install();
    run(func_800BDC70, {0u, 60u, 0u, 1u});
    const uint32_t heap = free_space();
    // Nothing is loaded yet, so the query of group 0 and the swap both give -1.
    EXPECT_EQ(run(func_80005758), -1);
    EXPECT_EQ(run(func_80005284), -1);
    // Loads area (2, 2) into group 0: 0x10002 and 0x20002 differ in their high halves, which are
    // ignored.
    EXPECT_EQ(run(func_80005124, {0x10002u, 0x20002u}), 0);  // low halves only
    EXPECT_EQ(run(func_80005758), 0);
    // The swap needs both groups: -1 with group 0 empty, -2 with group 0 loaded and group 1 empty,
    // and 0 once both hold a view, as checked further down.
    EXPECT_EQ(run(func_80005284), -2);
    EXPECT_EQ(run(func_800051D4, {3u, 3u}), 0);
    EXPECT_EQ(run(func_800057E8), 0);
    // Kept so that the swap can be shown to move this very pointer to layer 4 instead of loading
    // the set again.
    const uint32_t poly = layer(0)[GfxObject::data144];
    ASSERT_NE(poly, 0u);

    // Queries of group 0: the reference line and the entry points by index.
    run(func_80004ADC);
    // The second point has 8 and 12 as its second and fourth words, and their midpoint is 10.
    EXPECT_EQ(peek<float>(AreaReferenceZ.addr), 10.0f);
    struct Entry {
        int16_t index;
        float x, depth;
        uint16_t value, low, high;
    };
    // The numbers agree with midpoints measured from the reference line. For index 3, x is (10 +
    // 30) / 2 = 20 and depth is (20 + 40) / 2 - 10 = 20; for index 5 they are 60 and 70 - 10 = 60.
    // The word 0x1205 splits into low 0x05 and high 0x12. Index 4 has no point and yields zeros
    // with the value 0xFFFF.
    for (const Entry& e : {Entry{3, 20.0f, 20.0f, 77, 0x05, 0x12}, Entry{5, 60.0f, 60.0f, 88, 0x04, 0x03}, Entry{4, 0, 0, 0xFFFF, 0, 0}}) {
        // The query takes its index from this global; the argument is just the address for the
        // result.
        poke<int16_t>(AreaEntryIndex.addr, e.index);
        const uint32_t out = 0x80150100;
        run(func_800047C8, {out});
        const View<AreaPlacement> p(rdram, out);
        EXPECT_EQ(p[AreaPlacement::entry_x], e.x) << e.index;
        EXPECT_EQ(p[AreaPlacement::entry_depth], e.depth) << e.index;
        EXPECT_EQ(p[AreaPlacement::value], e.value) << e.index;
        EXPECT_EQ(p[AreaPlacement::low], e.low) << e.index;
        EXPECT_EQ(p[AreaPlacement::high], e.high) << e.index;
    }

    // The swap moves whole objects: group 0 now holds the one-layer view.
    EXPECT_EQ(run(func_80005284), 0);
    EXPECT_TRUE(is_layer(0));
    EXPECT_FALSE(is_layer(1));
    EXPECT_TRUE(is_layer(4) && is_layer(5));
    EXPECT_EQ(layer(4)[GfxObject::data144], poly);
    run(func_80004ADC);
    EXPECT_EQ(peek<float>(AreaReferenceZ.addr), 0.0f);  // no polygon set in group 0

    // A release of objects that own nothing clears them and frees nothing.
    const uint32_t owner_flags = layer(5)[GfxObject::flags];
    // Without its owner bit layer 5 frees nothing when released. The heap still returns to its
    // starting figure below, so the set's blocks are all released through layer 4.
    layer(5)[GfxObject::flags] = owner_flags & ~kLayerSetOwner;
    const std::vector<uint8_t> group1_owner = peek_bytes(LayerObjects.at(4), GfxObject::kSize);
    const uint32_t before = free_space();
    run(func_800055DC);
    EXPECT_GT(free_space(), before);  // layer 4 owned the set's blocks
    for (uint32_t i = 4; i < 8; ++i) {
        EXPECT_EQ(layer(i)[GfxObject::flags], 0u);
        EXPECT_EQ(layer(i)[GfxObject::palette], 0u);
        EXPECT_EQ(layer(i)[GfxObject::data144], 0u);
    }
    run(func_80005460);
    EXPECT_EQ(free_space(), heap);

    // Loaders: no directory record, and a view with a missing set released whole.
    EXPECT_EQ(run(func_80005124, {9u, 9u}), -1);
    // Set (3, 3) loads before (5, 5) turns out to be missing. The section loader by itself keeps
    // such earlier sets, but this loader releases the group again, so layer 0 is empty and the
    // heap is back.
    EXPECT_EQ(run(func_80005124, {4u, 4u}), -1);
    EXPECT_FALSE(is_layer(0));
    EXPECT_EQ(free_space(), heap);

    // A polygon set without its end record inside its heap block is read as empty.
    EXPECT_EQ(run(func_80005124, {2u, 2u}), 0);
    // A point is eight 16-bit words, or 16 bytes, so the end record follows the three points at
    // offset 48. With it overwritten the set counts as empty as a whole, although the reference
    // line in its second point is intact.
    const uint32_t set = layer(0)[GfxObject::data144];
    poke<uint16_t>(set + 3 * 16, 0);  // the end record's first word
    const unsigned long warnings = warning_count();
    run(func_80004ADC);
    EXPECT_EQ(peek<float>(AreaReferenceZ.addr), 0.0f);
    EXPECT_GT(warning_count(), warnings);
}

// Area entry: a set of areas, each row an edge case of the entry's rules.
class AreaEntryTest : public AreaTest {
protected:
    AreaEntryTest() {
        world.image_set(1, 1, Set{.layers = 2});
        world.window_sets();
        poke<int16_t>(EventNumber.addr, -2);
        poke<int16_t>(PreviousEventNumber.addr, -2);
    }
    // The area is handed over in CurrentAreaId, which the entry may rewrite: (0, 0) ends up as (7,
    // 1). The result is 0 on success and kAreaEntryFailed when the area cannot be entered.
    int32_t enter(int16_t a, int16_t b) {
        CurrentAreaId.set(rdram, a, b);
        return run(func_80002F20);
    }
    // Scene 5's set-up: makes the area's matrix pool as a scene's set-up does and counts its runs.
    static constexpr uint32_t kSceneSetUp = 0x80300070;
    // The registered set-up is a plain function without access to the fixture, so its counter is
    // static. It outlives a test and has to be reset before each use.
    static int& scene_set_ups() {
        static int n = 0;
        return n;
    }
    static void scene_set_up(uint8_t* m, recomp_context* c) {
        ++scene_set_ups();
        call(func_800AF060, m, c, {60u});
    }
    // Table slots are four bytes, which puts scene 5 at offset 20. The index is zeroed so that a
    // row without a scene can expect it to still be 0.
    void give_scene_5_a_set_up() {
        scene_set_ups() = 0;
        game::testing::register_function(kSceneSetUp, scene_set_up);
        poke<uint32_t>(kSceneRoutineTable + 4 * 5, kSceneSetUp);
        SceneRoutineIndex(rdram) = 0;
    }
};

TEST_F(AreaEntryTest, EdgeCases) {
    // The defaults describe a plain entry into (1, 1) with its fade, so a row names just the
    // inputs it changes and the results that differ.
    struct Row {
        const char* what;
        Stream stream{};
        int16_t area_a = 1, area_b = 1;
        int16_t event = -2, previous = -2;
        int16_t game_flags = 0, transition_flags = 0;
        float fade_speed = 4.0f;
        int32_t transition_before = -1;
        // Expected.
        int16_t want_a = 1, want_b = 1, want_event = -2, want_previous = -2;
        int16_t want_mode = 0, want_style = 0;
        // Follows from transition_flags: none set gives 15, 1 gives 14, 2 with 4 gives 12, 4 with
        // 8 gives 11, and 8 alone gives no transition, -1. So 2 is taken before 4, and 4 before 8.
        // An entry while an event runs keeps the type it finds.
        int32_t want_transition = 15;
        // A speed of 0.0 falls back to 4.0 and a negative one loses its sign, so -2.5 arms the
        // fade with 2.5. The global is back at 4.0 after the entry in both cases.
        float want_armed_speed = 4.0f;
        // The pool is 60 in an ordinary entry and 512 when the entry happens while an event runs.
        int32_t want_pool = 60;
        bool want_scene = false;
    };
    const Row rows[] = {
        {.what = "(0, 0) is the opening map", .area_a = 0, .area_b = 0, .want_a = 7, .want_b = 1, .want_event = 500, .want_previous = 500},
        {.what = "(0x100, 0x100) re-enters (1, 1) with the previous event", .area_a = 0x100, .area_b = 0x100, .previous = 42,
         .want_event = 42, .want_previous = 42},
        {.what = "an event number is kept as the previous one", .event = 12, .want_event = 12, .want_previous = 12},
        {.what = "style 0xFFFF is 0; view mode without bit 15",
         .stream = {.view_mode = 0x8000, .window_style = 0xFFFF}},
        {.what = "style 2 makes no window process", .stream = {.window_style = 2}, .want_style = 2},
        {.what = "view mode 1 with a scene word", .stream = {.view_mode = 1, .scene = 5}, .want_mode = 1, .want_scene = true},
        {.what = "view mode 1 without a scene", .stream = {.view_mode = 1, .scene = 0xFFFF}, .want_mode = 1},
        {.what = "entry while an event runs", .stream = {.view_mode = 1}, .game_flags = game_flag::kEventRunning,
         .transition_before = 11, .want_mode = 3, .want_transition = 11, .want_pool = 512},
        {.what = "fade speed 0.0", .fade_speed = 0.0f},
        {.what = "fade speed -2.5", .fade_speed = -2.5f, .want_armed_speed = 2.5f},
        {.what = "clip rectangle", .transition_flags = 1, .want_transition = 14},
        {.what = "frame rectangle", .transition_flags = 2 | 4, .want_transition = 12},
        {.what = "screen capture", .transition_flags = 4 | 8, .want_transition = 11},
        {.what = "none", .transition_flags = 8, .want_transition = -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A copy, so that the area one row adds does not stay in the world of the next.
        AreaWorld w = world;
        // The area is stored under the ids the entry ends up with, because it is looked up after
        // they are rewritten: for (0, 0) the record has to be at (7, 1). The added marker process
        // goes with the area_entries() check at the end of the row.
        w.area(static_cast<uint16_t>(r.want_a), static_cast<uint16_t>(r.want_b), AreaWorld::stream([&] {
                   Stream s = r.stream;
                   s.images = {{1, 1}};
                   s.processes.push_back(kEntryMarkerType);
                   return s;
               }()));
        w.image_set(1, 1, Set{});
        game::testing::RomBuilder rom;
        install_areas(w, rom);
        reset_log();
        give_scene_5_a_set_up();
        // All rows run on the same emulated memory. The camera-depth flag is expected in the scene
        // row alone and must not carry over into the rows after it.
        DrawListFlags(rdram) = 0u;
        // Clears the process slots too, so that processes made by the previous row are not found
        // again.
        for (uint32_t i = 0; i < 32; ++i) ProcessTable(rdram, i)[Process::flags] = 0u;
        poke<int16_t>(EventNumber.addr, r.event);
        poke<int16_t>(PreviousEventNumber.addr, r.previous);
        poke<int16_t>(GameStateFlags.addr, r.game_flags);
        poke<int16_t>(AreaTransitionFlags.addr, r.transition_flags);
        poke<int32_t>(AreaTransitionType.addr, r.transition_before);
        poke<float>(TransitionFadeSpeed.addr, r.fade_speed);
        run(func_80015E50);
        // The effects as the previous entry left them; an entry during an event keeps them.
        for (uint32_t type : {15u, 14u, 13u, 12u, 11u}) run(func_80015E94, {type});
        ASSERT_EQ(enter(r.area_a, r.area_b), 0);
        EXPECT_TRUE(CurrentAreaId.is(rdram, r.want_a, r.want_b));
        EXPECT_TRUE(NextAreaId.is(rdram, r.want_a, r.want_b));
        EXPECT_EQ(peek<int16_t>(EventNumber.addr), r.want_event);
        EXPECT_EQ(peek<int16_t>(PreviousEventNumber.addr), r.want_previous);
        EXPECT_EQ(peek<int16_t>(AreaViewMode.addr), r.want_mode);
        EXPECT_EQ(peek<int16_t>(AreaWindowStyle.addr), r.want_style);
        EXPECT_EQ(peek<int32_t>(AreaTransitionType.addr), r.want_transition);
        EXPECT_EQ(peek<int16_t>(AreaTransitionFlags.addr), 0);
        EXPECT_EQ(peek<int16_t>(GameStateFlags.addr) & (game_flag::kAreaEntryPending | game_flag::kEventRunning), 0);
        // Expected of every row, including the one that ends with no transition type.
        EXPECT_NE(peek<int16_t>(GameStateFlags.addr) & game_flag::kTransitionRunning, 0);
        // False when no resident of the type is registered as well as when it is registered but
        // not running.
        auto armed = [&](int32_t type) {
            const uint32_t p = static_cast<uint32_t>(run(func_80016074, {type}));
            return p != 0 && (View<Process>(rdram, p)[Process::state] & process_state::kRunning) != 0;
        };
        EXPECT_EQ(armed(15), r.want_transition == 15);
        if (r.want_transition == 15) {
            const uint32_t fade = static_cast<uint32_t>(run(func_80016074, {15u}));
            EXPECT_EQ(View<FadeOverlay>(rdram, fade)[FadeOverlay::change], r.want_armed_speed);
            EXPECT_EQ(peek<float>(TransitionFadeSpeed.addr), 4.0f);
        }
        EXPECT_EQ(armed(11), r.want_transition == 11);
        EXPECT_EQ(armed(12), r.want_transition == 12);
        if (r.want_transition == 12) {
            EXPECT_EQ(View<FrameRectWipe>(rdram, static_cast<uint32_t>(run(func_80016074, {12})))[FrameRectWipe::mode],
                      static_cast<int32_t>(FrameRectTransitionArg(rdram)));
        }
        EXPECT_EQ(scene_set_ups(), r.want_scene ? 1 : 0);
        EXPECT_EQ(SceneRoutineIndex(rdram), r.want_scene ? 5 : 0);
        EXPECT_EQ((DrawListFlags(rdram) & kDrawListFlagCameraDepth) != 0, r.want_scene);
        EXPECT_EQ(peek<int16_t>(ModelMatrixCount.addr), r.want_pool);
        // Layers 8 and 12 open the third and fourth groups. They are expected in every row, also
        // with window style 2, which makes no window process.
        EXPECT_TRUE(is_layer(0) && is_layer(8) && is_layer(12));
        EXPECT_EQ(layer(8)[GfxObject::order_key], 180);
        EXPECT_EQ(layer(12)[GfxObject::cameraMask], 8);
        EXPECT_EQ(area_entries(), 1);
    }
}

TEST_F(AreaEntryTest, ListedProcessesAreCreatedInOrder) {
    // Static because the init function below must be a lambda without captures to be registered as
    // a plain function. It is cleared first since it keeps its contents if the test is repeated.
    static std::vector<int32_t> made;
    made.clear();
    // Notes the type of the process passed in a0, so the vector shows the order of creation, and
    // returns 0 to its caller.
    auto init = [](uint8_t* m, recomp_context* c) {
        made.push_back(load<int32_t>(m, a0(c) + Process::type.offset));
        set_v0(c, 0);
    };
    // Rows of the type table are eight bytes and begin with the init function's address. Each type
    // gets an address of its own, 0x80170100 for type 16, all leading to the same recorder.
    for (uint32_t type : {16u, 19u, 40u, 41u}) {
        game::testing::register_function(0x80170000u + 16 * type, init);
        poke<uint32_t>(ProcessTypeTable + 8 * type, 0x80170000u + 16 * type);
    }
    for (int16_t event : {int16_t{-1}, int16_t{3}}) {
        AreaWorld w = world;
        w.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {40, 19, 41}}));
        game::testing::RomBuilder rom;
        install_areas(w, rom);
        made.clear();
        poke<int16_t>(EventNumber.addr, event);
        ASSERT_EQ(enter(1, 1), 0);
        // The window process, 16, comes before the listed ones. With event -1 type 19 is left out,
        // while 40 and 41 keep their order.
        EXPECT_EQ(made, (event == -1 ? std::vector<int32_t>{16, 40, 41} : std::vector<int32_t>{16, 40, 19, 41}));
    }
    // An empty list creates only the window process.
    AreaWorld w = world;
    w.area(1, 1, AreaWorld::stream({.images = {{1, 1}}}));
    // Just the RAM blocks are written again. The ROM from the last pass stays in use, which works
    // because the image sets have not changed.
    for (const auto& b : w.ram()) poke_bytes(b.addr, b.bytes);
    made.clear();
    ASSERT_EQ(enter(1, 1), 0);
    EXPECT_EQ(made, std::vector<int32_t>{16});
}

TEST_F(AreaEntryTest, AreasItCannotEnterReturnOne) {
    struct Row {
        const char* what;
        bool directory, image, window;
        Stream stream;
    };
    for (const Row& r : {Row{"no directory record", false, true, true, {}}, Row{"a missing image set", true, false, true, {}},
                         Row{"no window set (1, 2)", true, true, false, {}}}) {
        SCOPED_TRACE(r.what);
        // Starts from an empty world and not from the fixture's, whose sets would supply the very
        // thing the row leaves out.
        AreaWorld w;
        if (r.image) w.image_set(1, 1, Set{});
        if (r.directory) w.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {kEntryMarkerType}}));
        if (r.window) {
            w.window_sets();
        } else {
            w.image_set(5, 5, Set{});
        }
        world = w;
        install();
        if (!r.window) {
            // A window table whose records are all other sets.
            game::testing::RomBuilder rom;
            for (const auto& b : w.rom()) rom.bytes(b.addr, b.bytes);
            // Five records of 32 bytes. The 64 zero bytes written behind them span two more
            // records, so a search that goes past the fifth finds empty ones.
            std::vector<uint8_t> table(160, 0);
            for (uint32_t i = 0; i < 5; ++i) {
                table[32 * i + 1] = 3;
                table[32 * i + 7] = 1;  // an image word, so the search goes on to the fifth record
            }
            rom.bytes(AreaWorld::kWindowRom, table);
            rom.bytes(AreaWorld::kWindowRom + 160, std::vector<uint8_t>(64, 0));
            use_rom(rom);
        }
        reset_log();
        EXPECT_EQ(enter(1, 1), kAreaEntryFailed);
        // The area lists the marker process, so a count of 0 shows that the entry gave up before
        // it was complete.
        EXPECT_EQ(area_entries(), 0);
    }
    // A directory count that would run past memory is cut there.
    poke<uint32_t>(AreaDirectoryCount.addr, 0xFFFFFFFFu);
    const unsigned long warnings = warning_count();
    EXPECT_EQ(run(func_80004410, {0x7777u, 0x7777u}), 0);
    EXPECT_GT(warning_count(), warnings);
}

TEST_F(AreaEntryTest, PurgeLeavesNoPoolOrFreeListNamingFreedBlocks) {
    world.area(2, 2, AreaWorld::stream({.images = {{1, 1}}}));
    install();
    ASSERT_EQ(enter(2, 2), 0);
    ASSERT_NE(peek<uint32_t>(ModelMatrixPool.addr), 0u);
    poke<uint32_t>(kTextureFreeLists, peek<uint32_t>(ModelMatrixPool.addr));  // a block the purge frees
    EXPECT_EQ(enter(9, 9), kAreaEntryFailed);  // fails after the purge: nothing allocated again
    EXPECT_EQ(peek<uint32_t>(ModelMatrixPool.addr), 0u);
    EXPECT_EQ(peek<int16_t>(ModelMatrixCount.addr), 0);
    EXPECT_EQ(peek<uint32_t>(kTextureFreeLists), 0u);
    // An empty list has its tail pointing at its own head word, so clearing the head alone would
    // leave the tail naming a freed block.
    EXPECT_EQ(peek<uint32_t>(TextureFreeTail.addr), kTextureFreeLists);
}

// Leaving an event with a capture still shown releases the capture's blocks, locked or not (a
// mode change unlocks them and the purge would take them too): afterwards the heap is as if no
// capture had been taken. The entry fails after the purge, so nothing is allocated again.
TEST_F(AreaEntryTest, LeavingAnEventReleasesBusyCaptures) {
    install();
    struct Row {
        const char* what;
        bool armed, unlocked;
    };
    // Taken from the first row, which arms nothing and so serves as the measure for the others;
    // that row has to stay first. Zero means not taken yet.
    uint32_t want_free = 0;
    for (const Row& r : {Row{"nothing armed", false, false}, Row{"busy wipe and capture layer", true, false},
                         Row{"the same, unlocked by a mode change", true, true}}) {
        SCOPED_TRACE(r.what);
        for (uint32_t i = 0; i < 32; ++i) ProcessTable(rdram, i)[Process::flags] = 0u;
        run(func_80015E50);
        for (uint32_t type : {15u, 14u, 13u, 12u, 11u}) ASSERT_EQ(run(func_80015E94, {type}), 0);
        std::vector<uint32_t> blocks;
        if (r.armed) {
            // These two calls make the wipe and the capture layer busy. Float arguments are passed
            // as their bit patterns.
            ASSERT_EQ(run(func_80017B80, {2, float_bits(30.0f)}), 0);
            ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(60.0f), float_bits(15.0f), float_bits(60.0f)}), 0);
            for (int32_t type : {12, 11}) {
                const View<GfxObject> o(rdram, static_cast<uint32_t>(run(func_80016074, {type})));
                // The addresses are noted before the entry, because releasing a capture may clear
                // the fields that hold them.
                blocks.push_back(o[GfxObject::buf_block(0)]);
                blocks.push_back(o[GfxObject::texture]);
            }
            if (r.unlocked) run(func_80016264);
        }
        poke<int16_t>(EventNumber.addr, 12);
        poke<int16_t>(PreviousEventNumber.addr, 11);
        const unsigned long warnings = warning_count();
        EXPECT_EQ(enter(9, 9), kAreaEntryFailed);
        for (uint32_t b : blocks) {
            ASSERT_NE(b, 0u);
            // A block's header lies directly in front of its data. It can still be read after the
            // release because nothing is allocated after the purge.
            EXPECT_EQ(View<SysMemBlock>(rdram, b - SysMemBlock::kSize)[SysMemBlock::flags] & kBlockUsed, 0u) << std::hex << b;
        }
        if (want_free == 0) want_free = free_space();
        EXPECT_EQ(free_space(), want_free);
        // One warning is due for area (9, 9); a second would mean that releasing the captures had
        // raised one as well.
        EXPECT_EQ(warning_count(), warnings + 1) << "the missing area only";
    }
}

TEST_F(AreaEntryTest, EntryEventWaitsAndTakesTheRequestedArea) {
    world.area(1, 1, AreaWorld::stream({.images = {{1, 1}}}));
    world.area(3, 4, AreaWorld::stream({.images = {{1, 1}}}));
    install();
    // Plays the part of the event's controller, process type 3: it raises a game state flag and
    // asks for another area. Bit 15 of the first id is dropped on the way, so 0x8003 ends as area
    // 3.
    auto controller_init = [](uint8_t* m, recomp_context* c) {
        GameStateFlags(m) |= 0x0200;
        NextAreaId.set(m, static_cast<int16_t>(0x8003), 4);
        set_v0(c, 0);
    };
    game::testing::register_function(0x80170300u, controller_init);
    poke<uint32_t>(ProcessTypeTable + 8 * 3, 0x80170300u);
    int waits = 0;
    const uint32_t queue = ThreadSlots.at(0) + 0x82D0;
    // Runs when the thread waits on a queue with no message. Sending one lets the entry go on, and
    // other queues are left alone so that the count covers just the main thread's waits.
    os.on_block = [&](uint32_t q) {
        if (q != queue) return;
        ++waits;
        os.send(queue, 0x80153E30, false);
    };
    poke<int16_t>(AreaTransitionFlags.addr, 4);
    reset_log();
    // Sets flag 512 beforehand, so that reading 0 after the entry shows it was cleared and not
    // merely unset from the start.
    run(func_8005F0DC, {512});
    ASSERT_EQ(enter(1, 1), 0);
    EXPECT_EQ(waits, 4);
    EXPECT_TRUE(CurrentAreaId.is(rdram, 3, 4));
    EXPECT_EQ(peek<float>(TransitionCaptureA.addr), 60.0f);
    EXPECT_EQ(peek<float>(TransitionCaptureB.addr), 15.0f);
    // The event was started and re-armed: this controller holds no event memory, so the start
    // publishes nothing and the re-arm makes no EventProcess, but clears flag 512.
    EXPECT_EQ(run(func_8005F064, {512}), 0);
    EXPECT_EQ(run(func_800045AC, {2}), 0);
    EXPECT_EQ(peek<int32_t>(AreaTransitionType.addr), 11);
    // The transition residents were registered (and marked persistent) by the event.
    for (int32_t type : {11, 12, 13, 14, 15}) EXPECT_NE(run(func_80016074, {type}), 0) << type;
}

// The frame's reply can still be on its way when the entry starts (its task outlasted the quiet
// retraces): the entry event's wait that takes it counts it.
TEST_F(AreaEntryTest, EntryEventWaitCountsTheFrameReplyItTakes) {
    world.area(1, 1, AreaWorld::stream({.images = {{1, 1}}}));
    install();
    auto controller_init = [](uint8_t* m, recomp_context* c) {
        GameStateFlags(m) |= 0x0200;
        NextAreaId.set(m, 1, 1);
        set_v0(c, 0);
    };
    game::testing::register_function(0x80170300u, controller_init);
    poke<uint32_t>(ProcessTypeTable + 8 * 3, 0x80170300u);
    // The main thread's own reply record, as the scheduler posts it.
    const uint32_t reply = ThreadSlots.at(0) + 0x80BC;
    poke<int16_t>(reply, kMsgSerial);
    const uint32_t queue = ThreadSlots.at(0) + 0x82D0, frame_word = ThreadSlots.at(0) + 0x82EC;
    // One frame task is marked as in flight. The wait that receives its reply must bring this back
    // to 0, or the frame would still count as pending after the entry.
    poke<uint32_t>(frame_word, 1);
    int waits = 0;
    os.on_block = [&](uint32_t q) {
        if (q != queue) return;
        // The first wait gets the frame's reply and the later ones the ordinary message. The total
        // stays at four, as in the test above, so the reply uses up one of the event's waits and
        // does not add a fifth.
        os.send(queue, waits++ == 0 ? reply : 0x80153E30u, false);
    };
    poke<int16_t>(AreaTransitionFlags.addr, 4);
    reset_log();
    ASSERT_EQ(enter(1, 1), 0);
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(peek<uint32_t>(frame_word), 0u);
}

}  // namespace
