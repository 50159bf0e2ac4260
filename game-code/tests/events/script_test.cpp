/*
 * Runs event scripts inside the emulated guest memory and checks what they leave there. A test
 * writes a script as 16-bit words into a ROM image, starts it, which already runs its first frame,
 * then steps it frame by frame. Between frames it reads the script position, the wait flags, the
 * actors' command rings and the state of the music, sound, message window or screen transition
 * that a command drives. Tests of single commands skip the frame step and call the command runner
 * or the transition handler directly, but they still need an earlier start, because that creates
 * the script context.
 */
#include <cmath>
#include <functional>

#include "events/event_test_support.h"
#include "game/audio/evtq.h"
#include "game/audio/interface.h"
#include "game/audio/music.h"
#include "game/audio/seqplayer.h"
#include "game/audio/setup.h"
#include "game/audio/sfx.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/screen_state.h"
#include "game/residents/clip_rect_transition.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/residents/text_sprites.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;
using game::testing::be_words;
using game::testing::EventTest;
using game::testing::RomBuilder;

namespace {

// Scripts begin at this ROM offset, and position() counts 16-bit words from it, so a test that
// moves the script elsewhere has to work out its own distance.
constexpr uint32_t kScriptRom = 0x1000;
constexpr uint16_t kZ = 0x2000;

// Base of the script tests: an event pool, a Z button mask and helpers that start a script, step
// it and look at its context and actors. Actors and the context live in the pool, so laying it out
// comes before any start or spawn.
class ScriptTest : public EventTest {
protected:
    ScriptTest() {
        lay_out_pool();
        run(func_80028468);  // the world objects' pool and lists, which the held-object opcodes add to
        poke<uint16_t>(ButtonMask_Z.addr, kZ);
        // This offset enters the centre of the clip transitions: an x of 10 becomes 10 + 22 + 0.5
        // = 32.5, which the expected rectangles below rely on.
        poke<double>(kClipCentreOffset, 0.5);
    }

    // Starts a script; the start runs its first frame.
    int32_t start(const std::vector<uint16_t>& words) {
        // Each start puts a new ROM image in place, so the words of the script before are gone
        // while the context and the actors in guest memory carry over.
        RomBuilder rom(kRomSize);
        rom.bytes(kScriptRom, be_words(words));
        use_rom(rom);
        return run(func_800B55B0, {kScriptRom});
    }
    // Gives 0 while the script goes on and -1 on the frame after it has ended.
    int32_t frame() { return run(func_800B56F0); }
    // The context address is read anew on each call, so the view follows a context that was made
    // again. The pointer is 0 before the first successful start, and nothing may be read through
    // the view then.
    View<ScriptContext> context() { return View<ScriptContext>(rdram, peek<uint32_t>(EventScriptContext.addr)); }
    // The context holds a ROM byte offset and script words are two bytes, so the difference is
    // halved. After a start whose first command has two words the offset is 0x1004 and the
    // position is 2.
    uint32_t position() { return (context()[ScriptContext::rom] - kScriptRom) / 2; }
    uint16_t status() { return context()[ScriptContext::status]; }

    // find() gives 0 for an id that no actor has, and the view would then lie over address 0, so
    // the actor has to exist before this is used.
    View<EventActor> actor(uint16_t id) { return View<EventActor>(rdram, find(id)); }
    std::vector<uint16_t> ring_of(uint16_t id) {
        const View<EventActor> a = actor(id);
        std::vector<uint16_t> out;
        // The cursors are running word counts and only the index into the 128-word ring wraps:
        // from 126 to 130 the words come from places 126, 127, 0 and 1. Equal cursors give an
        // empty list, which the tests read as nothing queued.
        for (uint32_t i = static_cast<uint32_t>(a[EventActor::read_cursor]); i < static_cast<uint32_t>(a[EventActor::write_cursor]); ++i) {
            out.push_back(peek<uint16_t>(a[EventActor::ring] + 2 * (i % 128)));
        }
        return out;
    }
    // Gives an actor a body whose first part sits at (x, y).
    uint32_t give_body(uint16_t id, float x = 0.0f, float y = 0.0f) {
        // Room for two parts of 352 bytes each, though only the first gets a position here; the
        // band test fills in the second one itself.
        const uint32_t body = temp_alloc(EventActorBody::kSize), parts = temp_alloc(2 * 352);
        actor(id)[EventActor::body] = body;
        View<EventActorBody>(rdram, body)[EventActorBody::parts] = parts;
        poke<float>(parts + 0xCC, x);
        poke<float>(parts + 0xD0, y);
        return body;
    }
    // Registers a resident of `type` as the area entry does and gives its process.
    uint32_t register_resident(int32_t type) {
        // The registration has to succeed before the lookup of the process means anything. A
        // failure names the resident type and the test goes on, so callers also check the address
        // they get.
        EXPECT_EQ(run(func_80015E94, {type}), 0) << type;
        return static_cast<uint32_t>(run(func_80016074, {type}));
    }
    void unregister_resident(int32_t type) { run(func_80015FB4, {type}); }
};

TEST_F(ScriptTest, StartSpawnsTheMasterActorAndRunsTheFirstCommand) {
    ASSERT_EQ(start({0xC009, 0, 0xC009, 0}), 0);
    ASSERT_NE(find(kMasterActorId), 0u);
    // The script holds nothing but 0xC009 commands, so these six words come from the start itself:
    // one complete 0xC002 command carrying the master actor's own id.
    EXPECT_EQ(ring_of(kMasterActorId), (std::vector<uint16_t>{0xC002, 0xFFFF, 0, 0, 0, 0}));
    EXPECT_EQ(position(), 2u);
    EXPECT_EQ(status(), 0);
    // A second start keeps the context and the master actor, and resets the script.
    const uint32_t context_addr = peek<uint32_t>(EventScriptContext.addr), master = find(kMasterActorId);
    ASSERT_EQ(start({0xC009, 0}), 0);
    EXPECT_EQ(peek<uint32_t>(EventScriptContext.addr), context_addr);
    EXPECT_EQ(find(kMasterActorId), master);
}

TEST_F(ScriptTest, StartFailsWithoutMasterActorOrContext) {
    // Each slot gets a non-zero process address, so the spawn of the master actor finds no free
    // one and the start has to report -1.
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) poke<uint32_t>(EventActorSlots.at(i), ProcessTable.at(i));
    EXPECT_EQ(start({0xC009, 0}), -1);
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) poke<uint32_t>(EventActorSlots.at(i), 0u);
    poke<uint32_t>(EventScriptContext.addr, 0u);
    // The heap is set up again so that the tiny pool replaces the roomy one from the constructor.
    // With the context pointer at 0 the start must allocate, fails, and must leave the pointer at
    // 0.
    run(SysMem_HeapInit);
    lay_out_pool(16);  // no room even for the context
    EXPECT_EQ(start({0xC009, 0}), -1);
    EXPECT_EQ(peek<uint32_t>(EventScriptContext.addr), 0u);
}

