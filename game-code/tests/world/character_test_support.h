// The character and the moving world objects on the fake console: a sprite area with the
// character's animations and the world objects' sprites (each with one hit box), the game data
// the frames are tuned with (fixture values, documented here), the current area (1, 1) with its
// draw slots, and helpers for the pad, the objects and the frame.
#ifndef GAME_TESTS_CHARACTER_TEST_SUPPORT_H
#define GAME_TESTS_CHARACTER_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "game/audio/sfx.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/standins.h"
#include "game/system/controller.h"
#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/character_label.h"
#include "game/world/character_moves.h"
#include "game/world/character_update.h"
#include "game/world/hud.h"
#include "game/world/world_object_frame.h"
#include "game/world/world_objects.h"
#include "game/behaviour/area_geometry.h"
#include "game/testing/area_regions.h"
#include "resources/sprite_test_support.h"

namespace character_test {

using sprite_test::Frame;
using sprite_test::show;

// The fixture's game data.
struct Tuning {
    // Per-kind tables: every kind's settle speed 8.0, carry scale 0.5, hold scale 2.0, model 0,
    // sound kind + 100; kinds 2 and 3 bounce.
    static constexpr float kSettle = 8.0f, kCarryScale = 0.5f, kHoldScale = 2.0f;
    static constexpr float kFloor = -60.0f;           // the area's ground level
    static constexpr float kWalk[3] = {0.01f, 0.02f, 0.04f};
    static constexpr double kRightLimit = 125.0, kLeftLimit = -125.0;
    static constexpr double kScaledDivisor = 100.0;   // K of the scaled speeds
};

class CharacterWorldTest : public sprite_test::SpriteTest {
protected:
    // Sprite ids: the character's animations 0-30 (bank 0); the world objects of bank 0 (ids
    // 0x3xxxx): the rest image, the break image and a two-frame animation that ends.
    static constexpr uint32_t kRestSprite = 0x30143, kBreakSprite = 0x3014D, kActSprite = 0x30150;
    static constexpr uint32_t kAnimationSteps = 3;  // steps of the character's animations until they end
    static constexpr uint32_t kRecord = 0x80320000;  // the character's Process record
    static constexpr uint32_t kActor = 0x80328000;   // a CharacterObject
    static constexpr uint32_t kActorParts = 0x80329000, kActorSprites = 0x8032A000;
    static constexpr uint32_t kParams = 0x8032C000;
    static constexpr uint32_t kLayerObject = 0x8032D000;  // layer group 0's object, holding the regions

    CharacterWorldTest() {
        using namespace game;
        game::standins::reset();
        write_tuning();
        write_sprites();
        use_rom(rom);
        CurrentAreaId.set(rdram, 1, 1);
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        AreaReferenceZ(rdram) = Tuning::kFloor;
        FrameStep(rdram) = 1.0f;
        // Buttons: each logical button its own bit.
        const std::pair<Global<uint16_t>, uint16_t> masks[] = {
            {ButtonMask_A, 0x8000}, {ButtonMask_B, 0x4000}, {ButtonMask_Z, 0x2000}, {ButtonMask_R, 0x0010},
            {ButtonMask_L, 0x0020}, {ButtonMask_CUp, 0x0008}, {ButtonMask_CDown, 0x0004}, {ButtonMask_CLeft, 0x0002},
            {ButtonMask_CRight, 0x0001}};
        for (const auto& [m, bit] : masks) m(rdram) = bit;
        // The parameter icons above 0: the buttons work.
        CharacterParamsPointer(rdram) = kParams;
        for (uint32_t i = 0; i < 42; ++i) poke<int16_t>(kParams + 2 * i, 50);
        StaticPairWord(rdram) = 0u;
        run(func_800AF060, {60u});
        run(func_800B9CEC);
    }

    // The area's regions for the geometry searches (walls, hotspots), on layer group 0's object.
    void regions(const std::vector<game::testing::RegionSpec>& rs) { game::testing::write_area_regions(rdram, ctx, rs, kLayerObject); }

    // What the frame loop does before the frame's users: the sound requests emptied (no audio
    // thread runs here to end them), this frame's half of the model matrices, empty draw lists.
    void new_frame() {
        run(func_800B9CEC);
        game::ModelMatrixUsed(rdram) = int16_t{0};
        run(func_800AFB28);
        run(func_80099768);
    }

