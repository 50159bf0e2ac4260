/*
 * Plays one action as a chain of steps on a thread, yielding through wait() while a window, timer,
 * animation or answer has still to change. func_8004BB74 reads a step, animates or moves the
 * actor, shows the step's message, takes an answer if one is due, waits for the animation and goes
 * on while the step says another follows. One Coroutine lives for the whole chain, while actor
 * flags and shared timers carry news from the rest of the game. A walk broken off by a request or
 * collision ends the thread without the tidying that other endings get.
 */
#include "game/behaviour/action_coroutine.h"

#include "game/audio/interface.h"
#include "game/behaviour/action_steps.h"
#include "game/scenes/prop_list.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/object_interaction.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/scripted_sequences.h"
#include "game/behaviour/vitals.h"
#include "game/behaviour/walking.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/sprite_animation.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/world/character.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Thread = View<BehaviourThread>;
namespace f = actor_flag;

// wait_window() returns on quiet and on closed alike and waits on any other value, whereas the
// message loops test for busy alone.
constexpr int32_t kWindowBusy = -1, kWindowQuiet = 0, kWindowClosed = -2;
constexpr int32_t kStepWait = 600, kListenTime = 900, kFollowUpTime = 60;
constexpr int16_t kNoAnswer = 5, kAnswerCancel = 11, kAnswerA = 1, kAnswerB = 3;
constexpr int32_t kNoAnswerSound = 41;
constexpr int16_t kModeOrdinary = 1, kModeListening = 2, kModeWalking = 3;
constexpr uint64_t kWalkMode = 0x02000000, kStateA = 0x10;
// These two lie in the upper half of the 64-bit flag word. The clears in this code pass 32-bit
// masks, so they cannot name these bits.
constexpr uint64_t kAbandonedHigh = 0x1ull << 32, kStateAHigh = 0x4ull << 32;
constexpr uint64_t kStepOn179 = 0x20000000;
constexpr uint32_t kFrameFlagBit = 0x1000;
constexpr uint16_t kObjectStep = 289, kPlaceWalkStep = 113;
constexpr uint16_t kSpriteKeep1 = 349, kSpriteKeep2 = 350, kPoseBits = 0x37;
constexpr int16_t kMotionLeavesA = 120, kMotionLeavesB = 127;
constexpr int16_t kExchangeMotion = 98, kRestMotion = 178, kEndMotion = 179;
constexpr float kOffScreenLeft = -200.0f;
constexpr uint32_t kHeldFrame = 2;
constexpr uint32_t kPropAtPlace = 4;
constexpr int32_t kRuleNodeFollowUp = 10;

// Holds addresses and the few values that must outlast one step. The slot and actor are found
// again from the descriptor on each call of slot() or actor(), so a replaced actor address shows
// up at the next call.
struct Coroutine {
    uint8_t* rdram;
    recomp_context* ctx;
    GuestAddr d;
    GuestAddr step;  // the current step's four bytes, on the coroutine's stack
    // prepared lets the approach happen once for the whole chain, pending_sound keeps a sound
    // step's id until a character step plays it (-1 for none), stopped ends the chain after an
    // interruption, and listening is decided afresh by each character_step().
    int32_t prepared = 0, pending_sound = -1, stopped = 0, listening = 0;