TEST_F(ScriptTest, ARunOnGroupRunsInOneFrame) {
    ASSERT_EQ(start({0xC00B, 0xC018, 3, 0, 0, 0xC004, 3, 11, 0xC005, 3, 13, 0xC00C, 0xC009, 0, 0xC009, 0}), 0);
    EXPECT_EQ(position(), 12u);  // five commands in the start's frame
    // The group markers 0xC00B and 0xC00C reach no actor. Actor 3 is spawned by 0xC018 with that
    // whole command as its first entry, and the two forwards follow it in script order.
    EXPECT_EQ(ring_of(3), (std::vector<uint16_t>{0xC018, 3, 0, 0, 0xC004, 3, 11, 0xC005, 3, 13}));
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 14u);  // then one a frame
}

// A command that must wait inside a run-on group ends the frame's step there: nothing it waits
// for changes within the frame. It runs on the first frame its actor lets it.
TEST_F(ScriptTest, ACommandThatWaitsInAGroupEndsTheFramesStep) {
    // A row names a command that has to wait, with one function that puts actor 5 into the state
    // that blocks it and one that lifts the block.
    struct Row {
        const char* name;
        std::vector<uint16_t> command;
        std::function<void(const View<EventActor>&)> hold, release;
    };
    const std::vector<Row> rows = {
        {"busy actor's wait", {0xC00A, 0xE002, 5, 9},
         [](const View<EventActor>& a) { a[EventActor::state] |= actor_state::kBusy; },
         [](const View<EventActor>& a) { a[EventActor::state] &= ~actor_state::kBusy; }},
        {"limited forward to a full actor", {0xC027, 0xE001, 5, 9},
         [](const View<EventActor>& a) { a[EventActor::limited_outstanding] = 2.0f; },
         [](const View<EventActor>& a) { a[EventActor::limited_outstanding] = 1.0f; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
            // Both rows use id 5 and compare its whole ring, so the actor left by the row before
            // is disposed of first; its queued words and its hold would otherwise show up in the
            // next row.
            if (slot(i) != 0u && View<EventActor>(rdram, slot(i))[EventActor::id] == 5) run(func_8000D74C, {slot(i)});
        }
        ASSERT_EQ(spawn(5), 0);  // no body: only the command itself sees it busy
        r.hold(actor(5));
        // The group marker and one forward take four words, so the held command sits at word 4 and
        // the command after it at word 8.
        std::vector<uint16_t> words = {0xC00B, 0xC004, 5, 1};
        words.insert(words.end(), r.command.begin(), r.command.end());
        words.insert(words.end(), {0xC004, 5, 2, 0xC00C, 0xC009, 0});
        ASSERT_EQ(start(words), 0);
        // Several frames are stepped because a retry must neither move the position nor queue the
        // command a second time.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position(), 4u) << i;
            EXPECT_EQ(ring_of(5), (std::vector<uint16_t>{0xC004, 5, 1})) << i;
            EXPECT_EQ(frame(), 0);
        }
        r.release(actor(5));
        EXPECT_EQ(frame(), 0);
        // Position 8 and not 11 shows that the forward behind the released command does not run in
        // the same frame, even though the group was opened before the hold.
        EXPECT_EQ(position(), 8u);
        std::vector<uint16_t> want = {0xC004, 5, 1};
        want.insert(want.end(), r.command.begin(), r.command.end());
        EXPECT_EQ(ring_of(5), want);
    }
}

TEST_F(ScriptTest, EndRunsOnTheNextFrameOrAtOnceInAGroup) {
    ASSERT_EQ(start({0xC009, 0, 0xC001}), 0);
    EXPECT_EQ(frame(), 0);
    // The mask keeps the two end flags and leaves out the wait and message bits, which are not the
    // matter here. The request shows up one frame before the ended flag.
    EXPECT_EQ(status() & 3, script_status::kEndRequested);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(status() & 3, script_status::kEndRequested | script_status::kEnded);
    EXPECT_EQ(position(), 2u);  // never consumed
    // The window is opened only now, after the ended flag is set, so the closing seen below
    // belongs to the frame that returns -1.
    MessageWindowState(rdram) = window_state::kShowing;
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(MessageWindowState(rdram), 0);  // the end closed the window

    // Inside a group the end command is reached and carried out without a frame between, so both
    // flags are already set when the start returns.
    ASSERT_EQ(start({0xC00B, 0xC009, 0, 0xC001, 0xC009, 0}), 0);  // ended within the start's frame
    EXPECT_EQ(status() & 3, script_status::kEndRequested | script_status::kEnded);
}

TEST_F(ScriptTest, ATimedWaitEndsOnTheTestAfterItsTicks) {
    for (uint16_t n : {uint16_t{1}, uint16_t{4}}) {
        SCOPED_TRACE(n);
        // With a frame step of 2.0 the elapsed count grows by 1 a frame, so ticks and frames can
        // be compared directly. For n = 4 it reads 1, 2, 3, 4 while the position stays at 4, and
        // the fifth frame moves to 6.
        poke<float>(0x8018257Cu, 2.0f);
        ASSERT_EQ(start({0xC00A, 0xE000, n, 0, 0xC009, 0, 0xC009, 0}), 0);
        EXPECT_EQ(status() & script_status::kWaitSet, script_status::kWaitSet);
        for (uint16_t i = 1; i <= n; ++i) {
            EXPECT_EQ(frame(), 0);
            EXPECT_EQ(position(), 4u) << i;
            EXPECT_EQ(context()[ScriptContext::elapsed], static_cast<float>(i));
        }
        EXPECT_EQ(frame(), 0);  // the (n+1)th test ends it and runs the next command
        EXPECT_EQ(position(), 6u);
        EXPECT_EQ(status() & script_status::kWaitSet, 0);
    }
}

TEST_F(ScriptTest, AZWaitEndsOnZBeforeItsTicks) {
    ASSERT_EQ(start({0xC00A, 0xE011, 100, 0, 0xC009, 0}), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 4u);
    // Only one frame of the 100 ticks has passed, so the move to word 6 can come from the button
    // alone.
    LatchedPad0Pressed(rdram) = kZ;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 6u);
}

TEST_F(ScriptTest, SwallowedZIsTakenEveryFrameEvenWhileWaiting) {
    ASSERT_EQ(start({0xC02A, 0, 0xC00A, 0xE011, 100, 0, 0xC02A, 1}), 0);
    for (int i = 0; i < 3; ++i) {
        // The press is set again for each frame because the frame before took it out. The extra
        // bit 0x0001 shows that only Z is removed and other buttons stay readable.
        LatchedPad0Pressed(rdram) = static_cast<uint16_t>(kZ | 0x0001);
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(LatchedPad0Pressed(rdram), 0x0001);
        EXPECT_EQ(position(), 6u);  // the Z wait never sees Z
    }
}

