/*
 * Runs the threads that make the character and the other actors act on rules. The character's
 * thread, func_8004A0B4, loops for ever in Body::run: idle_loop waits for a reason to act and
 * leaves it in the character's flags and target fields, reaction walks rule nodes until no key is
 * left, and after_reaction carries out what the last node's key asks for. func_8004B770 does one
 * such walk for a single actor and then stops its own thread. Other code changes the shared flags,
 * requests and window state while these threads wait, so conditions are read again after each
 * wait.
 */
#include "game/behaviour/behaviour_bodies.h"

#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/attention_walk.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/idle_activity.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/requests.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/scenes/prop_list.h"
#include "game/scenes/scene_words.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/world/character.h"
#include "game/world/frame_services.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;
using Thread = View<BehaviourThread>;

// The character's flag bits the body reads and writes.
constexpr uint64_t kActive = actor_flag::kActive;
constexpr uint64_t kMotionDone = actor_flag::kAnimationEnded;
constexpr uint64_t kClockHeld = actor_flag::kClockHeld, kClockHeldB = actor_flag::kClockHeldB;
// These flags are 64-bit values because some, such as bits 33 and 35 below, lie above the low
// word.
constexpr uint64_t kRequestBlocked = 1ull << 13, kRequestTaken = 1ull << 14;
constexpr uint64_t kObjectTarget = actor_flag::kWorldObjectTarget, kAtPlace = actor_flag::kAtPlace;
constexpr uint64_t kReactAgain = 1ull << 17;
constexpr uint64_t kBump = actor_flag::kBump;
constexpr uint64_t kPlacedWithMotion = actor_flag::kEntryOption;
constexpr uint64_t kEventDriven = actor_flag::kPresent;
// Set when the body chose an object or place by chance rather than on request. It limits the
// reaction to one node and lets the next idle round skip the full restart.
constexpr uint64_t kOwnPick = 1ull << 25;
constexpr uint64_t kContactLock = actor_flag::kStruck;
constexpr uint64_t kInUse = actor_flag::kInUse;
constexpr uint64_t kAbandoned = actor_flag::kActing;
constexpr uint64_t kPickedObject = 1ull << 33, kScreenKeyHigh = 1ull << 35;
// The end of an event reaction: a 32-bit mask, so the high word goes too.
constexpr uint32_t kReactionEndClears = static_cast<uint32_t>(kInUse | kEventDriven);

// Values 1 to 4 are taken over directly as the action, 5 means that nothing is asked, and those
// from 6 up are handled one by one in idle_loop.
constexpr int16_t kNoRequest = 5, kRequestRestart = 7, kRequestFace = 4, kRequestWalkToPlace = 9, kRequestWalkToObject = 8,
                  kRequestAttention = 6;
constexpr int16_t kCommandInterrupts = 3;
constexpr uint32_t kParamBlock = 23, kParamClockOn = 30, kParamClock = 31;
// With parameter 23 at 699 or less a request passes, from 700 to 899 it is blocked when a random
// number is odd, and from 900 it is always blocked.
constexpr int16_t kBlockAbove = 699, kBlockAlwaysAbove = 899;
constexpr int16_t kClockStart = 3600;
constexpr int16_t kCharacterModeStart = 1, kCharacterModeIdle = 0;
constexpr uint32_t kStartOrderKey = 60;
constexpr int16_t kEndOfSceneStartMotion = 31;
constexpr int32_t kEndOfSceneCounter = 100;
constexpr uint8_t kPropMarked = 4;
// The top bit of a 16-bit area id: area 10 (0x000A) becomes 0x800A, which no longer equals any
// plain id.
constexpr int16_t kStopBit = static_cast<int16_t>(0x8000);
constexpr int16_t kScreenMode1 = 11, kScreenMode2 = 25;
constexpr int16_t kEvent54 = 54, kEvent68 = 68, kEvent41 = 41, kEvent56 = 56;
constexpr int16_t kGuideArea1 = 10, kGuideArea2 = 7;
constexpr int16_t kGuideExit1 = 12, kGuideExit2 = 7;
constexpr int16_t kKind25 = 25;
constexpr int16_t kManyObjects = 4;
constexpr float kKind25Height = 120.0f;
constexpr float kFadeOutChange = -4.0f;
constexpr int32_t kWindowClosed = -2, kWindowIdle = 0;
constexpr uint32_t kFirstClearedEventFlag = 1, kLastClearedEventFlag = 5, kGuideDoneFlag = 1;

