// The flight scenes on the fake console: the records their set-ups build (the flight scene's:
// vehicle, phase record, ground scroll, ground quads, model table, landing sequence, texts,
// heading sprite, tile field, launched object, creature, overlay, pickup places; the
// target-shooting scene's: target list, scenery, shot block, ground image, drifting object,
// sprite pool), the game data they read as fixture values (documented here), the launched
// object's sprites, and helpers for the pad, the sounds and the field's walls.
#ifndef GAME_TESTS_SCENES_FLIGHT_TEST_SUPPORT_H
#define GAME_TESTS_SCENES_FLIGHT_TEST_SUPPORT_H

#include <vector>

#include "game/audio/sfx.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/rules/event_flags.h"
#include "game/scenes/button_sequence.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/flight_scene.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/shooting_gallery.h"
#include "game/scenes/target_shooting.h"
#include "game/scenes/zone_map.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/world/character.h"
#include "game/world/image_blitter.h"
#include "game/world/message_window.h"
#include "resources/sprite_test_support.h"

namespace flight_test {

using game::GuestAddr;
using game::flight::Vec3;

// Fixture values of the game data.
struct Data {
    static constexpr uint16_t kPickupFlags[7] = {160, 161, 167, 168, 169, 171, 12};
    static constexpr float kTurnRate = 1.0f;           // with any level flag or none
    static constexpr double kBumpDecay = 0.5;          // and rise
    static constexpr float kBumpStart = 2.0f;          // after a collision
    static constexpr double kSpeedUp = 0.25, kSpeedDown = 0.25;
    static constexpr float kLandmarkX = 0.0f, kHoverX = 0.0f;
    static constexpr double kLeaveSpeedUp = 0.2;
    static constexpr float kCeiling = 1000.0f;         // launched object
    static constexpr int32_t kDepth = 10;              // the foreground depth D
    static constexpr double kGoalHeight = 200.0, kGoalSlope = 0.5;
    static constexpr float kControlBase = 1.0f;        // k = 1 / (1 - V + 1): 0.5 with no level
};

// Display lists of the scene model table (never drawn here: only their addresses travel).
inline constexpr GuestAddr kModel = 0x80390000u;
inline GuestAddr scene_list(uint32_t i) { return kModel + 0x40u * i; }

class FlightTest : public sprite_test::SpriteTest {
protected:
    static constexpr uint32_t kLaunchSprite = 105u << 16;
    static constexpr uint16_t A = 0x8000, B = 0x4000, Z = 0x2000, R = 0x0010;

    FlightTest() {
        using namespace game;
        standins::reset();
        standins::set_recording(true);
        set_default_buttons(rdram);
        write_data();
        write_sprites();
        use_rom(rom);
        run(func_800B9CEC);
        run(func_800AF060, {64u});
        run(func_800A41B4, {200u});
        CharacterParamsPointer(rdram) = alloc(84);
        MessageWindowState(rdram) = 0;
        MessageAutoAdvance(rdram) = 1;
        ProjectionNear(rdram) = Data::kDepth;
        FrameStep(rdram) = 1.0f;
        FrameCounter(rdram) = 1;
        CurrentAreaId.set(rdram, 4, 5);
        NextAreaId.set(rdram, 4, 6);
        build_flight();
    }
    ~FlightTest() override { game::standins::set_recording(false); }

    // The fixed end of a scene (event 51 in area (11, 23)): whether it ran since the last clear.
    bool scene_ended() { return game::EventNumber(rdram) == 51 && game::CurrentAreaId.is(rdram, 11, 23); }
    void clear_scene_end() {
        game::EventNumber(rdram) = 3;
        game::CurrentAreaId.set(rdram, 4, 5);
    }

    GuestAddr alloc(uint32_t bytes) {
        const GuestAddr a = game::heap_alloc(rdram, ctx, bytes);
        EXPECT_NE(a, 0u);
        for (uint32_t i = 0; i < bytes; ++i) poke<uint8_t>(a + i, 0);
        return a;
    }
    GuestAddr sprite_pair(uint32_t bytes, uint32_t object_offset) {
        const GuestAddr a = alloc(bytes);
        run(::func_80099E2C, {a + object_offset});
        run(::func_800B1B04, {a + object_offset, a + object_offset + 352});
        return a;
    }