TEST_F(ScriptTest, MessageModeWaitsHoldTheWindowsTextUntilCutOff) {
    // A timed wait with 0 ticks does not end at once but turns message mode on. The second wait
    // has 3 ticks, to show later that message mode outlives the first one.
    ASSERT_EQ(start({0xC00A, 0xE000, 0, 0, 0xC00A, 0xE011, 3, 0, 0xC009, 0}), 0);
    EXPECT_EQ(status() & script_status::kMessageMode, script_status::kMessageMode);
    for (int32_t answer : {0, 1, 1, 0, 1}) {
        // The window's state for the query's answer: showing (1), or ready and empty (0).
        MessageWindowState(rdram) = answer == 1 ? window_state::kShowing : window_state::kReady;
        // The read counter is masked to find its place in the ring, which works because the ring
        // size is a power of two. A zero entry there means that no text is waiting.
        MessageTextRing(rdram, static_cast<uint32_t>(MessageRingRead(rdram)) & (kMessageRingSize - 1)) = 0u;
        // Timer and press are set again for each answer, so the values after the frame tell what
        // this one did: a showing window has both cleared, a ready and empty one leaves them as
        // they are.
        MessageWaitTimer(rdram) = 120.0f;
        LatchedPad0Pressed(rdram) = kZ;
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(position(), 4u);
        EXPECT_EQ(MessageWaitTimer(rdram), answer == 1 ? 0.0f : 120.0f);
        EXPECT_EQ(LatchedPad0Pressed(rdram), answer == 1 ? 0 : kZ);
    }
    // A later timed wait with ticks is still a message wait.
    context()[ScriptContext::wait_kind] = uint16_t{0};
    // Writing 0 over the wait kind cuts the wait off. The same frame then takes in the second
    // wait, which is why the position goes from 4 to 8.
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 8u);
    // Ten frames are well past the second wait's 3 ticks and it still holds, so the ticks no
    // longer decide.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 8u);
}

TEST_F(ScriptTest, AStartDuringAFadeWaitsForIt) {
    const uint32_t fade = register_resident(kResidentFadeOverlay);
    ASSERT_NE(fade, 0u);
    // The fade is marked running by hand, as no command has armed it. The wait looks at the
    // resident's process state, so this is enough to hold the script.
    View<Process>(rdram, fade)[Process::state] = process_state::kRunning;
    ASSERT_EQ(start({0xC00A, 0xE006, 0xE100, 0, 0xC009, 0}), 0);
    EXPECT_EQ(status() & script_status::kWaitFade, script_status::kWaitFade);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 4u);
    View<Process>(rdram, fade)[Process::state] = process_state::kExitFinished;
    // 15 is the transition type that the fade command sets. Once the fade has finished, the wait
    // clears it to -1 and raises bit 8 in the transition flags.
    AreaTransitionType(rdram) = 15;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 6u);
    EXPECT_EQ(status() & script_status::kWaitFade, 0);
    EXPECT_EQ(AreaTransitionType(rdram), -1);
    EXPECT_EQ(AreaTransitionFlags(rdram) & 8, 8);
    // Without a registered fade the same wait ends at once.
    unregister_resident(kResidentFadeOverlay);
    ASSERT_EQ(start({0xC00A, 0xE006, 0xE100, 0, 0xC009, 0}), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 6u);
}

TEST_F(ScriptTest, ABusyActorHoldsTheScript) {
    ASSERT_EQ(start({0xC018, 5, 0, 0, 0xC009, 0, 0xC009, 0}), 0);
    // The body is needed here: an actor without one does not hold the script as a whole, and only
    // a command that addresses it sees that it is busy.
    const uint32_t body = give_body(5);
    actor(5)[EventActor::state] |= actor_state::kBusy;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 4u);
    actor(5)[EventActor::state] &= ~actor_state::kBusy;
    // Being busy is recorded in the actor's state and acting in the body's flags. Each is tried
    // alone, so either one must be enough to stop the script.
    View<EventActorBody>(rdram, body)[EventActorBody::flags] = body_flag::kActing;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 4u);
    View<EventActorBody>(rdram, body)[EventActorBody::flags] = uint16_t{0};
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 6u);
    // A busy actor's wait command is retried, then handed on.
    ASSERT_EQ(start({0xC00A, 0xE002, 5, 9, 0xC009, 0}), 0);
    // With the actor idle, the wait is consumed and handed to its ring at once; the last word, 9,
    // tells it from earlier commands. The busy case after it stays at word 0 and sets no wait
    // flag.
    EXPECT_EQ(position(), 4u);
    EXPECT_EQ(ring_of(5).back(), 9);
    actor(5)[EventActor::state] |= actor_state::kBusy;
    View<EventActorBody>(rdram, body)[EventActorBody::flags] = uint16_t{0};
    ASSERT_EQ(start({0xC00A, 0xE002, 5, 8}), 0);
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(status() & script_status::kWaitSet, 0);
}

