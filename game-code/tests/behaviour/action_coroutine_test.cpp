/*
 * Runs the step-playing coroutine func_8004BB74 on a thread slot of its own and checks what it
 * leaves in guest memory. A test writes step records into a bank with steps(), fills the
 * coroutine's slot words with action(), then calls play(), which drives the frames and expects the
 * coroutine to return. The end arrives as a message in the parent slot's queue, and end_message()
 * takes it out again. The per-frame callback does the work the coroutine waits on: it counts
 * timers down and, where a test needs it, posts answers, ends fades or steps an animation.
 */
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/audio/sfx.h"
#include "game/behaviour/action_coroutine.h"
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

constexpr uint16_t kPlain = 64, kOther = 65, kKind2 = 66, kSecondPlain = 67;
// Guest scratch memory for the thread descriptor. The fixture clears its first 36 bytes, and
// end_message() receives at 0x80300100, well past them, so reading a message doesn't overwrite the
// descriptor.
constexpr uint32_t kDescriptor = 0x80300000u;

// The motions known to the fixture's character. A step that names a motion id needs an entry here,
// so a test with a new id has to extend this list too.
std::vector<ConditionTest::Motion> coroutine_motions() {
    std::vector<ConditionTest::Motion> ms;
    for (uint16_t id : {uint16_t{31}, uint16_t{35}, kPlain, kOther, kSecondPlain, uint16_t{kRestAction}}) ms.push_back({id});
    ms.push_back({kKind2, 2 << 1});
    ms.push_back({1, 0, false, 40});
    return ms;
}

// Keeps two slots apart: parent_slot, the one current at construction, and co_slot, on which the
// coroutine runs. Outside play() the inherited slot is parent_slot.
class CoroutineTest : public ConditionTest {
protected:
    CoroutineTest() : ConditionTest(coroutine_motions()) {
        RuleData d;
        d.messages0 = {{"A0"}, {"B00"}};
        d.messages1 = {{"C"}, {"DD"}};
        // The rule data comes as address and byte patches. The ROM ones go into the image before
        // use_rom() gets it, the RAM ones straight into guest memory.
        for (const auto& p : d.rom()) rom.bytes(p.addr, p.bytes);
        use_rom(rom);
        for (const auto& p : d.ram()) poke_bytes(p.addr, p.bytes);
        RuleNodeBuffer(rdram) = zeroed(20);
        // Saved here because play() overwrites slot and has to put this value back.
        parent_slot = slot;
        for (uint32_t i = 0; i < 36; i += 4) poke<uint32_t>(kDescriptor + i, 0);
        co_slot = thread_on(kDescriptor, 12);
        // Has to come after the loop above, which would zero the link again.
        View<BehaviourThread>(rdram, kDescriptor)[BehaviourThread::link] = CharacterThread;
        run(func_80031728);
    }
    // Steps of a bank from index `first`: command word and message id.
    void steps(GuestAddr bank, uint32_t first, std::vector<std::pair<uint16_t, int16_t>> list) {
        // A step is two big-endian halfwords, the command word and then the message id. {kPlain,
        // -1} becomes 00 40 FF FF, with -1 standing for no message. `first` counts steps, not
        // bytes, so step 5 lies 5 * kSize into the bank.
        for (uint32_t i = 0; i < list.size(); ++i) {
            const uint32_t at = RuleData::rom_of(bank + ActionStep::kSize * (first + i));
            rom.bytes(at, {static_cast<uint8_t>(list[i].first >> 8), static_cast<uint8_t>(list[i].first), static_cast<uint8_t>(static_cast<uint16_t>(list[i].second) >> 8),
                           static_cast<uint8_t>(list[i].second)});
        }
        use_rom(rom);
    }
    // The coroutine's slot words as the coroutine start leaves them.
    void action(int16_t number, int16_t bank, int16_t no_listening, GuestAddr actor = 0) {
        // play() changes none of these words itself, but the coroutine advances first_arg as it
        // takes steps. A second run therefore needs a new call to action().
        const View<ThreadSlot> s(rdram, ThreadSlots.at(co_slot));
        s[ThreadSlot::first_arg] = number;
        s[ThreadSlot::second_arg] = bank;
        s[ThreadSlot::third_arg] = no_listening;
        // An actor address of 0 selects the character object, whose pointer is read at this
        // moment.
        s[ThreadSlot::actor] = actor != 0 ? actor : CharacterObject(rdram).get();
    }
    // Plays the action on the frame driver with the worker's step and the timers' count-down;
    // the frame at which the parent got the end (0: not within the frames).
    int play(int frames_given, std::function<void(int)> also = nullptr) {
        // Reset for each run, since one test may play several actions and the callback below
        // records a frame only while this is 0.
        ended_at = 0;
        // The coroutine has to run as its own slot, because it reads its action from that slot's
        // words.
        slot = co_slot;
        drive(frames_given, [this, also](int n) {
            // Both timers stop at 0 rather than going negative. Waits in the coroutine depend on
            // this count-down, one per frame.
            if (IdleActivityTimer(rdram) > 0) IdleActivityTimer(rdram) = IdleActivityTimer(rdram) - 1;
            if (StepWaitTimer(rdram) > 0) StepWaitTimer(rdram) = StepWaitTimer(rdram) - 1;
            // Only the first frame with a message pending is kept. The message stays in the queue,
            // so end_message() can still take it after play() returns.
            if (ended_at == 0 && os.pending(queue_of(parent_slot)) > 0) ended_at = n;
            // Runs last in the frame, so a test's callback sees timers that are already counted
            // down.
            if (also) also(n);
        });
        EXPECT_TRUE(go(func_8004BB74, {kDescriptor})) << "the coroutine never returns";
        slot = parent_slot;
        return ended_at;
    }
    uint32_t queue_of(uint32_t s) const { return ThreadSlots.at(s) + ThreadSlot::queue.offset; }
    // Takes one message out of the parent's queue, or gives 0 at once if there is none. Taking it
    // matters in tests with several rows: a message left over would make the next play() report
    // its end on the first frame.
    uint32_t end_message() {
        if (os.pending(queue_of(parent_slot)) == 0) return 0;
        os.recv(queue_of(parent_slot), 0x80300100u, false);
        return peek<uint32_t>(0x80300100u);
    }
    // The coroutine counts its place in first_arg, so after a run this is the index behind the
    // last step taken: 6 for a one-step action 5.
    int16_t step_index() { return View<ThreadSlot>(rdram, ThreadSlots.at(co_slot))[ThreadSlot::first_arg]; }