    void write_data() {
        using namespace game;
        for (uint32_t i = 0; i < 7; ++i) {
            poke<uint16_t>(kPickupFlags + 2 * i, Data::kPickupFlags[i]);
            poke<uint8_t>(kPickupModels + i, static_cast<uint8_t>(16 + i));
        }
        for (uint32_t i = 0; i < 12; ++i) poke<uint8_t>(kCreatureFrames + i, static_cast<uint8_t>(i % 4));
        poke<double>(CreatureHeightLimit.addr, 900.0);
        poke<double>(CreatureDeceleration.addr, 0.1);
        poke<double>(CreatureYawFactor.addr, 0.5);
        poke<double>(CreatureEntryAngleA.addr, 90.0);
        poke<double>(CreatureEntryAngleB.addr, 180.0);
        poke<double>(CreatureEntryHeight.addr, 800.0);
        poke<float>(LaunchRise.addr, 0.0f);
        poke<double>(LaunchCeiling.addr, Data::kCeiling);
        for (uint32_t i = 0; i < 4; ++i) poke<float>(kFlightTurnRates + 4 * i, Data::kTurnRate);
        for (const StickScale* s : {&FlightStickX, &FlightStickY}) {
            poke<double>(s->pre.addr, 1.0);
            poke<double>(s->positive.addr, 1.0);
            poke<double>(s->other.addr, 1.0);
        }
        for (uint32_t i = 0; i < 4; ++i) poke<float>(kFlightGroundOffsets + 4 * i, 400.0f);
        poke<double>(FlightBumpDecay.addr, Data::kBumpDecay);
        poke<double>(FlightBumpRise.addr, Data::kBumpDecay);
        poke<double>(FlightPitchHigh.addr, 82.0);
        poke<double>(FlightPitchLow.addr, -82.0);
        poke<float>(FlightBumpStart.addr, Data::kBumpStart);
        poke<double>(FlightSpeedUp.addr, Data::kSpeedUp);
        poke<double>(FlightSpeedDown.addr, Data::kSpeedDown);
        poke<double>(FlightDrift.addr, 0.0);
        poke<double>(FlightDriftX.addr, 0.0);
        poke<double>(FlightFacingLimit.addr, 360.0);
        poke<double>(FlightFacingStep.addr, 360.0);
        for (auto g : {LandmarkApproachX, LandmarkLeaveX, LandmarkShownX}) poke<float>(g.addr, Data::kLandmarkX);
        poke<float>(HoverX.addr, Data::kHoverX);
        poke<double>(HoverYawLimit.addr, 360.0);
        poke<double>(FlightLeaveSpeedUp.addr, Data::kLeaveSpeedUp);
        poke<float>(LandmarkPartX0.addr, -20.0f);
        poke<float>(LandmarkPartX1.addr, 20.0f);
        poke<double>(AngleWrapLimit.addr, 360.0);
        poke<double>(AngleWrapDown.addr, 360.0);
        poke<double>(AngleWrapUp.addr, 360.0);
        // The occupancy bitmap: a layer 100 units high, a row 50 deep, a byte 400 wide.
        poke<double>(OccupancyLayerScale.addr, 1.0 / 100.0);
        poke<double>(OccupancyRowScale.addr, 1.0 / 50.0);
        poke<double>(OccupancyColumnScale.addr, 1.0 / 400.0);
        // The target-shooting scene's.
        poke<float>(ShootingLevel3.addr, 1500.0f);
        poke<float>(ShootingLevel3Value.addr, 1500.0f);
        for (uint32_t i = 0; i < 6; ++i) poke<double>(0x800EEB20u + 8 * i, 1.0);
        poke<float>(ShootingFar.addr, 2400.0f);
        poke<float>(ShootingControlBase.addr, Data::kControlBase);
        poke<double>(ShootingYawPerRoll.addr, 0.1);
        poke<double>(ShootingYawLimit.addr, 360.0);
        poke<double>(ShootingYawDown.addr, 360.0);
        poke<double>(ShootingYawUp.addr, 360.0);
        poke<float>(ShootingPitchRelax.addr, 0.25f);
        poke<double>(ShootingGoalHeight.addr, Data::kGoalHeight);
        poke<double>(ShootingGoalSlope.addr, Data::kGoalSlope);
        for (GuestAddr axis : {kShootingWrapX, kShootingWrapZ}) {
            const double w[6] = {4096.0, 8192.0, 8192.0, -4096.0, 8192.0, 8192.0};
            for (uint32_t i = 0; i < 6; ++i) poke<double>(axis + 8 * i, w[i]);
        }
    }