// Every opcode's words and target. Forwards go to w[1] (7 here) or to their fixed actor; the
// script's own commands run with arguments they accept; a row checks the effect of a command
// that no test of its own looks at.
TEST_F(ScriptTest, EveryOpcodeConsumesItsWordsAndReachesItsTarget) {
    // Commands fall into three groups: forwarded to an actor's ring, carried out by the script
    // itself, or left in place without the script moving on.
    enum Kind { kFwd, kOwn, kStays };
    struct Row {
        uint16_t op;
        Kind kind;
        uint16_t words;
        uint16_t to;                  // forwards: the receiving actor
        std::vector<uint16_t> args;   // own commands: w[1]... (default: 7)
        std::function<void()> before = nullptr, effect = nullptr;
    };
    std::vector<uint16_t> master_before;
    const auto open_window = [&] {
        MessageWindowState(rdram) = window_state::kShowing;
        MessageTextRing(rdram, 0) = kScratch;
    };
    const auto window_closed_then_master_waits = [&] {
        EXPECT_EQ(MessageWindowState(rdram), 0);
        EXPECT_EQ(MessageTextRing(rdram, 0), 0u);
        std::vector<uint16_t> ring = ring_of(kMasterActorId);
        // The master's ring already holds its spawn command, so only what was added after the
        // snapshot is compared. The closing command takes one script word yet queues a four-word
        // wait to the master actor.
        EXPECT_EQ(std::vector<uint16_t>(ring.begin() + static_cast<long>(master_before.size()), ring.end()),
                  (std::vector<uint16_t>{0xC00A, wait_kind::kMasterActor, kMasterActorId, 0xFFFF}));
        EXPECT_EQ(status() & script_status::kWaitSet, script_status::kWaitSet);
    };
    const std::vector<Row> rows = {
        {0xC000, kOwn, 3, 0, {4, 5}, nullptr, [&] { EXPECT_TRUE(ViewRequestAreaId.is(rdram, 4, 5)); }},
        {0xC001, kStays, 0, 0, {}}, {0xC002, kOwn, 6, 0, {7}}, {0xC003, kFwd, 6, 7, {}},
        {0xC004, kFwd, 3, 7, {}}, {0xC005, kFwd, 3, 7, {}}, {0xC006, kOwn, 8, 0, {0xE1FF}}, {0xC007, kOwn, 3, 0, {}},
        {0xC008, kOwn, 4, 0, {}}, {0xC009, kOwn, 2, 0, {}}, {0xC00A, kOwn, 4, 0, {0xE000, 3}}, {0xC00B, kOwn, 1, 0, {}},
        {0xC00C, kOwn, 1, 0, {}}, {0xC00D, kStays, 0, 0, {}}, {0xC00E, kStays, 0, 0, {}}, {0xC00F, kStays, 0, 0, {}},
        {0xC010, kFwd, 4, 7, {}}, {0xC011, kStays, 0, 0, {}}, {0xC012, kOwn, 3, 0, {7}}, {0xC013, kStays, 0, 0, {}},
        {0xC014, kStays, 0, 0, {}}, {0xC015, kFwd, 5, 7, {}}, {0xC016, kFwd, 4, 7, {}},
        {0xC017, kOwn, 3, 0, {20, 1}, nullptr, [&] { EXPECT_NE(run(func_8005F064, {20}), 0); }},
        {0xC018, kOwn, 4, 0, {7}}, {0xC019, kFwd, 5, 7, {}}, {0xC01A, kFwd, 3, 7, {}}, {0xC01B, kFwd, 4, 7, {}},
        {0xC01C, kFwd, 5, 7, {}}, {0xC01D, kFwd, 3, 7, {}}, {0xC01E, kFwd, 6, 7, {}}, {0xC01F, kFwd, 3, 7, {}},
        {0xC020, kFwd, 4, 0xFFFF, {}}, {0xC021, kFwd, 1, 0xFFFF, {}}, {0xC022, kFwd, 7, 7, {}}, {0xC023, kOwn, 3, 0, {1}},
        {0xC024, kOwn, 3, 0, {5},  // one held object of kind 5 - 2, shown on the bar
         nullptr, [&] {
             EXPECT_EQ(run(func_800290EC, {3}), 1);
             EXPECT_EQ(HeldKindBar(rdram, 0), 3);
         }},
        {0xC025, kFwd, 3, 7, {}}, {0xC026, kFwd, 5, 7, {}}, {0xC027, kOwn, 4, 0, {0xE001, 7}},
        {0xC028, kFwd, 7, 0x4001, {}}, {0xC029, kFwd, 5, 7, {}}, {0xC02A, kOwn, 2, 0, {1}}, {0xC02B, kOwn, 2, 0, {5}},
        {0xC02C, kFwd, 3, 0x4001, {}}, {0xC02D, kFwd, 4, 7, {}},
        {0xC02E, kOwn, 1, 0, {}, open_window, window_closed_then_master_waits}, {0xC02F, kOwn, 4, 0, {}},
        {0xC030, kFwd, 8, 7, {}}, {0xC031, kFwd, 4, 7, {}},
    };
    // The opcodes run from 0xC000 to 0xC031, which is 0x32 or 50 of them, one row each. A new
    // opcode needs a new row and a new count.
    ASSERT_EQ(rows.size(), 50u);
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.op);
        const ScriptOpcode& entry = script_opcode(r.op);
        EXPECT_EQ(entry.words, r.words);
        EXPECT_EQ(entry.kind == ScriptOpcode::kForward, r.kind == kFwd);
        if (r.kind == kFwd) {
            // The table marks a target read from the command's w[1] with 0, and a fixed target
            // with its id. Rows write 7 for the first sort because 7 is the argument they pass.
            EXPECT_EQ(entry.to, r.to == 7 ? 0 : r.to);
        }
        // Each row gets a new heap and pool. The slots and the context pointer still refer to the
        // old pool, so they are zeroed before the start, which would otherwise take them for live
        // actors and a live context.
        run(SysMem_HeapInit);
        lay_out_pool();
        for (uint32_t i = 0; i < kEventActorSlotCount; ++i) poke<uint32_t>(EventActorSlots.at(i), 0u);
        run(func_800044BC);
        poke<uint32_t>(EventScriptContext.addr, 0u);
        ASSERT_EQ(start({0xC009, 0}), 0);
        // The receivers must exist beforehand, since a forward to a missing actor consumes the
        // opcode alone and would break the word counts below.
        for (uint16_t id : {uint16_t{7}, kViewActorId}) ASSERT_EQ(spawn(id), 0);
        std::vector<uint16_t> words = {r.op};
        const std::vector<uint16_t> args = r.args.empty() ? std::vector<uint16_t>{7} : r.args;
        words.insert(words.end(), args.begin(), args.end());
        // Eight words hold the longest command, 0xC006 or 0xC030, so shorter ones are padded with
        // zeros and the stopping word lands behind the arguments of every row.
        words.resize(8, 0);
        words.push_back(0xC00D);  // a group started here stops on it
        RomBuilder rom(kRomSize);
        rom.bytes(kScriptRom + 0x100, be_words(words));
        use_rom(rom);
        // The context from the start is kept and only its ROM offset is moved to the command under
        // test. Calling the runner directly then carries out that command without the frame's own
        // wait checks.
        context()[ScriptContext::rom] = kScriptRom + 0x100;
        master_before = ring_of(0xFFFF);
        if (r.before) r.before();
        EXPECT_EQ(run(func_800B5FB4), 0);
        const uint32_t consumed = (context()[ScriptContext::rom] - (kScriptRom + 0x100)) / 2;
        if (r.op == 0xC00B) {
            EXPECT_EQ(consumed, 1u);  // then the group stops at the word that is not run
        } else {
            EXPECT_EQ(consumed, r.words);
        }
        if (r.kind == kFwd) {
            const std::vector<uint16_t> want(words.begin(), words.begin() + r.words);
            if (r.to == 0xFFFF) {
                std::vector<uint16_t> ring = ring_of(0xFFFF);
                EXPECT_EQ(std::vector<uint16_t>(ring.begin() + static_cast<long>(master_before.size()), ring.end()), want);
            } else {
                EXPECT_EQ(ring_of(r.to), want);
            }
        }
        // Effects are checked last, because they call into the game and may change the state that
        // the position and ring checks read.
        if (r.effect) r.effect();
    }
}