    uint32_t parent_slot = 0, co_slot = 0;
    int ended_at = 0;
};

TEST_F(CoroutineTest, OneStepActionPlaysWaitsForItsEndAndTellsItsParent) {
    // Step 6 is a valid step as well, so a coroutine that ran on past its action would start
    // kOther and be caught below.
    steps(ActionStepBank0, 5, {{kPlain, -1}, {kOther, -1}});
    action(5, 0, 1);
    int motion_end = 0;
    const int end = play(30, [&](int n) {
        // Keeps the first frame on which the flag is seen, to compare with the frame of the end
        // message.
        if (motion_end == 0 && actor_flag_set(c(), actor_flag::kAnimationEnded)) motion_end = n;
    });
    EXPECT_EQ(std::count(started.begin(), started.end(), kPlain), 1) << "after the posture's own motions";
    EXPECT_EQ(std::count(started.begin(), started.end(), kOther), 0) << "one step only";
    EXPECT_EQ(step_index(), 6);
    ASSERT_GT(motion_end, 0);
    EXPECT_GT(end, motion_end) << "the end comes after the motion's";
    EXPECT_EQ(end_message(), CoroutineEndMessage);
    EXPECT_EQ(param(kParamDays), 0) << "no rest after another step";
    EXPECT_EQ(CharacterMode(rdram), 1);
}