// Motions that the start-of-area wait does not wait out.
bool unwaited_start_motion(uint16_t m) {
    switch (m) {
        case 31: case 32: case 33: case 34: case 99: case 113: case 115: case 117:
            return true;
        default:
            return false;
    }
}

// The state of the character's thread: guest memory, the context, the thread's descriptor d and
// one region record. It owns none of them, and the rest of its state lives in guest memory.
struct Body {
    uint8_t* rdram;
    recomp_context* ctx;
    GuestAddr d;
    GuestAddr place;  // the body's own region hit: the character's place may point here for good

    // Looked up again on each use instead of being kept, so the body follows CharacterObject if it
    // changes during a wait.
    Actor c() const { return Actor(rdram, CharacterObject(rdram)); }
    bool has(uint64_t bit) const { return actor_flag_set(c(), bit); }
    void set(uint64_t bits) const { set_actor_flags(c(), bits); }
    // Clears exactly these bits, the high word kept.
    void clear(uint64_t bits) const { c()[BehaviourActor::flags] = c()[BehaviourActor::flags] & ~bits; }
    Ref<int16_t> param(uint32_t k) const { return {rdram, CharacterParamsPointer(rdram) + 2 * k}; }
    // The motion number is the low 13 bits; the top three are dropped, so 0x20AB reads as 171.
    uint16_t motion_id() const { return c()[BehaviourActor::motion] & 0x1FFF; }
    int32_t action_class() const { return call(func_80060E24, rdram, ctx, {uint32_t{c()[BehaviourActor::action].get()}}); }
    // This is the key of the node now in the buffer, not the key that func_8006081C returns for
    // the next step.
    int16_t node_key() const { return load<int16_t>(rdram, RuleNodeBuffer(rdram) + RuleNodeCopy::key.offset); }

    // Gives up the thread for a while. Flags, requests and window state may all differ afterwards,
    // so a value read before a wait should not be relied on after it.
    void wait() const { call(func_800499B0, rdram, ctx, {d}); }
    [[noreturn]] void wait_for_ever() const {
        for (;;) wait();
    }
    int32_t window() const { return call(func_80031AC8, rdram, ctx); }
    // Either -2 (closed) or 0 (idle) lets the body go on; any other window state keeps it waiting.
    void wait_for_window() const {
        for (int32_t s = window(); s != kWindowIdle && s != kWindowClosed; s = window()) wait();
    }
    // Stricter than wait_for_window: an idle window is not enough, and the character's last action
    // must be over too.
    void wait_until_closed() const {
        while (window() != kWindowClosed || CharacterLastAction(rdram) != 0) wait();
    }
    // Marks the current area with the stop bit and parks the thread. Anything the next scene
    // needs, such as EventNumber, has to be written before this call, because it does not return.
    [[noreturn]] void stop() const {
        CurrentAreaId.a(rdram) = static_cast<int16_t>(CurrentAreaId.a(rdram) | kStopBit);
        wait_for_ever();
    }
    void fade_out() const {
        // The request lives on the guest stack above 16 bytes of argument space. The frame stays
        // open until the waiting loop is done, so the request's address remains valid throughout
        // the fade.
        StackFrame frame(ctx, 16 + FadeRequest::kSize);
        const View<FadeRequest> r(rdram, frame.addr(16));
        // Stack memory holds leftovers, so the whole request is zeroed before its one field is
        // set.
        for (uint32_t off = 0; off < FadeRequest::kSize; off += 4) store<uint32_t>(rdram, r.addr() + off, 0u);
        r[FadeRequest::change] = kFadeOutChange;
        call(func_80016620, rdram, ctx, {r.addr()});
        while (call(func_80016138, rdram, ctx, {int32_t{kResidentFadeOverlay}}) == 1) wait();
    }
    [[noreturn]] void end_of_scene() const {
        fade_out();
        // The next area is written only after the fade and these extra frames, so the change
        // cannot start while the picture is still visible.
        for (int n = 0; n < kEndOfSceneFrames; ++n) wait();
        NextAreaId.set(rdram, kEndOfSceneArea1, kEndOfSceneArea2);
        // Mode 0 matches neither placement branch in place_character, so the character is not put
        // at an entry point.
        CharacterPlacementMode(rdram) = uint8_t{0};
        CharacterStartMotion(rdram) = kEndOfSceneStartMotion;
        CharacterStartOrderKey(rdram) = kStartOrderKey;
        // Subtracts with wrap-around, so a very low counter does not cause signed overflow.
        CounterPending(rdram) = wrap_sub(CounterPending(rdram), kEndOfSceneCounter);
        wait_for_ever();
    }
    // Reads the side byte straight from the hit, so the address must not be 0; both callers test
    // it first.
    void mark_prop_of(GuestAddr hit) const {
        call(func_8008312C, rdram, ctx, {uint32_t{load_byte(rdram, hit + RegionHit::side.offset)}, uint32_t{kPropMarked}, 1u});
    }