    View<ThreadSlot> slot() const { return View<ThreadSlot>(rdram, Thread(rdram, d)[BehaviourThread::slot_address]); }
    uint32_t slot_number() const { return Thread(rdram, d)[BehaviourThread::slot]; }
    Actor actor() const { return Actor(rdram, slot()[ThreadSlot::actor]); }
    Actor character() const { return Actor(rdram, CharacterObject(rdram)); }
    uint16_t command() const { return load<uint16_t>(rdram, step); }
    int16_t message() const { return load<int16_t>(rdram, step + 2); }
    uint16_t id() const { return command() & kStepIdMask; }
    // Moves bit 15 of the command down to bit 2: 0x8000 gives 4, while 0x6000 shifts to 3 and
    // gives 0.
    int32_t flag_byte() const { return (command() >> 13) & 4; }
    bool second_bank() const { return slot()[ThreadSlot::second_arg] != 0; }
    int32_t variant() const { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParamMotionVariant); }
    bool node_follows() const { return load<uint8_t>(rdram, RuleNodeBuffer(rdram) + kRuleNodeFollowUp) != 0; }

    // Polling loops come through here between tests; without it a loop would hold the thread on a
    // value that other code has to change.
    void wait() { call(func_800499B0, rdram, ctx, {d}); }
    int32_t window() { return call(func_80031AC8, rdram, ctx); }
    void wait_window() {
        for (int32_t w = window(); w != kWindowQuiet && w != kWindowClosed; w = window()) wait();
    }
    int16_t motion_of(const Actor& a) const { return static_cast<int16_t>(a[BehaviourActor::motion] & kStepIdMask); }
    void restart_standing() {
        const int32_t v = call(func_80051700, rdram, ctx, {d});
        call(func_8004EF90, rdram, ctx, {v, variant(), 0, d});
    }
    // Tells whether a walk in walk mode should be given up. Requests 1 to 4 and 6 to 9 count, and
    // 5 does not because it is the "no answer" value; a last action of 3 counts whatever the
    // request is.
    bool walk_condition() {
        if (!actor_flag_set(character(), kWalkMode)) return false;
        const int16_t r = RequestedAction(rdram);
        const bool requested = (r >= 1 && r <= 4) || (r >= 6 && r <= 9);
        return requested || CharacterLastAction(rdram) == 3;
    }
    void lose_walk_mode() {
        if (!actor_flag_set(character(), kWalkMode)) return;
        CharacterMode(rdram) = kModeOrdinary;
        clear_actor_flags(character(), static_cast<uint32_t>(kWalkMode));
    }
    // The roll returns nonzero after it has already played the stumble, so the -5 is applied once
    // the motions are over.
    void vital_trip() {
        if (call(func_80054264, rdram, ctx, {d}) != 0) call(func_80052508, rdram, ctx, {d, -5, 0});
    }
    // The looked-up value counts halfwords, not whole table entries: with 10 and field 3 the
    // halfword is read at byte 26. The lookup uses the character's current geometry, so that must
    // be set first.
    int16_t place_field(int32_t field) {
        const auto e = static_cast<uint32_t>(call(func_80056C60, rdram, ctx, {character()[BehaviourActor::geometry].get()}));
        return load<int16_t>(rdram, PlaceTable + 2 * e + 2 * static_cast<uint32_t>(field));
    }

    // Advances the index in the slot before the copy, so the next call reads the following step.
    // With first_arg at 7, entry 7 is copied to the stack and 8 is left behind; second_arg picks
    // the bank.
    void read_step() {
        const View<ThreadSlot> s = slot();
        const int16_t i = s[ThreadSlot::first_arg];
        s[ThreadSlot::first_arg] = static_cast<int16_t>(i + 1);
        const GuestAddr table = second_bank() ? ActionStepBank1 : ActionStepBank0;
        copy_rule_data(rdram, ctx, table + ActionStep::kSize * static_cast<uint32_t>(static_cast<int32_t>(i)), step, ActionStep::kSize);
    }

    // EndOfStep skips the message, the answer and complete(), but the step's two closing calls
    // still run. Abandoned leads straight to end(false).
    enum class Next { Message, EndOfStep, Abandoned };
    Next character_step();
    void show_message();
    void listen();
    void complete();
    void hold_second_frame();
    [[noreturn]] void end(bool tidy);
};

