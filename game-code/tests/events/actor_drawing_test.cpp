#include <algorithm>
#include <string>

#include "events/actor_test_support.h"
#include "game/audio/sfx.h"
#include "game/resources/model_matrices.h"
#include "game/testing/text_fixture.h"

using namespace game;
using namespace game::testing;

namespace {

using Words = std::vector<std::pair<uint32_t, uint32_t>>;

class ActorDrawingTest : public ActorTest {
protected:
    static constexpr uint32_t kEntries = 0x80360000u;
    static constexpr uint32_t kStrings = 0x80364000u;

    uint32_t shown(uint16_t id, uint32_t parts) {
        poke<uint8_t>(ActorPartCounts + id, static_cast<uint8_t>(parts));
        const uint32_t a = set_up(id);
        body(a)[EventActorBody::flags] |= body_flag::kShown;
        return a;
    }
    // A model whose entry list has `n` entries (models 3, 4, ...), following `follow`.
    void model_entries(uint16_t id, uint32_t n, int32_t follow = -1) {
        poke<uint32_t>(ModelEntryLists + 4u * (id - 0x4000u), kEntries);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t e = kEntries + ModelEntry::kSize * i;
            poke<int32_t>(e, static_cast<int32_t>(3 + i));
            poke<int32_t>(e + 4, follow);
            poke<float>(e + 0x20, 1.0f);
        }
        poke<int32_t>(kEntries + ModelEntry::kSize * n, kModelEntryEnd);
    }
    static size_t find_words(const Words& w, std::pair<uint32_t, uint32_t> c) {
        return static_cast<size_t>(std::find(w.begin(), w.end(), c) - w.begin());
    }
    // Event text 0 of the first table set: `strings`, each ended by 0, then the end byte.
    void event_text(const std::vector<std::string>& strings, int16_t key = 0, uint32_t block_word = EventStringBlockA.addr) {
        EventScriptKey(rdram, 0) = key;
        const uint32_t table = key >= 500 ? 0x809968B0u : 0x8097F4D0u;
        uint32_t at = kStrings;
        for (const std::string& s : strings) {
            for (char c : s) poke<uint8_t>(at++, static_cast<uint8_t>(c));
            poke<uint8_t>(at++, 0);
        }
        poke<uint8_t>(at++, 1);
        rom.u32(event_rom_of(table), 0);
        rom.u32(event_rom_of(table) + 4, at - kStrings);
        use_rom(rom);
        poke<uint32_t>(block_word, kStrings);
    }
};

TEST_F(ActorDrawingTest, ViewpointWritesItsViewLightsAndFog) {
    struct Row {
        float near, far;
        bool fog;
        uint32_t factors;
    };
    const Row rows[] = {{900.0f, 1000.0f, true, 0x0500FC00u}, {1000.0f, 900.0f, false, 0}, {950.5f, 950.0f, false, 0}};
    set_up(kPivotActorId);
    const uint32_t view = set_up(kViewActorId, 0, 0, -500);
    const View<GfxObject> self(rdram, view);
    for (uint32_t i = 0; i < 3; ++i) self[GfxObject::colour(i)] = static_cast<int16_t>(0x111 * (i + 1));
    self[GfxObject::alpha] = int16_t{0x44};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.near);
        start_list();
        act(view)[EventActor::fog_near] = r.near;
        act(view)[EventActor::fog_far] = r.far;
        update(view);
        const View<ViewRecord> look(rdram, EventLookAt);
        for (uint32_t axis = 0; axis < 3; ++axis) {
            // The game's rotations by 0 are identity to its sine's precision.
            EXPECT_NEAR(look[ViewRecord::eye(axis)], axis == 2 ? -500.0f : 0.0f, 0.01);
            EXPECT_NEAR(look[ViewRecord::target(axis)], 0.0f, 0.01);
            EXPECT_NEAR(look[ViewRecord::up(axis)], axis == 1 ? 1.0f : 0.0f, 1e-4);
            EXPECT_EQ(look[ViewRecord::scale(axis)], self[GfxObject::scale(0)].get());
        }
        const Words w = commands();
        const size_t at = find_words(w, {0x06000000u, 0x000DB808u});
        ASSERT_LT(at, w.size());
        Words want = {{0x06000000u, 0x000DB808u}, {0xBC000002u, 0x80000060u}, {0x03860010u, 0x800DA8D8u}, {0x03880010u, 0x800DA8E8u},
                      {0x038A0010u, 0x800DA8D0u}, {0xBC000404u, 2u},           {0xBC000C04u, 2u},           {0xBC001404u, 0xFFFEu},
                      {0xBC001C04u, 0xFFFEu}};
        if (r.fog) {
            want.insert(want.end(), {{0xBA001402u, 0x00100000u}, {0xB900031Du, 0xC8112078u}, {0xB7000000u, 0x00032205u},
                                     {0xBC000008u, r.factors}, {0xF8000000u, 0x11223344u}, {0xFC1219FFu, 0xFFFFFE38u}});
        } else {
            want.insert(want.end(), {{0xBA001402u, 0u}, {0xB900031Du, 0x00552078u}, {0xB6000000u, 0x00010000u},
                                     {0xB7000000u, 0x00022205u}, {0xFC121824u, 0xFF33FFFFu}});
        }
        ASSERT_GE(w.size(), at + want.size());
        EXPECT_EQ(Words(w.begin() + static_cast<ptrdiff_t>(at), w.begin() + static_cast<ptrdiff_t>(at + want.size())), want);
        EXPECT_GT(w.size(), at + want.size());  // the camera's viewport and projection follow
    }
}