    void run();
    void activation_and_start_motion();
    void idle_loop();
    void reaction();
    void after_reaction();
};

// The motion the character was placed with plays out before it idles.
void Body::activation_and_start_motion() {
    while ((GameStateFlags(rdram) & game_flag::kTransitionRunning) != 0) wait();
    // Without a placement motion there is nothing to wait for, and the mode and order key stay as
    // they are.
    if (!has(kPlacedWithMotion)) return;
    CharacterMode(rdram) = kCharacterModeStart;
    const uint16_t m = motion_id();
    if (!unwaited_start_motion(m)) {
        // These two are the motions entry_motion keeps when a variant bit is set. They count as
        // standing at a place, so kAtPlace is already up while the motion plays out.
        if (m == 171 || m == 172) {
            clear(kPlacedWithMotion);
            set(kAtPlace);
        }
        while (!has(kMotionDone)) wait();
    }
    // Placement may have given the character another order key for its entrance; it goes back to
    // the normal one now.
    c()[BehaviourActor::order_key] = kStartOrderKey;
    // This passes the motion read before the wait, not whatever the character is playing by now.
    call(func_8005218C, rdram, ctx, {d, int32_t{m}});
    clear(kPlacedWithMotion);
    CharacterMode(rdram) = kCharacterModeIdle;
}

