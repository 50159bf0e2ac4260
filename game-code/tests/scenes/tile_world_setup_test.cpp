// The tile world's and the shooting scene's set-ups on a test ROM: the records they build, their
// bounds on the game data's lists, a short heap, and the shooting scene's frames run on what the
// real set-up leaves.
#include <array>
#include <string>
#include <vector>

#include "game/graphics/layers.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/log.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/tile_world_setup.h"
#include "game/system/sysmem.h"
#include "scenes/flight_test_support.h"

using namespace game;
using flight_test::Vec3;

namespace {

// Strip lists of the collision bitmap, one of 100 addresses a layer (past the game heap).
constexpr GuestAddr kStripListBase = 0x803E8000u;

// Builds a small synthetic ROM and game data, then lets each test run a real set-up function on it
// and read the records back from emulated memory. The constructor writes the lists both set-ups
// read and leaves the three shooting placement tables empty; a test refills those before running
// the set-up, which reads them as it runs. Values follow simple formulas of their index, so the
// expect helpers can recompute them. The later tests go through shooting_scene(), which also fills
// in the addresses that the burst and missile helpers depend on.
class TileWorldSetUpTest : public flight_test::FlightTest {
protected:
    // Where the test puts its asset-area data (virtual addresses of the model asset area).
    static constexpr uint32_t kTexts = kAreaVirtual + 0x70000, kStrips = kAreaVirtual + 0x80000;

    TileWorldSetUpTest() {
        // The zero fill comes before the patterns written inside that stretch; done later it would
        // wipe them out.
        more_sprites();
        // The packs, the tile map and the shooting scene's texts lie in one zeroed stretch.
        rom.bytes(asset_rom(0x80A3BC00u), std::vector<uint8_t>(0x2A00, 0));
        // Consecutive bytes differ by 3 modulo 256, so a value comes back only after 256 bytes:
        // byte 0 is 1, byte 84 is 253 and byte 85 wraps to 0. A copy that is shifted or cut short
        // therefore doesn't match.
        for (uint32_t i = 0; i < tile_world::kMapBytes; ++i) tile_bytes.push_back(static_cast<uint8_t>(i * 3 + 1));
        rom.bytes(asset_rom(tile_world::kTileMap), tile_bytes);
        // The texts lie 0x60 bytes apart while each pattern is 80 bytes long, which leaves 16
        // bytes between neighbours.
        for (uint32_t i = 0; i < tile_world::kPaths; ++i) {
            poke<uint32_t>(tile_world::kPathList + 4 * i, kTexts + 0x60 * i);
            rom.bytes(asset_rom(kTexts + 0x60 * i), text_pattern(i));
        }
        // Patterns 20 to 22 begin with the bytes 140, 147 and 154. Where two of these sources
        // overlap, the later write wins, which is why expect_texts() compares with the finished
        // ROM image and not with the pattern.
        for (uint32_t i = 0; i < 3; ++i) rom.bytes(asset_rom(shooting_setup::kPaths[i]), text_pattern(20 + i));
        write_strips();
        // Six models and then the end word 0xFFFF: the test expects display lists in the first six
        // slots and zero in the rest of the table.
        models(tile_world::kModelList, {1, 2, 3, 4, 5, 6, 0xFFFF});
        models(shooting_setup::kModelList, {7, 8, 0xFFFF});
        // The fifth halfword ends the list, so the button sequence built from it has to count 4
        // presses.
        const uint16_t masks[5] = {A, B, Z, R, 0xFFFF};
        for (uint32_t i = 0; i < 5; ++i) poke<uint16_t>(tile_world::kButtonMasks + 2 * i, masks[i]);
        for (uint32_t p = 0; p < 7; ++p)
            for (uint32_t i = 0; i < 4; ++i) poke<int16_t>(tile_world::kPickupTable + 8 * p + 2 * i, pickup_value(p, i));
        // The start places all differ, so a swapped axis or a swapped entrance shows up in the
        // viewpoint's position.
        poke<float>(tile_world::FirstStartX.addr, 111.0f);
        poke<float>(tile_world::FirstStartZ.addr, 222.0f);
        poke<float>(tile_world::SecondStartX.addr, 333.0f);
        poke<float>(tile_world::SecondStartZ.addr, 444.0f);
        // These factors differ from one another and from 1, so a record that took the wrong one,
        // or none, fails its scale check. The rate factor 0.5 turns the table angle 30 into the
        // expected orbit rate 15.
        poke<float>(shooting_setup::ShotDepthScale.addr, 0.75f);
        poke<double>(shooting_setup::OrbitRateFactor.addr, 0.5);
        poke<float>(shooting_setup::OrbitingScale.addr, 1.25f);
        poke<float>(shooting_setup::StationaryScale.addr, 1.5f);
        poke<float>(shooting_setup::DrifterDepthScale.addr, 2.5f);
        // Each call writes an end entry at once, so a set-up run without further preparation finds
        // no targets and no markers.
        orbiting({});
        stationary({});
        markers({});
        use_rom(rom);
    }

    // Turns an address of the model asset area into its place in the ROM by keeping the offset:
    // kTexts, 0x70000 into the area, becomes kAreaRom + 0x70000.
    static uint32_t asset_rom(GuestAddr v) { return kAreaRom + (v - kAreaVirtual); }
    // Byte k of text i is i * 7 + k, cut to 8 bits. Text 0 runs from 0 to 79 and text 1 from 7 to
    // 86, so two neighbouring texts differ from their first byte on.
    static std::vector<uint8_t> text_pattern(uint32_t i) {
        std::vector<uint8_t> b;
        for (uint32_t k = 0; k < 80; ++k) b.push_back(static_cast<uint8_t>(i * 7 + k));
        return b;
    }
    // The sum is unsigned and wraps below zero; the cast to 16 bits gives the negative value back.
    // Place 0 holds -7, -57, -107 and -157, place 6 begins at 593. The negative entries fail the
    // test if the table is read as unsigned.
    static int16_t pickup_value(uint32_t p, uint32_t i) { return static_cast<int16_t>(100 * p - 50 * i - 7); }
    // A strip's halfword m: its layer, strip row and column and m, a nibble each.
    static uint16_t strip_word(uint32_t layer, uint32_t j, uint32_t k, uint32_t m) {
        // Layer 7, row 9, column 3, halfword 15 gives 0x793F. Each field stays below 16, so the
        // nibbles can't run into each other and all 12,800 halfwords differ.
        return static_cast<uint16_t>(layer << 12 | j << 8 | k << 4 | m);
    }
    // Writes two levels: eight layer pointers, each to a list of 100 strip addresses, and the
    // strips of 16 halfwords themselves. The strips are appended in the order of n, so strip n
    // begins 32 * n bytes into the buffer, just where its pointer says; changing the order of the
    // loops alone would break that. Layer 2, row 3, column 4 is strip 234: its pointer lies at
    // kStripListBase + 936 and its data at kStrips + 7488.
    void write_strips() {
        std::vector<uint8_t> b;
        for (uint32_t l = 0; l < 8; ++l) {
            poke<uint32_t>(tile_world::kStripLists + 4 * l, kStripListBase + 400 * l);
            for (uint32_t j = 0; j < 10; ++j) {
                for (uint32_t k = 0; k < 10; ++k) {
                    const uint32_t n = 100 * l + 10 * j + k;
                    poke<uint32_t>(kStripListBase + 400 * l + 4 * (10 * j + k), kStrips + 32 * n);
                    for (uint32_t m = 0; m < 16; ++m) resource_test::put16(b, strip_word(l, j, k, m));
                }
            }
        }
        rom.bytes(asset_rom(kStrips), b);
    }
    // The sprites the set-ups load besides the flight fixture's: the shots', the missile's, the
    // drifting object's and the two HUD images.
    void more_sprites() {
        std::vector<sprite_test::Header> hs;
        for (uint32_t n : {481u, 482u, 483u, 486u, 487u, 488u, 489u, 490u, 543u}) {
            const bool long_one = n == 486 || n == 490 || n == 483 || n == 543 || n == 482;
            hs.push_back({kLaunchSprite | n, long_one ? 2u : 4u, 0, 0, 0, 1, 0});
        }
        for (uint32_t n : {592u, 593u, 594u}) hs.push_back({174u << 16 | n, 0, 0, 0, 0, 1, 0});
        headers(hs);
        palette(0x36);
        palette(0x55);
    }