// The step's end asks for the rest: a rest step rests once, behind the fade.
TEST_F(CoroutineTest, ARestStepRestsAtItsEnd) {
    steps(ActionStepBank0, 9, {{kRestAction, -1}});
    run(func_80015E50);
    ASSERT_EQ(run(func_80015E94, {kResidentFadeOverlay}), 0);
    // The fade process is looked up by its id so that the callback can work on its state word
    // directly.
    const View<Process> fade(rdram, static_cast<uint32_t>(run(func_80016074, {kResidentFadeOverlay})));
    param(kParamDays) = int16_t{7};
    // Parameter 0 starts at 10 and parameter 28 holds 250. After the rest parameter 0 is expected
    // to read 250, and the day count to go from 7 to 8.
    param(0) = int16_t{10};
    param(28) = int16_t{250};
    action(9, 0, 1);
    int fades = 0;
    // The callback ends each fade itself: whenever it finds the running bit set, it clears the bit
    // and counts one. Two fades thus mean that the bit was raised twice.
    play(200, [&](int) {
        if ((fade[Process::state] & process_state::kRunning) == 0) return;
        fade[Process::state] = fade[Process::state] & ~process_state::kRunning;
        ++fades;
    });
    EXPECT_EQ(std::count(started.begin(), started.end(), kRestAction), 1);
    EXPECT_EQ(fades, 2);
    EXPECT_EQ(param(kParamDays), 8);
    EXPECT_EQ(param(0), 250);
    EXPECT_EQ(end_message(), CoroutineEndMessage);
}

// Bank 1 has its own steps and shows its messages from the second bank.
TEST_F(CoroutineTest, BanksTakeTheirStepsAndMessages) {
    steps(ActionStepBank0, 2, {{kPlain, 1}});
    steps(ActionStepBank1, 2, {{kOther, 1}});
    struct Row {
        int16_t bank;
        uint16_t motion;
        uint32_t first_text;
    };
    const uint32_t bank0 = RuleData::kBank0Data + RuleData::kBank0TextStart;
    // Both steps name message 1, the second of their bank, whose text starts four bytes into the
    // bank's text. The expected values are ROM addresses, as the ring holds those and not the
    // characters.
    for (const Row& r : {Row{0, kPlain, RuleData::rom_of(bank0 + 4)}, Row{1, kOther, RuleData::rom_of(RuleData::kBank1Data + 4)}}) {
        SCOPED_TRACE(r.bank);
        run(func_80031728);
        // Empties the ring so that a text of the previous row can't be taken for this row's first
        // one.
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        action(2, r.bank, 1);
        std::vector<uint32_t> shown;
        play(40, [&](int) {
            for (uint32_t i = 0; i < kMessageRingSize; ++i) {
                if (MessageTextRing(rdram, i) != 0) shown.push_back(MessageTextRing(rdram, i));
                // Clearing an entry once it is recorded keeps it from being recorded again on the
                // next frame.
                MessageTextRing(rdram, i) = 0u;
            }
            if (!shown.empty()) run(func_80031728);  // read: the window closes
        });
        // `started` isn't cleared between the rows. The count of 1 still holds because each row
        // has a motion of its own.
        EXPECT_EQ(std::count(started.begin(), started.end(), r.motion), 1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), r.first_text);
        EXPECT_EQ(end_message(), CoroutineEndMessage);
    }
}

TEST_F(CoroutineTest, ASoundStepPlaysOnceAtTheNextOrdinaryStep) {
    struct Row {
        uint16_t sound;
        std::vector<int32_t> played;
    };
    for (const Row& r : {Row{77, {77}}, Row{0, {}}}) {
        SCOPED_TRACE(r.sound);
        // The sound number shares the command word with the two flag bits. Steps 10 and 11 form
        // one action because the first carries kStepContinues, which is why the index ends at 12.
        // Sound number 0 plays nothing.
        steps(ActionStepBank0, 10, {{static_cast<uint16_t>(kStepSound | kStepContinues | r.sound), -1}, {kPlain, -1}});
        action(10, 0, 1);
        // sounds() hands over what was played since its last call, so this drops anything from
        // before the run.
        sounds();
        std::vector<int32_t> heard;
        play(30, [&](int) {
            for (int32_t s : sounds()) heard.push_back(s);
        });
        // Catches a sound played after the last frame callback.
        for (int32_t s : sounds()) heard.push_back(s);
        EXPECT_EQ(heard, r.played);
        EXPECT_EQ(step_index(), 12);
        EXPECT_EQ(end_message(), CoroutineEndMessage);
    }
}