// Idles until the character has something to react to; returns to run the reaction.
void Body::idle_loop() {
    // Restart refreshes the idle state, Decide looks at flags and requests, Settle leaves if
    // nothing is pending, and Finish clears the request and leaves. Decide sends the loop back to
    // Restart when a request falls through.
    enum class Step { Restart, Decide, Settle, Finish };
    Step step = Step::Restart;
    bool clear_timer = false;
    auto special = [&] { return call(func_80057960, rdram, ctx) != 0; };
    auto finish = [&](bool cleared) {
        clear_timer = cleared;
        step = Step::Finish;
    };
    for (;;) {
        switch (step) {
            case Step::Restart: {
                // After an own pick the timer, the request and the idle wait are left alone and
                // Decide runs at once, unless a restart was requested or the last command
                // interrupts.
                bool restart = !has(kOwnPick);
                if (!restart) {
                    clear(kOwnPick);
                    restart = RequestedAction(rdram) == kRequestRestart || CharacterLastAction(rdram) == kCommandInterrupts;
                }
                step = Step::Decide;
                if (!restart) break;
                IdleActivityTimer(rdram) = call(func_8005A768, rdram, ctx);
                RequestedAction(rdram) = kNoRequest;
                // Area 10-7 has no idle phase: the body goes straight on to the reaction.
                if (special() || CurrentAreaId.is(rdram, kGuideArea1, kGuideArea2)) return;
                call(func_80050AC4, rdram, ctx, {d});
                // Asked a second time because the answer may have changed while func_80050AC4 ran.
                if (special()) return;
                break;
            }
            case Step::Decide: {
                // Drops the target of the previous round, so that an old object cannot pass for
                // the new one.
                c()[BehaviourActor::world_object] = 0u;
                if (has(kClockHeldB) || has(kClockHeld)) {
                    finish(true);
                    break;
                }
                const int16_t request = RequestedAction(rdram);
                // The default for this pass; branches that choose a target or need another round
                // overwrite it.
                step = Step::Settle;
                if (request >= 1 && request <= kRequestFace) {
                    while (CharacterLastAction(rdram) != 0) {
                        const int32_t m = call(func_8005151C, rdram, ctx);
                        // The motion is restarted only if its number differs from the one playing.
                        // Otherwise each round of this wait would begin it again from the start.
                        if ((m & 0x1FFF) != motion_id()) call(func_8004EF90, rdram, ctx, {m, int32_t{param(kParamMotionVariant).get()}, 0, d});
                        wait();
                    }
                    // The request is read again after the wait, so one that arrived in the
                    // meantime wins over the one tested above.
                    c()[BehaviourActor::action] = static_cast<uint8_t>(RequestedAction(rdram));
                    set(kRequestTaken);
                    finish(true);
                } else if (request >= kRequestAttention) {
                    const int16_t p = param(kParamBlock);
                    if (p > kBlockAbove && (p > kBlockAlwaysAbove || (RandomPerMille(rdram) & 1) != 0)) {
                        set(kRequestBlocked);
                        finish(true);
                        break;
                    }
                    call(func_8005A2CC, rdram, ctx, {int32_t{request}});
                    // func_8005A2CC may have changed the request, so the branches below go by the
                    // new value.
                    const int16_t now = RequestedAction(rdram);
                    if (now == kRequestAttention) {
                        call(func_800527C4, rdram, ctx, {d, 1});
                        if (CharacterLastAction(rdram) == kCommandInterrupts) {
                            step = Step::Restart;
                            break;
                        }
                        const int16_t r = RequestedAction(rdram);
                        // A new usable request, or a held clock, that came in during the attention
                        // step is decided at once if func_80061F08 returns 0, without the timer
                        // reset that Restart would do.
                        const bool again = (r >= 1 && r <= 4) || r == kRequestWalkToObject || r == kRequestWalkToPlace || has(kClockHeld);
                        if (again && call(func_80061F08, rdram, ctx) == 0) step = Step::Decide;
                    } else if (now == kRequestWalkToPlace) {
                        const GuestAddr g = TargetHotspot(rdram);
                        c()[BehaviourActor::geometry] = g;
                        call(func_80059ED0, rdram, ctx);
                        set(kAtPlace);
                        // The character counts as being at its place even without a hotspot, but a
                        // prop can be marked only if there is one.
                        if (g != 0) mark_prop_of(g);
                        finish(false);
                    } else if (now == kRequestWalkToObject) {
                        const View<WorldObject> o(rdram, TargetObject(rdram));
                        // The address is tested first because the other tests read the object. It
                        // must belong to this area and have state 0; otherwise Restart puts the
                        // request back to 5.
                        if (o.addr() != 0 && CurrentAreaId.is(rdram, o[WorldObject::areaId1], o[WorldObject::areaId2]) && o[WorldObject::state] == 0) {
                            c()[BehaviourActor::world_object] = o.addr();
                            set(kObjectTarget);
                            finish(false);
                        } else {
                            step = Step::Restart;
                        }
                    }
                } else if (request == kNoRequest && call(func_80056118, rdram, ctx) == 0) {
                    // The remainder decides what to do unasked: 1 or 2 looks for an object, 3 for
                    // a place, and the rest do nothing. A random number of 4321 leaves 1, so an
                    // object is looked for.
                    const int32_t r = rem_s32(RandomPerTenThousand(rdram), 8);
                    if (r == 1 || r == 2) {
                        const auto o = static_cast<uint32_t>(call(func_80057538, rdram, ctx));
                        c()[BehaviourActor::world_object] = o;
                        if (o != 0) {
                            set(kOwnPick | kObjectTarget | kPickedObject);
                            finish(true);
                        }
                    } else if (r == 3) {
                        // A result other than 0 skips the search for a place, but the idle phase
                        // still ends with the timer cleared.
                        if (call(func_80061E14, rdram, ctx) == 0) {
                            const auto g = static_cast<uint32_t>(call(func_80057714, rdram, ctx, {place}));
                            c()[BehaviourActor::geometry] = g;
                            // No place was found, so neither flag is set and Settle takes over.
                            if (g == 0) break;
                            set(kOwnPick | kAtPlace);
                            mark_prop_of(g);
                        }
                        finish(true);
                    }
                }
                break;
            }
            case Step::Settle:
                // A request that no branch took up ends here. A request of 7, for example, passes
                // through Decide unchanged, comes back to Restart and is replaced by 5 there.
                if (RequestedAction(rdram) != kNoRequest) {
                    step = Step::Restart;
                    break;
                }
                wait_until_closed();
                return;
            case Step::Finish:
                if (clear_timer) IdleActivityTimer(rdram) = 0;
                RequestedAction(rdram) = kNoRequest;
                wait_until_closed();
                return;
        }
    }
}