// The character's part of a step: approach or move once per action, posture, pending sound,
// and the motion. Abandoned when a request or a collision comes while walking there.
Coroutine::Next Coroutine::character_step() {
    const Actor c = character();
    CharacterMode(rdram) = actor_flag_set(c, kWalkMode) ? kModeWalking : kModeOrdinary;
    if (actor_flag_set(c, f::kWorldObjectTarget) && prepared == 0) {
        float target = call_f(func_80056274, rdram, ctx, {c.addr_of(BehaviourActor::interaction_dx), c.addr_of(BehaviourActor::interaction_dy)});
        // The computed interaction spot is replaced for this step by the object's own x, so the
        // character stops at the object itself.
        if (id() == kObjectStep) target = View<WorldObject>(rdram, c[BehaviourActor::world_object])[WorldObject::x];
        c[BehaviourActor::glide_target] = target;
        call(func_8004F6E4, rdram, ctx, {d});
        vital_trip();
        call(func_80053580, rdram, ctx, {d, target, -1});
        // The walk call has returned, finished or broken off, and the request and flags tell
        // which. Being struck takes precedence and plays the recoil; a bump alone records the
        // abandonment in the upper flag half. The target flag is cleared here because end(false)
        // will not do it.
        if (walk_condition() || actor_flag_set(c, f::kStruck) || actor_flag_set(c, f::kBump)) {
            clear_actor_flags(c, static_cast<uint32_t>(f::kWorldObjectTarget));
            if (actor_flag_set(c, f::kStruck)) call(func_80054618, rdram, ctx, {d});
            else if (actor_flag_set(c, f::kBump)) set_actor_flags(c, kAbandonedHigh);
            CharacterMode(rdram) = kModeOrdinary;
            return Next::Abandoned;
        }
        lose_walk_mode();
        // The turn comes before x is set to the exact target, so the facing test uses the spot
        // where the walk left the character.
        call(func_80054198, rdram, ctx, {d, View<WorldObject>(rdram, c[BehaviourActor::world_object])[WorldObject::x].get()});
        c[BehaviourActor::x] = target;
        ++prepared;
    }
    // With both flags set, the block above has already counted prepared, so the object is
    // approached and the place is skipped.
    if (actor_flag_set(c, f::kAtPlace) && prepared == 0) {
        const auto target = static_cast<float>(load<int16_t>(rdram, c[BehaviourActor::geometry] + 0x1C));
        c[BehaviourActor::glide_target] = target;
        // An exact match means there is nothing to walk, so the turn, the stumble roll and the
        // walk are left out. Walk mode is still dropped and the exit flag still considered below.
        if (c[BehaviourActor::x] != target) {
            call(func_80054198, rdram, ctx, {d, target});
            vital_trip();
            call(func_80053580, rdram, ctx, {d, target, int32_t{place_field(3)}});
            if (walk_condition() || actor_flag_set(c, f::kStruck)) {
                clear_actor_flags(c, static_cast<uint32_t>(f::kAtPlace));
                if (actor_flag_set(c, f::kStruck)) call(func_80054618, rdram, ctx, {d});
                CharacterMode(rdram) = kModeOrdinary;
                return Next::Abandoned;
            }
        }
        lose_walk_mode();
        if (place_field(4) != 0) set_actor_flags(c, f::kParkedAtExit);
        ++prepared;
    }
    listening = 0;
    // An answer is taken on the last step of a chain, when the third argument is zero and no rule
    // node follows. The request is reset first, so any value other than 5 seen later is a new
    // answer.
    if (slot()[ThreadSlot::third_arg] == 0 && (command() & kStepContinues) == 0 && !node_follows()) {
        RequestedAction(rdram) = kNoAnswer;
        listening = 1;
    }
    call(func_80051804, rdram, ctx, {d, uint32_t{command()}, listening});
    // Plays the sound left by an earlier sound step together with the start of this motion, then
    // empties the holder so that later steps stay silent. An id of 0 is not played.
    if (pending_sound > 0) {
        call(func_800B9000, rdram, ctx, {pending_sound});
        pending_sound = -1;
    }
    IdleFidgetCounter(rdram) = 0;
    // When the character at a place already shows the motion this step asks for, step 113 leaves
    // it running; starting it again would set the walk back to its beginning.
    const bool walking_on = actor_flag_set(c, f::kAtPlace) && c[BehaviourActor::motion] == static_cast<uint16_t>(call(func_80056E88, rdram, ctx, {uint32_t{command()}, 0})) &&
                            id() == kPlaceWalkStep;
    if (!walking_on) {
        const int32_t m = call(func_80056E88, rdram, ctx, {uint32_t{command()}, 0});
        call(func_8004EF90, rdram, ctx, {m, variant(), flag_byte(), d});
    }
    if (actor_flag_set(c, f::kWorldObjectTarget)) {
        call(func_80056590, rdram, ctx, {load<uint32_t>(rdram, step)});
        call(func_80056848, rdram, ctx, {0});
    }
    if (call(func_8005031C, rdram, ctx, {d, step, int32_t{slot()[ThreadSlot::second_arg].get()}}) != 0) return Next::EndOfStep;
    return Next::Message;
}