    // The launched object's images: 486 (flying) and 490 (homing) play long, 487 and 488 end
    // after two steps, 489 after one; 481 is the explosion, (174, 592) the heading indicator.
    void write_sprites() {
        std::vector<sprite_test::Header> hs;
        for (uint32_t n : {481u, 486u, 487u, 488u, 489u, 490u}) {
            const bool long_one = n == 486 || n == 490;
            hs.push_back({kLaunchSprite | n, long_one ? 2u : 4u, 0, 0, 0, 1, 0});
        }
        hs.push_back({174u << 16 | 592u, 0, 0, 0, 0, 1, 0});  // sorted by id
        headers(hs);
        part_list(0, {0});
        part_list(2, {1});
        part_list(4, {2});
        animation(0, 0, {sprite_test::show(10, 1)});
        animation(1, 0x40, {sprite_test::show(10, 250)});
        animation(2, 0x80, {sprite_test::show(10, 1), sprite_test::show(10, 1)});
        image(10, 4, 2);
        palette(1);
        palette(54);  // the launched object's loader mode
    }

    // What func_80044530 leaves for the flight scene.
    void build_flight() {
        using namespace game;
        vehicle = alloc(FlightState::kSize);
        SceneViewpoint(rdram) = vehicle;
        set_vehicle({0.0f, 300.0f, 0.0f}, 0.0f, 0.0f);
        veh()[FlightState::hits] = 8;
        phase = alloc(FlightPhase::kSize);
        SceneRecord(rdram) = phase;
        ground = alloc(GroundScroll::kSize);
        SceneGoalRecord(rdram) = ground;
        const GuestAddr quads = alloc(4 * flight::kDrawObjectStride);
        for (uint32_t i = 0; i < 4; ++i) run(::func_800A424C, {quads + flight::kDrawObjectStride * i, scene_list(40 + i)});
        SceneExtraObjects(rdram) = quads;
        const GuestAddr table = alloc(4 * 32);
        for (uint32_t i = 0; i < 32; ++i) poke<uint32_t>(table + 4 * i, scene_list(i));
        SceneDisplayLists(rdram) = table;
        sequence = alloc(ButtonSequence::kSize);
        SceneTargetList(rdram) = sequence;
        texts = alloc(4 * 12);
        for (uint32_t i = 0; i < 12; ++i) {
            const GuestAddr t = alloc(4);
            poke_bytes(t, {static_cast<uint8_t>('a' + i), 0});
            poke<uint32_t>(texts + 4 * i, t);
        }
        SceneTextTable(rdram) = texts;
        run(::func_80044444);
        const GuestAddr field = alloc(TileField::kSize);
        poke<uint32_t>(field, alloc(100));
        CurrentTileField(rdram) = field;
        walls = alloc(kOccupancyLayers * kOccupancyLayerBytes);
        for (uint32_t i = 0; i < kOccupancyLayers * kOccupancyLayerBytes; i += 4) poke<uint32_t>(walls + i, 0xFFFFFFFFu);
        launched = sprite_pair(LaunchedObject::kSize, LaunchedObject::kObject);
        SceneCatchTarget(rdram) = launched;
        creature = alloc(Creature::kSize);
        SceneShotPool(rdram) = creature;
        overlay = sprite_pair(PulseOverlay::kSize, PulseOverlay::kObject);
        SceneHudSprite(rdram) = overlay;
        places = alloc(7 * 16);
        for (uint32_t i = 0; i < 7; ++i) place_pickup(i, {1000.0f + 200.0f * i, 300.0f, 1000.0f});
        SceneGate(rdram) = places;
        SceneSpeed(rdram) = 0.0f;
        SceneState(rdram) = 0;
        SceneFlags(rdram) = 0;
        SceneTimer(rdram) = 0.0f;
        SceneCameraDistance(rdram) = 0.0f;
    }

    // The field's occupancy bitmap: none (no probe meets a wall), or every cell occupied, so
    // that every probe inside the bitmap (x and z 0 to 8000, y 0 to 800) meets one.
    void walls_everywhere(bool on = true) {
        game::View<game::TileField>(rdram, game::CurrentTileField(rdram))[game::TileField::map] = on ? walls : 0u;
    }