// Chooses and walks reactions until the rules stop asking for another.
void Body::reaction() {
    // Flag 1 is also the one after_reaction reads in area 10-7, so this must happen before any
    // rule runs.
    for (uint32_t f = kFirstClearedEventFlag; f <= kLastClearedEventFlag; ++f) call(func_8005F268, rdram, ctx, {f});
    do {
        // In an event-driven reaction the rule is already chosen, so the choice is skipped and the
        // node buffer is used as it stands.
        if (!has(kEventDriven)) {
            StackFrame frame(ctx, 16 + 12);
            const GuestAddr record = frame.addr(16), table = frame.addr(20), index = frame.addr(24);
            // Starts at 0 so that func_80060440 gets a defined value even if func_80054690 writes
            // no record.
            store<uint32_t>(rdram, record, 0u);
            const int32_t mode = call(func_80054690, rdram, ctx, {record, table, index});
            call(func_80060440, rdram, ctx, {load<uint32_t>(rdram, record), mode});
        }
        int16_t key = 0;
        do {
            wait_for_window();
            while (CharacterLastAction(rdram) != 0) wait();
            // Cleared before each node, so that a contact or bump found later belongs to the
            // current step.
            clear(kContactLock | kBump);
            const GuestAddr node = RuleNodeBuffer(rdram);
            key = static_cast<int16_t>(call(func_8006081C, rdram, ctx, {node, CharacterObject(rdram).get()}));
            // A node without a follow-up may get its next key from the action class instead. An
            // own pick does not, since it ends after one node.
            if (load_byte(rdram, node + RuleNodeCopy::follow_up.offset) == 0 && !has(kOwnPick)) {
                wait_for_window();
                // Both flags are tested again because the window wait gave other code time to set
                // them.
                if (!has(kAbandoned) && !has(kOwnPick)) key = static_cast<int16_t>(call(func_80060ACC, rdram, ctx, {action_class(), CharacterObject(rdram).get()}));
            }
            if (node_key() == body_key::kOpenSaveScreen && action_class() == 0) {
                MenuScreenMode.set(rdram, kScreenMode1, kScreenMode2);
                GameStateFlags(rdram) |= game_flag::kEventScene;
                wait();
            }
            // Giving up overrides any key chosen so far. Clearing kOwnPick here also keeps the
            // next test from turning the key into 0.
            if (has(kAbandoned)) {
                key = has(kPickedObject) ? body_key::kAbandonedAtObject : body_key::kAbandoned;
                clear(kAbandoned | kOwnPick | kObjectTarget);
            }
            // This ends an own pick: key 0 leaves the loop without walking a further node.
            if (has(kOwnPick) && key != body_key::kAbandonedAtObject) key = 0;
            if (key != 0) {
                call(func_80061990, rdram, ctx, {int32_t{key}, RuleNodeBuffer(rdram).get(), RuleResultBuffer(rdram).get()});
                if (key == body_key::kMarkPlace) set(kAtPlace);
            }
        } while (key != 0);
        // Cleared only after the loop, because the choice between the two abandoned keys depends
        // on it.
        clear(kPickedObject);
        // Keys that ask for another screen of the reaction.
        uint32_t code = 0;
        switch (node_key()) {
            case 1572: case 1576: code = 1; break;
            case 1578: case 1581: code = 4; break;
            case 1583: case 1586: code = 13; break;
            case 1588: case 1591: code = 14; break;
            case 1593: case 1597: code = 7; break;
            default: break;
        }
        // Key 1578 gives code 4, for example, which is kept in behaviour_code for the next pass.
        // The loop tests the flag and not the code, so a flag that is still set also brings
        // another pass.
        if (code != 0) {
            set(kReactAgain);
            c()[BehaviourActor::behaviour_code] = code;
            clear(kScreenKeyHigh | kClockHeldB);
        }
    } while (has(kReactAgain));
}