TEST_F(CoroutineTest, ListeningTakesTheAnswerOrGivesUp) {
    struct Row {
        const char* what;
        std::vector<std::pair<int, int16_t>> answers;  // frame, RequestedAction
        // The value expected in the character's action field: 5 when the coroutine gives up,
        // otherwise the last answer it took.
        uint8_t answer;
        bool gave_up;
    };
    const Row rows[] = {
        {"no answer in 900 counts", {}, 5, true},
        {"answer 11", {{5, 11}}, 5, true},
        {"answer 2 and no follow-up", {{5, 2}}, 2, false},
        {"answer 2, then 1", {{5, 2}, {20, 1}}, 1, false},
    };
    steps(ActionStepBank0, 3, {{kPlain, -1}});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared because the first two rows both expect 5, and the second would pass on the first
        // one's leftover.
        c()[BehaviourActor::action] = uint8_t{0};
        action(3, 0, 0);
        sounds();
        std::vector<int32_t> heard;
        int16_t mode_while = 0;
        // 1200 frames leave room for the full 900 counts as well as the motion before them.
        play(1200, [&](int n) {
            for (const auto& [at, value] : r.answers)
                if (n == at) RequestedAction(rdram) = value;
            if (n == 3) mode_while = CharacterMode(rdram);
            for (int32_t s : sounds()) heard.push_back(s);
        });
        EXPECT_EQ(mode_while, 2) << "a listening phase";
        EXPECT_EQ(c()[BehaviourActor::action], r.answer);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 41), r.gave_up ? 1 : 0);
        EXPECT_EQ(CharacterMode(rdram), 1);
        EXPECT_EQ(MessageTimerEnabled(rdram), 1);
        EXPECT_EQ(end_message(), CoroutineEndMessage);
    }
    // No listening with the slot word set, nor when the step goes on.
    action(3, 0, 1);
    // The request is in place before the run starts. A listening phase would take it, so finding 9
    // afterwards shows that there was none.
    RequestedAction(rdram) = 9;
    play(30);
    EXPECT_EQ(RequestedAction(rdram), 9);
    EXPECT_EQ(end_message(), CoroutineEndMessage);
}

TEST_F(CoroutineTest, EndingAtTheMenuPlaceOpensTheMenu) {
    struct Row {
        int16_t area_a, area_b;
        uint8_t prop;
        int16_t mode_a, mode_b;
    };
    steps(ActionStepBank0, 4, {{kPlain, -1}});
    // The menu depends on the area and the prop together: prop 2 gives modes 11 and 6, prop 0
    // gives 11 and 13, and prop 1 opens nothing. Even that last row must lose its place flag and
    // the prop's flag bit.
    for (const Row& r : {Row{1, 3, 2, 11, 6}, Row{3, 5, 0, 11, 13}, Row{1, 3, 1, 0, 0}}) {
        SCOPED_TRACE(r.prop);
        CurrentAreaId.set(rdram, r.area_a, r.area_b);
        MenuScreenMode.set(rdram, 0, 0);
        GameStateFlags(rdram) = 0;
        const uint32_t place = zeroed(32);
        // The byte at 0x16 of the place record names the prop, and the prop built below carries
        // the same number as its id so that it can be found in the list.
        poke<uint8_t>(place + 0x16, r.prop);
        poke<int16_t>(place + 0x1C, 0);
        c()[BehaviourActor::x] = 0.0f;
        c()[BehaviourActor::geometry] = place;
        set_flags(actor_flag::kAtPlace);
        // The place's prop, all its flag bits set: the end clears its bit 4.
        const uint32_t prop = zeroed(Prop::kSize);
        View<Prop>(rdram, prop)[Prop::id] = int16_t{r.prop};
        View<Prop>(rdram, prop)[Prop::flags] = uint8_t{0xFF};
        PropListHead(rdram) = prop;
        action(4, 0, 1);
        play(30);
        EXPECT_TRUE(MenuScreenMode.is(rdram, r.mode_a, r.mode_b));
        EXPECT_EQ((GameStateFlags(rdram) & 0x40) != 0, r.mode_a != 0);
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kAtPlace));
        EXPECT_EQ(View<Prop>(rdram, prop)[Prop::flags], uint8_t{0xFF & ~4});
        // Unhooks this row's prop before the next row builds its own.
        PropListHead(rdram) = 0u;
        EXPECT_EQ(end_message(), CoroutineEndMessage);
    }
}