    // The landing sequence's presses (pad 0's pressed words, in turn), without a time limit.
    void landing_presses(const std::vector<uint16_t>& presses) {
        const GuestAddr list = alloc(static_cast<uint32_t>(2 * (presses.size() + 1)));
        for (size_t i = 0; i < presses.size(); ++i) poke<uint16_t>(list + 2 * static_cast<uint32_t>(i), presses[i]);
        poke<uint16_t>(list + 2 * static_cast<uint32_t>(presses.size()), game::button_sequence::kListEnd);
        ASSERT_EQ(run(::func_80048C30, {sequence, list, game::float_bits(game::button_sequence::kNoLimit)}), 0);
    }

    // What func_80045318 leaves for the target-shooting scene: an empty target list and
    // scenery, the shot block, the missile table, the ground image without its buffers, the
    // drifting object far behind, the sprite pool.
    void build_shooting() {
        using namespace game;
        missiles = alloc(MissileTable::kSize);
        SceneMissileTable(rdram) = missiles;
        anchor = alloc(0x150);
        SceneTargetList(rdram) = anchor;
        SceneMarkers(rdram) = 0u;
        shots = alloc(ShotBlock::kSize);
        SceneShotPool(rdram) = shots;
        const GuestAddr image = alloc(ImageQuad::kSize);
        run(::func_800A424C, {image, 0u});
        SceneExtraObjects(rdram) = image;
        drifter = sprite_pair(352 + 64, 0);
        poke<float>(drifter + GfxObject::pos(2).offset, 5000.0f);
        SceneGate(rdram) = drifter;
        run(::func_80043E20);
        SceneSpeed(rdram) = 0.0f;
    }

    // A target node linked at the front of the list.
    GuestAddr add_target(uint16_t kind, Vec3 at, uint16_t absorbs = 0) {
        using namespace game;
        const GuestAddr n = alloc(TargetNode::kSize);
        run(::func_800A424C, {n + TargetNode::kObject, 0u});
        const View<TargetNode> node(rdram, n);
        node[TargetNode::kind] = kind;
        node[TargetNode::place(0)] = at.x;
        node[TargetNode::place(1)] = at.y;
        node[TargetNode::place(2)] = at.z;
        node[TargetNode::scale] = 1.0f;
        const GuestAddr hit = alloc(TargetHitRecord::kSize);
        View<TargetHitRecord>(rdram, hit)[TargetHitRecord::absorbs] = absorbs;
        node[TargetNode::data] = hit;
        node[TargetNode::next] = peek<uint32_t>(anchor + kTargetAnchorFirst);
        poke<uint32_t>(anchor + kTargetAnchorFirst, n);
        return n;
    }
    void shot(uint32_t i, Vec3 at, bool active = true) {
        const GuestAddr s = shots + game::ShotBlock::shot(i);
        poke<float>(s, at.x);
        poke<float>(s + 4, at.y);
        poke<float>(s + 8, at.z);
        poke<uint16_t>(s + game::ShotBlock::kActive, active ? 1 : 0);
        poke<uint16_t>(shots + game::ShotBlock::volley.offset, 1);
    }
    // A standing missile of the table's entry j, its sprite in the pool's last slot (never
    // drawn: a missile that meets the vehicle is gone before the pool is drawn).
    void missile_at(Vec3 at, uint32_t j = 0) {
        using namespace game;
        const uint32_t slot = kScenePoolSlots - 1;
        const GuestAddr o = SceneSpritePool(rdram) + kScenePoolObjects + kScenePoolSlotStride * slot;
        poke<float>(o + GfxObject::pos(0).offset, at.x);
        poke<float>(o + GfxObject::pos(1).offset, at.y);
        poke<float>(o + GfxObject::pos(2).offset, at.z);
        poke<uint8_t>(missiles + j, 1);
        const View<Missile> m(rdram, missiles + MissileTable::kEntries + Missile::kSize * j);
        m[Missile::life] = 500.0f;
        m[Missile::slot] = static_cast<int16_t>(slot);
        for (uint32_t axis = 0; axis < 3; ++axis) m[Missile::velocity(axis)] = 0.0f;
    }
    bool missile_flying(uint32_t j = 0) { return peek<uint8_t>(missiles + j) != 0; }
    bool shot_active(uint32_t i) { return peek<uint16_t>(shots + game::ShotBlock::shot(i) + game::ShotBlock::kActive) != 0; }

