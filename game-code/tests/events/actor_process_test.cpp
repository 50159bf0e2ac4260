#include "events/actor_test_support.h"
#include "game/behaviour/behaviour_actors.h"

using namespace game;
using namespace game::testing;

namespace {

class ActorProcessTest : public ActorTest {
protected:
    // A script context whose wait status an actor's watched action releases.
    uint32_t script_waiting() {
        const uint32_t c = temp_alloc(ScriptContext::kSize);
        EventScriptContext(rdram) = c;
        View<ScriptContext>(rdram, c)[ScriptContext::status] = script_status::kWaitSet;
        return c;
    }
    uint16_t script_status_now() { return View<ScriptContext>(rdram, EventScriptContext(rdram))[ScriptContext::status]; }
};

// A ring holding set-up, motion and a watched action: one update runs the set-up and the
// motion and ends its pass after the action; the command behind it waits.
TEST_F(ActorProcessTest, SetUpMotionAndActionRunInOneUpdate) {
    poke<uint8_t>(ActorPartCounts + 5, 1);
    sprites.one_part(0x00050001u, {sprite_test::show(1, 4), sprite_test::show(2, 4)});
    use_rom(rom);
    const uint32_t a = make(5);
    queue(5, {0xC002, 5, 100, 20, 10, 0xFFFF, 0xC003, 5, 1, 0, 0, 0xFFFF, 0xC00A, 0xE000, 5, 10, 0xC01F, 5, 77});
    EXPECT_EQ(update(a), 0);
    EXPECT_NE(act(a)[EventActor::state] & actor_state::kSetUp, 0u);
    EXPECT_EQ(body(a)[EventActorBody::flags] & (body_flag::kAnimating | body_flag::kShown), body_flag::kAnimating | body_flag::kShown);
    EXPECT_EQ(body(a)[EventActorBody::action], 0xE000);
    EXPECT_NE(act(a)[EventActor::state] & actor_state::kBusy, 0u);
    EXPECT_EQ(unread(a), 3.0f);
    EXPECT_NE(part(a)[GfxObject::order_key], 77);
    // A second 0xC002 is held at the read cursor, every pass.
    body(a)[EventActorBody::action] = uint16_t{0};
    queue(5, {0xC002, 5, 0, 0, 0, 0xFFFF});
    EXPECT_EQ(update(a), -1);
    EXPECT_EQ(part(a)[GfxObject::order_key], 77);
    EXPECT_EQ(unread(a), 6.0f);
    EXPECT_EQ(update(a), -1);
    EXPECT_EQ(unread(a), 6.0f);
}

// While the action is pending no command runs; in the frame whose step finishes it the queued
// command runs. A counted action gives back its count.
TEST_F(ActorProcessTest, CommandsWaitForTheActionAndRunInTheFrameItEnds) {
    const uint32_t a = set_up(6);
    FrameStep(rdram) = 2.0f;
    act(a)[EventActor::limited_outstanding] = 1.0f;  // as the script counts it
    queue(6, {0xC027, 0xE000, 6, 2, 0xC01F, 6, 77});
    update(a);
    EXPECT_NE(act(a)[EventActor::state] & actor_state::kCounted, 0u);
    const int32_t timers[] = {1, 2};
    for (int32_t t : timers) {
        update(a);
        EXPECT_EQ(body(a)[EventActorBody::timer], static_cast<float>(t));
        EXPECT_EQ(unread(a), 3.0f);
        EXPECT_NE(part(a)[GfxObject::order_key], 77);
    }
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::action], 0);
    EXPECT_EQ(unread(a), 0.0f);
    EXPECT_EQ(part(a)[GfxObject::order_key], 77);
    EXPECT_EQ(act(a)[EventActor::limited_outstanding], 0.0f);
    EXPECT_EQ(act(a)[EventActor::state] & actor_state::kCounted, 0u);
}

// A world-object figure runs its commands every frame, whatever its action, and is neither
// stepped nor moved nor drawn by the actor.
TEST_F(ActorProcessTest, WorldObjectFigureOnlyRunsCommands) {
    const uint32_t a = make(7);
    queue(7, {0xC018, 7, 30, 0});
    update(a);
    const uint32_t object = body(a)[EventActorBody::bound];
    ASSERT_NE(object, 0u);
    const View<WorldObject> w(rdram, object);
    EXPECT_EQ(w[WorldObject::kind], 5);
    EXPECT_EQ(w[WorldObject::x], 30.0f);
    EXPECT_EQ(w[WorldObject::y], kGround);
    EXPECT_EQ(act(a)[EventActor::state] & actor_state::kSetUp, 0u);
    body(a)[EventActorBody::flags] = static_cast<uint16_t>(body_flag::kShown | body_flag::kFading);
    body(a)[EventActorBody::alpha] = 100.0f;
    body(a)[EventActorBody::alpha_speed] = 5.0f;
    queue(7, {0xC00A, 0xE000, 7, 100});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::action], 0xE000);
    queue(7, {0xC015, 7, 0x0200, 0, 0});
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::velocity(0)], 2.0f);
    EXPECT_EQ(body(a)[EventActorBody::timer], 0.0f);
    EXPECT_EQ(body(a)[EventActorBody::alpha], 100.0f);
}