    // The sound effects started since the last frame helper began (the requests are emptied at
    // the start of every frame: no audio thread runs here to end them).
    std::vector<int16_t> sounds() {
        std::vector<int16_t> out;
        for (uint32_t i = 0; i < game::kSoundRequestCount; ++i) {
            const game::View<game::SoundRequest> r = game::SoundRequests(rdram, i);
            if (r[game::SoundRequest::flags] != 0u) {
                out.push_back(game::View<game::SoundSlot>(rdram, r[game::SoundRequest::slot])[game::SoundSlot::soundId]);
            }
        }
        return out;
    }

    static constexpr uint16_t A = 0x8000, B = 0x4000, Z = 0x2000, R = 0x0010, CUp = 0x0008, CDown = 0x0004, CLeft = 0x0002,
                              CRight = 0x0001;

    void write_tuning() {
        using namespace game;
        for (int32_t k = 0; k <= 41; ++k) {
            const uint32_t u = static_cast<uint32_t>(k);
            poke<float>(ObjectKindSettleSpeed + 4 * u, Tuning::kSettle);
            poke<float>(ObjectKindCarryScale + 4 * u, Tuning::kCarryScale);
            poke<float>(ObjectKindHoldScale + 4 * u, Tuning::kHoldScale);
            poke<uint16_t>(ObjectKindModelId + 2 * u, 0);
            poke<uint8_t>(ObjectKindSpriteBank + u, 0);
            poke<uint8_t>(ObjectKindSound + u, static_cast<uint8_t>(100 + k));
            if (k >= 1) {
                poke<int16_t>(ObjectKindAngles + 4 * (u - 1), static_cast<int16_t>(10 * k));
                poke<int16_t>(ObjectKindAngles + 2 + 4 * (u - 1), static_cast<int16_t>(-10 * k));
            }
        }
        // Kinds 2 and 3 bounce (most significant bit first, kind 1 first).
        poke<uint8_t>(ObjectKindBounceBits, 0x60);
        poke<double>(ScaledSpeedDivisor.addr, Tuning::kScaledDivisor);
        // The physics constants: heavy gravity (1000 - p5) x 0.001 + 0.25, the wall half factor
        // 0.5, the spin bounce lift 2.0, spin damping 0.5, slide damping 0.5 and 1.0 / 1.0, the
        // bounce lift 1.0.
        const std::pair<Global<double>, double> physics[] = {
            {HeavyGravityFactor, 0.001}, {HeavyGravityBase, 0.25}, {WallHalfFactor, 0.5}, {SpinBounceLift, 2.0},
            {SpinDamping, 0.5},          {SpinSlideDamping, 0.5},  {SpinSlideRight, 1.0}, {SpinSlideLeft, 1.0},
            {BounceLift, 1.0}};
        for (const auto& [g, v] : physics) g(rdram) = v;
        // The carried object: pick-up x threshold 0.5 (near zero: 0.25), throw factors 0.1,
        // screen x factor 0.25, drop gravity 1.0 with floor -6.0 (then -5.0), scale rates 0.01 and
        // 0.02, throw gravity 1.0, collect height -200.
        PickupXThreshold(rdram) = 0.5;
        PickupXNearZero(rdram) = 0.25f;
        DropXFactor(rdram) = 0.1;
        LiftXFactor(rdram) = 0.1;
        CarriedScreenXFactor(rdram) = 0.25;
        DropGravity(rdram) = 1.0;
        DropSpeedFloor(rdram) = -6.0;
        DropSpeedAfterFloor(rdram) = -5.0f;
        ThrowScaleRate(rdram) = 0.01;
        ThrowGravity(rdram) = 1.0;
        PickupScaleRate(rdram) = 0.02;
        CollectHeight(rdram) = -200.0;
        // The character: walking speeds, x limits, pick-up factor 0.05, and the state factors.
        for (uint32_t i = 0; i < 3; ++i) poke<float>(kWalkSpeeds + 4 * i, Tuning::kWalk[i]);
        WalkRightLimit(rdram) = Tuning::kRightLimit;
        WalkLeftLimit(rdram) = Tuning::kLeftLimit;
        PickupSpeedFactor(rdram) = 0.05;
        ApproachSpeedFactor(rdram) = 0.1;
        HoverEdgeLeft(rdram) = -130.0;
        HoverEdgeRight(rdram) = 110.0;
        IdleTimeCap(rdram) = 5000.0f;
        IdleTimeCapped(rdram) = 4000.0f;
        SideStepZeroY(rdram) = 0.5f;
        CarryWeightFactor(rdram) = 0.0625;
        WalkToActorB(rdram) = 0.1;
        WalkToActorA(rdram) = 0.1;
        WalkHomeAfterAction(rdram) = 0.1;
        WalkHomeAfterSideStep(rdram) = 0.02;
        AppearStartScaleX(rdram) = 0.25f;
        AppearScaleRate(rdram) = 0.25;
        ScriptedApproachFactor(rdram) = 0.1;
        // The label: 10.0 of balloon scale per character, wobble rates 0, edges -120 / 120,
        // mirrored x 100; the preview's rates 0.
        BalloonScalePerChar(rdram) = 0.1;
        for (Global<double> g : {LabelWobbleX, LabelWobbleY, BalloonPulseRate, BalloonPulseDepth, PreviewBobRate,
                                 PreviewSpinZRate, PreviewTiltRate}) {
            g(rdram) = 0.0;
        }
        PreviewScreenXFactor(rdram) = 0.25;
        PreviewSpinZWrap(rdram) = 360.0;
        PreviewSpinYWrap(rdram) = 360.0;
        LabelLeftEdge(rdram) = -120.0;
        LabelRightEdge(rdram) = 120.0;
        LabelMirroredX(rdram) = 100.0;
    }