// Shows the step's text and returns once the window is no longer busy. A message of -1 means no
// text, while 0 is sent like any other number.
void Coroutine::show_message() {
    if (message() == -1) return;
    const Actor a = actor();
    // An actor that holds frames delays the text until its sprite reports the frame flag. The
    // timer bounds this wait, so a sprite that does not report it cannot block the chain.
    if (actor_flag_set(a, f::kHoldFrames)) {
        StepWaitTimer(rdram) = kStepWait;
        while ((static_cast<uint32_t>(call(func_800B334C, rdram, ctx, {a.addr_of(BehaviourActor::sprites), 4u})) & kFrameFlagBit) == 0 && StepWaitTimer(rdram) != 0) wait();
    }
    call(func_80062678, rdram, ctx, {second_bank() ? message() + kSecondBankMessages : int32_t{message()}});
    StepWaitTimer(rdram) = kStepWait;
    // The window may not turn busy at once, so that is awaited first, for at most one run of the
    // timer. Without this a message still opening would look finished to the loop below.
    if (window() != kWindowBusy) {
        while (StepWaitTimer(rdram) != 0) {
            wait();
            if (window() == kWindowBusy) break;
        }
    }
    while (window() == kWindowBusy) wait();
}

// Waits for the player's answer in two phases: up to 900 timer units for a first request, then up
// to 60 for it to become 1 or 3. Timeout, a blow before any answer, or request 11 counts as
// cancelled. The message timer is off for the duration and is switched on again at the end.
void Coroutine::listen() {
    const Actor c = character();
    // Keeps the character reacting while the thread waits: collisions are handled, and a finished
    // animation is followed by the standing motion.
    auto upkeep = [&] {
        if (actor_flag_set(c, f::kStruck) || actor_flag_set(c, f::kBump)) call(func_8004F8CC, rdram, ctx, {d});
        if (actor_flag_set(c, f::kAnimationEnded)) restart_standing();
    };
    call(func_80052508, rdram, ctx, {d, 0, 0});
    CharacterMode(rdram) = kModeListening;
    if (actor_flag_set(c, kStateA)) set_actor_flags(c, kStateAHigh);
    MessageTimerEnabled(rdram) = 0;
    IdleActivityTimer(rdram) = kListenTime;
    do {
        wait();
        upkeep();
        if (IdleActivityTimer(rdram) == 0 || RequestedAction(rdram) != kNoAnswer) break;
    } while (!actor_flag_set(actor(), f::kStruck));
    // A request still at 5 means the first loop ended by timeout or by a blow, not by an answer.
    bool cancelled = RequestedAction(rdram) == kNoAnswer;
    if (!cancelled && RequestedAction(rdram) != kAnswerCancel) {
        // An answer such as 7 is not final yet. It stands if the short timer runs out, but 1 or 3
        // ends the wait early and 11 turns it into a cancel.
        IdleActivityTimer(rdram) = kFollowUpTime;
        do {
            wait();
            upkeep();
            const int16_t r = RequestedAction(rdram);
            if (IdleActivityTimer(rdram) == 0 || r == kAnswerA || r == kAnswerB) break;
        } while (!actor_flag_set(actor(), f::kStruck) && RequestedAction(rdram) != kAnswerCancel);
        if (RequestedAction(rdram) != kAnswerCancel) {
            // Holds the step until the last action has returned to 0, so the same input is not
            // still in progress when the chain goes on.
            do {
                wait();
                if (actor_flag_set(c, f::kAnimationEnded)) restart_standing();
            } while (CharacterLastAction(rdram) != 0);
        } else {
            cancelled = true;
        }
    } else {
        cancelled = true;
    }
    if (cancelled) {
        RequestedAction(rdram) = kNoAnswer;
        call(func_800B9000, rdram, ctx, {kNoAnswerSound});
    }
    // The action field takes the low byte of the outcome: an accepted request 7 stores 7, and a
    // cancelled one stores the 5 written just above.
    c[BehaviourActor::action] = static_cast<uint8_t>(RequestedAction(rdram) & 0xFF);
    CharacterMode(rdram) = kModeOrdinary;
    IdleActivityTimer(rdram) = 0;
    if (window() != kWindowClosed) {
        while (call(func_80031BB0, rdram, ctx) != 0) wait();
    }
    MessageTimerEnabled(rdram) = 1;
}