    // Writes just the halfwords it is given and adds no end word. The caller passes 0xFFFF itself,
    // or leaves it out to test a list that doesn't end.
    void models(GuestAddr list, const std::vector<uint16_t>& numbers) {
        for (size_t i = 0; i < numbers.size(); ++i) poke<uint16_t>(list + 2 * static_cast<uint32_t>(i), numbers[i]);
    }
    // One entry of the orbiting table in its stored order: three signed halfwords at 0, 2 and 4
    // and a byte at 6. An angle of 0 marks the end of the table, so a real entry needs another
    // angle.
    struct Orbiting {
        int16_t angle, x, z;
        uint8_t direction;
    };
    // Each table is written with its end entry (when it has room for one).
    void orbiting(const std::vector<Orbiting>& entries) {
        using namespace shooting_setup;
        // The whole table is first filled with a value that isn't zero, so whatever follows the
        // end entry looks like more entries. A set-up that missed the end would build targets from
        // it and the chain would come out too long.
        for (GuestAddr a = kOrbitingTable; a < kStationaryTable; a += 2) poke<uint16_t>(a, 0xEEEE);
        GuestAddr a = kOrbitingTable;
        for (const Orbiting& e : entries) {
            poke<int16_t>(a, e.angle);
            poke<int16_t>(a + 2, e.x);
            poke<int16_t>(a + 4, e.z);
            poke<uint8_t>(a + 6, e.direction);
            a += kOrbitingEntry;
        }
        // A full table gets no end entry: the next halfword already belongs to the stationary
        // table, and a zero there would empty that one instead.
        if (a < kStationaryTable) poke<int16_t>(a, 0);
    }
    // Shared by the stationary and marker tables, which both hold three signed halfwords an entry.
    // Coordinates lose their fraction and have to fit 16 bits, and the first one mustn't be 0, as
    // a zero halfword there is the end mark.
    void places(GuestAddr table, GuestAddr end, const std::vector<Vec3>& entries) {
        for (GuestAddr a = table; a < end; a += 2) poke<uint16_t>(a, 0x1111);
        GuestAddr a = table;
        for (const Vec3& e : entries) {
            poke<int16_t>(a, static_cast<int16_t>(e.x));
            poke<int16_t>(a + 2, static_cast<int16_t>(e.y));
            poke<int16_t>(a + 4, static_cast<int16_t>(e.z));
            a += shooting_setup::kPlaceEntry;
        }
        // The end word is written only if a whole halfword is left before the table's end, so a
        // full table runs straight into what follows it.
        if (a + 2 <= end) poke<int16_t>(a, 0);
    }
    void stationary(const std::vector<Vec3>& e) { places(shooting_setup::kStationaryTable, shooting_setup::kMarkerTable, e); }
    void markers(const std::vector<Vec3>& e) { places(shooting_setup::kMarkerTable, shooting_setup::kMarkerTableEnd, e); }

    // The target chain after the head.
    std::vector<GuestAddr> chain() {
        // The head is an anchor and is left out of the result; its link to the first node sits at
        // kTargetAnchorFirst. A missing head and an empty chain both give an empty list, so tests
        // that care look at SceneTargetList themselves. The limit of 100 ends the walk on a chain
        // that loops.
        std::vector<GuestAddr> out;
        const GuestAddr head = SceneTargetList(rdram);
        if (head == 0) return out;
        for (GuestAddr n = peek<uint32_t>(head + kTargetAnchorFirst); n != 0 && out.size() < 100; n = peek<uint32_t>(n + TargetNode::next.offset))
            out.push_back(n);
        return out;
    }
    // Unlike the targets, the markers have no anchor: SceneMarkers names the first node itself.
    // The same limit of 100 guards against a loop.
    std::vector<GuestAddr> marker_chain() {
        std::vector<GuestAddr> out;
        for (GuestAddr n = SceneMarkers(rdram); n != 0 && out.size() < 100; n = peek<uint32_t>(n + MarkerNode::next.offset)) out.push_back(n);
        return out;
    }
    // The sprite a record holds, by its header copy (0 when it has none).
    uint32_t loaded_id(GuestAddr record) {
        const GuestAddr header = View<SpriteRecord>(rdram, record)[SpriteRecord::header];
        return header != 0 ? View<SpriteHeader>(rdram, header)[SpriteHeader::id].get() : 0u;
    }
    uint32_t free_space() { return static_cast<uint32_t>(run(::SysMem_GetFreeSpace)); }