// Without its pivot the viewpoint is placed from the origin.
TEST_F(ActorDrawingTest, ViewpointWithoutItsPivot) {
    const uint32_t view = set_up(kViewActorId, 10, 20, -300);
    update(view);
    const View<ViewRecord> look(rdram, EventLookAt);
    EXPECT_FLOAT_EQ(look[ViewRecord::eye(0)], 10.0f);
    EXPECT_FLOAT_EQ(look[ViewRecord::eye(1)], 20.0f);
    EXPECT_FLOAT_EQ(look[ViewRecord::eye(2)], -300.0f);
    EXPECT_LT(find_words(commands(), {0x06000000u, 0x000DB808u}), commands().size());
}

// Each node of a model's chain emits its display list; a model of alpha 0 writes nothing.
TEST_F(ActorDrawingTest, ModelNodesAppendTheirLists) {
    set_up(kPivotActorId);
    model_entries(0x4005, 2, kPivotActorId);
    const uint32_t model = set_up(0x4005);
    std::vector<uint32_t> lists;
    for (uint32_t n = body(model)[EventActorBody::sprites]; n != 0; n = View<ModelNode>(rdram, n)[ModelNode::next])
        lists.push_back(View<ModelNode>(rdram, n)[ModelNode::list]);
    ASSERT_EQ(lists.size(), 2u);
    start_list();
    update(model);
    const Words w = commands();
    for (uint32_t list : lists) EXPECT_EQ(std::count(w.begin(), w.end(), std::pair{0x06000000u, list & kPhysicalMask}), 1) << std::hex << list;
    EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const auto& c) { return (c.first >> 24) == 0x01; }), 2);  // a matrix a node
    View<GfxObject>(rdram, model)[GfxObject::alpha] = int16_t{0};
    start_list();
    update(model);
    EXPECT_TRUE(commands().empty());
}