// The object's sprite keeps the second frame too; an object without a draw slot (255, or any
// byte past the five slots) has no sprite of its own to hold.
void Coroutine::hold_second_frame() {
    const Actor a = actor();
    call(func_800B2CBC, rdram, ctx, {a.addr_of(BehaviourActor::gfx_objects), a.addr_of(BehaviourActor::sprites), kHeldFrame});
    if (!actor_flag_set(a, f::kWorldObjectTarget)) return;
    const uint8_t b = View<WorldObject>(rdram, a[BehaviourActor::world_object])[WorldObject::drawSlot];
    if (b < kDrawSlotCount) {
        const View<WorldObjectDrawSlot> s = WorldObjectDrawSlots(rdram, b);
        call(func_800B2C4C, rdram, ctx, {s[WorldObjectDrawSlot::gfxObject].get(), s[WorldObjectDrawSlot::sprite].get(), kHeldFrame});
    } else {
        warn("action step: world object 0x%08X has no draw slot (%u); its frame is not held", a[BehaviourActor::world_object].get(), b);
    }
    // Clearing the flag here changes the rest of complete(): it then takes the branch without an
    // object, where a bump no longer interrupts.
    if (a[BehaviourActor::interaction_end] != 0) clear_actor_flags(a, static_cast<uint32_t>(f::kWorldObjectTarget));
}

