/*
 * Runs func_8004DEA4, the logic call these tests step by hand, on emulated memory and reads back
 * what it leaves in area ids, actor flags, parameters, timers, music state and graphics objects. A
 * test first builds the scene with sprites, regions and actors, then writes the globals and flags,
 * calls logic() and compares. Rows of a table share one memory, so each row rewrites the state
 * that the row before may have changed. The bob test calls its routine directly instead of going
 * through logic().
 */
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/audio/music.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/graphics/gfx_objects.h"
#include "game/loops/area_entry.h"
#include "game/system/scheduler_clients.h"

using namespace game;
using sprite_test::show;
using Actor = View<BehaviourActor>;

namespace {

// Region kinds, passed as the fifth value of a region: the exit tests use 0x0100, the wall tests
// 0x0200.
constexpr uint16_t kKind1 = 0x0100, kWall = 0x0200;

// Starts every test with the character's actor in place, a hit box reaching 5 to each side of its
// centre, no regions, and equal current and next areas. Tests add the regions they need.
class LogicTest : public FrameTest {
protected:
    LogicTest() {
        sprites({{sprite_id(1, 171), 0, 1, {boxed(1, 1, 200)}},
                 {sprite_id(1, 30), 0, 1, {boxed(1, 1, 200)}},
                 {sprite_id(1, 152), 0, 1, {boxed(1, 1, 200)}},
                 {sprite_id(40, 1), 0, 2, {show(1, 200)}}});
        box_set(1, {{{{-5, -5, 5, 5}}, {}, {}, {}}});
        actor(0, 1);
        // Area (4, 4) in both ids, without bit 0x8000 in the next one, means that no area change
        // is pending. An exit would otherwise be ignored.
        CurrentAreaId.set(rdram, 4, 4);
        NextAreaId.set(rdram, 4, 4);
        regions({});
    }
    void motion(int32_t m) { run(func_8004EF90, {m, 1, 0, 0}); }
    void logic() { run(func_8004DEA4); }
};

TEST_F(LogicTest, ExitsOfTheCharacter) {
    struct Row {
        const char* what;
        int16_t a, b;
        float x;
        // The sign selects which half of the checks below applies to the row: an event start or an
        // area change.
        int16_t event;  // -1: the exit's own target
    };
    const Row rows[] = {
        {"(2, 89) left of the centre starts event 30", 2, 89, -10.0f, 30},
        {"(2, 89) at x 0.0 takes the exit's target", 2, 89, 0.0f, -1},
        {"(2, 42) right of the centre starts event 31", 2, 42, 10.0f, 31},
        {"(2, 42) left of it takes the exit's target", 2, 42, -10.0f, -1},
        {"another area takes the exit's target", 4, 4, -10.0f, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both outcomes write to an area id, so the two ids, the event number and the placement
        // mode are all set again for each row.
        CurrentAreaId.set(rdram, r.a, r.b);
        NextAreaId.set(rdram, r.a, r.b);
        EventNumber(rdram) = int16_t{-1};
        CharacterPlacementMode(rdram) = uint8_t{0};
        // The region spans x -160 to 160, so the character is inside it at -10, 0 and 10 alike and
        // only the side of the centre decides. The values 7, 3 and 0x0105 come back in the checks
        // of the target.
        regions({{-160, -120, 160, 120, kKind1, 7, 3, 0x0105}});
        const Actor c = character();
        c[BehaviourActor::x] = r.x;
        motion(171);
        // Written after motion() so that logic() sees exactly these flags, whatever the motion
        // call left there.
        c[BehaviourActor::flags] = actor_flag::kActive | actor_flag::kAtPlace | actor_flag::kParkedAtExit;
        logic();
        if (r.event >= 0) {
            EXPECT_EQ(EventNumber(rdram), r.event);
            // An event marks the current area instead of requesting a new one: 2 becomes 0x8002.
            // Bit 0x8000 makes a 16-bit id negative, so both sides are compared unsigned.
            EXPECT_EQ(static_cast<uint16_t>(CurrentAreaId.a(rdram)), static_cast<uint16_t>(r.a | 0x8000));
            EXPECT_TRUE(NextAreaId.is(rdram, r.a, r.b));
            EXPECT_EQ(CharacterPlacementMode(rdram), 0);
            continue;
        }
        EXPECT_EQ(EventNumber(rdram), -1);
        EXPECT_TRUE(CurrentAreaId.is(rdram, r.a, r.b));
        // The exit's 7 and 3 arrive with bit 0x8000 added, as a pending request. The entry index
        // keeps the whole 0x0105, while the entry point takes its low byte, 0x05.
        EXPECT_EQ(static_cast<uint16_t>(NextAreaId.a(rdram)), 0x8007);
        EXPECT_EQ(static_cast<uint16_t>(NextAreaId.b(rdram)), 0x8003);
        EXPECT_EQ(AreaEntryIndex(rdram), 0x0105);
        EXPECT_EQ(CharacterEntryPoint(rdram), 0x05);
        EXPECT_EQ(CharacterPlacementMode(rdram), 1);
        EXPECT_EQ(CharacterStartMotion(rdram), 171);
        // Taking the exit uses up the park flag, in contrast to the current area id, which stays
        // as it was.
        EXPECT_FALSE(actor_flag_set(c, actor_flag::kParkedAtExit));
        EXPECT_EQ(View<RegionHit>(rdram, LastAreaHit)[RegionHit::value1], 7);
    }
}

// Each row after the first breaks one condition for leaving, or arrives with a request pending,
// and must keep the exit from posting its target.
TEST_F(LogicTest, ExitsNeedTheCharacterAtAPlaceAndOnItsWay) {
    struct Row {
        const char* what;
        int32_t motion;
        uint64_t flags;
        bool leaves;
    };
    for (const Row& r : {Row{"parked at the exit", 30, actor_flag::kAtPlace | actor_flag::kParkedAtExit, true},
                         Row{"motion 172 without the park", 30, actor_flag::kAtPlace, false},
                         Row{"not at a place", 171, actor_flag::kParkedAtExit, false},
                         Row{"wall tests skipped", 171, actor_flag::kAtPlace | actor_flag::kWallsOff, false},
                         Row{"an area request already pending", -1, actor_flag::kAtPlace | actor_flag::kParkedAtExit, false}}) {
        SCOPED_TRACE(r.what);
        NextAreaId.set(rdram, 4, 4);
        // A motion of -1 stands for the pending row: the next area already holds 0x8005, and
        // motion 171 is used further down. The exit must not overwrite that request with 0x8007.
        if (r.motion < 0) NextAreaId.set(rdram, static_cast<int16_t>(0x8005), static_cast<int16_t>(0x8005));
        regions({{-160, -120, 160, 120, kKind1, 7, 3, 1}});
        motion(r.motion < 0 ? 171 : r.motion);
        character()[BehaviourActor::flags] = actor_flag::kActive | r.flags;
        logic();
        EXPECT_EQ(static_cast<uint16_t>(NextAreaId.a(rdram)) == 0x8007, r.leaves);
    }
}

TEST_F(LogicTest, WallsSetTheBumpOnTheSideFaced) {
    struct Row {
        const char* what;
        int32_t motion;
        bool mirrored;
        bool bump;
    };
    // The wall's box lies right of the character's centre.
    for (const Row& r : {Row{"facing it", 30, false, true}, Row{"facing away", 30, true, false}, Row{"motion 152 never bumps", 152, false, false}}) {
        SCOPED_TRACE(r.what);
        regions({{3, -20, 20, 20, kWall}});
        motion(r.motion);
        character()[BehaviourActor::flags] = actor_flag::kActive | (r.mirrored ? actor_flag::kMirrored : 0);
        // An index of -1 beforehand proves that the 0 read afterwards was written by this call.
        // The wall is recorded as hit in every row, even where no bump is set.
        View<RegionHit>(rdram, LastAreaHit)[RegionHit::index] = int16_t{-1};
        logic();
        EXPECT_EQ(actor_flag_set(character(), actor_flag::kBump), r.bump);
        EXPECT_EQ(View<RegionHit>(rdram, LastAreaHit)[RegionHit::index], 0);
    }
}

// Drawn in one frame, the character's parts project in the next: the wall's push-out moves it
// off the wall, its parts with it at the drawing.
TEST_F(LogicTest, WallPushesTheCharacterOut) {
    motion(30);
    character()[BehaviourActor::flags] = actor_flag::kActive;
    // The change of buffer index from 0 to 1 between the two calls makes them two frames. The
    // first call runs without a wall, so the parts are drawn at the starting position.
    GfxBufferIndex(rdram) = 0;
    logic();
    GfxBufferIndex(rdram) = 1;
    // At x 0 the box reaches 5 and the wall begins at 3, an overlap of 2, which is why x ends at
    // -2. The vertical position must not move.
    regions({{3, -20, 20, 20, kWall}});
    logic();
    EXPECT_EQ(character()[BehaviourActor::x], -2.0f) << "the box's high edge (5) onto the wall's low edge (3)";
    EXPECT_EQ(character()[BehaviourActor::y], 0.0f);
    EXPECT_EQ(View<GfxObject>(rdram, character()[BehaviourActor::gfx_objects])[GfxObject::pos(0)], -2.0f);
    EXPECT_TRUE(actor_flag_set(character(), actor_flag::kBump));
}

// The clock is parameter 31, advanced by the whole part of the frame step. Parameters 24 to 27
// lose 1 in calls where it stands on 32 or 64, but not at 30, 31 or 33.
TEST_F(LogicTest, ParameterClockAndTimers) {
    struct Row {
        const char* what;
        float step;
        int16_t clock;
        uint64_t flags;
        int16_t clock_after;
        bool decays;
        int32_t timer_after;
    };
    const Row rows[] = {
        {"a step of 0.9 moves nothing", 0.9f, 30, 0, 30, false, 100},
        {"2 from 30 reaches 32: decay", 2.0f, 30, 0, 32, true, 98},
        {"3 from 30 passes 32 by", 3.0f, 30, 0, 33, false, 97},
        {"held at 32 by flag 0x1000: decay every call", 1.0f, 32, actor_flag::kClockHeld, 32, true, 99},
        {"held by flag 0x40000000", 1.0f, 64, actor_flag::kClockHeldB, 64, true, 99},
        {"held by high-word bit 0x8", 1.0f, 31, actor_flag::kClockHeldHigh, 31, false, 99},
        {"0.9 at 32: the clock stands, the decay goes on", 0.9f, 32, 0, 32, true, 100},
    };
    CurrentAreaId.set(rdram, 1, 1);
    NextAreaId.set(rdram, 1, 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameStep(rdram) = r.step;
        param(31) = r.clock;
        // The four values probe the limits of the decay: 500 and 699 drop by 1, while 700 and 0
        // stay. A parameter at 700 is thus exempt and one at 0 cannot go negative.
        param(24) = int16_t{500};
        param(25) = int16_t{700};
        param(26) = int16_t{0};
        param(27) = int16_t{699};
        IdleActivityTimer(rdram) = 100;
        StepWaitTimer(rdram) = 0;
        // Without a hold flag the clock moves by the step. With one it stands, yet the idle timer
        // still counts down, as 100 to 99 shows.
        character()[BehaviourActor::flags] = actor_flag::kInUse | r.flags;
        logic();
        EXPECT_EQ(param(31), r.clock_after);
        EXPECT_EQ(param(24), r.decays ? 499 : 500);
        EXPECT_EQ(param(25), 700);
        EXPECT_EQ(param(26), 0);
        EXPECT_EQ(param(27), r.decays ? 698 : 699);
        EXPECT_EQ(IdleActivityTimer(rdram), r.timer_after);
        EXPECT_EQ(StepWaitTimer(rdram), 0) << "0 stays 0";
    }
    // The counter's copy is capped at 30000, read unsigned.
    for (uint32_t v : {30000u, 30001u, 0x80000000u}) {
        // Read as signed, 0x80000000 would be negative and slip under the cap, so this value tells
        // the two readings apart.
        CounterTotal(rdram) = static_cast<int32_t>(v);
        logic();
        EXPECT_EQ(param(34), v == 30000u ? 30000 : 30000);
    }
    // Below the cap the total is copied unchanged.
    CounterTotal(rdram) = 1234;
    logic();
    EXPECT_EQ(param(34), 1234);
    // The timers stop at 0; with state bit 0x40 they stand.
    FrameStep(rdram) = 5.0f;
    // A step of 5 is larger than either timer, so a plain subtraction would leave -2 and -3.
    IdleActivityTimer(rdram) = 3;
    StepWaitTimer(rdram) = 2;
    logic();
    EXPECT_EQ(IdleActivityTimer(rdram), 0);
    EXPECT_EQ(StepWaitTimer(rdram), 0);
    GameStateFlags(rdram) = int16_t{0x40};
    // With a step of 5, running timers would give 25 here and a running clock 8, so unchanged
    // values prove the stop. The last table row left no hold flag on the character.
    IdleActivityTimer(rdram) = 30;
    param(31) = int16_t{3};
    logic();
    EXPECT_EQ(IdleActivityTimer(rdram), 30);
    EXPECT_EQ(param(31), 3);
    // Outside the clock's areas it stands too.
    GameStateFlags(rdram) = int16_t{0};
    // State bit 0x40 is cleared first, so the area alone is what holds the clock at 3.
    CurrentAreaId.set(rdram, 2, 2);
    logic();
    EXPECT_EQ(param(31), 3);
}

// The change starts at a parameter value of 50 in this area, then walks through states 1, 2 and 3
// back to 0, one logic() call at a time.
TEST_F(LogicTest, MusicChangeOfArea12_9) {
    CurrentAreaId.set(rdram, 12, 9);
    NextAreaId.set(rdram, 12, 9);
    param(36) = int16_t{49};
    logic();
    EXPECT_EQ(BgmSequenceState(rdram), 0u) << "49 starts nothing";
    param(36) = int16_t{50};
    std::vector<std::pair<int, uint32_t>> changes;
    uint32_t state = BgmSequenceState(rdram);
    // 400 calls go past the last change at call 313, so a further start or step in the remaining
    // calls would show up as an extra entry.
    for (int call = 0; call < 400; ++call) {
        logic();
        if (call == 5) CurrentAreaId.set(rdram, 3, 3);  // the steps run on in any area
        if (BgmSequenceState(rdram) != state) {
            state = BgmSequenceState(rdram);
            // Storing the call number with the new state checks order and duration together: state
            // 1 lasts 61 calls, state 2 lasts 241 and state 3 lasts 11.
            changes.push_back({call, state});
            if (state == 2) { EXPECT_EQ(CurrentBgmId(rdram), 34); }
            if (state == 0) { EXPECT_EQ(CurrentBgmId(rdram), 22); }
        }
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, uint32_t>>{{0, 1}, {61, 2}, {302, 3}, {313, 0}}));
    // Flag 161 now set: it never starts again.
    CurrentAreaId.set(rdram, 12, 9);
    logic();
    EXPECT_EQ(BgmSequenceState(rdram), 0u);
}

TEST_F(LogicTest, BlinkingActorDrawnEverySecondFrame) {
    const Actor a = actor(3, 40, 0.0f, 0.0f);
    run(func_8004F3E8, {a.addr(), 40, 1, 1, 0});
    a[BehaviourActor::flags] = actor_flag::kActive | actor_flag::kBlink;
    // A nonzero shift makes a stray addition visible: the second frame would give 27 instead of
    // 20.
    AreaLayerShift(rdram) = 7.0f;
    std::vector<float> drawn;
    for (int frame = 1; frame <= 6; ++frame) {
        // The actor moves in every frame, including those it is not drawn in, so a kept position
        // differs from the current one.
        a[BehaviourActor::x] = static_cast<float>(10 * frame);
        logic();
        drawn.push_back(View<GfxObject>(rdram, a[BehaviourActor::gfx_objects])[GfxObject::pos(0)]);
    }
    // The counter goes 1, 2, ...: drawn at the even ones, the last position kept between; the
    // shift is added only while the part is registered.
    EXPECT_EQ(drawn, (std::vector<float>{0.0f, 20.0f, 20.0f, 40.0f, 40.0f, 60.0f}));
    EXPECT_FALSE(actor_flag_set(a, actor_flag::kStepped));
}

TEST_F(LogicTest, PartsTakeTheActorsPlacement) {
    const Actor a = actor(5, 40, 12.0f, -8.0f);
    run(func_8004F3E8, {a.addr(), 40, 1, 1, 0});
    a[BehaviourActor::flags] = actor_flag::kPresent | actor_flag::kStepped;
    a[BehaviourActor::z] = 3.0f;
    a[BehaviourActor::rotation] = 0.5f;
    a[BehaviourActor::alpha] = 0x12345678;
    a[BehaviourActor::order_key] = 44u;
    logic();
    // The result equals the number of parts, and the loop reads that many objects from consecutive
    // addresses, so a different count must end the test here.
    ASSERT_EQ(a[BehaviourActor::motion_result], 2);
    for (uint32_t k = 0; k < 2; ++k) {
        const View<GfxObject> g(rdram, a[BehaviourActor::gfx_objects] + kGfxObjectBytes * k);
        EXPECT_EQ(g[GfxObject::pos(0)], 12.0f);
        EXPECT_EQ(g[GfxObject::pos(1)], -8.0f);
        EXPECT_EQ(g[GfxObject::pos(2)], 3.0f);
        EXPECT_EQ(g[GfxObject::rot(2)], 0.5f);
        // Only the low 16 bits of the actor's 32-bit alpha reach the part.
        EXPECT_EQ(g[GfxObject::alpha], 0x5678);
        EXPECT_EQ(g[GfxObject::order_key], 44);
    }
    EXPECT_FALSE(actor_flag_set(a, actor_flag::kStepped)) << "cleared after drawing";
    // Each part goes to a draw list; with state bit 0x200 they are placed but not added.
    struct Row {
        int16_t state;
        int32_t added;
    };
    for (const Row& r : {Row{0, 2}, Row{0x200, 0}}) {
        SCOPED_TRACE(r.state);
        run(func_80099768);
        // Counted after the preceding call, so the difference holds only what logic() adds. The
        // two lists are summed because the test does not care which one a part joins.
        const int32_t before = DrawListCount1(rdram) + DrawListCount2(rdram);
        GameStateFlags(rdram) = r.state;
        // The rows give x 30 and 542. Had the second row kept the same x, a position left over
        // from the first would pass as a fresh placement.
        a[BehaviourActor::x] = 30.0f + static_cast<float>(r.state);
        logic();
        EXPECT_EQ(DrawListCount1(rdram) + DrawListCount2(rdram) - before, r.added);
        EXPECT_EQ(View<GfxObject>(rdram, a[BehaviourActor::gfx_objects])[GfxObject::pos(0)], a[BehaviourActor::x].get());
    }
    GameStateFlags(rdram) = int16_t{0};
}

TEST_F(LogicTest, StateBit2ChangesNothing) {
    logic();
    const int32_t random = RandomPerTenThousand(rdram), mille = RandomPerMille(rdram);
    EXPECT_GE(random, 0);
    EXPECT_LT(random, 10000);
    // Both numbers come from one draw, the second by integer division: 9999 gives 999.
    EXPECT_EQ(mille, random / 10);
    const uint32_t calls = BehaviourLogicCalls(rdram);
    GameStateFlags(rdram) = int16_t{0x2};
    IdleActivityTimer(rdram) = 50;
    for (int i = 0; i < 5; ++i) logic();
    // An unchanged call counter shows that the work was skipped, which an equal random number
    // alone could not prove.
    EXPECT_EQ(BehaviourLogicCalls(rdram), calls);
    EXPECT_EQ(RandomPerTenThousand(rdram), random);
    EXPECT_EQ(IdleActivityTimer(rdram), 50);
    GameStateFlags(rdram) = int16_t{0};
    logic();
    EXPECT_EQ(BehaviourLogicCalls(rdram), calls + 1);
}

TEST_F(LogicTest, BobOfTheCharacter) {
    // The curve's constants live in emulated memory and are replaced by round numbers, so that
    // phases can be followed by hand. Each is written in its own width, float or double.
    poke<float>(BobFinishFrom.addr, 1.0f);
    poke<double>(BobPhaseLimit.addr, 6.0);
    poke<double>(BobPhaseWrap.addr, 6.0);
    poke<double>(BobSineFactor.addr, 1.0);
    poke<double>(BobCosineOffset.addr, 0.0);
    poke<double>(BobCosineFactor.addr, 1.0);
    const Actor c = character();
    c[BehaviourActor::flags] = actor_flag::kActive;
    // Stopped with a phase above 5.0: back to 0.0, a y scale of exactly 1.0.
    c[BehaviourActor::facing] = 5.5f;
    run(func_8004ECA8, {c.addr()});
    EXPECT_EQ(c[BehaviourActor::facing], 0.0f);
    EXPECT_EQ(c[BehaviourActor::scale_y], 1.0f);
    // Started with 0 cycles left: down to -1 at the first wrap, then endless.
    set_actor_flags(c, actor_flag::kBob);
    c[BehaviourActor::counter] = 0;
    c[BehaviourActor::rate] = 2.0f;
    // At a rate of 2.0 three calls carry the phase from 0.0 to the wrap at 6.0 and back to 0.0,
    // taking one cycle off the counter.
    for (int i = 0; i < 3; ++i) run(func_8004ECA8, {c.addr()});
    EXPECT_EQ(c[BehaviourActor::counter], -1);
    EXPECT_EQ(c[BehaviourActor::facing], 0.0f);
    EXPECT_TRUE(actor_flag_set(c, actor_flag::kBob));
    // A cycle count reaching 0 stops it.
    c[BehaviourActor::counter] = 1;
    // The phase is at 0.0 again from the block above, so three more calls make exactly one cycle
    // and bring the counter from 1 to 0.
    for (int i = 0; i < 3; ++i) run(func_8004ECA8, {c.addr()});
    EXPECT_FALSE(actor_flag_set(c, actor_flag::kBob));
    // Other sprite sets do not bob.
    const Actor a = actor(2, 40);
    // The same phase that was reset to 0.0 for the character must survive untouched on an actor of
    // set 40.
    a[BehaviourActor::facing] = 5.5f;
    run(func_8004ECA8, {a.addr()});
    EXPECT_EQ(a[BehaviourActor::facing], 5.5f);
}

}  // namespace