// Parts go to the draw lists up to the number drawn and the part count; a part of scale 0 is
// skipped; a scaled part is placed flat on the screen only in area mode 3.
TEST_F(ActorDrawingTest, SpritePartsGoToTheDrawLists) {
    struct Row {
        int32_t drawn;
        float scale1x, scale1y;
        int16_t mode;
        int32_t added;
        bool flat1;
    };
    const Row rows[] = {{2, 1.0f, 1.0f, 0, 2, true},  {5, 1.0f, 1.0f, 0, 3, true},  {3, 0.0f, 1.0f, 0, 2, true},
                        {3, 2.0f, 1.0f, 0, 3, false}, {3, 2.0f, 1.0f, 3, 3, true}, {0, 1.0f, 1.0f, 0, 0, true}};
    const uint32_t a = shown(5, 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.drawn << " " << r.scale1x << " " << r.mode);
        AreaViewMode(rdram) = r.mode;
        run(func_80099768);
        for (uint32_t i = 0; i < 3; ++i) part(a, i)[GfxObject::flags] = 0x0Cu;
        body(a)[EventActorBody::drawn_parts] = r.drawn;
        part(a, 1)[GfxObject::scale(0)] = r.scale1x;
        part(a, 1)[GfxObject::scale(1)] = r.scale1y;
        update(a);
        EXPECT_EQ(DrawListCount1(rdram) + DrawListCount2(rdram), r.added);
        EXPECT_EQ((part(a, 1)[GfxObject::flags] & gfx_flag::kScreenPlaced) != 0, r.flat1);
    }
    // A part that keeps its own rotation returns to flat placement when it has stopped turning,
    // unless the figure spins.
    body(a)[EventActorBody::drawn_parts] = 3;
    for (bool spinning : {true, false}) {
        part(a)[GfxObject::flags] = gfx_flag::kKeepRotation;
        body(a)[EventActorBody::flags] = static_cast<uint16_t>(body_flag::kShown | (spinning ? body_flag::kSpinning : 0));
        run(func_80099768);
        update(a);
        EXPECT_EQ(part(a)[GfxObject::flags] & (gfx_flag::kKeepRotation | gfx_flag::kScreenPlaced),
                  spinning ? gfx_flag::kKeepRotation : gfx_flag::kScreenPlaced);
    }
}

// A cue frame plays the sprite's first sound, quieter with the distance beyond the free range.
TEST_F(ActorDrawingTest, CueVolumeByDistance) {
    struct Row {
        float x;
        bool silent;
        int32_t volume;  // 0: nothing started
    };
    const Row rows[] = {{200.0f, false, 0x7FFF - static_cast<int32_t>(40.0 / kCueDistance * 32768.0)}, {100.0f, false, 0x7FFF},
                        {400.0f, false, 0}, {200.0f, true, 0}};
    uint16_t id = 5;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        run(func_800B9CEC);  // the sound-effect requests, free
        sprite_test::Frame cue = sprite_test::show(1, 4);
        cue.flags = 0x4000;
        sprites.one_part(static_cast<uint32_t>(id) << 16 | 1u, {cue, sprite_test::show(2, 4)});
        use_rom(rom);
        const uint32_t a = shown(id, 1);
        part(a)[GfxObject::pos(0)] = r.x;
        if (r.silent) queue(id, {0xC02D, id, 0, 0});
        queue(id, {0xC003, id, 1, 0, 0, 0xFFFF});
        update(a);
        const View<SoundRequest> req = SoundRequests(rdram, 0);
        if (r.volume == 0) {
            EXPECT_EQ(req[SoundRequest::flags], 0u);
        } else {
            EXPECT_NE(req[SoundRequest::flags], 0u);
            EXPECT_EQ(req[SoundRequest::targetVolume], r.volume);
            EXPECT_EQ(req[SoundRequest::pan], 63);
            EXPECT_EQ(SoundSlots(rdram, 0)[SoundSlot::soundId], 11);  // entry 0 of the sprite's sound table
        }
        ++id;
    }
}

TEST_F(ActorDrawingTest, TextLineFormats) {
    struct Row {
        const char* line;
        const char* format;
        bool takes;
    };
    const Row rows[] = {{"RATE %d%%", "RATE %d%%", true}, {"%s and %d", "%%s and %d", true}, {"%3d %d", "%3d %%d", true},
                        {"plain", "plain", false},        {"100%", "100%%", false},         {"%%", "%%", false},
                        {"%n%p%x", "%%n%%p%x", true}};
    for (const Row& r : rows) {
        bool takes = false;
        EXPECT_EQ(event_text_format(r.line, takes), r.format) << r.line;
        EXPECT_EQ(takes, r.takes) << r.line;
    }
}