    // The layers the set-ups flag: the window group and a screen-layer background.
    void layer_groups() {
        // Points group 2 at objects 8 to 11 and group 0 at object 0, and resets their flags. As
        // the tile world's test calls this for each case, bits that an earlier case left can't
        // satisfy the check that follows.
        LayerGroups(rdram, 2)[LayerGroup::first] = LayerObjects(rdram, 8).addr();
        LayerGroups(rdram, 0)[LayerGroup::first] = LayerObjects(rdram, 0).addr();
        LayerObjects(rdram, 0)[GfxObject::flags] = gfx_flag::kLayer;
        for (uint32_t i = 0; i < 4; ++i) LayerObjects(rdram, 8 + i)[GfxObject::flags] = 0u;
    }
    void expect_layers_flagged(bool hidden) {
        // All three bits of 0x8240 have to be set; comparing the masked value with the mask, and
        // not with zero, makes one missing bit fail.
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(LayerObjects(rdram, 8 + i)[GfxObject::flags] & 0x8240u, 0x8240u) << i;
        const View<GfxObject> bg = LayerObjects(rdram, 0);
        EXPECT_EQ(bg[GfxObject::flags] & 0x8240u, 0x8240u);
        EXPECT_EQ(bg[GfxObject::cameraMask], 0x10);
        EXPECT_EQ((bg[GfxObject::flags] & gfx_flag::kHidden) != 0, hidden);
    }
    // Checks the overlay record, the object drawn for it and the sprite it loaded, which lie in
    // one block at the offsets kObject and kSprite. A failed ASSERT leaves only this helper; the
    // calling test carries on.
    void expect_hud(uint32_t image, int16_t alpha, float x, float y) {
        const GuestAddr hud = SceneHudSprite(rdram);
        ASSERT_NE(hud, 0u);
        const View<PulseOverlay> h(rdram, hud);
        EXPECT_EQ(h[PulseOverlay::phase], 0);
        EXPECT_EQ(h[PulseOverlay::level], 0.0f);
        const View<GfxObject> o(rdram, hud + PulseOverlay::kObject);
        EXPECT_EQ(o[GfxObject::flags] & 0x8214u, 0x8214u);
        EXPECT_EQ(o[GfxObject::order_key], 0x7FFF);
        EXPECT_EQ(o[GfxObject::cameraMask], 0x10);
        EXPECT_EQ(o[GfxObject::alpha], alpha);
        EXPECT_EQ(o[GfxObject::pos(0)], x);
        EXPECT_EQ(o[GfxObject::pos(1)], y);
        EXPECT_EQ(loaded_id(hud + PulseOverlay::kSprite), image);
    }
    // Each text block holds the 80 bytes of the ROM at its source (the shooting scene's overlap).
    void expect_texts(const GuestAddr* sources, uint32_t count) {
        const GuestAddr table = SceneTextTable(rdram);
        ASSERT_NE(table, 0u);
        for (uint32_t i = 0; i < count; ++i) {
            const GuestAddr t = peek<uint32_t>(table + 4 * i);
            ASSERT_NE(t, 0u) << i;
            const auto from = rom.image().begin() + asset_rom(sources[i]);
            EXPECT_EQ(peek_bytes(t, 80), std::vector<uint8_t>(from, from + 80)) << i;
        }
    }
    // The ground record starts at the viewpoint's x and z with nothing accumulated, whichever
    // set-up ran. The expected place is read from the viewpoint, so this holds for each entrance.
    void expect_ground_under_viewpoint() {
        const GuestAddr g = SceneGoalRecord(rdram), v = SceneViewpoint(rdram);
        ASSERT_TRUE(g != 0 && v != 0);
        const View<GroundScroll> ground(rdram, g);
        EXPECT_EQ(ground[GroundScroll::x], View<FlightState>(rdram, v)[FlightState::pos(0)]);
        EXPECT_EQ(ground[GroundScroll::z], View<FlightState>(rdram, v)[FlightState::pos(2)]);
        EXPECT_EQ(ground[GroundScroll::x_acc], 0.0f);
        EXPECT_EQ(ground[GroundScroll::z_acc], 0.0f);
    }
    // Two orbiting targets, two stationary ones and three markers, fewer than each table can hold,
    // so every table also has its end entry. The first orbiting entry has a negative x and the
    // second a positive one, to reach both base angles.
    void shooting_world() {
        orbiting({{30, -100, 50, 1}, {-60, 200, -75, 0}});
        stationary({{150, 130, -20}, {40, 60, -300}});
        markers({{10, 20, 30}, {-40, 50, 60}, {70, -80, 90}});
    }

    // The shooting scene as its set-up leaves it, the vehicle held still at its flying height so
    // that every target keeps its range.
    void shooting_scene(const std::vector<Vec3>& stations) {
        orbiting({});
        // The tables are written before the set-up runs, as it builds its chains from them during
        // that call. Orbiting targets and markers are left out, so the given stations are the only
        // targets.
        stationary(stations);
        markers({});
        run(func_80045318);
        ASSERT_NE(SceneViewpoint(rdram), 0u);
        vehicle = SceneViewpoint(rdram);
        // The set-up leaves the vehicle at (150, 50, 180). Raised to 130 with no speed, it faces a
        // station at (150, 130, z) straight ahead at a distance of 180 - z.
        veh()[FlightState::pos(1)] = 130.0f;
        SceneSpeed(rdram) = 0.0f;
        // The burst and missile helpers work from these addresses, so this function has to run
        // before them, and again after another set-up.
        shots = SceneShotPool(rdram);
        missiles = SceneMissileTable(rdram);
        ASSERT_TRUE(shots != 0 && missiles != 0 && SceneSpritePool(rdram) != 0);
    }
    float burst_timer() { return View<ShotPool>(rdram, shots)[ShotPool::timer]; }
    uint16_t burst_flags() { return View<ShotPool>(rdram, shots)[ShotPool::burst]; }
    GuestAddr effect_object(uint32_t slot) { return SceneSpritePool(rdram) + kScenePoolObjects + kScenePoolSlotStride * slot; }
    // A missile of the set-up's table in flight at `at`, shown by an effect slot of the set-up's
    // pool, standing still.
    void plant_missile(uint32_t j, uint32_t slot, Vec3 at) {
        // The byte at the front of the pool marks the effect slot as taken and the byte at the
        // front of the missile table marks entry j as flying. Both are needed, with the entry's
        // slot number linking the two; the position lives in the slot's object, not in the
        // missile.
        poke<uint8_t>(SceneSpritePool(rdram) + slot, 1);
        const View<GfxObject> o(rdram, effect_object(slot));
        o[GfxObject::pos(0)] = at.x;
        o[GfxObject::pos(1)] = at.y;
        o[GfxObject::pos(2)] = at.z;
        poke<uint8_t>(missiles + j, 1);
        const View<Missile> m(rdram, missiles + MissileTable::kEntries + Missile::kSize * j);
        // A life of 500 outlasts the one frame the test runs, so a missile that is gone afterwards
        // didn't simply expire.
        m[Missile::life] = 500.0f;
        m[Missile::slot] = static_cast<int16_t>(slot);
        for (uint32_t axis = 0; axis < 3; ++axis) m[Missile::velocity(axis)] = 0.0f;
    }