// Find-or-spawn reaches only a new actor, with the whole command as its first; an existing one
// gets nothing, and 0xC002 resets the fade of one whose id is in 0x4000-0x7FFF.
TEST_F(ScriptTest, FindOrSpawnQueuesOnlyToANewActor) {
    struct Row {
        uint16_t op, id;
        bool exists, fade_reset;
    };
    const Row rows[] = {
        {0xC002, 7, true, false},      {0xC002, 0x3FFF, true, false}, {0xC002, 0x4000, true, true},
        {0xC002, 0x7FFF, true, true},  {0xC002, 0x8000, true, false}, {0xC018, 0x4005, true, false},
        {0xC002, 9, false, false},     {0xC002, 0x4007, false, false}, {0xC018, 0x4006, false, false},
    };
    // Actors stay alive from one start to the next, so each row has an id of its own; a reused id
    // would turn a new actor into an existing one.
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.op << " " << r.id);
        uint32_t body = 0;
        if (r.exists) {
            ASSERT_EQ(spawn(r.id), 0);
            body = give_body(r.id);
            const View<EventActorBody> b(rdram, body);
            // The starting values differ from the reset ones, so both outcomes can be told apart:
            // a reset gives alpha 255 and speed 0, and the first part's own 16-bit alpha has to
            // follow, while no reset keeps 40 and -2.
            b[EventActorBody::alpha] = 40.0f;
            b[EventActorBody::alpha_speed] = -2.0f;
            poke<int16_t>(b[EventActorBody::parts] + 0x11E, 40);
        }
        std::vector<uint16_t> command = {r.op, r.id, 1, 2};
        // 0xC002 is six words long and 0xC018 four, so the longer one gets two more arguments; the
        // position after the start then equals the length of the command.
        if (r.op == 0xC002) command.insert(command.end(), {3, 4});
        std::vector<uint16_t> words = command;
        words.insert(words.end(), {0xC009, 0});
        ASSERT_EQ(start(words), 0);
        EXPECT_EQ(position(), command.size());
        ASSERT_NE(find(r.id), 0u);
        EXPECT_EQ(ring_of(r.id), r.exists ? std::vector<uint16_t>{} : command);
        if (body != 0) {
            const View<EventActorBody> b(rdram, body);
            EXPECT_EQ(b[EventActorBody::alpha], r.fade_reset ? 255.0f : 40.0f);
            EXPECT_EQ(b[EventActorBody::alpha_speed], r.fade_reset ? 0.0f : -2.0f);
            EXPECT_EQ(peek<int16_t>(b[EventActorBody::parts] + 0x11E), r.fade_reset ? 255 : 40);
        }
    }
}

TEST_F(ScriptTest, ForwardsToAMissingActorConsumeTheOpcodeAlone) {
    ASSERT_EQ(start({0xC003, 9, 1, 2, 3, 4, 0xC012, 9, 0, 0xC027, 0xE001, 9, 0, 0xC00A, 0xE002, 9, 0}), 0);
    EXPECT_EQ(position(), 1u);
    for (uint32_t at : {6u, 9u, 13u}) {
        // When only the opcode is consumed, its arguments are next in line and are not commands,
        // so the offset is set by hand to each following opcode, at words 6, 9 and 13.
        context()[ScriptContext::rom] = kScriptRom + 2 * at;
        EXPECT_EQ(run(func_800B5FB4), 0);
        EXPECT_EQ(position(), at + 1);
    }
    EXPECT_EQ(status() & script_status::kWaitSet, 0);
}

TEST_F(ScriptTest, DismissRetiresOnlyAfterTheAppend) {
    ASSERT_EQ(start({0xC018, 6, 0, 0, 0xC012, 6, 1, 0xC012, 6, 2}), 0);
    // The address is kept because find() no longer gives the actor once it is retired, and its
    // state is read afterwards.
    const uint32_t a = find(6);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(find(6), 0u);
    EXPECT_EQ(View<EventActor>(rdram, a)[EventActor::state] & actor_state::kRetired, actor_state::kRetired);
    EXPECT_EQ(frame(), 0);  // a second dismiss finds nobody: the opcode alone
    // The first dismiss took three words, from 4 to 7. The second finds no actor 6 and moves by
    // one, to 8.
    EXPECT_EQ(position(), 8u);
}

TEST_F(ScriptTest, PayoutPaysTheTallyAndClearsIt) {
    // With a tally of 3 the payouts come to 400 or 300 for each, chosen by w[1]. The pending
    // counter starts at 5, so the payment has to be added and not stored over it.
    for (auto [w1, want] : {std::pair<uint16_t, int32_t>{1, 1200}, {0, 900}}) {
        CounterPending(rdram) = 5;
        ScriptTally(rdram) = 3u;
        ASSERT_EQ(start({0xC023, w1, 0xBEEF}), 0);
        EXPECT_EQ(CounterPending(rdram), 5 + want);
        EXPECT_EQ(ScriptTally(rdram), 0u);
    }
    CounterPending(rdram) = 10;
    // The argument is taken as signed: 0xFFE2 is -30, and 10 - 30 leaves -20. The counter may go
    // below zero.
    ASSERT_EQ(start({0xC02B, static_cast<uint16_t>(-30)}), 0);
    EXPECT_EQ(CounterPending(rdram), -20);
}

// Adds a music player in scratch memory and lookups for queued player events and running sounds,
// so that audio commands can be checked without any playback.
class ScriptAudioTest : public ScriptTest {
protected:
    static constexpr uint32_t kPlayer = kScratch + 0x200, kQueueItems = kScratch + 0x400;
    static constexpr int32_t kPlayingBgm = 3;

    // Music playing at 0x6000, with a player whose queue takes the stop request.
    void music_playing() {
        MusicPlayer(rdram) = kPlayer;
        // The stop command posts to this queue, so it needs free items before the script runs.
        run(alEvtqNew, {kPlayer + SeqPlayer::eventQueue.offset, kQueueItems, 4});
        MusicState(rdram) = MusicPlaying;
        MusicStopDelay(rdram) = 0;
        RequestedBgmId(rdram) = -1;
        CurrentBgmId(rdram) = kPlayingBgm;
        MusicVolume(rdram) = 0x6000;
        MusicVolumeStep(rdram) = 0;
        MusicVolumeTarget(rdram) = 0x6000;
        MusicStopAtTarget(rdram) = 0;
    }
    // The type of the first event waiting in the music player's queue, -1 for none.
    int32_t first_player_event() {
        const GuestAddr item = View<ListLink>(rdram, kPlayer + SeqPlayer::eventQueue.offset + EventQueue::pendingList.offset)[ListLink::next];
        return item == 0 ? -1 : int32_t{View<EventQueueItem>(rdram, item)[EventQueueItem::event][AudioEvent::type].get()};
    }
    // The running request of a sound id, 0 for none.
    GuestAddr request_of(int32_t id) {
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
            const View<SoundRequest> r = SoundRequests(rdram, i);
            // The flags are tested before the slot pointer is followed, so a request that is not
            // in use is passed over without its slot being read.
            if (r[SoundRequest::flags] != 0u && View<SoundSlot>(rdram, r[SoundRequest::slot])[SoundSlot::soundId] == id) return r.addr();
        }
        return 0;
    }
};