// The master actor's text sprite: its lines listed (at most 15), each copied into the
// 96-byte buffer and ended there before it is printed, colour 16 cleared.
TEST_F(ActorDrawingTest, TextSpriteShowsItsLines) {
    std::vector<std::string> lines = {std::string(120, 'A'), "RATE %d%%"};
    for (int i = 0; i < 18; ++i) lines.push_back("L" + std::to_string(i));
    event_text(lines);
    CompletionPercent(rdram) = 42;
    const uint32_t master = set_up(kMasterActorId);
    body(master)[EventActorBody::flags] |= body_flag::kShown;
    queue(kMasterActorId, {0xC020, 40, 50, 0});
    update(master);
    ASSERT_NE(body(master)[EventActorBody::flags] & body_flag::kText, 0);
    const View<EventTextRecord> r(rdram, body(master)[EventActorBody::text]);
    const uint32_t sprite = r[EventTextRecord::sprite], list = r[EventTextRecord::list], buffer = r[EventTextRecord::buffer];
    EXPECT_EQ(body(master)[EventActorBody::parts], sprite);
    EXPECT_EQ(View<GfxObject>(rdram, sprite)[GfxObject::pos(0)], 40.0f);
    EXPECT_EQ(View<GfxObject>(rdram, sprite)[GfxObject::pos(1)], 50.0f);
    EXPECT_EQ(peek<uint32_t>(list), kStrings);
    EXPECT_EQ(peek<uint32_t>(list + 4), kStrings + 121);
    EXPECT_NE(peek<uint32_t>(list + 4 * 14), 0u);
    EXPECT_EQ(peek<uint32_t>(list + 4 * 15), 0u);
    EXPECT_EQ(peek<uint8_t>(buffer + kTextLineBytes - 1), 0);  // ended, even for the long line
    const uint32_t palette = View<GfxObject>(rdram, sprite)[GfxObject::palette];
    ASSERT_NE(palette, 0u);
    EXPECT_EQ(peek<uint16_t>(palette + 0x20), 0);
    // A second 0xC020 reuses the sprite: images cleared again, moved, lines replaced.
    const uint32_t image = View<GfxObject>(rdram, sprite)[GfxObject::buf_block(0)];
    ASSERT_NE(image, 0u);
    poke<uint32_t>(image + 100, 0xFFFFFFFFu);
    event_text({"ONE"});
    queue(kMasterActorId, {0xC020, 0xFFF6, 5, 0});
    run(func_80013624, {master});
    EXPECT_EQ(r[EventTextRecord::sprite], sprite);
    EXPECT_EQ(peek<uint32_t>(image + 100), 0u);
    EXPECT_EQ(View<GfxObject>(rdram, sprite)[GfxObject::pos(0)], -10.0f);
    EXPECT_EQ(peek<uint32_t>(list + 4), 0u);
    // 0xC021 in the frame of a 0xC020: freed before it is rendered, and the pass ends.
    queue(kMasterActorId, {0xC021, 0xC015, 0xFFFF, 0x0100, 0, 0});
    update(master);
    EXPECT_EQ(body(master)[EventActorBody::text], 0u);
    EXPECT_EQ(body(master)[EventActorBody::parts], 0u);
    EXPECT_EQ(body(master)[EventActorBody::flags] & body_flag::kText, 0);
    EXPECT_EQ(body(master)[EventActorBody::velocity(0)], 0.0f);
    EXPECT_EQ(run(func_800139B8, {master}), -1);  // nothing queued
    queue(kMasterActorId, {0xC021});
    EXPECT_EQ(run(func_800139B8, {master}), -1);  // no text sprite
}