    void write_sprites() {
        std::vector<sprite_test::Header> hs;
        for (uint32_t id = 0; id <= 30; ++id) hs.push_back({id, 0, 0, 0, 0, 1, 0});
        hs.push_back({kRestSprite, 2, 0, 0, 0, 1, 0});
        hs.push_back({kBreakSprite, 4, 0, 0, 0, 1, 0});
        hs.push_back({kActSprite, 4, 0, 0, 0, 1, 0});
        headers(hs);
        part_list(0, {0});
        part_list(2, {1});
        part_list(4, {2});
        Frame boxed = show(10, 1);
        boxed.target = 0;
        boxed.loops = 1;  // box set 1
        Frame long_boxed = show(11, 200);
        long_boxed.target = 0;
        long_boxed.loops = 1;
        animation(0, 0, {boxed, boxed});
        animation(1, 0x40, {long_boxed});
        animation(2, 0x80, {boxed, boxed});
        image(10, 4, 2);
        image(11, 4, 2);
        palette(1);
        palette(5);
        // Box set 1: one box of class 3, x -8..8, y -10..10 around the position.
        resource_test::Bytes set;
        resource_test::put32(set, 0x40);
        set.insert(set.end(), {0, 0, 0, 1});
        rom.bytes(rom_of(7, 8), set);
        resource_test::Bytes box;
        for (int16_t v : {-8, -10, 8, 10}) resource_test::put16(box, static_cast<uint16_t>(v));
        rom.bytes(rom_of(8, 0x40), box);
    }

    // ---- world objects -------------------------------------------------------------------------