    void place_pickup(uint32_t i, Vec3 at) {
        poke<float>(places + 16 * i, at.x);
        poke<float>(places + 16 * i + 4, at.y);
        poke<float>(places + 16 * i + 8, at.z);
    }
    void set_vehicle(Vec3 p, float yaw, float pitch) {
        using game::FlightState;
        veh()[FlightState::pos(0)] = p.x;
        veh()[FlightState::pos(1)] = p.y;
        veh()[FlightState::pos(2)] = p.z;
        veh()[FlightState::yaw] = yaw;
        veh()[FlightState::pitch] = pitch;
    }
    Vec3 vehicle_at() {
        using game::FlightState;
        return {veh()[FlightState::pos(0)], veh()[FlightState::pos(1)], veh()[FlightState::pos(2)]};
    }
    game::View<game::FlightState> veh() { return {rdram, vehicle}; }
    game::View<game::FlightPhase> ph() { return {rdram, phase}; }
    game::View<game::LaunchedObject> obj() { return {rdram, launched}; }
    game::View<game::Creature> beast() { return {rdram, creature}; }
    game::View<game::PulseOverlay> pulse() { return {rdram, overlay}; }
    uint16_t flags() { return game::SceneFlags(rdram); }

    void set_flag(uint32_t f, bool on = true) { run(on ? ::func_8005F0DC : ::func_8005F268, {f}); }
    bool flag(uint32_t f) { return run(::func_8005F064, {f}) != 0; }
    int16_t param(uint32_t offset) { return peek<int16_t>(game::CharacterParamsPointer(rdram) + offset); }
    void set_param(uint32_t offset, int16_t v) { poke<int16_t>(game::CharacterParamsPointer(rdram) + offset, v); }

    void pad(uint16_t held, uint16_t pressed = 0, float sx = 0.0f, float sy = 0.0f) {
        const game::View<game::ControllerRecord> p = game::LatchedPads(rdram, 0);
        p[game::ControllerRecord::held] = held;
        p[game::ControllerRecord::pressed] = pressed;
        p[game::ControllerRecord::stick_x] = sx;
        p[game::ControllerRecord::stick_y] = sy;
    }
    // The frame's fresh start: sound requests emptied, this frame's model matrices and draw
    // lists, a new display list.
    void new_frame() {
        using namespace game;
        run(::func_800B9CEC);
        ModelMatrixUsed(rdram) = int16_t{0};
        run(::func_800AFB28);
        run(::func_80099768);
        start_list();
    }
    std::vector<int16_t> sounds() {
        std::vector<int16_t> out;
        for (uint32_t i = 0; i < game::kSoundRequestCount; ++i) {
            const game::View<game::SoundRequest> r = game::SoundRequests(rdram, i);
            if (r[game::SoundRequest::flags] != 0u) out.push_back(game::View<game::SoundSlot>(rdram, r[game::SoundRequest::slot])[game::SoundSlot::soundId]);
        }
        return out;
    }
    // Whether the scene text at a byte offset of the SceneTextTable is in the window's ring.
    bool queued(uint32_t text_offset) {
        const uint32_t t = peek<uint32_t>(texts + text_offset);
        for (uint32_t i = 0; i < game::kMessageRingSize; ++i)
            if (game::MessageTextRing(rdram, i) == t) return true;
        return false;
    }
    bool sounded(int16_t id) {
        for (int16_t s : sounds()) if (s == id) return true;
        return false;
    }
    void flight_frame() {
        new_frame();
        run(::func_80037578);
        game::FrameCounter(rdram) = game::FrameCounter(rdram) + 1;
    }
    void shooting_frame() {
        new_frame();
        run(::func_8003B160);
        game::FrameCounter(rdram) = game::FrameCounter(rdram) + 1;
    }

    GuestAddr vehicle = 0, phase = 0, ground = 0, sequence = 0, texts = 0, launched = 0, creature = 0, overlay = 0, places = 0;
    GuestAddr anchor = 0, shots = 0, missiles = 0, drifter = 0, walls = 0;
};

}  // namespace flight_test

#endif