// A line with a conversion shows the completion percentage: the sprite's images come out as
// those of the line written with the number, and unlike those of another number.
TEST_F(ActorDrawingTest, TextSpritePrintsThePercentage) {
    install_text_fixture(rdram, ctx);
    CompletionPercent(rdram) = 42;
    const uint32_t master = set_up(kMasterActorId);
    body(master)[EventActorBody::flags] |= body_flag::kShown;
    auto images = [&](const std::string& line) {
        event_text({line});
        queue(kMasterActorId, {0xC020, 0, 0, 0});
        update(master);
        const View<GfxObject> sprite(rdram, View<EventTextRecord>(rdram, body(master)[EventActorBody::text])[EventTextRecord::sprite]);
        return std::pair{hash_guest(rdram, sprite[GfxObject::buf_block(0)], 256 * 168), hash_guest(rdram, sprite[GfxObject::buf_block(1)], 256 * 168)};
    };
    const auto with_value = images("RATE %d%%"), written = images("RATE 42%"), other = images("RATE 43%"), blank = images("");
    EXPECT_EQ(with_value, written);
    EXPECT_NE(with_value, other);
    EXPECT_NE(with_value, blank);
}

// A released master actor takes its text sprite with it: the sprite's images go back to the
// game heap.
TEST_F(ActorDrawingTest, ReleasedMasterActorFreesItsTextSprite) {
    event_text({"HELLO"});
    const uint32_t master = set_up(kMasterActorId);
    const int32_t free_before = run(SysMem_GetFreeSpace);
    queue(kMasterActorId, {0xC020, 0, 0, 0});
    update(master);
    ASSERT_NE(body(master)[EventActorBody::text], 0u);
    EXPECT_LT(run(SysMem_GetFreeSpace), free_before);
    queue(kMasterActorId, {0xC012, 0xFFFF, 0});
    update(master);
    update(master);
    EXPECT_EQ(find(kMasterActorId), 0u);
    EXPECT_EQ(run(SysMem_GetFreeSpace), free_before);
}

TEST_F(ActorDrawingTest, TextTableSetFollowsTheScriptKey) {
    struct Row {
        int16_t key;
        uint32_t block_word;
        bool shown;
    };
    const Row rows[] = {{499, EventStringBlockA.addr, true}, {500, EventStringBlockB.addr, true}, {500, EventStringBlockA.addr, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        poke<uint32_t>(EventStringBlockA.addr, 0u);
        poke<uint32_t>(EventStringBlockB.addr, 0u);
        event_text({"HELLO"}, r.key, r.block_word);
        const uint32_t master = find(kMasterActorId) != 0 ? find(kMasterActorId) : set_up(kMasterActorId);
        queue(kMasterActorId, {0xC020, 0, 0, 0});
        EXPECT_EQ(run(func_80013624, {master}), 0);
        const View<EventTextRecord> rec(rdram, body(master)[EventActorBody::text]);
        EXPECT_EQ(peek<uint32_t>(rec[EventTextRecord::list]), r.shown ? kStrings : 0u);
    }
    // 0xC020 to any other actor consumes its words and does nothing.
    const uint32_t other = set_up(7);
    queue(7, {0xC020, 0, 0, 0});
    EXPECT_EQ(run(func_80013624, {other}), -1);
    EXPECT_EQ(body(other)[EventActorBody::text], 0u);
    EXPECT_EQ(unread(other), 0.0f);
}

// 0xC004 queues every string of the text to the window and lets it close by itself.
TEST_F(ActorDrawingTest, TextToTheMessageWindow) {
    event_text({"FIRST", "SECOND"});
    const uint32_t master = set_up(kMasterActorId);
    queue(kMasterActorId, {0xC004, 0xFFFF, 0});
    EXPECT_EQ(run(func_80011A0C, {master}), 0);
    EXPECT_NE(run(func_80031AC8), -2);
    EXPECT_EQ(MessageTextRing(rdram, 0), kStrings);
    EXPECT_EQ(MessageTextRing(rdram, 1), kStrings + 6);
    EXPECT_EQ(MessageCloseRequest(rdram), 1);
    LayerObjects(rdram, 2)[GfxObject::flags] = gfx_flag::kLayer;
    const uint32_t layer = set_up(0x8002);
    run(func_80031728);
    queue(0x8002, {0xC004, 0x8002, 0});
    EXPECT_EQ(run(func_80011A0C, {layer}), -1);
    EXPECT_EQ(unread(layer), 0.0f);
}

}  // namespace