// What the last node's key asks for once the reaction is done.
void Body::after_reaction() {
    if (!has(kEventDriven)) {
        wait_for_window();
        call(func_80031B6C, rdram, ctx);
    }
    // Taken once, before the calls below, so that all later decisions use the key the reaction
    // ended with.
    const int16_t key = node_key();
    if (key == body_key::kStartClock) {
        param(kParamClock) = kClockStart;
        param(kParamClockOn) = int16_t{1};
    }
    if (CurrentAreaId.is(rdram, kGuideArea1, kGuideArea2)) {
        if (call(func_8005F064, rdram, ctx, {kGuideDoneFlag}) == 0) {
            EventNumber(rdram) = kEvent56;
            // The same stop bit that stop() sets, written out here because two more steps must run
            // before the thread parks.
            CurrentAreaId.a(rdram) = static_cast<int16_t>(CurrentAreaId.a(rdram) | kStopBit);
            call(func_80031914, rdram, ctx);
            if (SceneGoalRecord(rdram) != 0u) call(func_800BCB10, rdram, ctx, {SceneGoalRecord(rdram).get()});
            wait_for_ever();
        }
        NextAreaId.set(rdram, kGuideExit1, kGuideExit2);
        // Mode 1 makes place_character use the entry record of the next area. The thread does not
        // park yet: the key is still handled below first.
        CharacterPlacementMode(rdram) = uint8_t{1};
        CharacterStartMotion(rdram) = kEndOfSceneStartMotion;
        CharacterStartOrderKey(rdram) = kStartOrderKey;
        call(func_80031914, rdram, ctx);
    }
    // end_of_scene and stop never return, so the cases that finish with them need no break.
    switch (key) {
        case body_key::kEndOfScene: case 1577: case 1582: case 1587: case 1592:
            end_of_scene();
        case body_key::kFadeToEvent54Idle:
            // This variant of the key does something only for action class 0; for other classes it
            // is ignored.
            if (action_class() != 0) break;
            [[fallthrough]];
        case body_key::kFadeToEvent54:
            fade_out();
            EventNumber(rdram) = kEvent54;
            stop();
        case body_key::kEvent68:
            EventNumber(rdram) = kEvent68;
            stop();
        case body_key::kEvent41:
            EventNumber(rdram) = kEvent41;
            stop();
        case body_key::kObjectOfKind25:
            // With up to four objects in the area a new one of kind 25 is added at the character's
            // x and a height of 120. With five or more the other two calls are made instead.
            if (AreaObjectCount(rdram) > kManyObjects) {
                call(func_80029C8C, rdram, ctx, {int32_t{kKind25}});
                call(func_80029ED8, rdram, ctx);
            } else {
                call(func_800298A4, rdram, ctx, {int32_t{CurrentAreaId.a(rdram).get()}, int32_t{CurrentAreaId.b(rdram).get()}, int32_t{kKind25},
                                                 c()[BehaviourActor::x].get(), kKind25Height});
            }
            break;
        default:
            break;
    }
    call(func_8005218C, rdram, ctx, {d, int32_t{motion_id()}});
    LabelShowFrames(rdram) = int16_t{0};
    // Area 10-7 is over for the character once its key has been handled, so the thread parks here
    // instead of idling again.
    if (CurrentAreaId.is(rdram, kGuideArea1, kGuideArea2)) wait_for_ever();
}

// The main loop of the character's thread. The local idle tells whether the character is already
// past its start motion. An event-driven round skips both start motion and idling and goes
// straight to the reaction.
void Body::run() {
    call(func_80098754, rdram, ctx, {uint32_t{Thread(rdram, d)[BehaviourThread::slot].get()}});
    while ((GameStateFlags(rdram) & game_flag::kAreaEntryPending) != 0) wait();
    bool idle = false;
    for (;;) {
        if (!idle) {
            while (!has(kActive) && !has(kEventDriven)) wait();
            if (!has(kEventDriven)) {
                activation_and_start_motion();
                idle = true;
            }
        }
        if (idle) idle_loop();
        reaction();
        after_reaction();
        // The flag is read after the reaction, so an event that took over in the meantime counts
        // as well.
        idle = !has(kEventDriven);
        if (idle) {
            CharacterMode(rdram) = kCharacterModeIdle;
        } else {
            // After an event the in-use mark goes too. Since idle is now false, the next round
            // waits for kActive or a new event before it does anything.
            clear_actor_flags(c(), kReactionEndClears);
        }
    }
}