// Waits until the step's animation and window are done, then settles the actor. Kind 1 animations
// return early, without the standing motion or the closing calls. For the others a collision may
// cut the wait short, in which case stopped is raised and the main loop leaves the chain.
void Coroutine::complete() {
    const Actor a = actor(), c = character();
    auto any = [&](const Actor& x, uint64_t bits) { return (x[BehaviourActor::flags] & bits) != 0; };
    if (actor_flag_set(a, f::kAnimationKind1)) {
        if (!actor_flag_set(a, f::kParkedAtExit)) {
            const int16_t m = motion_of(a);
            // These two motions carry the actor away, so the end is judged by position: the wait
            // lasts until x is -200 or less.
            if (m == kMotionLeavesA || m == kMotionLeavesB) {
                while (a[BehaviourActor::x] > kOffScreenLeft) wait();
            } else {
                wait_window();
            }
        } else if (call(func_8004F66C, rdram, ctx, {int32_t{static_cast<int16_t>(a[BehaviourActor::motion].get())}}) != 0) {
            for (;;) wait();  // parked at the exit: the mode change destroys the thread
        } else {
            wait_window();
        }
        return;
    }
    bool interrupted = false;
    if (any(a, f::kAnimationKind2 | f::kHoldFrames)) {
        bool hold = true;
        if (!actor_flag_set(a, f::kWorldObjectTarget)) {
            wait_window();
        } else {
            // With an object as target, a blow or bump breaks off the wait for the window. The
            // flags are tested again after the loop because it can also end with the window.
            int32_t w = window();
            while (w != kWindowQuiet && w != kWindowClosed) {
                if (any(a, f::kStruck | f::kBump)) break;
                wait();
                w = window();
            }
            if (any(a, f::kStruck | f::kBump)) {
                interrupted = true;
                hold = false;
            }
        }
        if (hold) hold_second_frame();
    }
    if (!interrupted) {
        // Gives the animation one run of the timer to report its end. If the flag does not come,
        // the step goes on as though it had.
        StepWaitTimer(rdram) = kStepWait;
        if (!actor_flag_set(a, f::kWorldObjectTarget)) {
            if (!any(a, f::kStruck | f::kAnimationEnded)) {
                while (StepWaitTimer(rdram) != 0) {
                    if (motion_of(c) == 290) call(func_80056848, rdram, ctx, {1});
                    wait();
                    if (any(a, f::kStruck | f::kAnimationEnded)) break;
                }
            }
            // Here the character is tested, while the loop above watched the step's actor; the two
            // can be different.
            if (actor_flag_set(c, f::kStruck)) {
                set_actor_flags(c, f::kWorldObjectTarget);
                call(func_8004F8CC, rdram, ctx, {d});
            }
        } else {
            if (!any(a, f::kStruck | f::kBump | f::kAnimationEnded)) {
                while (StepWaitTimer(rdram) != 0) {
                    wait();
                    if (any(a, f::kStruck | f::kBump | f::kAnimationEnded)) break;
                }
            }
            if (actor_flag_set(c, f::kStruck)) call(func_8004F8CC, rdram, ctx, {d});
        }
        // A blow interrupts in either case, a bump only while an object is the target. A bump with
        // the target flag clear therefore still reaches the normal ending.
        interrupted = actor_flag_set(a, f::kStruck) || (actor_flag_set(a, f::kBump) && actor_flag_set(a, f::kWorldObjectTarget));
    }
    if (interrupted) {
        // The abandonment is recorded only if nothing else will take up the action: no rule node
        // follows and no answer was being taken.
        if (actor_flag_set(c, f::kWorldObjectTarget) && actor_flag_set(c, f::kBump) && !node_follows() && listening == 0) set_actor_flags(c, kAbandonedHigh);
        call(func_8004F8CC, rdram, ctx, {d});
        ++stopped;
        return;
    }
    call(func_8005007C, rdram, ctx, {d, a.addr()});
    // Read before the standing motion can replace it, because the tests and the closing call below
    // need the motion that the step played.
    const int16_t m = motion_of(a);
    // The character goes back to standing once its object is done with: there is none, its kind or
    // state is 0, or the interaction has its end mark. Standing is not restarted if it is already
    // the current motion. Motions 98, 178 and 179 are left as they are.
    if (a.addr() == c.addr() && m != kExchangeMotion && m != kRestMotion && m != kEndMotion) {
        const GuestAddr o = a[BehaviourActor::world_object];
        const bool object_idle = o == 0 || View<WorldObject>(rdram, o)[WorldObject::kind] == 0 || View<WorldObject>(rdram, o)[WorldObject::state] == 0 ||
                                 a[BehaviourActor::interaction_end] != 0;
        if (object_idle) {
            const int32_t v = call(func_80051700, rdram, ctx, {d});
            if (v != motion_of(a)) call(func_8004EF90, rdram, ctx, {v, variant(), 0, d});
        }
    }
    if (m == kEndMotion) set_actor_flags(a, kStepOn179);
    wait_window();
    call(func_8004FAB0, rdram, ctx, {d, int32_t{m}});
}