// Music: 0x8000 stops it, 0x8001 fades it out over twice w[2] updates, any other id plays from
// silence up to full volume; the ramp starts at w[1] (-1: where the volume is) over twice w[2]
// updates toward w[3].
TEST_F(ScriptAudioTest, MusicCommandsPlayStopFadeAndRamp) {
    struct Row {
        std::vector<uint16_t> command;
        int32_t requested, current, volume, step, target, stop_at_target;
        bool stopped;
    };
    // The step is a size without direction, taken from the full volume and not from the distance
    // to go: 30 gives kFullVolume / 60, and a ramp down from 0x6000 to 0x3FFF still has the
    // positive step kFullVolume / 32.
    const Row rows[] = {
        {{0xC007, 5, 0}, 5, 5, 0, kFullVolume, kFullVolume, 0, false},
        {{0xC007, 0x8000, 0}, -1, kPlayingBgm, 0x6000, 0, 0x6000, 0, true},
        {{0xC007, 0x8001, 30}, -1, kPlayingBgm, 0x6000, kFullVolume / 60, 0, 1, false},
        {{0xC02F, 0xFFFF, 16, 0x3FFF}, -1, kPlayingBgm, 0x6000, kFullVolume / 32, 0x3FFF, 0, false},
        {{0xC02F, 0x1000, 5, 0x7FFF}, -1, kPlayingBgm, 0x1000, kFullVolume / 10, 0x7FFF, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.command[0] << " " << r.command[1]);
        // Each row changes the music state, so all of it is put back first; a row's unchanged
        // values, such as a volume of 0x6000, are read against this.
        music_playing();
        std::vector<uint16_t> words = r.command;
        words.insert(words.end(), {0xC009, 0});
        ASSERT_EQ(start(words), 0);
        EXPECT_EQ(position(), r.command.size());
        EXPECT_EQ(RequestedBgmId(rdram), r.requested);
        EXPECT_EQ(CurrentBgmId(rdram), r.current);
        EXPECT_EQ(MusicVolume(rdram), r.volume);
        EXPECT_EQ(MusicVolumeStep(rdram), r.step);
        EXPECT_EQ(MusicVolumeTarget(rdram), r.target);
        EXPECT_EQ(MusicStopAtTarget(rdram), r.stop_at_target);
        EXPECT_EQ(MusicState(rdram), r.stopped ? MusicStopping : MusicPlaying);
        EXPECT_EQ(MusicStopDelay(rdram), r.stopped ? kMusicStopUpdates : 0);
        EXPECT_EQ(first_player_event(), r.stopped ? static_cast<int32_t>(StopRequest) : -1);
    }
}

// A sound effect starts with volume w[2] (0xFFFF: 0x7FFF) and the low byte of w[3] as its pan
// (0xFFFF: 64); volume 0 stops that sound and no other.
TEST_F(ScriptAudioTest, SoundCommandStartsOrStopsItsSound) {
    constexpr int32_t kSound = 9, kOther = 10;
    struct Row {
        uint16_t volume, pan;
        bool playing_before;
        int32_t want_volume;  // 0: stopped
        uint8_t want_pan;
    };
    const Row rows[] = {
        {0xFFFF, 0xFFFF, false, 0x7FFF, 64},
        {0x1234, 0x0150, false, 0x1234, 0x50},
        {0, 0x20, true, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.volume << " " << r.pan);
        run(func_800B9CEC);
        // A second sound plays in every row and has to be running afterwards, which shows that a
        // volume of 0 stops by sound id.
        ASSERT_EQ(run(func_8002206C, {kOther, 0x2000, 5}), 0);
        if (r.playing_before) {
            ASSERT_EQ(run(func_8002206C, {kSound, 0x2000, 5}), 0);
        }
        ASSERT_EQ(start({0xC008, static_cast<uint16_t>(kSound), r.volume, r.pan, 0xC009, 0}), 0);
        EXPECT_EQ(position(), 4u);
        EXPECT_NE(request_of(kOther), 0u);
        const GuestAddr request = request_of(kSound);
        if (r.want_volume == 0) {
            EXPECT_EQ(request, 0u);
            continue;
        }
        ASSERT_NE(request, 0u);
        const View<SoundRequest> q(rdram, request);
        EXPECT_EQ(q[SoundRequest::flags], kRequestAllocated | kRequestRunning | kRequestFreeAtEnd);
        EXPECT_EQ(q[SoundRequest::targetVolume], r.want_volume);
        EXPECT_EQ(q[SoundRequest::pan], r.want_pan);
    }
}

