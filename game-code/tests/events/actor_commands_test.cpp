/*
 * Queues event command words for an actor, calls one command handler directly and checks the guest
 * memory it changed. The first test runs a table of handlers against the same set of cases: a
 * figure, a layer object, an actor without a body and a command that is one word short. The later
 * tests take commands by topic, from number formats and drawing order through set-up and hand-off
 * to release. State passes between the steps through rdram, so part counts, layer flags and entry
 * lists have to be written before the set-up that reads them.
 */
#include "events/actor_test_support.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"

using namespace game;
using namespace game::testing;

namespace {

class ActorCommandsTest : public ActorTest {
protected:
    // The words go to the ring of the id stored in the actor, whatever id the words themselves
    // carry. The caller names the handler, so the opcode in words[0] does not select it. The
    // result is the handler's v0: 0 when the command was carried out, -1 when it was refused.
    int32_t command(recomp_func_t* h, uint32_t a, const std::vector<uint16_t>& words) {
        queue(static_cast<uint16_t>(act(a)[EventActor::id].get()), words);
        return run(h, {a});
    }
};

// Every handler: its words, who it is for (L not layers, F only the master actor, R records
// its opcode), a short ring, and an actor without a body.
TEST_F(ActorCommandsTest, EveryHandlerTakesItsWordsAndKnowsWhoItIsFor) {
    // B marks a handler that refuses an actor without a body. A row with neither B nor F has to
    // work on the bare actor too, as 0xC002 does by making the body itself.
    enum : uint32_t { L = 1, F = 2, R = 4, B = 8 };
    struct Row {
        uint16_t op;
        recomp_func_t* handler;
        // The word count includes the opcode, so 0xC021 with 1 word has no operands.
        uint32_t words, who;
    };
    const Row rows[] = {
        {0xC002, func_800111E8, 6, R},     {0xC003, func_8001173C, 6, L | B}, {0xC004, func_80011A0C, 3, L},
        {0xC005, func_800131F4, 3, B},     {0xC00A, func_80011B88, 4, B},     {0xC010, func_80012164, 4, L | B},
        {0xC012, func_800123AC, 3, L | B}, {0xC015, func_80011F7C, 5, B},     {0xC016, func_80012068, 4, B},
        {0xC018, func_800124B8, 4, L | R}, {0xC019, func_80012634, 5, R | B}, {0xC01A, func_8001292C, 3, R | B},
        {0xC01B, func_80013474, 4, B},     {0xC01C, func_80012798, 5, R | B}, {0xC01D, func_800129FC, 3, R | B},
        {0xC01E, func_80012E7C, 6, R | B}, {0xC01F, func_80013398, 3, R | B}, {0xC020, func_80013624, 4, F | B},
        {0xC021, func_800139B8, 1, F | B}, {0xC022, func_80013AFC, 7, L | B}, {0xC025, func_80013F04, 3, B},
        {0xC026, func_800140D8, 5, B},     {0xC027, func_80014228, 4, B},     {0xC028, func_80015C30, 7, 0},
        {0xC029, func_800145D4, 5, B},     {0xC02C, func_80015D74, 3, 0},     {0xC02D, func_80014A80, 4, L | B},
        {0xC030, func_80013C90, 8, B},     {0xC031, func_80013FEC, 4, B},
    };
    // The flag has to be there before set_up(0x8004), because the set-up of an object without it
    // is left undone and the layer check would then test the wrong thing.
    LayerObjects(rdram, 4)[GfxObject::flags] = gfx_flag::kLayer;
    const uint32_t layer = set_up(0x8004), bare = make(9);
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.op);
        // A new figure for each row, since handlers such as 0xC010 and 0xC012 change the one they
        // are given.
        const uint32_t figure = set_up(5);
        auto words_for = [&](uint32_t a, uint32_t n) {
            std::vector<uint16_t> w(n, 0);
            // The short case of the one-word 0xC021 asks for 0 words, and w[0] would then be out
            // of range.
            if (n == 0) return w;
            w[0] = r.op;
            if (n > 1) w[1] = static_cast<uint16_t>(act(a)[EventActor::id].get());
            return w;
        };
        // A refused command must still use up its words, or the next one would be read from the
        // middle of it. For 0xC002 one word short, 5 words are queued, the cursor moves by 5, v0
        // is -1 and last_command keeps the -1 written here. For an accepted command without R only
        // the cursor and the empty ring are checked.
        auto check = [&](uint32_t a, uint32_t n, bool refused, const char* what) {
            SCOPED_TRACE(what);
            act(a)[EventActor::last_command] = int16_t{-1};
            const float before = act(a)[EventActor::read_cursor];
            const int32_t v0 = command(r.handler, a, words_for(a, n));
            EXPECT_EQ(act(a)[EventActor::read_cursor] - before, static_cast<float>(n));
            EXPECT_EQ(unread(a), 0.0f);
            if (refused) {
                EXPECT_EQ(v0, -1);
                EXPECT_EQ(act(a)[EventActor::last_command], -1);
            } else if ((r.who & R) != 0) {
                EXPECT_EQ(static_cast<uint16_t>(act(a)[EventActor::last_command].get()), r.op);
            }
        };
        check(figure, r.words, (r.who & F) != 0, "sprite figure");
        check(figure, r.words - 1, true, "short");
        if ((r.who & L) != 0) check(layer, r.words, true, "layer object");
        check(bare, r.words, (r.who & (B | F)) != 0, "no body");
        if ((r.who & (B | F)) != 0) {
            // A refusal must not leave a body behind.
            EXPECT_EQ(act(bare)[EventActor::body], 0u);
        }
        run(func_8000D74C, {figure});
        if (act(bare)[EventActor::body] != 0u) {  // 0xC002 and 0xC018 made one: start bare again
            run(func_8000D74C, {bare});
            // `bare` is used again by the following rows, so the new actor has to land at the same
            // address.
            ASSERT_EQ(make(9), bare);
        }
    }
}