// Closes the thread and does not return. With tidy set it first releases the object and the place;
// an abandoned walk skips that, having cleared its own target flag in character_step().
void Coroutine::end(bool tidy) {
    if (tidy) {
        const Actor a = actor();
        clear_actor_flags(a, static_cast<uint32_t>(f::kStruck));
        if (actor_flag_set(a, f::kWorldObjectTarget)) {
            const GuestAddr o = a[BehaviourActor::world_object];
            const uint16_t sprite = a[BehaviourActor::interaction_sprite];
            // The object gets its sprite and pose unless there is no object or the sprite is 349
            // or 350. Bits are added to the pose, not replaced: 0x40 | 0x37 gives 0x77.
            if (o != 0 && sprite != kSpriteKeep1 && sprite != kSpriteKeep2) {
                call(func_80029538, rdram, ctx, {o, uint32_t{sprite}, uint32_t{static_cast<uint16_t>(a[BehaviourActor::interaction_pose] | kPoseBits)}});
            }
            clear_actor_flags(a, static_cast<uint32_t>(f::kWorldObjectTarget));
        }
        if (actor_flag_set(a, f::kAtPlace)) {
            const int32_t p = load<uint8_t>(rdram, a[BehaviourActor::geometry] + 0x16);
            call(func_8008312C, rdram, ctx, {p, kPropAtPlace, 0});
            clear_actor_flags(a, static_cast<uint32_t>(f::kAtPlace));
            // Two places open a menu screen when the actor is done there. The wait lets a frame
            // pass with the new mode and state flag set before the thread is taken down.
            if (CurrentAreaId.is(rdram, 1, 3) && p == 2) {
                MenuScreenMode.set(rdram, 11, 6);
                GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | 0x40);
                wait();
            } else if (CurrentAreaId.is(rdram, 3, 5) && p == 0) {
                MenuScreenMode.set(rdram, 11, 13);
                GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | 0x40);
                wait();
            }
        }
    }
    call(func_80098AD8, rdram, ctx, {slot_number()});
    // The linked thread is told before the stop, since the stop names this thread's own slot and
    // nothing after it can be counted on to run.
    call(Thread_SendMesgNoBlock, rdram, ctx, {uint32_t{Thread(rdram, Thread(rdram, d)[BehaviourThread::link])[BehaviourThread::slot].get()}, CoroutineEndMessage, 0});
    call(Thread_StopThread, rdram, ctx, {slot_number()});
    // Keeps the promise of noreturn should control come back from the stop.
    for (;;) wait();
}

}  // namespace

extern "C" {

// Thread entry; a0 is the descriptor. The Coroutine is created outside the loop, which is what
// makes prepared, pending_sound and stopped last across steps.
void func_8004BB74(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 16 + ActionStep::kSize);
    Coroutine co{rdram, ctx, a0(ctx), frame.addr(16)};
    call(func_80098754, rdram, ctx, {co.slot_number()});
    for (;;) {
        while (co.window() == kWindowBusy) co.wait();
        co.read_step();
        // A sound step only notes its id. It must carry kStepContinues for the sound to be heard,
        // because playing it is left to a later character step.
        if ((co.command() & kStepSound) != 0) {
            co.pending_sound = co.id();
        } else {
            bool to_end_of_step = false;
            // Other actors just start the animation from their own sprite set. They have no
            // approach and no answer, so listening stays 0 for them.
            if (co.actor().addr() != co.character().addr()) {
                const Actor a = co.actor();
                call(func_8004F3E8, rdram, ctx, {a.addr(), int32_t{a[BehaviourActor::sprite_set].get()}, uint32_t{co.command()}, a[BehaviourActor::motion_mode].get(), co.flag_byte(), co.d});
            } else {
                const Coroutine::Next n = co.character_step();
                if (n == Coroutine::Next::Abandoned) co.end(false);
                to_end_of_step = n == Coroutine::Next::EndOfStep;
            }
            if (!to_end_of_step) {
                co.show_message();
                if (co.actor().addr() == co.character().addr() && co.listening == 1) co.listen();
                co.complete();
            }
            call(func_80056B74, rdram, ctx, {uint32_t{co.id()}});
            call(func_8004FE20, rdram, ctx, {co.d, uint32_t{co.id()}});
        }
        // Tested after sound steps too. A blow or an interrupted complete() ends the chain even if
        // the command says that more steps follow.
        if ((co.command() & kStepContinues) == 0 || actor_flag_set(co.actor(), f::kStruck) || co.stopped != 0) break;
    }
    co.end(true);
}

}  // extern "C"
