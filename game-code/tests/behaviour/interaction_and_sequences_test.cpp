#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/audio/interface.h"
#include "game/behaviour/action_coroutine.h"
#include "game/behaviour/entry_modes.h"
#include "game/behaviour/object_interaction.h"
#include "game/behaviour/scripted_sequences.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/rules/rule_records.h"
#include "game/scenes/props.h"
#include "game/testing/rule_data.h"
#include "game/world/character.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;
using game::testing::RuleData;

namespace {

namespace f = actor_flag;

// The sprite set of the test objects' interaction sprites and its sprites: the approach
// distance, an ordinary change, the kind-6 sprite and the converting sprite.
constexpr uint16_t kObjectSet = 7;
constexpr int16_t kApproach = 40;
constexpr uint16_t kChangeSprite = 100;
constexpr int16_t kChangeDx = 8, kChangeDy = 2;
// Character motions: one whose frame is marked for the change, one unmarked.
constexpr uint16_t kMarked = 64, kUnmarked = 65;

std::vector<ConditionTest::Motion> interaction_motions() {
    std::vector<ConditionTest::Motion> ms;
    for (int id : {31, 113, 141, 150, 207, 208, 233, 234, int{kUnmarked}}) ms.push_back({static_cast<uint16_t>(id)});
    ms.push_back({kMarked, 0, true, 1, 0x2000});
    ms.push_back({296, 0, true, 1, 0x2000});
    ms.push_back({static_cast<uint16_t>(kApproachSprite), 0, false, kObjectSet, 0, kApproach, 9});
    ms.push_back({kChangeSprite, 0, false, kObjectSet, 0, kChangeDx, kChangeDy});
    ms.push_back({kConvertingSprite, 0, false, kObjectSet, 0, 12, 5});
    ms.push_back({kSpriteOfKind6, 0, false, kObjectSet, 0, 3, 4});
    return ms;
}

class InteractionTest : public ConditionTest {
protected:
    InteractionTest() : ConditionTest(interaction_motions()) {
        RuleData d;
        d.messages0 = {{"A0"}, {"B00"}};
        d.messages1 = {{"C"}, {"DD"}};
        for (const auto& p : d.rom()) rom.bytes(p.addr, p.bytes);
        use_rom(rom);
        for (const auto& p : d.ram()) poke_bytes(p.addr, p.bytes);
        RuleNodeBuffer(rdram) = zeroed(20);
        for (uint32_t k = 0; k <= kMaxObjectKind; ++k) poke<uint16_t>(ObjectKindSpriteSets + 2 * k, kObjectSet);
        table({{10, kChangeSprite, 7, 0}, {11, kChangeSprite, 7, 1}, {12, kChangeSprite, 35, 0}, {13, kChangeSprite, 25, 0},
               {14, kChangeSprite, 7, static_cast<int16_t>(kNoInteractionEnd)}, {15, kConvertingSprite, 7, 1}});
        run(func_80031728);
        run(func_80028468);
    }

    void table(const std::vector<std::array<int16_t, 4>>& records) {
        uint32_t at = InteractionTable;
        for (const auto& r : records) {
            for (int16_t v : r) {
                poke<int16_t>(at, v);
                at += 2;
            }
        }
        poke<int16_t>(at, -1);
    }

    // A node of the pool, not linked, with its draw-slot byte.
    uint32_t object(uint32_t index, int16_t kind, float x, float y = 0.0f, uint8_t draw_slot = kNoDrawSlot) {
        const uint32_t n = WorldObjectPool.at(index);
        for (uint32_t i = 0; i < WorldObject::kSize; i += 4) poke<uint32_t>(n + i, 0);
        const View<WorldObject> o(rdram, n);
        o[WorldObject::kind] = kind;
        o[WorldObject::x] = x;
        o[WorldObject::y] = y;
        o[WorldObject::drawSlot] = draw_slot;
        return n;
    }
    // A draw slot with a graphics object and a sprite record of its own.
    void draw_slot(uint32_t s) {
        const View<WorldObjectDrawSlot> d = WorldObjectDrawSlots(rdram, s);
        d[WorldObjectDrawSlot::gfxObject] = zeroed(kGfxObjectBytes);
        d[WorldObjectDrawSlot::sprite] = zeroed(kSpriteRecordBytes);
    }
    void target(uint32_t node) {
        c()[BehaviourActor::world_object] = node;
        set_flags(f::kWorldObjectTarget);
    }
    uint32_t entry(uint16_t id, int16_t message = -1) { return (uint32_t{id} << 16) | static_cast<uint16_t>(message); }
    void motion(uint16_t m) { run(func_8004EF90, {int32_t{m}, 1, 0, 0}); }