// Removal at the start of the update, by id range.
TEST_F(ActorProcessTest, RemovalsByIdRange) {
    LayerObjects(rdram, 3)[GfxObject::flags] = gfx_flag::kLayer;
    struct Row {
        uint16_t id;
        bool retire, release, freed;
    };
    const Row rows[] = {{9, false, true, true}, {0x9000, false, true, true}, {0x8003, true, false, true}, {0x4002, false, true, false}, {0x8004, false, false, false}};
    LayerObjects(rdram, 4)[GfxObject::flags] = gfx_flag::kLayer;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.id);
        if (r.id == 0x9000) poke<uint8_t>(ActorPartCounts + 0x9000, 1);
        const uint32_t a = set_up(r.id);
        ASSERT_NE(act(a)[EventActor::body], 0u);
        if (r.release) body(a)[EventActorBody::flags] |= body_flag::kReleased;
        if (r.retire) act(a)[EventActor::state] |= actor_state::kRetired;
        queue(r.id, {0xC01F, r.id, 77});
        EXPECT_EQ(update(a), 0);
        if (r.freed) {
            EXPECT_EQ(act(a)[EventActor::flags], 0u);
            for (uint32_t i = 0; i < kEventActorSlotCount; ++i) EXPECT_NE(slot(i), a);
        } else {
            EXPECT_NE(act(a)[EventActor::body], 0u);
            if (r.id == 0x4002) {
                EXPECT_EQ(part(a)[GfxObject::alpha], 0);
                EXPECT_EQ(body(a)[EventActorBody::alpha], 0.0f);
            }
            EXPECT_EQ(part(a)[GfxObject::order_key], 77);
        }
    }
}

// The behaving actor finishes while the window is open: frame 2, the window closes, and the
// script waits on the window through action 0xE007.
TEST_F(ActorProcessTest, HandBackWithTheWindowOpen) {
    const uint32_t a = set_up(5);
    const uint32_t c = script_waiting();
    (void)c;
    body(a)[EventActorBody::flags] |= body_flag::kActing;
    // The behaving actor: in use and event-driven while it behaves.
    const View<BehaviourActor> behaving(rdram, 0x80360000u);
    behaving[BehaviourActor::flags] = actor_flag::kInUse | actor_flag::kPresent;
    behaving[BehaviourActor::motion_result] = int16_t{1};
    body(a)[EventActorBody::bound] = behaving.addr();
    body(a)[EventActorBody::held_order_key] = 33;
    MessageRestState(rdram) = 1;  // closing takes frames
    ASSERT_EQ(run(func_80031874), 0);
    ASSERT_NE(run(func_80031AC8), -2);
    EXPECT_EQ(update(a), 0);
    EXPECT_NE(body(a)[EventActorBody::flags] & body_flag::kActing, 0);  // still busy
    clear_actor_flags(behaving, static_cast<uint32_t>(actor_flag::kInUse | actor_flag::kPresent));
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(body(a)[EventActorBody::flags] & body_flag::kActing, 0);
    EXPECT_EQ(body(a)[EventActorBody::bound], 0u);
    EXPECT_EQ(body(a)[EventActorBody::drawn_parts], 1);
    EXPECT_EQ(part(a, 0)[GfxObject::order_key], 33);
    EXPECT_EQ(part(a, 1)[GfxObject::order_key], 33);
    EXPECT_NE(MessageWindowState(rdram), window_state::kReady);
    ASSERT_NE(run(func_80031AC8), -2);  // still closing
    EXPECT_EQ(body(a)[EventActorBody::action], 0xE007);
    EXPECT_NE(act(a)[EventActor::state] & actor_state::kBusy, 0u);
    EXPECT_EQ(script_status_now() & script_status::kWaitSet, script_status::kWaitSet);
    MessageWindowState(rdram) = 0;
    update(a);
    EXPECT_EQ(body(a)[EventActorBody::action], 0);
    EXPECT_EQ(act(a)[EventActor::state] & actor_state::kBusy, 0u);
    EXPECT_EQ(script_status_now() & script_status::kWaitSet, 0);
}

// A word no handler takes is counted and consumed; the pass goes on to the next command.
TEST_F(ActorProcessTest, UnhandledWordsAreCountedAndConsumed) {
    const uint32_t a = set_up(5);
    EventCounter(rdram) = 0u;
    queue(5, {0xC006, 0x1234, 0xC01F, 5, 77, 0xC02A});
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(EventCounter(rdram), 3u);
    EXPECT_EQ(part(a)[GfxObject::order_key], 77);
    EXPECT_EQ(unread(a), 0.0f);
}

}  // namespace