// Holding the second frame on an interaction object: its draw slot's sprite too, and none for
// an object without a draw slot (255), whatever lies past the five slots.
TEST_F(CoroutineTest, TheHeldFrameReachesOnlyAnObjectsOwnDrawSlot) {
    steps(ActionStepBank0, 7, {{kKind2, -1}});
    struct Row {
        uint8_t draw_slot;
        bool held;
    };
    for (const Row& r : {Row{1, true}, Row{255, false}}) {
        SCOPED_TRACE(int{r.draw_slot});
        const Actor thing = actor(3, 40, 0.0f, 0.0f);
        run(func_8004F3E8, {thing.addr(), 40, 1, 1, 0});
        const uint32_t record = thing[BehaviourActor::sprites];
        const uint32_t node = WorldObjectPool.at(1);
        for (uint32_t i = 0; i < WorldObject::kSize; i += 4) poke<uint32_t>(node + i, 0);
        View<WorldObject>(rdram, node)[WorldObject::drawSlot] = r.draw_slot;
        // For 255 this address lies far past the table, yet it gets the same valid pointers as
        // slot 1 would. Code that used 255 as an index would find a real sprite there and change
        // the record, which the comparison below would show.
        const uint32_t at = WorldObjectDrawSlots.addr + WorldObjectDrawSlot::kSize * r.draw_slot;
        poke<uint32_t>(at + WorldObjectDrawSlot::gfxObject.offset, thing[BehaviourActor::gfx_objects].get());
        poke<uint32_t>(at + WorldObjectDrawSlot::sprite.offset, record);
        const std::vector<uint8_t> before = peek_bytes(record, kSpriteRecordBytes);
        c()[BehaviourActor::x] = 0.0f;
        c()[BehaviourActor::world_object] = node;
        // The step's interaction goes on with a sprite the end leaves alone.
        const int16_t interaction[] = {int16_t{kKind2}, 349, 0, 0, -1};
        for (uint32_t i = 0; i < 5; ++i) poke<int16_t>(InteractionTable + 2 * i, interaction[i]);
        set_flags(actor_flag::kWorldObjectTarget);
        action(7, 0, 1);
        bool kind2 = false;
        // Remembers whether the flag was up on any frame. Without it, an unchanged record could
        // simply mean that the motion never got that far.
        play(40, [&](int) { kind2 = kind2 || actor_flag_set(c(), actor_flag::kAnimationKind2); });
        EXPECT_TRUE(kind2) << ::testing::PrintToString(started);
        EXPECT_EQ(peek_bytes(record, kSpriteRecordBytes) != before, r.held);
        EXPECT_EQ(end_message(), CoroutineEndMessage);
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kWorldObjectTarget));
    }
}

// An actor other than the character plays its step as an animation of its own set.
TEST_F(CoroutineTest, AnotherActorPlaysAnAnimation) {
    steps(ActionStepBank0, 8, {{1, -1}});
    const Actor other = actor(2, 40, 0.0f, 0.0f);
    other[BehaviourActor::motion_mode] = 1u;
    set_actor_flags(other, actor_flag::kPresent);
    action(8, 0, 0, other.addr());
    // The callback steps this actor's animation. It advances the animation only if kStepped is
    // clear, raises kAnimationEnded when the step call returns -1, and clears kStepped for the
    // next frame. Without that flag the coroutine would not see its animation end.
    play(300, [&](int) {
        if (!actor_flag_set(other, actor_flag::kStepped) &&
            run(func_800B2748, {other.addr_of(BehaviourActor::gfx_objects), other.addr_of(BehaviourActor::sprites)}) == -1)
            set_actor_flags(other, actor_flag::kAnimationEnded);
        clear_actor_flags(other, static_cast<uint32_t>(actor_flag::kStepped));
    });
    EXPECT_EQ(other[BehaviourActor::motion] & kStepIdMask, 1);
    EXPECT_TRUE(started.empty()) << "no character motion";
    EXPECT_EQ(end_message(), CoroutineEndMessage);
}

}  // namespace