    // The tile map as written to the ROM, kept to compare with the grid that the set-up loads.
    std::vector<uint8_t> tile_bytes;
};

// Both viewpoints of the tile world: area b 10 enters at the first place, facing 180; any other
// at the second, facing 270, with the timer at -1; area 8 also clears the idle count.
TEST_F(TileWorldSetUpTest, TheTileWorldBuildsEveryRecord) {
    // The x and z values are those the constructor poked into the game data. The heights 324 and
    // 360, the yaw and the timer aren't in the test's data, so they come from the set-up.
    const struct {
        int16_t area;
        float x, y, z, yaw, timer;
        bool idle_cleared;
    } cases[] = {{10, 111.0f, 324.0f, 222.0f, 180.0f, 0.0f, false},
                 {8, 333.0f, 360.0f, 444.0f, 270.0f, -1.0f, true},
                 {3, 333.0f, 360.0f, 444.0f, 270.0f, -1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        CurrentAreaId.set(rdram, 4, c.area);
        // Each of these starts with a value the set-up has to replace, so a field it skipped can't
        // pass by already being right. The idle count works the other way too: 77 has to survive
        // in areas 10 and 3.
        CharacterIdleFrames(rdram) = 77;
        SceneFoundCount(rdram) = 3;
        SceneAuxA(rdram) = 5.0f;
        SceneTimerB(rdram) = 5.0f;
        SceneFlags(rdram) = 0xFF;
        SceneState(rdram) = 4;
        SceneCameraDistance(rdram) = 9.0f;
        MessageAutoAdvance(rdram) = 0;
        layer_groups();
        // The tile world runs with this bit set and expects a hidden background; the shooting
        // scene's test runs with 0 and expects one that isn't hidden.
        GameStateFlags(rdram) = 0x200;
        run(func_80044530);

        EXPECT_EQ(ModelMatrixCount(rdram), 10);
        EXPECT_EQ(SceneLightCount(rdram), 2);
        EXPECT_EQ(FogNear(rdram), 995);
        EXPECT_EQ(FogFar(rdram), 999) << "the fog's far end is held below 1000";
        EXPECT_EQ(FogColour(rdram, 2), 0x7F);
        EXPECT_EQ(FogColour(rdram, 3), 0xFF);
        EXPECT_EQ(ProjectionFar(rdram), 1600);
        EXPECT_EQ(ProjectionNear(rdram), 4);
        EXPECT_EQ(PlacedModelRadius(rdram), 400.0f);
        expect_layers_flagged(true);
        EXPECT_EQ(SceneState(rdram), 0);
        EXPECT_EQ(MessageAutoAdvance(rdram), 1);
        EXPECT_EQ(SceneFlags(rdram), 0);
        EXPECT_EQ(SceneCameraDistance(rdram), 0.0f);
        EXPECT_EQ(SceneAuxA(rdram), 0.0f);
        EXPECT_EQ(SceneTimerB(rdram), 0.0f);
        EXPECT_EQ(SceneFoundCount(rdram), 0);
        EXPECT_EQ(SceneTimer(rdram), c.timer);
        EXPECT_EQ(CharacterIdleFrames(rdram), c.idle_cleared ? 0 : 77);

        const GuestAddr lists = SceneDisplayLists(rdram);
        ASSERT_NE(lists, 0u);
        for (uint32_t i = 0; i < tile_world::kModels; ++i) EXPECT_EQ(peek<uint32_t>(lists + 4 * i) != 0, i < 6) << i;
        GuestAddr sources[tile_world::kPaths];
        for (uint32_t i = 0; i < tile_world::kPaths; ++i) sources[i] = kTexts + 0x60 * i;
        expect_texts(sources, tile_world::kPaths);
        // The check above compares with the ROM image; this one compares the second text with its
        // formula, which also shows that the image held the intended bytes.
        EXPECT_EQ(peek_bytes(peek<uint32_t>(SceneTextTable(rdram) + 4), 80), text_pattern(1));

        const View<FlightState> v(rdram, SceneViewpoint(rdram));
        ASSERT_NE(v.addr(), 0u);
        EXPECT_EQ(v[FlightState::pos(0)], c.x);
        EXPECT_EQ(v[FlightState::pos(1)], c.y);
        EXPECT_EQ(v[FlightState::pos(2)], c.z);
        EXPECT_EQ(v[FlightState::pitch], 0.0f);
        EXPECT_EQ(v[FlightState::yaw], c.yaw);
        EXPECT_EQ(v[FlightState::carried], 0.0f);
        EXPECT_EQ(v[FlightState::roll], 0.0f);
        EXPECT_EQ(v[FlightState::hits], 10);

        const View<FlightPhase> phase(rdram, SceneRecord(rdram));
        ASSERT_NE(phase.addr(), 0u);
        EXPECT_EQ(phase[FlightPhase::phase], 0);
        EXPECT_EQ(peek<uint16_t>(phase.addr() + 2), 0);
        EXPECT_EQ(phase[FlightPhase::angle], 0.0f);

        const GuestAddr field = CurrentTileField(rdram);
        ASSERT_NE(field, 0u);
        EXPECT_EQ(peek_bytes(View<TileField>(rdram, field)[TileField::grid], tile_world::kMapBytes), tile_bytes);
        const GuestAddr bitmap = View<TileField>(rdram, field)[TileField::map];
        ASSERT_NE(bitmap, 0u);
        // Mismatches are counted and reported once, so a wrong layout doesn't print up to 12,800
        // failures.
        int wrong = 0;
        // A bitmap row is 10 halfwords or 20 bytes, a strip row is 16 of those or 320 bytes, and a
        // layer is 10 strip rows or 3200 bytes. Layer 1, row 2, column 3, halfword 4 lies at 3200
        // + 640 + 80 + 6 = 3926 and has to hold 0x1234.
        for (uint32_t l = 0; l < 8; ++l)
            for (uint32_t j = 0; j < 10; ++j)
                for (uint32_t k = 0; k < 10; ++k)
                    for (uint32_t m = 0; m < 16; ++m)
                        wrong += peek<uint16_t>(bitmap + 3200 * l + 320 * j + 20 * m + 2 * k) != strip_word(l, j, k, m);
        EXPECT_EQ(wrong, 0) << "each strip fills one halfword column of 16 rows";

        // The two scenes share these global words but keep different records in them. Here
        // SceneTargetList names a button sequence, SceneGate the pickup places and SceneShotPool a
        // creature; in the shooting scene the same words name the target chain's head, the
        // drifting object and the shots.
        const View<ButtonSequence> seq(rdram, SceneTargetList(rdram));
        ASSERT_NE(seq.addr(), 0u);
        EXPECT_EQ(seq[ButtonSequence::limit], 600.0f);
        ASSERT_EQ(seq[ButtonSequence::count], 4);
        // The parentheses around the array are needed: without them the preprocessor would take
        // its commas as separators between macro arguments.
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(peek<uint16_t>(seq[ButtonSequence::presses] + 2 * i), (std::array<uint16_t, 4>{A, B, Z, R})[i]);
        EXPECT_EQ(seq[ButtonSequence::status], 0);

        const GuestAddr quads = SceneExtraObjects(rdram);
        ASSERT_NE(quads, 0u);
        // All four ground quads draw the same display list; only the first carries the extra depth
        // flag.
        for (uint32_t i = 0; i < 4; ++i) {
            const View<GfxObject> q(rdram, quads + flight::kDrawObjectStride * i);
            EXPECT_EQ(q[GfxObject::display_list], peek<uint32_t>(lists + 4 * tile_world::kGroundModel)) << i;
            EXPECT_EQ(q[GfxObject::cameraMask], 0x20) << i;
            EXPECT_NE(q[GfxObject::flags] & gfx_flag::kFog, 0u) << i;
            EXPECT_EQ((q[GfxObject::flags] & gfx_flag::kPrimDepth) != 0, i == 0) << "flag 0x200 on the first only: " << i;
        }
        expect_ground_under_viewpoint();

        const GuestAddr places = SceneGate(rdram);
        ASSERT_NE(places, 0u);
        // The table's signed halfwords become floats, so an 8-byte entry grows into a 16-byte
        // place.
        for (uint32_t p = 0; p < 7; ++p)
            for (uint32_t i = 0; i < 4; ++i)
                EXPECT_EQ(View<PickupPlace>(rdram, places + 16 * p)[PickupPlace::value(i)], static_cast<float>(pickup_value(p, i)));

        const View<LaunchedObject> l(rdram, SceneCatchTarget(rdram));
        ASSERT_NE(l.addr(), 0u);
        for (uint32_t axis = 0; axis < 3; ++axis) EXPECT_EQ(l[LaunchedObject::lead(axis)], 0.0f);
        EXPECT_EQ(l[LaunchedObject::state], 0);
        EXPECT_EQ(peek<uint8_t>(l.addr() + 0x1C9), 0);
        const View<GfxObject> lo(rdram, l.addr() + LaunchedObject::kObject);
        EXPECT_EQ(lo[GfxObject::scale(2)], 0.5f);
        EXPECT_EQ(lo[GfxObject::flags], 0x40004u);
        EXPECT_EQ(lo[GfxObject::order_key], 0x5A);
        EXPECT_EQ(lo[GfxObject::cameraMask], 0x20);

        const View<Creature> cr(rdram, SceneShotPool(rdram));
        ASSERT_NE(cr.addr(), 0u);
        for (uint32_t axis = 0; axis < 3; ++axis) EXPECT_EQ(cr[Creature::pos(axis)], 0.0f);
        EXPECT_EQ(cr[Creature::wander], 0.0f);
        EXPECT_EQ(cr[Creature::state], 0);
        EXPECT_NE(HeadingSprite(rdram), 0u);
        expect_hud(tile_world::kHudImage, 0, -24.0f, 66.0f);
    }
}

// The shooting scene's set-up: the records of its frame and a chain of every placement entry in
// table order.
TEST_F(TileWorldSetUpTest, TheShootingSceneBuildsEveryRecord) {
    shooting_world();
    layer_groups();
    GameStateFlags(rdram) = 0;
    // Room for three text objects, which the set-up has to find through MessageTextObjects; their
    // flags are checked below along with the layers.
    const GuestAddr window = alloc(3 * GfxObject::kSize);
    MessageTextObjects(rdram) = window;
    SceneFlags(rdram) = 0xFF;
    MessageAutoAdvance(rdram) = 0;
    run(func_80045318);

    EXPECT_EQ(ModelMatrixCount(rdram), 6);
    EXPECT_EQ(FogNear(rdram), 994);
    EXPECT_EQ(FogColour(rdram, 1), 0xC0);
    EXPECT_EQ(ProjectionFov(rdram), 60.0f);
    EXPECT_EQ(ProjectionFar(rdram), 1500);
    EXPECT_EQ(ProjectionNear(rdram), 20);
    const View<CameraRecord> cam = Cameras(rdram, 5);
    EXPECT_EQ(cam[CameraRecord::vp_width], 320.0f);
    EXPECT_EQ(cam[CameraRecord::vp_height], 240.0f);
    for (uint32_t at : {0x84u, 0x94u}) EXPECT_EQ(peek<int16_t>(cam.addr() + at), 0x155) << at;
    for (uint32_t at : {0x8Cu, 0x9Cu}) EXPECT_EQ(peek<int16_t>(cam.addr() + at), 0x1FF) << at;
    expect_layers_flagged(false);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(peek<uint32_t>(window + GfxObject::kSize * i + GfxObject::flags.offset) & 0x8240u, 0x8240u);
    EXPECT_EQ(SceneFlags(rdram), 0);
    EXPECT_EQ(MessageAutoAdvance(rdram), 1);
    EXPECT_EQ(SceneTimerB(rdram), 1.5f);
    EXPECT_NE(SceneSpritePool(rdram), 0u);

    const View<FlightState> v(rdram, SceneViewpoint(rdram));
    ASSERT_NE(v.addr(), 0u);
    EXPECT_EQ(v[FlightState::pos(0)], 150.0f);
    EXPECT_EQ(v[FlightState::pos(1)], 50.0f);
    EXPECT_EQ(v[FlightState::pos(2)], 180.0f);
    EXPECT_EQ(v[FlightState::yaw], 0.0f);
    EXPECT_EQ(v[FlightState::hits], 10);
    const GuestAddr lists = SceneDisplayLists(rdram);
    ASSERT_NE(lists, 0u);
    for (uint32_t i = 0; i < shooting_setup::kModels; ++i) EXPECT_EQ(peek<uint32_t>(lists + 4 * i) != 0, i < 2) << i;
    expect_texts(shooting_setup::kPaths, 3);

    const GuestAddr pool = SceneShotPool(rdram);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(View<ShotPool>(rdram, pool)[ShotPool::timer], 0.0f);
    EXPECT_EQ(View<ShotPool>(rdram, pool)[ShotPool::burst], 0);
    for (uint32_t i = 0; i < ShotPool::kShots; ++i) {
        const GuestAddr s = pool + SceneShot::kSize * i;
        EXPECT_EQ(View<SceneShot>(rdram, s)[SceneShot::active], 0);
        const View<GfxObject> o(rdram, s + SceneShot::kObject);
        EXPECT_EQ(o[GfxObject::flags] & 0x42004u, 0x42004u);
        // The masked flag is compared directly with 0 or 1, which relies on kMirror being the
        // lowest bit.
        EXPECT_EQ(o[GfxObject::flags] & gfx_flag::kMirror, i & 1u) << "odd shots load mirrored";
        EXPECT_EQ(o[GfxObject::order_key], 0x5A);
        EXPECT_EQ(o[GfxObject::cameraMask], 0x20);
        EXPECT_EQ(o[GfxObject::scale(2)], 0.75f);
        EXPECT_EQ(loaded_id(s + 0x190), shooting_setup::kShotImage);
    }

    const GuestAddr head = SceneTargetList(rdram);
    ASSERT_NE(head, 0u);
    EXPECT_EQ(peek<uint16_t>(head), 0);
    const std::vector<GuestAddr> nodes = chain();
    // This has to be an ASSERT, because the loop below indexes the four expected rows by the
    // chain's length.
    ASSERT_EQ(nodes.size(), 4u);
    // For an orbiting target the y column holds the table's z, as such a node keeps only x and z
    // in its first two places. The third place is therefore compared for stationary targets alone.
    const struct {
        uint16_t kind;
        float x, y, z, scale;
    } want[] = {{1, -100, 50, 0, 1.25f}, {1, 200, -75, 0, 1.25f}, {2, 150, 130, -20, 1.5f}, {2, 40, 60, -300, 1.5f}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        const View<TargetNode> n(rdram, nodes[i]);
        EXPECT_EQ(n[TargetNode::kind], want[i].kind);
        EXPECT_EQ(n[TargetNode::state], 0);
        EXPECT_EQ(n[TargetNode::place(0)], want[i].x);
        EXPECT_EQ(n[TargetNode::place(1)], want[i].y);
        if (want[i].kind == 2) {
            EXPECT_EQ(n[TargetNode::place(2)], want[i].z);
        }
        EXPECT_EQ(n[TargetNode::scale], want[i].scale);
        const View<GfxObject> o(rdram, nodes[i] + TargetNode::kObject);
        // Every target draws the scene's first model, and the markers further down draw the
        // second.
        EXPECT_EQ(o[GfxObject::display_list], peek<uint32_t>(lists));
        EXPECT_EQ(o[GfxObject::cameraMask], 0x20);
        EXPECT_NE(o[GfxObject::flags] & gfx_flag::kFog, 0u);
        ASSERT_NE(n[TargetNode::data], 0u);
    }
    // The rate is the table's angle times the factor 0.5, so 30 gives 15 and -60 gives -30. The
    // base angle depends on the sign of x: -100 gives 180 and 200 gives 0.
    const View<TargetHitRecord> h0(rdram, View<TargetNode>(rdram, nodes[0])[TargetNode::data]);
    EXPECT_EQ(h0[TargetHitRecord::rate], 15.0f);
    EXPECT_EQ(h0[TargetHitRecord::base_angle], 180.0f) << "x below 0";
    EXPECT_EQ(h0[TargetHitRecord::direction], 1);
    EXPECT_EQ(h0[TargetHitRecord::blink_count], 0);
    EXPECT_EQ(h0[TargetHitRecord::absorbs], 1);
    const View<TargetHitRecord> h1(rdram, View<TargetNode>(rdram, nodes[1])[TargetNode::data]);
    EXPECT_EQ(h1[TargetHitRecord::rate], -30.0f);
    EXPECT_EQ(h1[TargetHitRecord::base_angle], 0.0f);
    for (size_t i : {2u, 3u}) {
        const View<TargetBlock> b(rdram, View<TargetNode>(rdram, nodes[i])[TargetNode::data]);
        EXPECT_EQ(b[TargetBlock::timer], 0.0f);
        EXPECT_EQ(b[TargetBlock::flash], 0);
        // Two hits are absorbed before a target dies, so the third one destroys it, as the scene's
        // own test plays out.
        EXPECT_EQ(b[TargetBlock::hits], 2);
        EXPECT_EQ(b[TargetBlock::cooldown], 0);
    }

    const std::vector<GuestAddr> marks = marker_chain();
    ASSERT_EQ(marks.size(), 3u);
    const float mp[3][3] = {{10, 20, 30}, {-40, 50, 60}, {70, -80, 90}};
    for (size_t i = 0; i < marks.size(); ++i) {
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(View<MarkerNode>(rdram, marks[i])[MarkerNode::place(k)], mp[i][k]);
        const View<GfxObject> o(rdram, marks[i] + MarkerNode::kObject);
        EXPECT_EQ(o[GfxObject::display_list], peek<uint32_t>(lists + 4));
        EXPECT_EQ(o[GfxObject::cameraMask], 0x20);
    }

    const View<ImageQuad> image(rdram, SceneExtraObjects(rdram));
    ASSERT_NE(image.addr(), 0u);
    EXPECT_EQ(image[ImageQuad::x0], -0x2000);
    EXPECT_EQ(image[ImageQuad::y1], 0x2000);
    EXPECT_EQ(image[ImageQuad::width], 32.0f);
    EXPECT_EQ(image[ImageQuad::ds], 0.05f);
    EXPECT_EQ(image[ImageQuad::dt], 0.05f);
    EXPECT_EQ(image[ImageQuad::cameraMask], 0x20);
    // Masking with both flags and expecting only one checks two things at once: the depth flag is
    // set and the lighting flag is clear.
    EXPECT_EQ(image[ImageQuad::flags] & (gfx_flag::kLit | gfx_flag::kPrimDepth), gfx_flag::kPrimDepth);
    expect_ground_under_viewpoint();

    const GuestAddr missiles = SceneMissileTable(rdram);
    ASSERT_NE(missiles, 0u);
    for (uint32_t j = 0; j < 10; ++j) EXPECT_EQ(peek<uint8_t>(missiles + j), 0) << j;

    const View<GfxObject> drifter(rdram, SceneGate(rdram));
    ASSERT_NE(drifter.addr(), 0u);
    EXPECT_EQ(drifter[GfxObject::pos(2)], 0.0f);
    EXPECT_EQ(drifter[GfxObject::flags] & 0x48004u, 0x48004u);
    EXPECT_EQ(drifter[GfxObject::order_key], 0x5A);
    EXPECT_EQ(drifter[GfxObject::scale(2)], 2.5f);
    EXPECT_EQ(loaded_id(drifter.addr() + 0x160), shooting_setup::kDrifterImage);
    expect_hud(shooting_setup::kHudImage, 0xFF, 88.0f, -54.0f);
}

// The game data's lists are read only within their tables: a model list fills at most its table,
// a placement or marker table without its end word stops where the next table begins, and each
// overrun is warned about.
TEST_F(TileWorldSetUpTest, ListsStayWithinTheirTables) {
    // Twenty-five numbers without 0xFFFF, more than either model table has room for, so only the
    // set-up's own bound can end the reading.
    std::vector<uint16_t> many(25);
    for (uint32_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint16_t>(i + 1);
    const struct {
        const char* what;
        recomp_func_t* set_up;
        GuestAddr list;
        uint32_t entries;
    } cases[] = {{"tile world", func_80044530, tile_world::kModelList, tile_world::kModels},
                 {"shooting scene", func_80045318, shooting_setup::kModelList, shooting_setup::kModels}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        models(c.list, many);
        // The counter runs on through the whole test, so only its increase over one run says
        // anything.
        const unsigned long before = warning_count();
        run(c.set_up);
        EXPECT_GT(warning_count(), before);
        const GuestAddr lists = SceneDisplayLists(rdram);
        ASSERT_NE(lists, 0u);
        for (uint32_t i = 0; i < c.entries; ++i) EXPECT_NE(peek<uint32_t>(lists + 4 * i), 0u) << i;
        // The next block's header (its link back to the table's) is whole: nothing went past.
        const uint32_t room = game::heap_block_room(rdram, lists);
        // A block's header takes the 16 bytes before its data. The table's own header is thus at
        // lists - 16, the address that the next header has to link back to.
        EXPECT_EQ(room, 4 * c.entries);
        EXPECT_EQ(peek<uint32_t>(lists + room), lists - 16);
    }

    // Every table full to its end, without an end word.
    std::vector<Orbiting> orbits;
    // The angles run from 10 to 20 and the x values of both place lists start above 0, so no entry
    // can be taken for an end mark.
    for (int16_t i = 0; i < 11; ++i) orbits.push_back({static_cast<int16_t>(10 + i), static_cast<int16_t>(i), 5, 0});
    orbiting(orbits);
    std::vector<Vec3> five, nine;
    for (int i = 0; i < 5; ++i) five.push_back({static_cast<float>(100 + i), 130, -20});
    for (int i = 0; i < 9; ++i) nine.push_back({static_cast<float>(1 + i), 2, 3});
    stationary(five);
    markers(nine);
    poke<uint16_t>(shooting_setup::kMarkerTable + 5 * 6, 0x2222);  // the second table's last halfword
    poke<uint16_t>(shooting_setup::kMarkerTableEnd, 0x3333);       // the first word past the markers
    const unsigned long before = warning_count();
    run(func_80045318);
    // At least one warning for each of the three tables that has no end entry.
    EXPECT_GE(warning_count() - before, 3u);
    const std::vector<GuestAddr> nodes = chain();
    // Eleven orbiting and five stationary targets, the full content of both tables, with the
    // orbiting ones first in the chain.
    ASSERT_EQ(nodes.size(), 16u);
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(View<TargetNode>(rdram, nodes[i])[TargetNode::kind], i < 11 ? 1 : 2) << i;
    EXPECT_EQ(marker_chain().size(), 9u);
}

// A node that no entry fills leaves the chain and goes back to the heap: with no stationary
// target the chain ends at the last orbiting one, and the set-up keeps exactly one node and one
// target record less than with one stationary target.
TEST_F(TileWorldSetUpTest, ANodeNoEntryFillsIsUnlinkedAndFreed) {
    const std::vector<Orbiting> two = {{30, -100, 50, 1}, {-60, 200, -75, 0}};
    orbiting(two);
    run(func_80045318);  // the pools take their shooting-scene sizes
    // Returns what one run of the set-up keeps from the heap, as the drop in free space. The table
    // is written before the first reading, so only the set-up's own blocks are counted. A node
    // that was allocated for a missing entry and then lost would show up here although the chain
    // looked right.
    auto used_by_set_up = [&](const std::vector<Vec3>& stations) {
        stationary(stations);
        const uint32_t before = free_space();
        run(func_80045318);
        return before - free_space();
    };
    const uint32_t with_none = used_by_set_up({});
    std::vector<GuestAddr> nodes = chain();
    ASSERT_EQ(nodes.size(), 2u);
    for (GuestAddr n : nodes) EXPECT_EQ(View<TargetNode>(rdram, n)[TargetNode::kind], shooting::kOrbiting);
    const uint32_t with_one = used_by_set_up({{150, 130, -20}});
    ASSERT_EQ(chain().size(), 3u);
    // The record's 12 bytes and its 16-byte header come to 28, which take up 32 on the heap; the
    // node adds its own size and another header.
    EXPECT_EQ(with_one - with_none, (TargetNode::kSize + 16) + 32) << "a node and a 12-byte record, headers included";

    // An orbiting entry of angle 0 is the table's end, whatever follows it.
    orbiting({{30, -100, 50, 1}, {0, 77, 5, 0}, {20, 10, 10, 0}});
    stationary({});
    run(func_80045318);
    nodes = chain();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(View<TargetNode>(rdram, nodes[0])[TargetNode::place(0)], -100.0f);

    // No target at all: the head links nothing.
    orbiting({});
    stationary({});
    run(func_80045318);
    // The head is built even when there is nothing to link, so its link can be read without a
    // further check.
    ASSERT_NE(SceneTargetList(rdram), 0u);
    EXPECT_EQ(peek<uint32_t>(SceneTargetList(rdram) + kTargetAnchorFirst), 0u);
    EXPECT_TRUE(marker_chain().empty());
}

// A heap with room for only part of a set-up: the set-up warns, every word names either nothing
// or a block in that room, and the chains it made end and hold filled nodes. The scene's frame
// then runs on what there is.
TEST_F(TileWorldSetUpTest, SetUpsOnAShortHeap) {
    shooting_world();
    using Word = Global<uint32_t>;
    // The global words that each set-up fills with heap blocks. A word listed here is given a
    // stale value before the run and checked after it.
    const std::vector<Word> tile_words = {SceneDisplayLists, SceneTextTable, SceneViewpoint,   SceneGoalRecord, CurrentTileField,
                                          SceneRecord,       SceneTargetList, SceneExtraObjects, SceneGate,      SceneCatchTarget,
                                          SceneShotPool,     HeadingSprite,   SceneHudSprite};
    const std::vector<Word> shooting_words = {SceneDisplayLists, SceneTextTable,    SceneViewpoint, SceneGoalRecord,
                                              SceneRecord,       SceneTargetList,   SceneExtraObjects, SceneGate,
                                              SceneShotPool,     SceneMarkers,      SceneSpritePool, SceneHudSprite};
    const struct {
        const char* what;
        recomp_func_t* set_up;
        recomp_func_t* frame;
        const std::vector<Word>& words;
    } scenes[] = {{"tile world", func_80044530, func_80037578, tile_words}, {"shooting scene", func_80045318, func_8003B160, shooting_words}};
    // From no room to nearly all that a set-up takes (the tile world's bitmap is 25,600 bytes).
    for (const auto& scene : scenes) {
        // Rooms of 0, 700 and so on up to 33,600 make 49 runs a scene, each failing at a different
        // allocation. The first room larger than the tile world's bitmap is 25,900.
        for (uint32_t room = 0; room < 34000; room += 700) {
            SCOPED_TRACE(std::string(scene.what) + ", room " + std::to_string(room));
            // The room is a hole left in an otherwise full heap.
            const GuestAddr hole = room != 0 ? game::heap_alloc(rdram, ctx, room) : 0u;
            std::vector<GuestAddr> fill;
            // Each size is allocated until it fails before the next smaller one is tried. Going
            // down to single bytes closes even the small gaps, which would otherwise give a set-up
            // memory outside the hole.
            for (uint32_t size : {65536u, 4096u, 256u, 16u, 1u})
                for (GuestAddr b; (b = game::heap_alloc(rdram, ctx, size)) != 0;) fill.push_back(b);
            game::heap_release(rdram, ctx, hole);
            // Both lists are zeroed first, so no pointer from the other scene or from the previous
            // room is left. The stale values have to come after this, as the two lists share most
            // of their words.
            for (const Word& w : tile_words) w(rdram) = 0u;
            for (const Word& w : shooting_words) w(rdram) = 0u;
            for (const Word& w : scene.words) w(rdram) = 0x80000000u;  // a stale value each set-up replaces
            const unsigned long before = warning_count();
            EXPECT_NO_THROW(run(scene.set_up));
            // A warning is expected at every step, so even 33,600 bytes have to fall short of what
            // a set-up takes. If a set-up comes to need less than that, the loop's upper limit has
            // to come down with it.
            EXPECT_GT(warning_count(), before);
            for (const Word& w : scene.words) {
                const GuestAddr a = w(rdram);
                // With no room at all only 0 passes. Otherwise the block has to start inside the
                // hole, give or take 16 bytes at its end; the stale 0x80000000 meets neither
                // condition.
                EXPECT_TRUE(a == 0 || (room != 0 && a >= hole && a < hole + room + 16)) << std::hex << w.addr << " holds " << a;
            }
            // Only the shooting scene keeps a chain in SceneTargetList; walking the tile world's
            // button sequence as one would follow unrelated data.
            if (scene.set_up == func_80045318) {
                for (GuestAddr n : chain()) {
                    const uint16_t kind = View<TargetNode>(rdram, n)[TargetNode::kind];
                    EXPECT_TRUE(kind == shooting::kOrbiting || kind == shooting::kStationary);
                    EXPECT_NE(View<TargetNode>(rdram, n)[TargetNode::data], 0u);
                }
                // The walks stop at 100 nodes, so a length of 100 means a chain that doesn't end.
                EXPECT_LT(chain().size(), 100u);
                EXPECT_LT(marker_chain().size(), 100u);
            }
            // A tile field may be missing altogether, but one that was published has to have its
            // grid. In the shooting scene this word was zeroed above, so the check is passed over.
            if (const GuestAddr field = CurrentTileField(rdram); field != 0) {
                EXPECT_NE(View<TileField>(rdram, field)[TileField::grid], 0u);
            }
            // The scene's frames run on what the set-up made.
            for (GuestAddr b : fill) game::heap_release(rdram, ctx, b);
            for (int f = 0; f < 3; ++f) {
                new_frame();
                EXPECT_NO_THROW(run(scene.frame));
            }
        }
    }
}

// The shot burst through the scene's frame: Z fires the first pair and advances the timer twice
// in that frame, the second and third pairs follow at 10 and 20, and the burst ends with its
// shots; a held Z does nothing meanwhile.
TEST_F(TileWorldSetUpTest, TheSetUpsGalleryFiresItsBurstThroughTheFrame) {
    shooting_scene({});
    // The pad is set once and stays so for every frame below. The press is thus offered again
    // throughout the burst, and it starts the next one as soon as the first is over.
    pad(Z, Z);
    shooting_frame();
    EXPECT_EQ(burst_timer(), 2.0f);
    EXPECT_TRUE(shot_active(0) && shot_active(1));
    std::vector<float> pairs_at;
    int frames = 0;
    while (burst_timer() != 0.0f && frames < 300) {
        // The timer is read before the frame, so a pair noted at 10 was launched by the frame that
        // began with 10.
        const float t = burst_timer();
        bool idle[ShotPool::kShots];
        // A launch is a shot that was idle before the frame and active after it, so this has to be
        // noted before the frame changes it.
        for (uint32_t i = 0; i < ShotPool::kShots; ++i) idle[i] = !shot_active(i);
        shooting_frame();
        int launched = 0;
        for (uint32_t i = 0; i < ShotPool::kShots; ++i) launched += idle[i] && shot_active(i);
        if (launched != 0) {
            EXPECT_EQ(launched, 2) << t;
            pairs_at.push_back(t);
        }
        ++frames;
    }
    // The extra parentheses keep the commas of the list out of the macro's arguments. Comparing
    // the floats exactly is fine, as these whole numbers have exact float values.
    EXPECT_EQ(pairs_at, (std::vector<float>{10.0f, 20.0f}));
    // Shows that the loop ended because the timer returned to 0 and not because it ran into its
    // limit.
    EXPECT_LT(frames, 300);
    EXPECT_EQ(burst_flags(), 0);
    for (uint32_t i = 0; i < ShotPool::kShots; ++i) EXPECT_FALSE(shot_active(i)) << i;
    shooting_frame();
    EXPECT_TRUE(shot_active(0) && shot_active(1)) << "the next burst";
}

// A stationary target of the placement table survives two hits (flashing after each) and dies
// on the third; only that frame scores its 10.
TEST_F(TileWorldSetUpTest, TheSetUpsTwoHitTargetDiesOnTheThirdHit) {
    shooting_scene({{150, 130, -20}});  // 200 ahead
    const std::vector<GuestAddr> nodes = chain();
    ASSERT_EQ(nodes.size(), 1u);
    const View<TargetNode> node(rdram, nodes[0]);
    const uint16_t tally = param(shooting::kTallyParameter);
    // With Z left on the pad, one burst follows another until the target is gone.
    pad(Z, Z);
    int hits = 0, frames = 0;
    std::vector<int> scoring_frames;
    uint16_t state = node[TargetNode::state];
    while (frames < 1000 && node[TargetNode::state] != shooting::kTargetGone) {
        const int16_t before = param(shooting::kPoints);
        shooting_frame();
        ++frames;
        // Gains below 10 are ignored, so only the award for destroying the target counts as
        // scoring. The frame is noted before the state is looked at below, because the check on
        // the destroying frame expects it in the list already.
        if (param(shooting::kPoints) - before >= 10) scoring_frames.push_back(frames);
        const uint16_t now = node[TargetNode::state];
        // A hit is seen as the step out of the ready state. Later frames of the same flash start
        // from another state and aren't counted again.
        if (state == shooting::kTargetReady && now != shooting::kTargetReady) {
            ++hits;
            // The count already includes this hit, so hits 1 and 2 lead to flashing and hit 3 to
            // destruction.
            EXPECT_EQ(now, hits < 3 ? shooting::kTargetFlashing : shooting::kTargetDestroyed) << hits;
            if (now == shooting::kTargetDestroyed) {
                EXPECT_EQ(scoring_frames, std::vector<int>{frames}) << "the destroying frame scores";
            }
        }
        state = now;
    }
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(node[TargetNode::state], shooting::kTargetGone);
    // Z is still on the pad, so shots keep flying where the target was; none of them may bring its
    // 10 points again.
    for (int f = 0; f < 100; ++f) {
        const int16_t before = param(shooting::kPoints);
        shooting_frame();
        EXPECT_LT(param(shooting::kPoints) - before, 10);
    }
    EXPECT_EQ(scoring_frames.size(), 1u);
    // Three hits on one target add one to the tally, not three.
    EXPECT_EQ(param(shooting::kTallyParameter), tally + 1);
}

// A target 580 ahead fires as the scene starts: its missile flies 4 units a frame toward the
// vehicle, never comes near enough, and is gone in the 125th frame of its flight.
TEST_F(TileWorldSetUpTest, TheSetUpsMissilesLive125Units) {
    shooting_scene({{150, 130, -400}});
    int frames = 0;
    // The frame that fires the missile is counted too, so the total of 125 includes it.
    shooting_frame();
    ++frames;
    ASSERT_TRUE(missile_flying(0)) << "fired in the first frame";
    while (missile_flying(0) && frames < 300) {
        shooting_frame();
        ++frames;
    }
    // At 4 units a frame, 125 frames cover at most 500 of the 580 units, which leaves the missile
    // at least 80 short of the vehicle.
    EXPECT_EQ(frames, 125);
    EXPECT_EQ(veh()[FlightState::hits], 10) << "it never reached the vehicle";
}

// A missile that meets the vehicle takes every later missile of the table with it; earlier ones
// fly on.
TEST_F(TileWorldSetUpTest, TheSetUpsMissileHitRemovesTheLaterOnes) {
    // With no targets in the scene nothing fires by itself, so the table holds only the missiles
    // planted below.
    shooting_scene({});
    const Vec3 at = vehicle_at(), far{at.x + 1000.0f, at.y, at.z + 1000.0f};
    // Table entries 0, 1, 2 and 4 use slots 5 to 8, so mixing up the two numbers would free the
    // wrong slot. Entry 3 stays empty, which makes the removal go past a gap to reach entry 4.
    plant_missile(0, 5, far);
    plant_missile(1, 6, at);
    plant_missile(2, 7, far);
    plant_missile(4, 8, far);
    shooting_frame();
    EXPECT_TRUE(missile_flying(0));
    EXPECT_FALSE(missile_flying(1));
    EXPECT_FALSE(missile_flying(2));
    EXPECT_FALSE(missile_flying(4));
    // Three missiles disappear but only the one that touched the vehicle costs a hit, from 10 to
    // 9.
    EXPECT_EQ(veh()[FlightState::hits], 9);
    // The removed missiles also have to give back their effect slots.
    for (uint32_t slot : {6u, 7u, 8u}) EXPECT_EQ(peek<uint8_t>(SceneSpritePool(rdram) + slot), 0) << slot;
}

}  // namespace