TEST_F(ScriptTest, ALimitedForwardWaitsWhileTwoAreOutstanding) {
    // Commands of four words each: the start spawns actor 7, two frames queue the first two
    // forwards, and the third waits at word 12 because each forward has added 1 to the count.
    ASSERT_EQ(start({0xC018, 7, 0, 0, 0xC027, 0xE001, 7, 1, 0xC027, 0xE008, 7, 2, 0xC027, 0xE00C, 7, 3, 0xC009, 0}), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(actor(7)[EventActor::limited_outstanding], 2.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(position(), 12u);
    }
    actor(7)[EventActor::limited_outstanding] = 1.0f;  // the actor finished one
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(position(), 16u);
    // Sub-codes it refuses consume the opcode alone.
    for (uint16_t sub : {uint16_t{0xDFFF}, uint16_t{0xE004}, uint16_t{0xE007}, uint16_t{0xE00D}}) {
        // Position 1 tells a refused sub-code from a held one, which would leave the position at
        // 0. The values lie just outside or between the accepted ones.
        ASSERT_EQ(start({0xC027, sub, 7, 0}), 0);
        EXPECT_EQ(position(), 1u) << std::hex << sub;
    }
}

TEST_F(ScriptTest, WaitKindsOutsideTheWaitRangeConsumeOneWord) {
    ASSERT_EQ(start({0xC00A, 0xD000, 0, 0, 0xC009, 0}), 0);
    EXPECT_EQ(position(), 1u);
    EXPECT_EQ(status() & script_status::kWaitSet, 0);
}

// Calls the transition handler directly and checks its return value, the number of words the
// command takes: 8 when it was accepted and 1 when only the opcode is consumed.
class TransitionTest : public ScriptTest {
protected:
    // The handler sets its wait flags in the script context, so a script has to be started first
    // even though its words do not matter.
    TransitionTest() { EXPECT_EQ(start({0xC009, 0}), 0); }
    int32_t transition(const std::vector<uint16_t>& w) {
        std::vector<uint16_t> words = {0xC006};
        words.insert(words.end(), w.begin(), w.end());
        words.resize(8, 0);
        // The recorded calls are cleared here, so a later check sees only those made by this one
        // command.
        standins::calls().clear();
        return run(func_800B6B18, {words_at(kScratch, words)});
    }
};

// The command arms the real fade overlay: what it shows is what the command's record asked for.
TEST_F(TransitionTest, FadeRecordFromTheColourAndHeight) {
    const uint32_t fade = register_resident(kResidentFadeOverlay);
    ASSERT_NE(fade, 0u);
    const View<FadeOverlay> f(rdram, fade);
    const View<GfxObject> o(rdram, fade);
    // The rate is 128 divided by the signed duration: 128 / 16 = 8 and 128 / -32 = -4. The colour
    // has five bits each for red, green and blue above one low bit, scaled by 8, so 0x07C1 gives
    // green 31 * 8 = 248. The full flag chooses a height of 240 over 168.
    struct Case {
        uint16_t duration, full, colour;
        float rate;
        int16_t red, green, blue, height;
    } cases[] = {{0x0010, 1, 0xFFFF, 8.0f, 248, 248, 248, 240}, {static_cast<uint16_t>(-32), 0, 0xF800, -4.0f, 248, 0, 0, 168},
                 {0x0004, 0, 0x07C1, 32.0f, 0, 248, 0, 168}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // The wait flag and the process state are cleared for each case, so finding them set again
        // is the work of this command.
        context()[ScriptContext::status] = uint16_t{0};
        View<Process>(rdram, fade)[Process::state] = 0u;
        EXPECT_EQ(transition({0xE100, c.duration, c.full, c.colour}), 8);
        EXPECT_EQ(View<Process>(rdram, fade)[Process::state] & process_state::kRunning, process_state::kRunning);
        EXPECT_EQ(f[FadeOverlay::change], c.rate);
        EXPECT_EQ(o[GfxObject::colour(0)], c.red);
        EXPECT_EQ(o[GfxObject::colour(1)], c.green);
        EXPECT_EQ(o[GfxObject::colour(2)], c.blue);
        EXPECT_EQ(o[GfxObject::size_w], 320);
        EXPECT_EQ(o[GfxObject::size_h], c.height);
        EXPECT_EQ(o[GfxObject::origin_x], 0);
        EXPECT_EQ(o[GfxObject::pos(1)], 10.0f);
        EXPECT_EQ(o[GfxObject::pos(2)], 0.0f);
        EXPECT_EQ(o[GfxObject::order_key], 1000);
        EXPECT_EQ(AreaTransitionType(rdram), 15);
        EXPECT_EQ(status() & script_status::kWaitFade, script_status::kWaitFade);
    }
    EXPECT_EQ(transition({0xE100, 0, 0, 0}), 8);
    // A duration of 0 is not refused: the division gives an infinite rate and the command still
    // takes its eight words.
    EXPECT_TRUE(std::isinf(f[FadeOverlay::change].get()));
    // The command does not ask whether a fade is registered: the wait finds out.
    unregister_resident(kResidentFadeOverlay);
    context()[ScriptContext::status] = uint16_t{0};
    EXPECT_EQ(transition({0xE100, 0x0010, 1, 0xFFFF}), 8);
    EXPECT_EQ(status() & script_status::kWaitFade, script_status::kWaitFade);
}

// Adds the clip rectangle with its limits and the registered resident that animates it. The
// rectangle and the record are shared guest state, so tests set them anew before each command.
class ClipTransitionTest : public TransitionTest {
protected:
    struct Rect {
        float x0, y0, x1, y1;
        bool operator==(const Rect&) const = default;
    };
    static constexpr Rect kFull{20.0f, 2.0f, 300.0f, 225.0f};

    ClipTransitionTest() {
        // The limits go in before the registration, because the resident's init copies them into
        // the current rectangle.
        ClipRect.x_min(rdram) = kFull.x0;
        ClipRect.y_min(rdram) = kFull.y0;
        ClipRect.x_max(rdram) = kFull.x1;
        ClipRect.y_max(rdram) = kFull.y1;
        clip = register_resident(kResidentClipRect);  // its init sets the full rectangle
        EXPECT_NE(clip, 0u);
    }
    Rect rect() { return {ClipRect.x0(rdram), ClipRect.y0(rdram), ClipRect.x1(rdram), ClipRect.y1(rdram)}; }
    void set_rect(const Rect& r) {
        ClipRect.x0(rdram) = r.x0;
        ClipRect.y0(rdram) = r.y0;
        ClipRect.x1(rdram) = r.x1;
        ClipRect.y1(rdram) = r.y1;
    }
    View<ClipRectTransition> record() { return View<ClipRectTransition>(rdram, clip); }

    uint32_t clip = 0;
};

// The real clip-rectangle start shows the point, the direction and the axes the command gave:
// opening starts from the point on the animated axes, closing keeps the rectangle and aims at it.
TEST_F(ClipTransitionTest, DurationModeAndCentre) {
    // The point is given as x 10 and y 20. Screen y runs the other way from the command's y, so it
    // is subtracted: 112 - (20 - 14) = 106.
    constexpr float kX = 32.5f, kY = 106.0f;  // 10 + 22 + the game's offset; 112 - (20 - 14)
    struct Case {
        int16_t duration;
        uint16_t axes;
        Rect after;
        float point_x, point_y;
    } cases[] = {
        {-15, 0, kFull, kX, kY},                            // closing: the rectangle moves later
        {15, 0, {kX, kY, kX, kY}, -1.0f, -1.0f},            // opening on both axes
        {15, 1, {kX, kFull.y0, kX, kFull.y1}, -1.0f, -1.0f},
        {15, 2, {kFull.x0, kY, kFull.x1, kY}, -1.0f, -1.0f},
        {15, 3, kFull, -1.0f, -1.0f},                       // neither axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration * 10 + c.axes);
        context()[ScriptContext::status] = uint16_t{0};
        set_rect(kFull);
        // The point is zeroed beforehand, so that -1 after opening and the real point after
        // closing are both seen to be written by the command.
        record()[ClipRectTransition::point_x] = 0.0f;
        record()[ClipRectTransition::point_y] = 0.0f;
        EXPECT_EQ(transition({0xE101, static_cast<uint16_t>(c.duration), 1, 10, 20, c.axes}), 8);
        EXPECT_EQ(View<Process>(rdram, clip)[Process::state] & process_state::kRunning, process_state::kRunning);
        // The sign of the duration only chooses between closing and opening; its size is doubled,
        // so -15 and 15 both give 30.
        EXPECT_EQ(record()[ClipRectTransition::duration], 30.0f);
        EXPECT_EQ(record()[ClipRectTransition::time_left], 30.0f);
        EXPECT_EQ(record()[ClipRectTransition::point_x], c.point_x);
        EXPECT_EQ(record()[ClipRectTransition::point_y], c.point_y);
        EXPECT_TRUE(rect() == c.after);
        EXPECT_EQ(AreaTransitionType(rdram), 14);
        EXPECT_EQ(status() & script_status::kWaitClip, script_status::kWaitClip);
    }
    // Closing moves each edge onto the point over the duration.
    EXPECT_EQ(record()[ClipRectTransition::change_x0], 0.0f);  // the last case animates no axis
    context()[ScriptContext::status] = uint16_t{0};
    set_rect(kFull);
    EXPECT_EQ(transition({0xE101, static_cast<uint16_t>(-15), 1, 10, 20, 0}), 8);
    // The left edge moves right by (32.5 - 20) / 30 a unit of time, and the bottom edge moves up
    // by (225 - 106) / 30, hence the minus sign.
    EXPECT_EQ(record()[ClipRectTransition::change_x0], (kX - kFull.x0) / 30.0f);
    EXPECT_EQ(record()[ClipRectTransition::change_y1], -(kFull.y1 - kY) / 30.0f);
    // A duration of 0, or no clip resident: the opcode alone, and no wait.
    context()[ScriptContext::status] = uint16_t{0};
    EXPECT_EQ(transition({0xE101, 0, 1, 10, 20}), 1);
    unregister_resident(kResidentClipRect);
    EXPECT_EQ(transition({0xE101, 15, 1, 10, 20}), 1);
    EXPECT_EQ(status() & script_status::kWaitClip, 0);
}

TEST_F(ClipTransitionTest, AroundAnActorsBands) {
    ASSERT_EQ(spawn(12), 0);
    const uint32_t body = give_body(12, 40.0f, 10.0f);
    const View<EventActorBody> b(rdram, body);
    // The extent is taken over the drawn parts, so the count has to be 2 for the second part to
    // pull the low end down to -20.
    b[EventActorBody::drawn_parts] = 2;
    const uint32_t parts = b[EventActorBody::parts];
    // Part 0 spans y 10 + 30 - 40 .. 10 + 30; part 1 (y 0) spans -20 .. 10: low -20, high 40.
    poke<int32_t>(parts + 0x108, 30);
    poke<int16_t>(parts + 0x102, 40);
    poke<float>(parts + 0xF8, 1.0f);
    poke<float>(parts + 352 + 0xD0, 0.0f);
    poke<int32_t>(parts + 352 + 0x108, 10);
    poke<int16_t>(parts + 352 + 0x102, 30);
    struct Case {
        uint16_t band;
        float y;
    } cases[] = {{0, 10.0f}, {4, -12.5f}, {1, 32.5f}};  // quarter 15: the lowest and highest bands
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        set_rect(kFull);
        EXPECT_EQ(transition({0xE101, 15, 0, 12, c.band, 0}), 8);
        // Opening on both axes starts from the centre it was given.
        const float y = 112.0f - (c.y - 14.0f);
        EXPECT_TRUE(rect() == (Rect{62.5f, y, 62.5f, y}));
    }
    // An actor without a body, or without parts (spawned in the same group): -2, the opcode alone.
    ASSERT_EQ(spawn(13), 0);
    // The actor form of the command is called on its own to see its -2; the handler above it turns
    // that into a length of 1.
    EXPECT_EQ(run(func_800B6E04, {words_at(kScratch, {0xC006, 0xE101, 15, 0, 13, 0, 0, 0})}), -2);
    EXPECT_EQ(transition({0xE101, 15, 0, 13, 1, 0}), 1);
    b[EventActorBody::parts] = 0u;
    EXPECT_EQ(transition({0xE101, 15, 0, 12, 1, 0}), 1);
    EXPECT_EQ(transition({0xE101, 15, 0, 99, 1, 0}), 1);
}