    // The fade overlay as the area entry leaves it; each armed fade stays busy for
    // `fade_frames` frames.
    uint32_t fade_resident() {
        run(func_80015E50);
        EXPECT_EQ(run(func_80015E94, {kResidentFadeOverlay}), 0);
        const auto p = static_cast<uint32_t>(run(func_80016074, {kResidentFadeOverlay}));
        EXPECT_NE(p, 0u);
        return p;
    }
    void fade_frame(uint32_t fade) {
        const View<Process> p(rdram, fade);
        if ((p[Process::state] & process_state::kRunning) == 0) return;
        ++busy;
        if (++busy_now >= fade_frames) {
            p[Process::state] = (p[Process::state] & ~process_state::kRunning) | process_state::kExitFinished;
            busy_now = 0;
            ++fades;
        }
    }
    int fade_frames = 3, busy = 0, busy_now = 0, fades = 0;
};

// ---- object interaction steps -------------------------------------------------------------

TEST_F(InteractionTest, TheStandingPlaceIsBesideTheObjectOnTheFarSide) {
    struct Row {
        const char* what;
        int16_t area_a, area_b, kind;
        float ox, cx, place;
    };
    const Row rows[] = {
        {"within reach beyond 100: the other side", 5, 1, 3, 180.0f, 150.0f, 140.0f},
        {"within reach, left of -100", 5, 1, 3, -180.0f, -150.0f, -140.0f},
        {"within reach between -100 and 100", 5, 1, 3, 80.0f, 50.0f, 120.0f},
        {"out of reach", 5, 1, 3, 100.0f, 0.0f, 140.0f},
        {"out of reach, from the right", 5, 1, 3, 100.0f, 200.0f, 60.0f},
        {"kind 5 where the clock stops: this side", 5, 1, 5, 180.0f, 150.0f, 220.0f},
        {"kind 5 where the clock runs", 1, 1, 5, 180.0f, 150.0f, 140.0f},
        {"area (2, 8): always the near side", 2, 8, 3, 80.0f, 50.0f, 40.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.area_a, r.area_b);
        c()[BehaviourActor::x] = r.cx;
        target(object(1, r.kind, r.ox));
        const uint32_t out = zeroed(4);
        EXPECT_FLOAT_EQ(run_f(func_80056274, {out, out + 2}), r.place);
        EXPECT_EQ(peek<int16_t>(out), kApproach);
        EXPECT_EQ(peek<int16_t>(out + 2), 9);
    }
}

TEST_F(InteractionTest, TheStandingPlaceOfAnObjectItCannotReadStaysWithTheCharacter) {
    c()[BehaviourActor::x] = 30.0f;
    const uint32_t out = zeroed(4);
    // A kind whose set has no approach sprite, or none at all, leaves the halfwords as they
    // were (25 here).
    poke<uint16_t>(ObjectKindSpriteSets + 2 * 9, 3);
    for (int16_t kind : {int16_t{9}, int16_t{300}, int16_t{-4}}) {
        SCOPED_TRACE(kind);
        target(object(1, kind, 100.0f));
        poke<int16_t>(out, 25);
        EXPECT_FLOAT_EQ(run_f(func_80056274, {out, out + 2}), 125.0f);
        EXPECT_EQ(peek<int16_t>(out), 25);
    }
    // No object, or an address that is no object of the pool: the character stands still.
    for (uint32_t node : {0u, zeroed(WorldObject::kSize), WorldObjectPool.at(2) + 4, kWorldListHead}) {
        SCOPED_TRACE(node);
        c()[BehaviourActor::world_object] = node;
        poke<int16_t>(out, 25);
        EXPECT_FLOAT_EQ(run_f(func_80056274, {out, out + 2}), 30.0f);
        EXPECT_EQ(peek<int16_t>(out), 25);
    }
}

TEST_F(InteractionTest, TheTableSearchGivesTheRecordsPositionInHalfwords) {
    struct Row {
        int16_t id, index;
    };
    for (const Row& r : {Row{10, 0}, Row{11, 4}, Row{15, 20}, Row{16, -1}, Row{-1, -1}}) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(run(func_800561E4, {int32_t{r.id}}), r.index);
    }
    // A record after the end is not found; a table with no end stops before the next table.
    table({{10, 0, 0, 0}});
    poke<int16_t>(InteractionTable + 16, 30);
    EXPECT_EQ(run(func_800561E4, {30}), -1);
    for (uint32_t i = 0; i < kInteractionRecords; ++i) poke<int16_t>(InteractionTable + InteractionRecord::kSize * i, static_cast<int16_t>(50 + i));
    EXPECT_EQ(run(func_800561E4, {static_cast<int32_t>(50 + kInteractionRecords - 1)}), static_cast<int16_t>(4 * (kInteractionRecords - 1)));
    EXPECT_EQ(run(func_800561E4, {99}), -1);
}