TEST_F(ActorCommandsTest, FixedPointWords) {
    // Positive words are word / 256: 0x0180 is 384 / 256 = 1.5. Negative words with a low byte
    // follow the signed value, so 0xFE80 is -384 / 256 = -1.5. With a low byte of 0 the result is
    // one lower than that: 0xFF00 gives -2.0, where -256 / 256 is -1.0.
    const std::pair<uint16_t, float> rows[] = {{0x0180, 1.5f},  {0x0100, 1.0f},  {0x0080, 0.5f},        {0xFF00, -2.0f},
                                               {0xFE00, -3.0f}, {0xFE80, -1.5f}, {0xFFFF, -0.00390625f}, {0x0A80, 10.5f}};
    const uint32_t a = set_up(5);
    for (const auto& [word, value] : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << word);
        EXPECT_EQ(run_f(func_80014BD4, {uint32_t{word}}), value);
        EXPECT_EQ(fixed88(word), value);
        // One word scales both axes of both parts; the two checks below take a different axis from
        // each part.
        ASSERT_EQ(command(func_80013F04, a, {0xC025, 5, word}), 0);
        EXPECT_EQ(part(a, 0)[GfxObject::scale(0)], value);
        EXPECT_EQ(part(a, 1)[GfxObject::scale(1)], value);
    }
    ASSERT_EQ(command(func_80013FEC, a, {0xC031, 5, 0x0100, 0x0080}), 0);
    EXPECT_EQ(part(a, 1)[GfxObject::scale(0)], 1.0f);
    EXPECT_EQ(part(a, 1)[GfxObject::scale(1)], 0.5f);
    ASSERT_EQ(command(func_80012068, a, {0xC016, 5, 3, 0}), 0);
    EXPECT_EQ(part(a, 0)[GfxObject::scale(0)], 1.5f);  // the fixture's table: 0.5 per index
}