TEST_F(TransitionTest, CaptureTransitionsAndOtherSubCodes) {
    AreaTransitionFlags(rdram) = 0;
    EXPECT_EQ(transition({0xE102, 5, static_cast<uint16_t>(-3), 7}), 8);
    // All three arguments are doubled, and the middle one is signed: 5, -3 and 7 become 10, -6 and
    // 14.
    EXPECT_EQ(TransitionCaptureA(rdram), 10.0f);
    EXPECT_EQ(TransitionFrameTime(rdram), -6.0f);
    EXPECT_EQ(TransitionCaptureB(rdram), 14.0f);
    EXPECT_EQ(AreaTransitionType(rdram), 11);
    EXPECT_EQ(AreaTransitionFlags(rdram), 4);
    EXPECT_EQ(transition({0xE103, 0x1234, 9}), 8);
    EXPECT_EQ(peek<uint16_t>(0x800F18E6u), 0x1234);
    EXPECT_EQ(TransitionFrameTime(rdram), 18.0f);
    EXPECT_EQ(AreaTransitionType(rdram), 12);
    // The flags are not cleared between the two commands, so 6 is the 4 of the first with 2 added
    // by the second. The two wait flags add up in the same way.
    EXPECT_EQ(AreaTransitionFlags(rdram), 6);
    EXPECT_EQ(status() & (script_status::kWaitCapture | script_status::kWaitFrameRect), script_status::kWaitCapture | script_status::kWaitFrameRect);
    context()[ScriptContext::status] = uint16_t{0};
    // An unknown sub-code is still taken with its eight words, but sets no wait and calls nothing.
    EXPECT_EQ(transition({0xE104, 1, 2, 3}), 8);
    EXPECT_EQ(status(), 0);
    EXPECT_TRUE(standins::calls().empty());
}

TEST_F(ScriptTest, TeardownFreesEveryActorAndTheMastersText) {
    ASSERT_EQ(start({0xC018, 2, 0, 0, 0xC018, 0x4005, 0, 0}), 0);
    EXPECT_EQ(frame(), 0);
    const uint32_t master_body = give_body(kMasterActorId);
    const View<EventActorBody> mb(rdram, master_body);
    mb[EventActorBody::flags] = body_flag::kText;
    // The text record and the blocks it points to come from the event pool, while the sprite's own
    // blocks are taken from the game heap below. The teardown has to give each back to where it
    // came from.
    const uint32_t text = temp_alloc(EventTextRecord::kSize), sprite = temp_alloc(568), list = temp_alloc(32), buffer = temp_alloc(64);
    mb[EventActorBody::text] = text;
    View<EventTextRecord>(rdram, text)[EventTextRecord::sprite] = sprite;
    View<EventTextRecord>(rdram, text)[EventTextRecord::list] = list;
    View<EventTextRecord>(rdram, text)[EventTextRecord::buffer] = buffer;
    // The sprite's own blocks come from the game heap; freeing the sprite gives them back.
    const int32_t free_before = run(SysMem_GetFreeSpace);
    for (const Field<uint32_t> owned : {TextSprite::text_state, GfxObject::buf_block(0), GfxObject::palette}) {
        poke<uint32_t>(sprite + owned.offset, static_cast<uint32_t>(run(SysMem_HeapAlloc, {256u})));
        ASSERT_NE(peek<uint32_t>(sprite + owned.offset), 0u);
    }
    ASSERT_LT(run(SysMem_GetFreeSpace), free_before);
    run(func_800B81B4);
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) EXPECT_EQ(slot(i), 0u);
    EXPECT_EQ(run(SysMem_GetFreeSpace), free_before);
    // Freeing a block again gives -1 when it is no longer allocated, so this shows that the
    // teardown has already released each of them.
    for (uint32_t block : {text, sprite, list, buffer, master_body}) EXPECT_EQ(run(TempHeap_Free, {block}), -1);
}

}  // namespace