// The same wait as in Body, for actor threads, which have no Body.
void wait_for_window(uint8_t* rdram, recomp_context* ctx, GuestAddr d) {
    for (int32_t s = call(func_80031AC8, rdram, ctx); s != kWindowIdle && s != kWindowClosed; s = call(func_80031AC8, rdram, ctx)) {
        call(func_800499B0, rdram, ctx, {d});
    }
}

}  // namespace

extern "C" {

void func_8004A0B4(uint8_t* rdram, recomp_context* ctx) {
    // The frame holds the body's region record. run never returns, so the record stays valid for
    // the life of the thread.
    StackFrame frame(ctx, 16 + RegionHit::kSize);
    Body{rdram, ctx, a0(ctx), frame.addr(16)}.run();
}

// Walks one chain of rule nodes for the actor tied to this thread slot, then frees the actor and
// stops the thread. The first key comes from the area's key table and the later ones from
// func_8006081C, until that gives 0.
void func_8004B770(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = a0(ctx);
    const uint32_t slot = Thread(rdram, d)[BehaviourThread::slot];
    auto wait = [&] { call(func_800499B0, rdram, ctx, {d}); };
    auto wait_for_ever = [&] {
        for (;;) wait();
    };
    const GuestAddr self = View<ThreadSlot>(rdram, Thread(rdram, d)[BehaviourThread::slot_address])[ThreadSlot::actor];
    call(func_80098754, rdram, ctx, {slot});
    call(func_80032410, rdram, ctx, {d});
    while ((GameStateFlags(rdram) & game_flag::kAreaEntryPending) != 0) wait();
    const Actor a(rdram, self);
    const uint32_t row = a[BehaviourActor::row];
    const GuestAddr table = ActorKeyTable(rdram);
    // Rows count from 1, so row 1 reads the first key set. Row 0 would point below the table; the
    // test that follows rejects it before anything is loaded.
    const GuestAddr at = table + kKeySetBytes * (row - 1u) + kActorKeyOffset;
    // Both bytes of the 16-bit key are tested, because the first could be the last byte of RAM.
    if (row == 0 || table == 0 || !in_console_ram(at) || !in_console_ram(at + 1)) {
        warn("actor 0x%08X: row %u of the actor key table 0x%08X names no key; it keeps its thread", self, row, table);
        wait_for_ever();
    }
    int16_t key = load<int16_t>(rdram, at);
    // Key 0 means that the actor has nothing to do. Its thread parks here, and its running mark
    // and flags stay as they are.
    if (key == 0) wait_for_ever();
    // Uses the actor's own node and result copies, not the global buffers of the character.
    auto walk = [&](int16_t k) { call(func_80061990, rdram, ctx, {int32_t{k}, a[BehaviourActor::node_copy].get(), a[BehaviourActor::result_copy].get()}); };
    walk(key);
    do {
        wait_for_window(rdram, ctx, d);
        key = static_cast<int16_t>(call(func_8006081C, rdram, ctx, {a[BehaviourActor::node_copy].get(), self}));
        if (key != 0) walk(key);
    } while (key != 0);
    wait_for_window(rdram, ctx, d);
    call(func_80031B6C, rdram, ctx);
    // With kInUse gone, the actor's slot can be taken again. The flags in the high word are
    // cleared as well.
    clear_actor_flags(a, kReactionEndClears);
    // The bookkeeping comes before the stop, because the thread is stopping itself and may not get
    // to run another line afterwards.
    Thread(rdram, d)[BehaviourThread::running] = uint8_t{0};
    call(func_80098AD8, rdram, ctx, {slot});
    call(func_80049544, rdram, ctx, {d});
    call(Thread_StopThread, rdram, ctx, {slot});
    // Keeps the thread from running off the end of the function should the stop call return.
    wait_for_ever();
}

}  // extern "C"