TEST_F(InteractionTest, APreparedChangeTakesItsRecordAndTheObjectsKind) {
    struct Row {
        const char* what;
        uint16_t id;
        int16_t message;
        bool hold_frames;
        int16_t kind, power;
        uint16_t sprite, interaction, pose, end;
        int16_t dx, dy;
        bool goes_on;  // the interaction stays and the change is prepared
    };
    const Row rows[] = {
        {"an ordinary change", 10, -1, false, 3, 0, kChangeSprite, 7, 0x8000, 0, kChangeDx, kChangeDy, true},
        {"a message with frames held: pose bit 0", 11, 4, true, 3, 0, kChangeSprite, 7, 0, 1, kChangeDx, kChangeDy, true},
        {"a message alone keeps the pose bit", 11, 4, false, 3, 0, kChangeSprite, 7, 0x8000, 1, kChangeDx, kChangeDy, true},
        {"kind 35 on a kind-6 object shows 346", 12, -1, false, 6, 0, kSpriteOfKind6, 35, 0x8000, 0, 3, 4, true},
        {"kind 35 on another object becomes 5", 12, -1, false, 3, 0, kChangeSprite, 5, 0x8000, 0, kChangeDx, kChangeDy, true},
        {"eating with power above 800", 13, -1, false, 3, 801, kChangeSprite, 30, 0x8000, 0, kChangeDx, kChangeDy, true},
        {"eating with power 800", 13, -1, false, 3, 800, kChangeSprite, 25, 0x8000, 0, kChangeDx, kChangeDy, true},
        {"eating a kind-8 object", 13, -1, false, 8, 900, kChangeSprite, 25, 0x8000, 0, kChangeDx, kChangeDy, true},
        {"end code 0xFFFF: no interaction", 14, -1, false, 3, 0, kChangeSprite, 7, 0x8000, 0xFFFF, kChangeDx, kChangeDy, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        target(object(1, r.kind, 0.0f));
        if (r.hold_frames) set_flags(f::kHoldFrames);
        param(5) = r.power;
        run(func_80056590, {entry(r.id, r.message)});
        EXPECT_EQ(c()[BehaviourActor::interaction_sprite], r.sprite);
        EXPECT_EQ(c()[BehaviourActor::interaction_kind], r.interaction);
        EXPECT_EQ(c()[BehaviourActor::interaction_pose], r.pose);
        EXPECT_EQ(c()[BehaviourActor::interaction_end], r.end);
        EXPECT_EQ(c()[BehaviourActor::interaction_dx], r.dx);
        EXPECT_EQ(c()[BehaviourActor::interaction_dy], r.dy);
        EXPECT_EQ(actor_flag_set(c(), f::kWorldObjectTarget), r.goes_on);
        EXPECT_EQ(actor_flag_set(c(), f::kInteractionPrepared), r.goes_on);
    }
}

TEST_F(InteractionTest, AnEntryWithoutARecordOrObjectEndsTheInteraction) {
    struct Row {
        const char* what;
        uint32_t node;
        uint16_t id;
    };
    const Row rows[] = {
        {"no record", object(1, 3, 0.0f), 99},
        {"no object", 0u, 10},
        {"not an object", zeroed(WorldObject::kSize), 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        target(r.node);
        run(func_80056590, {entry(r.id)});
        EXPECT_FALSE(actor_flag_set(c(), f::kWorldObjectTarget));
        EXPECT_FALSE(actor_flag_set(c(), f::kInteractionPrepared));
    }
}

TEST_F(InteractionTest, TheChangeWaitsForTheMarkedFrameAndHappensOnce) {
    struct Row {
        const char* what;
        uint16_t motion;
        bool mirrored, target, apply_anyway, prepared;
        uint16_t end;
        bool applied, moved, target_after;
    };
    const Row rows[] = {
        {"marked frame, facing +x", kMarked, false, true, false, true, 0, true, true, true},
        {"marked frame, facing -x", kMarked, true, true, false, true, 0, true, true, true},
        {"an end code ends the interaction", kMarked, false, true, false, true, 1, true, true, false},
        {"animation 296 leaves the object in place", 296, false, true, false, true, 0, true, false, true},
        {"unmarked frame: later", kUnmarked, false, true, false, true, 0, false, false, true},
        {"not prepared", kMarked, false, true, false, false, 0, false, false, true},
        {"no interaction", kMarked, false, false, false, true, 0, false, false, false},
        {"no interaction, applied anyway", kMarked, false, false, true, true, 0, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        draw_slot(1);
        const uint32_t node = object(1, 3, 0.0f, 0.0f, 1);
        View<WorldObject>(rdram, node)[WorldObject::state] = uint16_t{2};
        c()[BehaviourActor::world_object] = node;
        motion(r.motion);
        c()[BehaviourActor::x] = 50.0f;
        c()[BehaviourActor::y] = -20.0f;
        if (r.mirrored) set_flags(f::kMirrored);
        if (r.target) set_flags(f::kWorldObjectTarget);
        if (r.prepared) set_flags(f::kInteractionPrepared);
        c()[BehaviourActor::interaction_sprite] = kChangeSprite;
        c()[BehaviourActor::interaction_kind] = uint16_t{7};
        c()[BehaviourActor::interaction_pose] = uint16_t{0x8000};
        c()[BehaviourActor::interaction_end] = r.end;
        c()[BehaviourActor::interaction_dx] = kChangeDx;
        c()[BehaviourActor::interaction_dy] = kChangeDy;
        run(func_80056848, {r.apply_anyway ? 1 : 0});
        const View<WorldObject> o(rdram, node);
        EXPECT_EQ(o[WorldObject::state], r.applied ? 7 : 2);
        EXPECT_FLOAT_EQ(o[WorldObject::x], r.moved ? (r.mirrored ? 58.0f : 42.0f) : 0.0f);
        EXPECT_FLOAT_EQ(o[WorldObject::y], r.moved ? -18.0f : 0.0f);
        EXPECT_EQ(actor_flag_set(c(), f::kInteractionPrepared), r.prepared && !r.applied);
        EXPECT_EQ(actor_flag_set(c(), f::kWorldObjectTarget), r.target_after);
        // Once applied, the worker's next call changes nothing more.
        o[WorldObject::x] = 0.0f;
        run(func_80056848, {0});
        EXPECT_FLOAT_EQ(o[WorldObject::x], 0.0f) << "the change happens once";
    }
}

// The converting sprite turns kinds 1 and 2 into 40 and 41 and moves the counts with them;
// kind 41's count is the byte after the 41 of the table.
TEST_F(InteractionTest, TheConvertingSpriteMakesKinds40And41) {
    struct Row {
        int16_t kind;
        uint16_t sprite;
        int16_t after;
    };
    for (const Row& r : {Row{1, kConvertingSprite, 40}, Row{2, kConvertingSprite, 41}, Row{3, kConvertingSprite, 3}, Row{1, kChangeSprite, 1}}) {
        SCOPED_TRACE(::testing::Message() << r.kind << " with " << r.sprite);
        for (uint32_t k = 0; k <= kMaxObjectKind; ++k) WorldObjectKindCounts(rdram, k) = uint8_t{5};
        clear_actor_flags(c(), 0xFFFFFFFFu);
        target(object(1, r.kind, 0.0f));
        motion(kMarked);
        set_flags(f::kInteractionPrepared);
        c()[BehaviourActor::interaction_sprite] = r.sprite;
        c()[BehaviourActor::interaction_end] = uint16_t{0};
        run(func_80056848, {0});
        EXPECT_EQ(View<WorldObject>(rdram, WorldObjectPool.at(1))[WorldObject::kind], r.after);
        for (uint32_t k = 0; k <= kMaxObjectKind; ++k) {
            const int expected = static_cast<int>(k) == r.after && r.after != r.kind ? 6 : (static_cast<int>(k) == r.kind && r.after != r.kind ? 4 : 5);
            EXPECT_EQ(WorldObjectKindCounts(rdram, k), expected) << "kind " << k;
        }
    }
    EXPECT_EQ(WorldObjectKindCounts.at(41), 0x801A1B41u);
}

// An object without a draw slot (255, or any byte of 5 or more) moves, but no slot's sprite
// is touched and nothing past the five slots is read or written.
TEST_F(InteractionTest, AnObjectWithoutADrawSlotMovesAndKeepsItsSprite) {
    for (uint32_t s = 0; s < kDrawSlotCount; ++s) draw_slot(s);
    for (uint8_t b : {uint8_t{5}, uint8_t{7}, uint8_t{200}, kNoDrawSlot}) {
        SCOPED_TRACE(int{b});
        const std::vector<uint8_t> slots = peek_bytes(WorldObjectDrawSlots.addr, WorldObjectDrawSlot::kSize * kDrawSlotCount + WorldObject::kSize);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        const uint32_t node = object(1, 3, 0.0f, 0.0f, b);
        View<WorldObject>(rdram, node)[WorldObject::state] = uint16_t{2};
        target(node);
        motion(kMarked);
        c()[BehaviourActor::x] = 10.0f;
        set_flags(f::kInteractionPrepared);
        c()[BehaviourActor::interaction_sprite] = kChangeSprite;
        c()[BehaviourActor::interaction_kind] = uint16_t{7};
        c()[BehaviourActor::interaction_dx] = kChangeDx;
        c()[BehaviourActor::interaction_end] = uint16_t{1};
        run(func_80056848, {0});
        EXPECT_FLOAT_EQ(View<WorldObject>(rdram, node)[WorldObject::x], 2.0f);
        EXPECT_EQ(View<WorldObject>(rdram, node)[WorldObject::state], 2);
        EXPECT_EQ(peek_bytes(WorldObjectDrawSlots.addr, WorldObjectDrawSlot::kSize * kDrawSlotCount + WorldObject::kSize), slots);
        EXPECT_FALSE(actor_flag_set(c(), f::kWorldObjectTarget));
    }
}

TEST_F(InteractionTest, AChangeForAnAddressOutsideThePoolEndsTheInteraction) {
    for (uint32_t node : {0u, zeroed(WorldObject::kSize), WorldObjectPool.at(3) + 2}) {
        SCOPED_TRACE(node);
        motion(kMarked);
        target(node);
        set_flags(f::kInteractionPrepared);
        run(func_80056848, {0});
        EXPECT_FALSE(actor_flag_set(c(), f::kWorldObjectTarget));
        EXPECT_FALSE(actor_flag_set(c(), f::kInteractionPrepared));
    }
}

TEST_F(InteractionTest, SomeReactionsAndACollisionEndTheInteraction) {
    struct Row {
        int16_t reaction;
        bool collision, ends;
    };
    const Row rows[] = {{119, false, true}, {121, false, true}, {122, false, true}, {123, false, true}, {289, false, true},
                        {120, false, false}, {5, false, false}, {5, true, true}, {-1, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reaction);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        set_flags(f::kWorldObjectTarget | (r.collision ? f::kStruck : 0));
        run(func_80056B74, {int32_t{r.reaction}});
        EXPECT_EQ(actor_flag_set(c(), f::kWorldObjectTarget), !r.ends);
    }
}

// ---- scripted sequences -------------------------------------------------------------------

TEST_F(InteractionTest, ABrokenOffInteractionPlaysItsRecoveryAndEnds) {
    struct Row {
        const char* what;
        bool target, collision;
        uint16_t pose, sprite;
        int16_t vital;
        std::vector<uint16_t> motions;
        uint16_t pose_after;
        int16_t vital_after;
    };
    const Row rows[] = {
        {"a bump", true, false, 2, kChangeSprite, 300, {207, 208}, 0x37, 290},
        {"a bump at 5 leaves 0, no collapse", true, false, 2, kChangeSprite, 5, {207, 208}, 0x37, 0},
        {"a collision", true, true, 2, kChangeSprite, 300, {233, 234}, 0x37, 300},
        {"pose 1 stays", true, false, 1, kChangeSprite, 300, {207, 208}, 1, 290},
        {"pose 0 stays", true, false, 0, kChangeSprite, 300, {207, 208}, 0, 290},
        {"sprite 349 stays", true, false, 2, 349, 300, {207, 208}, 2, 290},
        {"no interaction: nothing", false, false, 2, kChangeSprite, 300, {}, 2, 300},
    };
    draw_slot(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        set_flags(f::kPostureP1 | f::kBump);
        const uint32_t node = object(1, 3, 0.0f, 0.0f, 2);
        View<WorldObject>(rdram, node)[WorldObject::state] = r.pose;
        c()[BehaviourActor::world_object] = node;
        c()[BehaviourActor::interaction_sprite] = r.sprite;
        if (r.target) set_flags(f::kWorldObjectTarget);
        if (r.collision) set_flags(f::kStruck);
        param(0) = r.vital;
        CharacterMode(rdram) = 1;
        drive(200);
        EXPECT_FALSE(go(func_8004F8CC, {CharacterThread}));
        std::vector<uint16_t> seen;
        for (uint16_t m : started) seen.push_back(m & kStepIdMask);
        EXPECT_EQ(seen, r.motions);
        EXPECT_EQ(View<WorldObject>(rdram, node)[WorldObject::state], r.pose_after);
        EXPECT_EQ(param(0), r.vital_after);
        EXPECT_NE(CharacterMode(rdram), 5) << "no collapse";
        EXPECT_FALSE(actor_flag_set(c(), f::kWorldObjectTarget));
        EXPECT_EQ(actor_flag_set(c(), f::kBump), !r.target);
    }
}

TEST_F(InteractionTest, AnExchangeSwapsTheObjectForTheOldVariantBehindTheFade) {
    struct Row {
        const char* what;
        int16_t kind, old_variant, new_variant, dropped_kind;
    };
    const Row rows[] = {
        {"kind 25 gives variant 4", 25, 1, 4, 37},
        {"kind 36 gives variant 0", 36, 3, 0, 39},
        {"kind 39 from variant 4 drops kind 25", 39, 4, 3, 25},
    };
    const uint32_t fade = fade_resident();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        run(func_80028468);
        CurrentAreaId.set(rdram, 5, 1);
        const auto node = static_cast<uint32_t>(run(func_800298A4, {5, 1, int32_t{r.kind}, 30.0f, 0.0f}));
        ASSERT_NE(node, 0u);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        set_flags(f::kPostureP1);
        target(node);
        c()[BehaviourActor::x] = 12.0f;
        c()[BehaviourActor::y] = -6.0f;
        param(kParamMotionVariant) = r.old_variant;
        busy = fades = 0;
        int frames_after_cover = -1, deleted_at = -1;
        drive(300, [&](int n) {
            fade_frame(fade);
            if (fades == 1 && frames_after_cover < 0) frames_after_cover = n;
            if (deleted_at < 0 && (c()[BehaviourActor::world_object] != node || View<WorldObject>(rdram, node)[WorldObject::kind] != r.kind)) deleted_at = n;
        });
        EXPECT_FALSE(go(func_8004FAB0, {CharacterThread, int32_t{kExchangeAction}}));
        EXPECT_EQ(fades, 2) << "covered, then uncovered";
        EXPECT_EQ(busy, 2 * fade_frames);
        EXPECT_GE(deleted_at, frames_after_cover) << "the swap comes behind the covered picture";
        EXPECT_GE(frames.frames(), 2 * fade_frames + 60 + 10);
        EXPECT_EQ(param(kParamMotionVariant), r.new_variant);
        const View<WorldObject> made(rdram, c()[BehaviourActor::world_object]);
        ASSERT_NE(made.addr(), 0u);
        EXPECT_EQ(made[WorldObject::kind], r.dropped_kind);
        EXPECT_FLOAT_EQ(made[WorldObject::x], 12.0f);
        EXPECT_FLOAT_EQ(made[WorldObject::y], -6.0f);
        EXPECT_EQ(WorldObjectKindCounts(rdram, static_cast<uint32_t>(r.kind)), 0);
        EXPECT_EQ(WorldObjectKindCounts(rdram, static_cast<uint32_t>(r.dropped_kind)), 1);
        EXPECT_FALSE(actor_flag_set(c(), f::kWorldObjectTarget));
    }
}

TEST_F(InteractionTest, AnExchangeAppliesOnlyToAction98AtAVariantObject) {
    struct Row {
        const char* what;
        int16_t action, kind;
        bool target;
    };
    const Row rows[] = {{"another action", 97, 25, true}, {"no interaction", 98, 25, false}, {"kind 35", 98, 35, true}, {"kind 40", 98, 40, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        run(func_80028468);
        const auto node = static_cast<uint32_t>(run(func_800298A4, {5, 1, int32_t{r.kind}, 30.0f, 0.0f}));
        clear_actor_flags(c(), 0xFFFFFFFFu);
        c()[BehaviourActor::world_object] = node;
        if (r.target) set_flags(f::kWorldObjectTarget);
        param(kParamMotionVariant) = int16_t{1};
        drive(10);
        EXPECT_FALSE(go(func_8004FAB0, {CharacterThread, int32_t{r.action}}));
        EXPECT_EQ(frames.frames(), 0);
        EXPECT_EQ(c()[BehaviourActor::world_object], node);
        EXPECT_EQ(View<WorldObject>(rdram, node)[WorldObject::kind], r.kind);
        EXPECT_EQ(param(kParamMotionVariant), 1);
    }
    // An address outside the pool is refused with a warning.
    c()[BehaviourActor::world_object] = zeroed(WorldObject::kSize);
    set_flags(f::kWorldObjectTarget);
    drive(10);
    EXPECT_FALSE(go(func_8004FAB0, {CharacterThread, int32_t{kExchangeAction}}));
    EXPECT_EQ(frames.frames(), 0);
}

TEST_F(InteractionTest, TheRestRestoresTheVitalValuesAndCountsTheDaysTo999) {
    struct Row {
        const char* what;
        double start_limit, frames_limit;
        int16_t days, days_after;
        int rest_frames;
    };
    const Row rows[] = {
        {"a rest of 5 frames", 1.0, 5.0, 998, 999, 5},
        {"[32] at 999 stays", 1.0, 5.0, 999, 999, 5},
        {"no rest frames", 0.0, 5.0, 3, 4, 0},
        {"one frame at least", 1.0, 0.0, 3, 4, 1},
    };
    const uint32_t fade = fade_resident();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RestStartLimit(rdram) = r.start_limit;
        RestFrames(rdram) = r.frames_limit;
        param(kParamDays) = r.days;
        param(0) = int16_t{5};
        param(1) = int16_t{6};
        param(28) = int16_t{280};
        param(29) = int16_t{290};
        param(30) = int16_t{1};
        param(31) = int16_t{3600};
        CounterPending(rdram) = 20;
        clear_actor_flags(c(), 0xFFFFFFFFu);
        set_flags(f::kClockHeldB | f::kClockHeldHigh | f::kPostureP1);
        busy = fades = 0;
        int with_rest_music = 0;
        drive(100, [&](int) {
            fade_frame(fade);
            if (CurrentBgmId(rdram) == kRestBgm) ++with_rest_music;
        });
        EXPECT_FALSE(go(func_8004FE20, {CharacterThread, int32_t{kRestAction}}));
        EXPECT_EQ(fades, 2);
        EXPECT_EQ(with_rest_music, r.rest_frames);
        EXPECT_EQ(CurrentBgmId(rdram), kAfterRestBgm);
        EXPECT_EQ(param(kParamDays), r.days_after);
        EXPECT_EQ(param(0), 280);
        EXPECT_EQ(param(1), 290);
        EXPECT_EQ(param(30), 0);
        EXPECT_EQ(param(31), 0);
        EXPECT_EQ(CounterPending(rdram), -30);
        EXPECT_FALSE(actor_flag_set(c(), f::kClockHeldB));
        EXPECT_FALSE(actor_flag_set(c(), f::kClockHeldHigh));
    }
    // Any other action rests not.
    param(kParamDays) = int16_t{3};
    drive(10);
    EXPECT_FALSE(go(func_8004FE20, {CharacterThread, 177}));
    EXPECT_EQ(frames.frames(), 0);
    EXPECT_EQ(param(kParamDays), 3);
}

TEST_F(InteractionTest, AFallDropsTheCharacterAndForcesTheReturnArea) {
    struct Row {
        const char* what;
        uint16_t motion, fall_motion;
        float y;
        int falling_frames;  // frames before the area changes
        float y_after;
    };
    // Limits: high fall 100 down to 50, low fall 0 down to -10. Each frame moves by the speed,
    // which goes 0, -2, -4, ...: from 110, 110, 108, 104, 98, 90, 80, 68, 54 and 38 in 9 frames.
    FallHighStart(rdram) = 100.0;
    FallHighEnd(rdram) = 50.0;
    FallLowStart(rdram) = 0.0;
    FallLowEnd(rdram) = -10.0;
    const Row rows[] = {
        {"a high fall", 147, 150, 110.0f, 9, 38.0f},
        {"the other high motion", 148, 150, 110.0f, 9, 38.0f},
        {"a low fall", 136, 141, 5.0f, 5, -15.0f},
        {"from below L1: at once", 139, 141, -2.0f, 0, -2.0f},
        {"from L1 itself: at once", 147, 150, 100.0f, 0, 100.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, 5, 1);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        c()[BehaviourActor::motion] = r.motion;
        c()[BehaviourActor::y] = r.y;
        sounds();
        int changed_at = -1;
        drive(40, [&](int n) {
            if (changed_at < 0 && CurrentAreaId.is(rdram, 11, 23)) changed_at = n - 1;
        });
        EXPECT_TRUE(go(func_8005007C, {CharacterThread, c().addr()})) << "it never returns";
        EXPECT_EQ(changed_at, r.falling_frames);
        EXPECT_FLOAT_EQ(c()[BehaviourActor::y], r.y_after);
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.front() & kStepIdMask, r.fall_motion);
        EXPECT_EQ(sounds(), std::vector<int32_t>{9});
        EXPECT_EQ(run(func_80031AC8), -2) << "the window is closed";
    }
    // No fall for another motion or actor.
    CurrentAreaId.set(rdram, 5, 1);
    motion(kUnmarked);
    drive(10);
    EXPECT_FALSE(go(func_8005007C, {CharacterThread, c().addr()}));
    c()[BehaviourActor::motion] = uint16_t{147};
    const Actor other = actor(2, 40);
    other[BehaviourActor::motion] = uint16_t{147};
    EXPECT_FALSE(go(func_8005007C, {CharacterThread, other.addr()}));
    EXPECT_FALSE(go(func_8005007C, {CharacterThread, 0u}));
    EXPECT_TRUE(CurrentAreaId.is(rdram, 5, 1));
    EXPECT_EQ(frames.frames(), 0);
}

TEST_F(InteractionTest, ThePropSequenceSignalsItsPropAroundTheReactions) {
    struct Row {
        const char* what;
        int16_t message;
        int16_t bank;
        uint32_t text;  // the first text reached (0: none)
    };
    const uint32_t bank0 = RuleData::rom_of(RuleData::kBank0Data + RuleData::kBank0TextStart + 4);
    const uint32_t bank1 = RuleData::rom_of(RuleData::kBank1Data + 4);
    const Row rows[] = {{"message 1", 1, 0, bank0}, {"message 1 of the second bank", 1, 1, bank1}, {"no message", -1, 0, 0}};
    const uint32_t hit = place(3, {0, 0, 0, 0, 0, 0, 0});
    const uint32_t prop = zeroed(Prop::kSize);
    View<Prop>(rdram, prop)[Prop::id] = int16_t{3};
    PropListHead(rdram) = prop;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, 2, 89);
        run(func_80031728);
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        clear_actor_flags(c(), 0xFFFFFFFFu);
        motion(kMarked);
        set_flags(f::kAtPlace);
        c()[BehaviourActor::geometry] = hit;
        c()[BehaviourActor::order_key] = 10u;
        const uint32_t step = zeroed(4);
        poke<uint16_t>(step, 200);
        poke<int16_t>(step + 2, r.message);
        std::vector<int> signals;
        std::vector<uint32_t> shown;
        drive(1000, [&](int n) {
            const View<Prop> p(rdram, prop);
            if ((p[Prop::flags] & 8) != 0) {
                signals.push_back(n);
                p[Prop::flags] = uint8_t{0};
                set_flags(f::kAnimationEnded);  // the marked motion ends after the first signal
            }
            for (uint32_t i = 0; i < kMessageRingSize; ++i) {
                if (MessageTextRing(rdram, i) != 0) shown.push_back(MessageTextRing(rdram, i));
                MessageTextRing(rdram, i) = 0u;
            }
            if (!shown.empty() && run(func_80031AC8) == -1) run(func_80031728);  // read: the window closes
        });
        EXPECT_FALSE(go(func_8005031C, {CharacterThread, step, int32_t{r.bank}}));
        EXPECT_EQ(v0(ctx), 1);
        ASSERT_EQ(signals.size(), 4u);
        EXPECT_GE(signals[1] - signals[0], 30 + 120) << "the turn and its wait before the second signal";
        EXPECT_GE(signals[3] - signals[2], 30 + 150);
        EXPECT_GE(frames.frames() - signals[3], 30);
        if (r.text != 0) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), r.text);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        std::vector<uint16_t> reactions;
        for (uint16_t m : started)
            if ((m & kStepIdMask) == 113 || (m & kStepIdMask) == 31) reactions.push_back(m & kStepIdMask);
        EXPECT_EQ(reactions, (std::vector<uint16_t>{113, 31, 113, 31}));
        EXPECT_TRUE(actor_flag_set(c(), f::kMirrored)) << "turned once";
        EXPECT_EQ(c()[BehaviourActor::order_key], 60u);
    }
    // Without a place record the sequence plays but signals no prop.
    clear_actor_flags(c(), 0xFFFFFFFFu);
    motion(kMarked);
    set_flags(f::kAtPlace | f::kAnimationEnded);
    c()[BehaviourActor::geometry] = 0u;
    const uint32_t step = zeroed(4);
    poke<uint16_t>(step, 201);
    poke<int16_t>(step + 2, -1);
    View<Prop>(rdram, prop)[Prop::flags] = uint8_t{0};
    drive(1000);
    EXPECT_FALSE(go(func_8005031C, {CharacterThread, step, 0}));
    EXPECT_EQ(v0(ctx), 1);
    EXPECT_EQ(View<Prop>(rdram, prop)[Prop::flags], 0);
    PropListHead(rdram) = 0u;
}

TEST_F(InteractionTest, ThePropSequenceAppliesOnlyAtAPlaceOfItsAreas) {
    struct Row {
        const char* what;
        int16_t area_a, area_b;
        bool at_place;
        uint16_t id;
    };
    const Row rows[] = {
        {"area (1, 2) without the place flag", 1, 2, false, 200},
        {"another area", 5, 1, true, 201},
        {"step 199", 1, 2, true, 199},
        {"step 204", 2, 89, true, 204},
        {"step 200 with flag bits", 1, 2, false, 0xC000 | 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentAreaId.set(rdram, r.area_a, r.area_b);
        clear_actor_flags(c(), 0xFFFFFFFFu);
        if (r.at_place) set_flags(f::kAtPlace);
        const uint32_t step = zeroed(4);
        poke<uint16_t>(step, r.id);
        poke<int16_t>(step + 2, -1);
        drive(10);
        EXPECT_FALSE(go(func_8005031C, {CharacterThread, step, 0}));
        EXPECT_EQ(v0(ctx), 0);
        EXPECT_EQ(frames.frames(), 0);
        EXPECT_TRUE(started.empty());
    }
}

}  // namespace