TEST_F(ActorCommandsTest, DrawingOrderSwapAndKey) {
    // The counts are read at set-up, so they are written first. Unequal counts show that the swap
    // reaches all three parts of one actor from the single part of the other.
    poke<uint8_t>(ActorPartCounts + 8, 3);
    poke<uint8_t>(ActorPartCounts + 12, 1);
    const uint32_t a = set_up(8), b = set_up(12);
    for (uint32_t i = 0; i < 3; ++i) part(a, i)[GfxObject::order_key] = 10;
    part(b)[GfxObject::order_key] = 40;
    ASSERT_EQ(command(func_800131F4, a, {0xC005, 8, 12}), 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(part(a, i)[GfxObject::order_key], 40);
    EXPECT_EQ(part(b)[GfxObject::order_key], 10);
    EXPECT_EQ(command(func_800131F4, a, {0xC005, 8, 77}), -1);  // no such actor
    EXPECT_EQ(part(a)[GfxObject::order_key], 40);
    // The key word is taken as unsigned: 0xFFFF is 65535, not -1.
    ASSERT_EQ(command(func_80013398, a, {0xC01F, 8, 0xFFFF}), 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(part(a, i)[GfxObject::order_key], 65535);
}

TEST_F(ActorCommandsTest, ViewFogAndProjectionWords) {
    const uint32_t view = set_up(kViewActorId);
    struct Row {
        uint16_t near, far;
        float want_near, want_far;
    };
    // Each distance is tested by itself. A near of 1200 falls back to its default while 999 is
    // kept, and a far of 1000 falls back while 500 is kept. The words are signed, so 0xFFF0 is
    // -16.
    const Row rows[] = {{1200, 500, kFogNearDefault, 500.0f}, {999, 1000, 999.0f, kFogFarDefault}, {0xFFF0, 20, -16.0f, 20.0f}};
    for (const Row& r : rows) {
        ASSERT_EQ(command(func_80015C30, view, {0xC028, r.near, r.far, 1, 2, 3, 0x1FF}), 0);
        EXPECT_EQ(act(view)[EventActor::fog_near], r.want_near);
        EXPECT_EQ(act(view)[EventActor::fog_far], r.want_far);
    }
    const View<GfxObject> self(rdram, view);
    EXPECT_EQ(self[GfxObject::colour(0)], 1);
    EXPECT_EQ(self[GfxObject::colour(2)], 3);
    // Alpha is stored as the full word, not cut to 255.
    EXPECT_EQ(self[GfxObject::alpha], 0x1FF);
    ASSERT_EQ(command(func_80015D74, view, {0xC02C, 0xFFF0, 300}), 0);
    EXPECT_EQ(ProjectionNear(rdram), -16);
    EXPECT_EQ(ProjectionFar(rdram), 300);
}

// ---- set-up, hand-off and release ----

TEST_F(ActorCommandsTest, SpriteFigureSetUp) {
    struct Row {
        int16_t z;
        uint16_t palette;
        float y;
        int32_t key;
        int16_t want_palette;
    };
    // With the y word at 20, the parts' y is 60 + 4z and their order key 60 - z: z = -5 gives 40
    // and 65, z = 70 gives 340 and -10. A palette word of 0xFFFF selects the default.
    const Row rows[] = {{10, 0xFFFF, 100.0f, 50, kDefaultPalette}, {-5, 7, 40.0f, 65, 7}, {70, 0xFFFF, 340.0f, -10, kDefaultPalette}};
    uint16_t id = 5;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.z);
        const uint32_t a = set_up(id, 100, 20, r.z, r.palette);
        EXPECT_NE(act(a)[EventActor::state] & actor_state::kSetUp, 0u);
        EXPECT_EQ(body(a)[EventActorBody::flags], 0);  // hidden until a motion starts
        EXPECT_EQ(body(a)[EventActorBody::kind], id);
        EXPECT_EQ(body(a)[EventActorBody::part_count], 2);
        EXPECT_EQ(body(a)[EventActorBody::palette], r.want_palette);
        EXPECT_EQ(act(a)[EventActor::last_command], static_cast<int16_t>(0xC002));
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(part(a, i)[GfxObject::pos(0)], 100.0f);
            EXPECT_EQ(part(a, i)[GfxObject::pos(1)], r.y);
            // The depth word ends up in y and the order key, so the part's own z stays 0.
            EXPECT_EQ(part(a, i)[GfxObject::pos(2)], 0.0f);
            EXPECT_EQ(part(a, i)[GfxObject::order_key], r.key);
            EXPECT_EQ(part(a, i)[GfxObject::flags], 0x0Cu);
            EXPECT_EQ(part(a, i)[GfxObject::cameraMask], 32);
        }
        ++id;
    }
}

TEST_F(ActorCommandsTest, MasterLayerAndViewSetUp) {
    const uint32_t master = set_up(kMasterActorId);
    EXPECT_NE(act(master)[EventActor::state] & actor_state::kSetUp, 0u);
    EXPECT_EQ(body(master)[EventActorBody::part_count], 1);
    EXPECT_EQ(body(master)[EventActorBody::parts], 0u);
    EXPECT_EQ(body(master)[EventActorBody::drawn_parts], 0);

    LayerObjects(rdram, 3)[GfxObject::flags] = gfx_flag::kLayer;
    const uint32_t layer = set_up(0x8003, 12, 34, 5, 9);
    // The body points at layer object 3 itself, id 0x8003 less 0x8000, and is shown at once,
    // unlike a sprite figure.
    EXPECT_EQ(body(layer)[EventActorBody::parts], LayerObjects.at(3));
    EXPECT_EQ(body(layer)[EventActorBody::flags], body_flag::kShown);
    EXPECT_EQ(LayerObjects(rdram, 3)[GfxObject::pos(0)], 12.0f);
    EXPECT_EQ(LayerObjects(rdram, 3)[GfxObject::pos(1)], 34.0f);
    EXPECT_EQ(LayerObjects(rdram, 3)[GfxObject::pos(2)], 5.0f);
    EXPECT_EQ(LayerObjects(rdram, 3)[GfxObject::palette_base], 9);
    // An object that is not a layer object: the body is there, but the set-up is not done.
    const uint32_t other = set_up(0x8005);
    EXPECT_EQ(act(other)[EventActor::state] & actor_state::kSetUp, 0u);
    EXPECT_EQ(body(other)[EventActorBody::parts], LayerObjects.at(5));

    const uint32_t view = set_up(kViewActorId, 0, 0, -500);
    // The viewpoint is its own part: the actor's record is read as a GfxObject.
    EXPECT_EQ(body(view)[EventActorBody::parts], view);
    EXPECT_EQ(View<GfxObject>(rdram, view)[GfxObject::pos(2)], -500.0f);
    EXPECT_EQ(act(view)[EventActor::fog_near], kFogNear);
    EXPECT_EQ(act(view)[EventActor::fog_far], 996.0f);
    EXPECT_EQ(View<GfxObject>(rdram, view)[GfxObject::alpha], 255);
}