    // An object as a world frame leaves it: its sprite where the node is.
    uint32_t create(int16_t kind, float x, float y, int16_t a = 1, int16_t b = 1) {
        const uint32_t n = static_cast<uint32_t>(run(func_800298A4, {int32_t{a}, int32_t{b}, int32_t{kind}, x, y}));
        if (n != 0 && node(n)[game::WorldObject::drawSlot] < game::kDrawSlotCount) {
            poke<float>(gfx_of(n) + game::GfxObject::pos(0).offset, x);
            poke<float>(gfx_of(n) + game::GfxObject::pos(1).offset, y);
        }
        return n;
    }
    game::View<game::WorldObject> node(uint32_t n) { return {rdram, n}; }
    game::View<game::WorldObjectDrawSlot> slot_of(uint32_t n) {
        return game::WorldObjectDrawSlots(rdram, node(n)[game::WorldObject::drawSlot]);
    }
    uint32_t gfx_of(uint32_t n) { return slot_of(n)[game::WorldObjectDrawSlot::gfxObject]; }
    std::vector<int16_t> held_kinds() {
        using W = game::WorldObject;
        std::vector<int16_t> out;
        for (uint32_t n = peek<uint32_t>(game::kWorldListHead + W::next.offset); game::is_held(rdram, n);
             n = peek<uint32_t>(n + W::next.offset)) {
            out.push_back(peek<int16_t>(n + W::kind.offset));
        }
        return out;
    }
    std::vector<int16_t> area_kinds() {
        using W = game::WorldObject;
        std::vector<int16_t> out;
        uint32_t n = game::AreaObjectList(rdram);
        for (int32_t i = 0; i < game::AreaObjectCount(rdram) && n != 0; ++i, n = peek<uint32_t>(n + W::next.offset)) {
            out.push_back(peek<int16_t>(n + W::kind.offset));
        }
        return out;
    }
    void world_frame() {
        new_frame();
        start_list();
        run(func_8002A39C);
    }
    // How many objects the frame put in the draw lists: one more object added tells the count.
    int32_t drawn() {
        make_object(kObject3, game::kKindIndexed8, 4, 4);
        return add(kObject3, 0.0f) - 1;
    }
    // The game heap's free bytes.
    int32_t free_bytes() { return run(SysMem_GetFreeSpace); }

    // ---- the character ---------------------------------------------------------------------------

    void set_up_character() {
        ASSERT_EQ(run(func_80022150, {kRecord}), 0);
        ASSERT_NE(peek<uint32_t>(kRecord + game::CharacterRecord::motion.offset), 0u);
    }
    game::View<game::CharacterRecord> character() { return {rdram, kRecord}; }
    game::View<game::CharacterMotion> motion() { return {rdram, character()[game::CharacterRecord::motion]}; }
    float x() { return character()[game::CharacterRecord::x]; }
    float y() { return character()[game::CharacterRecord::y]; }
    void place(float px, float py, int16_t state = 0) {
        character()[game::CharacterRecord::x] = px;
        character()[game::CharacterRecord::y] = py;
        game::CharacterState(rdram) = state;
    }
    int16_t state() { return game::CharacterState(rdram); }
    int16_t anim() { return motion()[game::CharacterMotion::animation]; }

    // The pad as the latch leaves it for this frame.
    void pad(uint16_t held, uint16_t pressed, float sx = 0.0f, float sy = 0.0f) {
        using C = game::ControllerRecord;
        const game::View<C> p = game::LatchedPads(rdram, 0);
        p[C::held] = held;
        p[C::pressed] = pressed;
        p[C::stick_x] = sx;
        p[C::stick_y] = sy;
    }
    void character_frame() {
        new_frame();
        start_list();
        run(func_80023ED4, {kRecord});
    }
    // Frames with the same pad (pressed only in the first), until `done` or `limit` frames.
    int frames_until(const std::function<bool()>& done, int limit, uint16_t held = 0, uint16_t pressed = 0, float sx = 0.0f,
                     float sy = 0.0f) {
        for (int i = 0; i < limit; ++i) {
            pad(held, i == 0 ? pressed : uint16_t{0}, sx, sy);
            character_frame();
            if (done()) return i + 1;
        }
        return -1;
    }

    // A CharacterObject at x with its sprite parts (one part of the character's animation 0).
    void make_actor(float ax, uint32_t word0 = 0, uint32_t flags = 0) {
        using namespace game;
        for (uint32_t i = 0; i < 0x100; i += 4) poke<uint32_t>(kActor + i, 0);
        poke<uint32_t>(kActor, word0);
        poke<uint32_t>(kActor + 4, flags);
        poke<float>(kActor + 0xC, ax);
        poke<uint32_t>(kActor + 0x4C, kActorParts);
        poke<uint32_t>(kActor + 0x50, kActorSprites);
        run(func_800B1B3C, {kActor + 0x4C, kActor + 0x50, 1u});
        run(func_800B202C, {kActor + 0x4C, kActor + 0x50, 0u, 5u, ax, 0.0f, 0u});
        CharacterObject(rdram) = kActor;
    }

    std::vector<int16_t> requests() {
        std::vector<int16_t> out;
        for (const auto& c : game::standins::calls())
            if (std::string_view(c.name) == "request action") out.push_back(static_cast<int16_t>(c.a0));
        return out;
    }
};

}  // namespace character_test

#endif