// A model's node chain from its game-data entry list: the first node in the event heap, the
// others in the game heap.
TEST_F(ActorCommandsTest, ModelSetUpBuildsItsNodeChain) {
    constexpr uint32_t kEntries = 0x80360000u;
    // Slot 5 of the list table belongs to id 0x4005. The list holds models 3 and 4 and ends with
    // kModelEntryEnd in the first word of a third entry.
    poke<uint32_t>(ModelEntryLists + 4 * 5, kEntries);
    for (uint32_t i = 0; i < 2; ++i) {
        poke<int32_t>(kEntries + ModelEntry::kSize * i, static_cast<int32_t>(3 + i));
        poke<int32_t>(kEntries + ModelEntry::kSize * i + 4, -1);
        poke<float>(kEntries + ModelEntry::kSize * i + 0x20, 1.0f);
    }
    poke<int32_t>(kEntries + 2 * ModelEntry::kSize, kModelEntryEnd);
    const uint32_t pool = peek<uint32_t>(TempHeapBase.addr);
    const uint32_t a = set_up(0x4005);
    const uint32_t first = body(a)[EventActorBody::sprites];
    ASSERT_NE(first, 0u);
    const View<ModelNode> n1(rdram, first);
    EXPECT_EQ(n1[ModelNode::model], 3);
    EXPECT_EQ(n1[ModelNode::entry], kEntries);
    EXPECT_NE(n1[ModelNode::list], 0u);
    EXPECT_GE(first, pool);
    EXPECT_LT(first, pool + kEventHeapBytes);
    const uint32_t second = n1[ModelNode::next];
    ASSERT_NE(second, 0u);
    const View<ModelNode> n2(rdram, second);
    EXPECT_EQ(n2[ModelNode::model], 4);
    EXPECT_EQ(n2[ModelNode::entry], kEntries + ModelEntry::kSize);
    EXPECT_EQ(n2[ModelNode::next], 0u);
    EXPECT_FALSE(second >= pool && second < pool + kEventHeapBytes);
}

TEST_F(ActorCommandsTest, WorldObjectFigureAndHandOff) {
    // Only made, not set up: 0xC018 has to create the body that is read below.
    const uint32_t a = make(7);
    ASSERT_EQ(command(func_800124B8, a, {0xC018, 7, 30, 0}), 0);
    const View<WorldObject> w(rdram, body(a)[EventActorBody::bound]);
    EXPECT_EQ(w[WorldObject::kind], 5);
    EXPECT_EQ(w[WorldObject::areaId1], 3);
    EXPECT_EQ(w[WorldObject::areaId2], 1);
    EXPECT_EQ(w[WorldObject::x], 30.0f);
    EXPECT_EQ(w[WorldObject::y], 40.0f);

    // 0xC010 with words 2 and 3 zero hands the figure over relative to the first layer.
    const uint32_t f = set_up(50, 200, 0, 0, 4);
    LayerObjects(rdram, 0)[GfxObject::pos(0)] = 50.0f;
    body(f)[EventActorBody::drawn_parts] = 2;
    // The behaving actors' slots 0-7, all free: sprite set 1 takes the first for the character.
    for (uint32_t s = 0; s < 8; ++s) {
        BehaviourActorSlots(rdram, s) = 0x80361000u + BehaviourActor::kSize * s;
        View<BehaviourActor>(rdram, BehaviourActorSlots(rdram, s))[BehaviourActor::flags] = uint64_t{0};
    }
    // Word 1 is the sprite set here, not the actor's id; the words still reach actor 50 because
    // command() queues them by the id in the actor.
    ASSERT_EQ(command(func_80012164, f, {0xC010, 1, 0, 0}), 0);
    EXPECT_EQ(part(f)[GfxObject::pos(0)], 150.0f);
    EXPECT_EQ(body(f)[EventActorBody::bound], 0x80361000u);
    EXPECT_NE(body(f)[EventActorBody::flags] & body_flag::kActing, 0);
    EXPECT_EQ(body(f)[EventActorBody::held_order_key], part(f)[GfxObject::order_key]);
    const View<BehaviourActor> b(rdram, 0x80361000u);
    EXPECT_EQ(CharacterObject(rdram), b.addr());
    EXPECT_EQ(b[BehaviourActor::gfx_objects], body(f)[EventActorBody::parts]);
    EXPECT_EQ(b[BehaviourActor::sprite_set], 1);
    EXPECT_EQ(b[BehaviourActor::motion_result], 2) << "the parts it leaves drawn";
    EXPECT_TRUE(actor_flag_set(b, actor_flag::kMirrored)) << "facing";
    EXPECT_TRUE(actor_flag_set(b, 1ull << 5)) << "mode of a motion attribute 0";
    EXPECT_EQ(b[BehaviourActor::motion_mode], 4u) << "palette";
    // No behaving actor could be taken: the figure stays.
    for (uint32_t s = 0; s < 8; ++s) set_actor_flags(View<BehaviourActor>(rdram, BehaviourActorSlots(rdram, s)), actor_flag::kInUse);
    const uint32_t g = set_up(51);
    ASSERT_EQ(command(func_80012164, g, {0xC010, 51, 1, 2}), 0);
    EXPECT_EQ(body(g)[EventActorBody::bound], 0u);
    EXPECT_EQ(body(g)[EventActorBody::flags] & body_flag::kActing, 0);
}

// The area's run walked by its links: a bound object that is not 40 bytes after the run's
// first node is deleted, and a held object that lies there is not.
TEST_F(ActorCommandsTest, ReleaseDeletesTheBoundObjectOfAScatteredRun) {
    // The last two arguments are floats, passed as their bit patterns because the argument list
    // holds integers.
    auto create = [&](int16_t a, int16_t b, int16_t kind) {
        return static_cast<uint32_t>(run(func_800298A4, {int32_t{a}, int32_t{b}, int32_t{kind}, float_bits(1.0f), float_bits(2.0f)}));
    };
    // The order of creation fixes the layout: the held object fills the place right after the
    // first, which pushes the second two sizes away. Only the two objects of area 3, 1 count
    // towards the run.
    const uint32_t first = create(3, 1, 5), held = create(kHeldArea, 0, 6), second = create(3, 1, 5);
    ASSERT_EQ(held, first + WorldObject::kSize);
    ASSERT_EQ(second, first + 2 * WorldObject::kSize);
    ASSERT_EQ(AreaObjectCount(rdram), 2);
    ASSERT_EQ(AreaObjectList(rdram), first);
    // The result is 1 for an object found by following the run's links and 0 for the held object
    // and for null. The second object counts although it is not next to the first.
    EXPECT_EQ(run(func_80014B5C, {second}), 1);
    EXPECT_EQ(run(func_80014B5C, {held}), 0);
    EXPECT_EQ(run(func_80014B5C, {first}), 1);
    EXPECT_EQ(run(func_80014B5C, {0u}), 0);

    const uint32_t lent = set_up(7), figure = set_up(8);
    body(lent)[EventActorBody::bound] = held;
    ASSERT_EQ(command(func_800123AC, lent, {0xC012, 7, 0}), 0);
    EXPECT_NE(body(lent)[EventActorBody::flags] & body_flag::kReleased, 0);
    EXPECT_EQ(View<WorldObject>(rdram, held)[WorldObject::kind], 6);
    body(figure)[EventActorBody::bound] = second;
    ASSERT_EQ(command(func_800123AC, figure, {0xC012, 8, 0}), 0);
    // Kind 0 shows the object was deleted, and the run's count drops from 2 to 1.
    EXPECT_EQ(View<WorldObject>(rdram, second)[WorldObject::kind], 0);
    EXPECT_EQ(AreaObjectCount(rdram), 1);
    EXPECT_EQ(body(figure)[EventActorBody::bound], second);  // kept, as the figure had it
    // A kind above 41 only marks the figure.
    const uint32_t big = set_up(50);
    body(big)[EventActorBody::bound] = first;
    ASSERT_EQ(command(func_800123AC, big, {0xC012, 50, 0}), 0);
    EXPECT_EQ(View<WorldObject>(rdram, first)[WorldObject::kind], 5);
}

}  // namespace
