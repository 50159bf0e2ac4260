// The behaviour threads and the behaving actors on the real runtime and area entry. The game
// boots into area (1, 1), whose set-up places the character (two sprite parts with a body box),
// the two decorations and the area's two listed actors, and starts the character's thread
// (the scenario's own body in place of the game's: it registers, waits frames on the chain and
// records each frame) and
// the worker (the game's own: each frame it steps every present actor's animation and the area
// actors' hover); a process of the area starts a checker thread. Over 300 frames after the entry
// the character's body starts two actor threads (the first ends after 20 frames), runs a
// two-step action of the ROM (two short motions, the first with a message the player skips) on
// the game's action coroutine and waits for its end, asks for a fifth coroutine while the pool is full and
// shows a message of each bank; for ten frames, while the first actor runs, the character's
// body sets GameStateFlags bit 1 in its frame, so the frame goes back from the character and
// the actor gets none. Each frame's order of the threads (worker, character, the
// smallest running actor, the smallest coroutine, then the main loop's process pass) is checked
// from the bodies' records and the worker's frame word; each frame's draw list is checked to
// hold every part of the character and the area actors at their actor's position; at frame 200
// the character stands parked at the area's exit region, and the per-frame logic's exit takes it
// through the main loop's area change into area (1, 2). From there on the game's own bodies run
// (the scenario's bodies are those of area (1, 1) only): an actor's body walks its row's key
// through a two-step action and its follow-up and ends, a second actor's body on a later thread
// gets no frame until then and does the same, the character's body takes a request 2
// and a walk of its own, and acts on key 1471, whose fade out and 120 frames lead into area (2, 1).
// Area (1, 2)'s frames are checked in the same order from the threads' frame waits on the
// game's bodies, with ten frames held by GameStateFlags bit 1 from the worker on; ten frames later
// the character parks at (2, 1)'s exit into area (3, 1), whose set-up starts the race body of the character; the
// area's process starts the opponent's race body on an actor (func_800490C0) and, two frames
// later, gives the character its ready flag: the character (base step 10) takes the line ahead
// of the opponent (step 1.5 from x = 780), event flag 1 is set, and each thread ends itself as
// its runner passes x = 1000. The character then parks at the area's exit into the area again,
// and a second race with a low vital value finds it tired at once: it stands, the flag stays
// clear, and only the opponent's thread ends. Then area (3, 24) is asked for twice, and each
// time the fight runs on the game's own bodies of the character and of an opponent of sprite
// set 66 that the area's process starts and places: the character's critical doubles the
// opponent's knock-back, its next hit takes the opponent's last points, the opponent goes to
// state 10 and is defeated when that motion has ended, and the win sets event flag 1; in the
// second the opponent's critical knocks the character down (state 9) and its next hit takes
// the character to 0: the loss leaves the flag clear and gives placement mode 0xFE and start
// motion 31.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "frame_wait_tap.h"
#include "game_frames.h"

#include "game/behaviour/area_actors.h"
#include "game/behaviour/behaviour_bodies.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/event_system_actors.h"
#include "game/behaviour/fight.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_worker.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/race.h"
#include "game/rules/event_flags.h"
#include "game/loops/status_screen.h"
#include "game/graphics/gfx_objects.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/key_choice.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/residents/registry.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/resources/sprite_assets.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/testing/rule_data.h"
#include "game/world/character.h"
#include "game/world/frame_services.h"
#include "game/world/message_window.h"

namespace {

using namespace game;

constexpr int kFrames = 300;
constexpr int32_t kStarterType = 40;
constexpr uint32_t kStarterInit = 0x800FFF00, kStarterUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr int16_t kAction = 77;
constexpr uint16_t kActionMotions[2] = {64, 65};
constexpr uint16_t kPostureMotion = 35, kStandingMotion = 31;
constexpr int kActorsAt = 10, kActionAt = 80, kPoolFullAt = 120, kHoldAt = 16, kHoldFrames = 10, kMessagesAt = 180, kExitAt = 200;
constexpr uint32_t kNoWorkerFrame = 0xFFFFFFFFu;
constexpr int kRaceParkAfter = 10, kReadyAfter = 2, kRaceFrames = 220;
constexpr float kOpponentStart = 780.0f, kOpponentAheadStart = 870.0f;
constexpr uint32_t kOpponentSlot = 3;

// What ran, in order: each behaviour body's frame and the main loop's logic after the hand-off.
struct Step {
    std::string who;
    uint32_t slot;
};
std::vector<Step> g_log;
int g_main_frames = 0;  // frames of the main loop since the entry
std::atomic<uint32_t> g_checker_slot{0};
std::vector<std::string> g_notes;
bool g_ok = true;
int16_t g_coroutine_priority = -1;
int16_t g_coroutine_action = -1;
std::vector<uint16_t> g_coroutine_motions;
std::set<uint32_t> g_coroutine_texts;
bool g_holding = false;
bool g_worker_logged = false;
int g_draw_frames = 0, g_draw_misses = 0;
bool g_left = false;
int g_left_at = -1;

uint32_t slot_of(uint8_t* rdram, GuestAddr descriptor) { return View<BehaviourThread>(rdram, descriptor)[BehaviourThread::slot]; }

// The worker's frame word changes once it has stepped in this frame; the process pass sets it
// back, so its step is told apart from the last frame's.
void note_worker(uint8_t* rdram) {
    if (g_worker_logged || WorkerLastFrame(rdram) == kNoWorkerFrame) return;
    g_log.push_back({"worker", slot_of(rdram, WorkerThread)});
    g_worker_logged = true;
}

// Frames of the hold (GameStateFlags bit 1 set in the character's frame until the process
// pass): those in which no actor ran, and whether the actor ran just before and just after.
int g_held_without_actor = 0;
bool g_actor_before_hold = false, g_actor_after_hold = false;

// This frame's draw lists once the per-frame logic has added the parts: every part of each
// present actor, at the actor's position.
bool in_draw_lists(uint8_t* rdram, GuestAddr object) {
    for (int32_t i = 0; i < DrawListCount1(rdram); ++i) {
        if (DrawList1(rdram, static_cast<uint32_t>(i))[DrawListEntry::object] == object) return true;
    }
    for (int32_t i = 0; i < DrawListCount2(rdram); ++i) {
        if (DrawList2(rdram, static_cast<uint32_t>(i))[DrawListEntry::object] == object) return true;
    }
    return false;
}
void check_draw_lists(uint8_t* rdram) {
    int drawn_actors = 0;
    bool all = true;
    for (uint32_t s = 0; s < kActorSlotCount; ++s) {
        const View<BehaviourActor> a(rdram, BehaviourActorSlots(rdram, s));
        if (a.addr() == 0 || !actor_flag_set(a, actor_flag::kShown)) continue;
        const int32_t parts = a[BehaviourActor::motion_result];
        if (parts <= 0) {
            all = false;
            continue;
        }
        for (int32_t k = 0; k < parts; ++k) {
            const View<GfxObject> g(rdram, a[BehaviourActor::gfx_objects] + kGfxObjectBytes * static_cast<uint32_t>(k));
            all = all && in_draw_lists(rdram, g.addr()) && g[GfxObject::pos(0)] == a[BehaviourActor::x] && g[GfxObject::pos(1)] == a[BehaviourActor::y];
        }
        if (s == 0 || s >= kFirstAreaActorSlot) ++drawn_actors;
    }
    ++g_draw_frames;
    if (!all || drawn_actors != 3) {
        if (g_draw_misses++ == 0) {
            std::string line = "[behaviour] first draw-list miss:";
            for (uint32_t s = 0; s < kActorSlotCount; ++s) {
                const View<BehaviourActor> a(rdram, BehaviourActorSlots(rdram, s));
                if (a.addr() == 0 || !actor_flag_set(a, actor_flag::kShown)) continue;
                char t[160];
                const GuestAddr g = in_console_ram(a[BehaviourActor::gfx_objects]) ? a[BehaviourActor::gfx_objects].get() : 0u;
                std::snprintf(t, sizeof t, " [%u flags %08X parts %d at %.1f,%.1f first %s %.1f,%.1f]", s,
                              static_cast<uint32_t>(a[BehaviourActor::flags].get()), a[BehaviourActor::motion_result].get(),
                              a[BehaviourActor::x].get(), a[BehaviourActor::y].get(), g && in_draw_lists(rdram, g) ? "listed" : "unlisted",
                              g ? load<float>(rdram, g + GfxObject::pos(0).offset) : 0.0f, g ? load<float>(rdram, g + GfxObject::pos(1).offset) : 0.0f);
                line += t;
            }
            char c[80];
            std::snprintf(c, sizeof c, " lists %d/%d", DrawListCount1(rdram).get(), DrawListCount2(rdram).get());
            g_notes.push_back(line + c);
        }
    }
}

void check(bool ok, const std::string& what) {
    if (!ok) {
        g_ok = false;
        g_notes.push_back("[behaviour] FAILED: " + what);
    }
}


// Runs on each behaviour thread once a frame (the character's body calls the rule engine and
// the run-and-wait from here, as its real body does).
// The coroutine (the game's own) leaves no record of its frames: it is the chain's last, so a
// coroutine listed when the frame comes back took its step in that frame. What it does is taken
// there too: how far it read, its priority, the motions and texts it started.
void note_coroutine(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr d = CoroutineThreads(rdram, 0);
    if (d == 0) return;
    const View<BehaviourThread> t(rdram, d);
    const View<ThreadSlot> s(rdram, t[BehaviourThread::slot_address]);
    g_log.push_back({"coroutine", t[BehaviourThread::slot]});
    if (s[ThreadSlot::first_arg] > g_coroutine_action) g_coroutine_action = s[ThreadSlot::first_arg];
    g_coroutine_priority = static_cast<int16_t>(call(Thread_GetPriority, rdram, ctx, {uint32_t{t[BehaviourThread::slot].get()}}));
    check(s[ThreadSlot::actor] == CharacterObject(rdram), "the coroutine behaves for the character");
    const uint16_t m = View<BehaviourActor>(rdram, CharacterObject(rdram))[BehaviourActor::motion] & 0x1FFF;
    if (g_coroutine_motions.empty() || g_coroutine_motions.back() != m) g_coroutine_motions.push_back(m);
    for (uint32_t i = 0; i < kMessageRingSize; ++i)
        if (MessageTextRing(rdram, i) != 0) g_coroutine_texts.insert(MessageTextRing(rdram, i));
    // The player does not wait for a shown text's time to run out.
    if (call(func_80031AC8, rdram, ctx) == 1) call(func_80031BB0, rdram, ctx);
}

void behaviour_frame(uint8_t* rdram, recomp_context* ctx, const char* who, uint32_t descriptor) {
    const std::string name = who;
    // The worker has stepped (its frame word) before any body gets the frame.
    note_worker(rdram);
    g_log.push_back({name, slot_of(rdram, descriptor)});
    if (name != "character") return;
    if (g_main_frames >= kHoldAt && g_main_frames < kHoldAt + kHoldFrames) {
        GameStateFlags(rdram) |= int16_t{0x2};
        g_holding = true;
    }
    const GuestAddr character = CharacterObject(rdram);
    if (g_main_frames == kExitAt) {
        // Parked at the exit region: the logic's exit test takes its target.
        set_actor_flags(View<BehaviourActor>(rdram, character), actor_flag::kAtPlace | actor_flag::kParkedAtExit);
        g_notes.push_back("[behaviour] the character parked at the exit");
    }
    if (g_main_frames == kActorsAt) {
        for (uint32_t s : {2u, 1u}) call(func_800490C0, rdram, ctx, {kActorEntry, BehaviourActorSlots(rdram, s).get()});
        g_notes.push_back("[behaviour] two actor threads started");
    } else if (g_main_frames == kActionAt) {
        const uint32_t own = slot_of(rdram, CharacterThread);
        // Standing in the first posture, so the steps' motions need no transition.
        set_actor_flags(View<BehaviourActor>(rdram, character), actor_flag::kPostureP1);
        call(func_8004BA04, rdram, ctx, {int32_t{kAction}, 0, 1, character});
        check(CoroutineSlotMask(rdram) == 0, "the coroutine's pool entry is free again");
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) check(CoroutineThreads(rdram, i) == 0, "no coroutine descriptor is left");
        check((ThreadSlots(rdram, own)[ThreadSlot::state] & kSlotSchedulerClient) != 0, "the character is a scheduler client again");
        check(g_coroutine_action == kAction + 2 && g_coroutine_priority == 12, "the coroutine read the action's two steps at priority 12");
        const uint32_t text = testing::RuleData::rom_of(testing::RuleData::kBank0Data + testing::RuleData::kBank0TextStart + 4);
        check(g_coroutine_texts.count(text) == 1, "the first step's message reached the window");
const auto first = std::find(g_coroutine_motions.begin(), g_coroutine_motions.end(), kActionMotions[0]);
        check(first != g_coroutine_motions.end() && std::find(first, g_coroutine_motions.end(), kActionMotions[1]) != g_coroutine_motions.end(),
              "each step started its motion, in order");
        g_notes.push_back("[behaviour] run-and-wait: the coroutine played action 77's two steps and its message at priority 12 and was destroyed");
    } else if (g_main_frames == kPoolFullAt) {
        CoroutineSlotMask(rdram) = uint8_t{0x0F};
        const int created = call(Thread_GetCreatedThreadsCount, rdram, ctx);
        call(func_8004BA04, rdram, ctx, {int32_t{kAction}, 0, 1, character});
        check(call(Thread_GetCreatedThreadsCount, rdram, ctx) == created, "a fifth coroutine starts no thread");
        CoroutineSlotMask(rdram) = uint8_t{0};
        g_notes.push_back("[behaviour] a fifth coroutine was refused and the caller went on");
    } else if (g_main_frames == kMessagesAt) {
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        call(func_80062678, rdram, ctx, {1});
        call(func_80062678, rdram, ctx, {10001});
        std::vector<uint32_t> queued;
        for (uint32_t i = 0; i < kMessageRingSize; ++i) {
            if (MessageTextRing(rdram, i) != 0) queued.push_back(MessageTextRing(rdram, i));
        }
        const uint32_t bank0 = testing::RuleData::rom_of(testing::RuleData::kBank0Data + testing::RuleData::kBank0TextStart + 4);
        const uint32_t bank1 = testing::RuleData::rom_of(testing::RuleData::kBank1Data + 4);
        check(queued == std::vector<uint32_t>{bank0, bank1}, "a message of each bank reached the window");
        check(call(func_80031AC8, rdram, ctx) != -2, "the message window is open");
        g_notes.push_back("[behaviour] messages 1 and 10001 reached the message window");
    }
}

// The character's and the actors' bodies of this scenario, in place of the game's: each
// registers, waits its frames on the chain and records each frame (the actors end after 20
// frames), and the character's drives the scenario's steps from its frame.
constexpr int kActorFrames = 20;
void scripted_body(uint8_t* rdram, recomp_context* ctx, const char* who, bool ends) {
    // Past area (1, 1) the game's own bodies run.
    if (!CurrentAreaId.is(rdram, 1, 1)) return ends ? func_8004B770(rdram, ctx) : func_8004A0B4(rdram, ctx);
    const GuestAddr own = a0(ctx);
    call(func_80098754, rdram, ctx, {slot_of(rdram, own)});
    while ((GameStateFlags(rdram) & 0x2) != 0) call(func_800499B0, rdram, ctx, {own});
    for (int n = 0; !ends || n < kActorFrames; ++n) {
        behaviour_frame(rdram, ctx, who, own);
        call(func_800499B0, rdram, ctx, {own});
    }
    View<BehaviourThread>(rdram, own)[BehaviourThread::running] = uint8_t{0};
    call(func_80049544, rdram, ctx, {own});
    call(Thread_StopThread, rdram, ctx, {slot_of(rdram, own)});
    for (;;) call(func_80032410, rdram, ctx, {own});
}
void scripted_character(uint8_t* rdram, recomp_context* ctx) { scripted_body(rdram, ctx, "character", false); }
void scripted_actor(uint8_t* rdram, recomp_context* ctx) { scripted_body(rdram, ctx, "actor", true); }

// Area (1, 2), on the game's own bodies. An actor of the scenario (sprite set 40, row 1 of the
// actor key table) gets the actor body, which walks its row's key 7009: the node plays action 77
// (two steps, the first with message 1) on the coroutine, its follow-up key 7100 plays the quiet
// action, and the body ends; the poll gives 0 while it behaves and 1 after. Then the character's
// body decides on requests of 6 with [23] at 800: each is blocked when RandomPerMille is odd and
// walks to the attention point when it is even (the scenario ends each walk). Then it takes a
// request 2 (the action byte and flag 14) while an event leaves it a node leading to key 7009,
// which it walks as the actor did: action 77 on its own coroutine, the message, the follow-up.
// Then an event leaves it the node of key 1471: the fade out starts, and 120 frames after it has
// ended area (2, 1) is asked for. In area (2, 1) the character parks at the exit into area (3, 1).
constexpr int16_t kActorKey = 7009, kFollowUpKey = 7100;
constexpr int16_t kWalkFromKey = 20, kWalkList = 1;  // first-true list 1 leads to 7009
constexpr int kBodiesActorAt = 5, kBodiesActorFrames = 400, kEndOfSceneLimit = 400;
constexpr uint32_t kBodiesActorSlot = 4, kBodiesActorThread = 2;
constexpr uint32_t kWaitingActorSlot = 5, kWaitingActorThread = 4;
constexpr int16_t kAttentionRequest = 6, kRestartRequest = 7;
constexpr int kParityDecisions = 3, kParityLimit = 1500;
constexpr uint32_t kBlockedClassRecord = 2;
std::pair<int16_t, int16_t> g_blocked_keys{0, 0};  // the keys of that record, first and last
struct Bodies {
    GuestAddr actor = 0;
    int started = -1, ended = -1;
    int16_t steps_read = -1;
    bool on_actor = true;
    std::vector<uint16_t> motions;
    std::set<uint32_t> texts;
    std::vector<int32_t> polls;
    int16_t last_key = 0;
    int asked = 1;
    int walk_from = -1, walk_done = -1;
    int16_t character_steps = -1;
    std::vector<uint16_t> character_motions;
    std::set<uint32_t> character_texts;
    int parity_from = -1, blocked = 0, blocked_on_even = 0, walked = 0, walked_on_odd = 0;
    bool walking = false, parity_done = false;
    int request_at = -1, taken_at = -1, fade_busy_at = -1, fade_ended_at = -1, requested_at = -1;
    bool done = false;
    int left_at = -1;  // the main loop's frame of the entry into area (2, 1)
    int waiting_ended = -1;  // the frame the second actor's thread ended
};
Bodies g_bodies;

GuestAddr start_bodies_actor(uint8_t* rdram, recomp_context* ctx, uint32_t slot = kBodiesActorSlot, uint32_t thread = kBodiesActorThread) {
    const View<BehaviourActor> a(rdram, static_cast<uint32_t>(call(func_8005E908, rdram, ctx)));
    call(func_8005EC54, rdram, ctx, {a.addr(), 40});
    a[BehaviourActor::sprite_set] = int16_t{40};
    a[BehaviourActor::descriptor] = static_cast<uint8_t>(thread);
    a[BehaviourActor::row] = 1u;
    a[BehaviourActor::motion_result] = int16_t{2};
    BehaviourActorSlots(rdram, slot) = a.addr();
    set_actor_flags(a, actor_flag::kInUse | actor_flag::kPresent);
    call(func_800490C0, rdram, ctx, {kActorEntry, a.addr()});
    return a.addr();
}

// The chain on the game's own bodies, in area (1, 2). Every behaviour thread waits for its
// frames through the game's frame wait, or, while it waits on its action's coroutine, receives
// the frame's message itself: the harness's taps on both record which thread got the frame, as
// the wait returns, and the process pass closes each frame's record. For ten frames
// of the actor body's run the worker sets GameStateFlags bit 1 at the start of its frame, so
// the frame goes back from the worker and no other thread gets one.
struct ChainFrame {
    std::vector<Step> steps;
    bool opens_in_area = false, closes_in_area = false;
    bool hold = false, actor_running = false;
    int not_smallest = 0;  // an actor or coroutine given the frame while a smaller one ran
    int waiting_actor = 0, waiting_actor_early = 0;  // the second actor's frames, those while the first ran
};
std::vector<ChainFrame> g_chain;  // from the entry into area (1, 2) until it is left
bool g_chain_open = false;
constexpr int kChainHoldAt = kBodiesActorAt + 4, kChainHoldFrames = 10;

const char* chain_name(uint8_t* rdram, GuestAddr d) {
    if (d == WorkerThread) return "worker";
    if (d == CharacterThread) return "character";
    for (uint32_t i = 0; i < kActorThreadCount; ++i)
        if (ActorThreads.at(i) == d) return "actor";
    for (uint32_t i = 0; i < kCoroutinePoolSize; ++i)
        if (CoroutineThreads(rdram, i) == d) return "coroutine";
    return "unknown";
}

uint32_t smallest_running_slot(uint8_t* rdram, bool actors) {
    uint32_t best = kAnySlot;
    const uint32_t count = actors ? kActorThreadCount : kCoroutinePoolSize;
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr d = actors ? ActorThreads.at(i) : CoroutineThreads(rdram, i).get();
        if (d == 0 || (actors && View<BehaviourThread>(rdram, d)[BehaviourThread::running] == 0)) continue;
        best = std::min(best, slot_of(rdram, d));
    }
    return best;
}

void chain_frame_taken(uint8_t* rdram, uint32_t d) {
    if (!g_chain_open) return;
    ChainFrame& f = g_chain.back();
    const std::string who = chain_name(rdram, d);
    const uint32_t slot = slot_of(rdram, d);
    f.steps.push_back({who, slot});
    if ((who == "actor" && slot != smallest_running_slot(rdram, true)) || (who == "coroutine" && slot != smallest_running_slot(rdram, false)))
        ++f.not_smallest;
    if (d == ActorThreads.at(kWaitingActorThread) || (who == "coroutine" && View<BehaviourThread>(rdram, d)[BehaviourThread::link] == ActorThreads.at(kWaitingActorThread))) {
        ++f.waiting_actor;
        if (ActorThreads(rdram, kBodiesActorThread)[BehaviourThread::running] != 0) ++f.waiting_actor_early;
    }
    if (who == "worker" && f.hold) {
        GameStateFlags(rdram) |= int16_t{0x2};
        f.actor_running = ActorThreads(rdram, kBodiesActorThread)[BehaviourThread::running] != 0;
    }
}

void chain_wait(uint8_t* rdram, recomp_context*, uint32_t descriptor) {
    // Waits in area (1, 1) are the scenario's own bodies': they record themselves.
    if (!CurrentAreaId.is(rdram, 1, 1)) chain_frame_taken(rdram, descriptor);
}

// A thread waiting on its action's coroutine takes each frame by receiving the frame's message
// itself: the character or a running actor whose coroutine the pool lists.
void chain_receive(uint8_t* rdram, recomp_context*, uint32_t slot, uint32_t message) {
    if (CurrentAreaId.is(rdram, 1, 1) || !recomp::guest::is_valid_range(message, 4) || load<uint32_t>(rdram, message) != kRetraceRecord) return;
    std::vector<GuestAddr> callers = {CharacterThread};
    for (uint32_t i = 0; i < kActorThreadCount; ++i) callers.push_back(ActorThreads.at(i));
    for (const GuestAddr d : callers) {
        const View<BehaviourThread> t(rdram, d);
        if (t[BehaviourThread::running] == 0 || slot_of(rdram, d) != slot) continue;
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) {
            const GuestAddr c = CoroutineThreads(rdram, i);
            if (c != 0 && t[BehaviourThread::link] == c && View<BehaviourThread>(rdram, c)[BehaviourThread::link] == d) return chain_frame_taken(rdram, d);
        }
    }
}

// At each process pass from the entry into area (1, 2): the frame's record ends, the held bit
// is cleared, and the next frame's record begins while the area lasts.
void chain_pass(uint8_t* rdram) {
    if (!g_left) return;
    const bool here = CurrentAreaId.is(rdram, 1, 2);
    if (g_chain_open) {
        ChainFrame& f = g_chain.back();
        f.closes_in_area = here;
        if (f.hold) GameStateFlags(rdram) &= static_cast<int16_t>(~0x2);
    }
    g_chain_open = here;
    if (!here) return;
    const int t = g_main_frames - g_left_at;
    ChainFrame& f = g_chain.emplace_back();
    f.opens_in_area = true;
    f.hold = t >= kChainHoldAt && t < kChainHoldAt + kChainHoldFrames;
}

// A node the character acts on next, as an event leaves it: a node of `key` that plays the
// quiet action and leads to the first-true list's key, if one is given.
void leave_node(uint8_t* rdram, int16_t key, int16_t next_keys = -1) {
    const GuestAddr n = RuleNodeBuffer(rdram);
    store<int16_t>(rdram, n + RuleNodeCopy::key.offset, key);
    store<int16_t>(rdram, n + RuleNodeCopy::default_action.offset, testing::RuleData::kQuietAction);
    store<int16_t>(rdram, n + RuleNodeCopy::action_chain.offset, -1);
    store<uint8_t>(rdram, n + RuleNodeCopy::walk_entry.offset, kFinalNode);
    store<uint8_t>(rdram, n + RuleNodeCopy::follow_up.offset, 255);
    for (auto f : {RuleNodeCopy::param_changes, RuleNodeCopy::action_records}) store<int16_t>(rdram, n + f.offset, -1);
    store<int16_t>(rdram, n + RuleNodeCopy::next_keys.offset, next_keys);
}

// Area (2, 1) asked for (or entered, when the request was taken before this frame's look).
void end_of_scene_seen(int t) {
    Bodies& b = g_bodies;
    b.requested_at = t;
    char text[200];
    std::snprintf(text, sizeof text, "[behaviour] key 1471: the fade out ran from frame %d to %d, and area (2, 1) was asked for %d frames after its end",
                  b.fade_busy_at, b.fade_ended_at, t - b.fade_ended_at);
    g_notes.push_back(text);
    check(b.taken_at >= 0, "the request was taken before the end of the scene");
    check(b.fade_busy_at >= b.taken_at && b.fade_ended_at > b.fade_busy_at, "the fade out ran after the request");
    check(t - b.fade_ended_at >= kEndOfSceneFrames, "area (2, 1) is asked for no sooner than 120 frames after the fade");
}

// A request of 6 towards a point level with the character, so the walk there starts without a
// turn; sure-footed, so it starts without a trip.
void ask_attention(uint8_t* rdram) {
    CharacterPositionX(rdram) = View<BehaviourActor>(rdram, CharacterObject(rdram))[BehaviourActor::x].get();
    store<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * 7, int16_t{250});
    RequestedAction(rdram) = kAttentionRequest;
}

void bodies_step(uint8_t* rdram, recomp_context* ctx) {
    Bodies& b = g_bodies;
    if (b.done) return;
    if (CurrentAreaId.is(rdram, 2, 1)) {
        if (b.left_at < 0) {
            b.left_at = g_main_frames;
            if (b.requested_at < 0) end_of_scene_seen(g_main_frames - g_left_at);
        }
        if (g_main_frames == b.left_at + kRaceParkAfter) {
            set_actor_flags(View<BehaviourActor>(rdram, CharacterObject(rdram)), actor_flag::kAtPlace | actor_flag::kParkedAtExit);
            g_notes.push_back("[behaviour] the character parked at the exit into area (3, 1)");
            b.done = true;
        }
        return;
    }
    if (!g_left || !CurrentAreaId.is(rdram, 1, 2)) return;
    const int t = g_main_frames - g_left_at;
    if (t == kBodiesActorAt) {
        g_bodies.actor = start_bodies_actor(rdram, ctx);
        g_notes.push_back("[behaviour] area (1, 2): an actor thread of the game's actor body started");
        // A second one, on a later thread: it gets no frame while the first runs.
        start_bodies_actor(rdram, ctx, kWaitingActorSlot, kWaitingActorThread);
        b.started = t;
        return;
    }
    if (b.actor == 0) return;
    if (b.ended >= 0 && b.waiting_ended < 0) {
        // The second actor walks its row's key once the first has ended: its message skipped.
        if (ActorThreads(rdram, kWaitingActorThread)[BehaviourThread::running] == 0) {
            b.waiting_ended = t;
            char text[160];
            std::snprintf(text, sizeof text, "[behaviour] the second actor body ended %d frames after the first", b.waiting_ended - b.ended);
            g_notes.push_back(text);
        } else {
            if (call(func_80031AC8, rdram, ctx) == 1) call(func_80031BB0, rdram, ctx);
            check(t - b.ended < kBodiesActorFrames, "the second actor body ends");
        }
    }
    const View<BehaviourActor> a(rdram, b.actor);
    if (b.ended < 0) {
        // The actor's coroutine, its steps, motions and texts; the window's texts skipped.
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) {
            const GuestAddr d = CoroutineThreads(rdram, i);
            if (d == 0) continue;
            const View<ThreadSlot> slot(rdram, View<BehaviourThread>(rdram, d)[BehaviourThread::slot_address]);
            if (slot[ThreadSlot::actor] != b.actor) b.on_actor = false;
            if (slot[ThreadSlot::first_arg] > b.steps_read) b.steps_read = slot[ThreadSlot::first_arg];
        }
        const uint16_t m = a[BehaviourActor::motion] & 0x1FFF;
        if (b.motions.empty() || b.motions.back() != m) b.motions.push_back(m);
        for (uint32_t i = 0; i < kMessageRingSize; ++i)
            if (MessageTextRing(rdram, i) != 0) b.texts.insert(MessageTextRing(rdram, i));
        if (call(func_80031AC8, rdram, ctx) == 1) call(func_80031BB0, rdram, ctx);
        StackFrame local(ctx, 8);
        b.polls.push_back(call(func_8004A054, rdram, ctx, {b.actor, local.addr(0)}));
        b.last_key = load<int16_t>(rdram, a[BehaviourActor::node_copy] + RuleNodeCopy::key.offset);
        if (b.polls.back() == 1) {
            b.ended = t;
            char text[200];
            std::snprintf(text, sizeof text, "[behaviour] the actor body walked key %d to key %d and ended after %d frames; the poll gave 0 %zu times, then 1",
                          kActorKey, b.last_key, b.ended - b.started, b.polls.size() - 1);
            g_notes.push_back(text);
            check(b.last_key == kFollowUpKey, "the actor's walk went on to the follow-up key");
            check(b.on_actor && b.steps_read >= kAction + 2, "the actor's coroutine read action 77's two steps");
            const auto first = std::find(b.motions.begin(), b.motions.end(), kActionMotions[0]);
            check(first != b.motions.end() && std::find(first, b.motions.end(), kActionMotions[1]) != b.motions.end(),
                  "each of the action's steps started its motion on the actor, in order");
            const uint32_t text1 = testing::RuleData::rom_of(testing::RuleData::kBank0Data + testing::RuleData::kBank0TextStart + 4);
            check(b.texts.count(text1) == 1, "the first step's message reached the window");
            check(ActorThreads(rdram, kBodiesActorThread)[BehaviourThread::running] == 0, "the actor's thread ended");
            // The character: requests of 6 with [23] at 800.
            store<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * 23, int16_t{800});
            ask_attention(rdram);
            b.parity_from = t;
        } else {
            check(t - b.started < kBodiesActorFrames, "the actor body ends");
        }
        return;
    }
    const View<BehaviourActor> c(rdram, CharacterObject(rdram));
    if (!b.parity_done) {
        // Each decision on a request of 6: blocked (flag 13) or the walk to the attention point
        // (mode 3). The body decides on RandomPerMille as this frame's chain saw it: the
        // per-frame logic draws the next one after the process pass.
        // A block's flag 13 is taken by the reaction that follows in the same frame, which walks
        // a key of the class table's record 2.
        const bool odd = (RandomPerMille(rdram) & 1) != 0;
        const Ref<int16_t> node_key(rdram, RuleNodeBuffer(rdram) + RuleNodeCopy::key.offset);
        if (node_key >= g_blocked_keys.first && node_key <= g_blocked_keys.second) {
            ++b.blocked;
            b.blocked_on_even += odd ? 0 : 1;
            node_key = int16_t{0};
            ask_attention(rdram);
        } else if (CharacterMode(rdram) == 3 && !b.walking) {
            ++b.walked;
            b.walked_on_odd += odd ? 1 : 0;
            b.walking = true;
            RequestedAction(rdram) = int16_t{kRestartRequest};  // ends the walk
        } else if (CharacterMode(rdram) != 3 && RequestedAction(rdram) == 5) {
            // Taken, or dropped by the idle walk's restart: ask again.
            b.walking = false;
            ask_attention(rdram);
        }
        const bool enough = b.blocked >= kParityDecisions && b.walked >= kParityDecisions;
        if (!enough && t - b.parity_from < kParityLimit) return;
        char text[200];
        std::snprintf(text, sizeof text, "[behaviour] [23] at 800: %d requests of 6 blocked (%d on an even RandomPerMille), %d walked (%d on an odd one)",
                      b.blocked, b.blocked_on_even, b.walked, b.walked_on_odd);
        g_notes.push_back(text);
        check(enough, "requests of 6 were both blocked and walked");
        check(b.blocked_on_even == 0 && b.walked_on_odd == 0, "[23] at 800 blocks a request of 6 only when RandomPerMille is odd");
        store<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * 23, int16_t{0});
        // Then a request 2, and a node an event left it that leads to key 7009.
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        leave_node(rdram, kWalkFromKey, kWalkList);
        // Standing in the first posture, so the steps' motions need no transition.
        set_actor_flags(c, actor_flag::kInUse | actor_flag::kPresent | actor_flag::kPostureP1);
        c[BehaviourActor::action] = uint8_t{0};
        RequestedAction(rdram) = int16_t{2};
        b.walk_from = t;
        b.parity_done = true;
        return;
    }
    if (b.walk_done < 0) {
        if (b.taken_at < 0 && c[BehaviourActor::action] == 2 && actor_flag_set(c, 1ull << 14)) {
            b.taken_at = t;
            g_notes.push_back("[behaviour] the character's body took request 2: the action byte 2 and flag 14");
        } else if (b.taken_at < 0 && RequestedAction(rdram) == 5) {
            // The idle walk's restart drops a request that came before it: ask again.
            RequestedAction(rdram) = int16_t{2};
            ++b.asked;
        }
        // The character's coroutine, its steps, the character's motions and the texts.
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) {
            const GuestAddr d = CoroutineThreads(rdram, i);
            if (d == 0) continue;
            const View<ThreadSlot> slot(rdram, View<BehaviourThread>(rdram, d)[BehaviourThread::slot_address]);
            if (slot[ThreadSlot::actor] == c.addr() && slot[ThreadSlot::first_arg] > b.character_steps) b.character_steps = slot[ThreadSlot::first_arg];
        }
        const uint16_t m = c[BehaviourActor::motion] & 0x1FFF;
        if (b.character_motions.empty() || b.character_motions.back() != m) b.character_motions.push_back(m);
        for (uint32_t i = 0; i < kMessageRingSize; ++i)
            if (MessageTextRing(rdram, i) != 0) b.character_texts.insert(MessageTextRing(rdram, i));
        if (call(func_80031AC8, rdram, ctx) == 1) call(func_80031BB0, rdram, ctx);
        const int16_t key = load<int16_t>(rdram, RuleNodeBuffer(rdram) + RuleNodeCopy::key.offset);
        const bool ended = b.taken_at >= 0 && key == kFollowUpKey && !actor_flag_set(c, actor_flag::kPresent);
        if (!ended) {
            check(t - b.walk_from < kEndOfSceneLimit, "the character's walk from key 7009 ends");
            return;
        }
        b.walk_done = t;
        g_notes.push_back("[behaviour] the character's body walked key 7009 to key 7100: action 77's two steps and its message");
        check(b.character_steps >= kAction + 2, "the character's coroutine read action 77's two steps");
        const auto first = std::find(b.character_motions.begin(), b.character_motions.end(), kActionMotions[0]);
        check(first != b.character_motions.end() && std::find(first, b.character_motions.end(), kActionMotions[1]) != b.character_motions.end(),
              "each of the action's steps started its motion on the character, in order");
        const uint32_t text1 = testing::RuleData::rom_of(testing::RuleData::kBank0Data + testing::RuleData::kBank0TextStart + 4);
        check(b.character_texts.count(text1) == 1, "the first step's message reached the window");
        // The event's end closes the window its message opened (an event reaction leaves it
        // open), then the node of key 1471, and a request 2 to leave the idle walk.
        call(func_80031B6C, rdram, ctx);
        leave_node(rdram, body_key::kEndOfScene);
        set_actor_flags(c, actor_flag::kInUse | actor_flag::kPresent);
        RequestedAction(rdram) = int16_t{2};
        b.request_at = t;
        return;
    }
    // The fade out the reaction's end starts (the entry's fade in came before the request).
    const bool busy = call(func_80016138, rdram, ctx, {int32_t{kResidentFadeOverlay}}) == 1;
    if (b.fade_busy_at < 0 && !busy && RequestedAction(rdram) == 5) RequestedAction(rdram) = int16_t{2};  // dropped by a restart
    if (b.fade_busy_at < 0 && busy) b.fade_busy_at = t;
    if (b.fade_busy_at >= 0 && b.fade_ended_at < 0 && !busy) b.fade_ended_at = t;
    if (b.requested_at < 0 && NextAreaId.is(rdram, kEndOfSceneArea1, kEndOfSceneArea2)) end_of_scene_seen(t);
    check(t - b.request_at < kEndOfSceneLimit, "key 1471 ends the scene");
}

// The races of area (3, 1): in each the opponent's thread starts before the character is
// ready; each frame the runners' progress and the ends of their threads are taken. The first
// race the character wins and both threads end past 1000; then the character parks at the
// area's exit into the area again, and in the second, starting with a low vital value, it tires
// at once and stands while the opponent runs out ahead of it.
struct Race {
    int at = -1;  // the main loop's frame of the entry
    bool done = false;
    int character_past_line = -1, opponent_past_line = -1, character_ended = -1, opponent_ended = -1;
    float character_x_at_opponent_line = 0.0f;
};
Race g_races[2];
int g_race = 0;

void race_step(uint8_t* rdram, recomp_context* ctx) {
    if (g_race > 1 || !CurrentAreaId.is(rdram, 3, 1)) return;
    const View<BehaviourActor> c(rdram, CharacterObject(rdram));
    if (g_race == 1 && g_races[0].done && g_races[1].at < 0 && !actor_flag_set(c, actor_flag::kInUse)) return;  // not entered again yet
    Race& r = g_races[g_race];
    const bool second = g_race == 1;
    if (r.at < 0) {
        // The opponent: a new actor of sprite set 40 in a free slot, on actor thread 3.
        const View<BehaviourActor> a(rdram, static_cast<uint32_t>(call(func_8005E908, rdram, ctx)));
        call(func_8005EC54, rdram, ctx, {a.addr(), 40});
        a[BehaviourActor::sprite_set] = int16_t{40};
        a[BehaviourActor::descriptor] = uint8_t{3};
        BehaviourActorSlots(rdram, kOpponentSlot) = a.addr();
        r.at = g_main_frames;
        const GuestAddr params = CharacterParamsPointer(rdram);
        store<int16_t>(rdram, params + 2 * 6, 900);  // base step 1 + 900 / 100
        store<int16_t>(rdram, params + 2 * 7, 250);  // sure-footed: no trips, no surge
        if (second) store<int16_t>(rdram, params, 61);  // tired at its first step
        check(!actor_flag_set(c, kRunnerReady), "the character is not ready when the opponent starts");
        a[BehaviourActor::x] = second ? kOpponentAheadStart : kOpponentStart;
        set_actor_flags(a, actor_flag::kInUse | actor_flag::kActive);
        call(func_800490C0, rdram, ctx, {kRaceActorEntry, a.addr()});
        g_notes.push_back(second ? "[behaviour] area (3, 1) again: the second race started" : "[behaviour] area (3, 1): the opponent's race started");
        return;
    }
    const View<BehaviourActor> o(rdram, BehaviourActorSlots(rdram, kOpponentSlot));
    const int t = g_main_frames - r.at;
    if (t == kReadyAfter) set_actor_flags(c, kRunnerReady);
    if (r.character_past_line < 0 && c[BehaviourActor::x] >= kRaceFinish) r.character_past_line = t;
    if (r.opponent_past_line < 0 && o[BehaviourActor::x] >= kRaceFinish) {
        r.opponent_past_line = t;
        r.character_x_at_opponent_line = c[BehaviourActor::x];
    }
    const uint32_t index = o[BehaviourActor::descriptor];
    if (r.character_ended < 0 && View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running] == 0) r.character_ended = t;
    if (r.opponent_ended < 0 && index < kActorThreadCount && ActorThreads(rdram, index)[BehaviourThread::running] == 0) r.opponent_ended = t;
    const bool over = second ? (r.opponent_ended >= 0 && t > 60) : (r.character_ended >= 0 && r.opponent_ended >= 0);
    if (!over && t <= kRaceFrames) return;
    r.done = true;
    char text[240];
    std::snprintf(text, sizeof text,
                  "[behaviour] race %d: the character past 960 at %d, the opponent at %d; threads ended at %d and %d; x %.1f and %.1f", g_race + 1,
                  r.character_past_line, r.opponent_past_line, r.character_ended, r.opponent_ended, c[BehaviourActor::x].get(), o[BehaviourActor::x].get());
    g_notes.push_back(text);
    const bool won = call(func_8005F064, rdram, ctx, {uint32_t{kRaceWonFlag}}) != 0;
    check(r.opponent_ended >= 0 && o[BehaviourActor::x] >= kRaceEnd, "the opponent's thread ended past 1000");
    if (!second) {
        check(won, "the character won the first race (event flag 1)");
        check(r.character_past_line >= 0 && (r.opponent_past_line < 0 || r.opponent_past_line > r.character_past_line), "the character took the line first");
        check(r.character_ended >= 0 && c[BehaviourActor::x] >= kRaceEnd, "the character's thread ended past 1000");
        check(!actor_flag_set(c, actor_flag::kInUse) && !actor_flag_set(o, actor_flag::kInUse), "both runners left the race");
        // Parked at the area's exit: the area is entered again.
        set_actor_flags(c, actor_flag::kAtPlace | actor_flag::kParkedAtExit);
    } else {
        check(!won, "the second race is lost (event flag 1 cleared at its start)");
        check((c[BehaviourActor::motion] & 0x1FFF) == kRaceTiredMotion, "the tired character shows 109");
        check(c[BehaviourActor::x] == r.character_x_at_opponent_line && c[BehaviourActor::x] < kRaceFinish, "the tired character stands short of the line");
        check(r.character_ended < 0, "the tired character's thread goes on");
    }
    ++g_race;
}

// The fight of area (3, 24), entered twice after the races, each time on the game's own
// bodies: the character's (the area's character entry) and the opponent's, which the area's
// process starts on a new actor of sprite set 66 beside the character, as the race's was, and
// then places the character. In the first fight the character attacks and the opponent
// stands: each of the character's hits is a critical, the first doubles the opponent's
// knock-back and the second takes its last points; it goes to state 10 and is defeated only
// when that motion has ended, and the character's victory sets event flag 1. In the second the
// game's decision data is turned round: the opponent attacks with criticals, the first hit
// leaves the character 5 points and knocks it down (state 9, its knock-back stopped), the next
// takes them and it loses: placement mode 0xFE and start motion 31, and event flag 1 is clear.
constexpr int16_t kFightStand = 250, kFightAttack = 251, kFightShort = 252;  // both sets' motions
constexpr int16_t kFightStandState = 1, kFightAttackState = 4;
constexpr float kFightGap = 25.0f;  // bodies apart, within the attack's reach
constexpr int kFightFrames = 600;
constexpr uint32_t kFightOpponentSlot = 3;
constexpr int16_t kFightPower = 100;            // the character's: 10 points and 1 of knock-back a hit
constexpr float kContactKnock = 5.0f;           // the knock-back a hit's contact gives
struct Fight {
    bool asked = false;
    int at = -1;  // the main loop's frame of the opponent's start
    GuestAddr opponent = 0;
    int under_way = -1, loser_state10 = -1, loser_defeated = -1, character_ended = -1, opponent_ended = -1;
    bool defeat_after_motion = false;
    int knocked_down = -1;  // the character's state 9 after a critical, with its knock-back stopped
    float opponent_knock = 0.0f;  // the most knock-back the opponent took
    bool done = false;
};
Fight g_fights[2];
int g_fight = 0;

// Who attacks and who stands, in the game's decision data: the attacker's rows and bursts name
// the attack on an even digit and standing on an odd one (so it attacks again after an attack),
// the other's every entry standing.
void fight_decisions(uint8_t* rdram, bool character_attacks) {
    const auto entry = [&](bool character, uint32_t digit) {
        return character != character_attacks || (digit & 1) != 0 ? kFightStandState : kFightAttackState;
    };
    for (uint32_t row = 0; row < 12; ++row)
        for (uint32_t d = 0; d < 10; ++d) store<int16_t>(rdram, FightData::kDecisionTable + 20 * row + 2 * d, entry(row >= 8, d));
    for (uint32_t i = 0; i < 5; ++i) {
        for (GuestAddr l : {FightData::kSet66NearBurst, FightData::kSet66MiddleBurst}) store<int16_t>(rdram, l + 2 * i, entry(false, i));
        for (GuestAddr l : {FightData::kCharacterNearBurst, FightData::kCharacterMiddleBurst}) store<int16_t>(rdram, l + 2 * i, entry(true, i));
    }
}

void fight_step(uint8_t* rdram, recomp_context* ctx) {
    if (g_race < 2 || g_fight > 1) return;
    Fight& f = g_fights[g_fight];
    const bool second = g_fight == 1;
    const View<BehaviourActor> c(rdram, CharacterObject(rdram));
    if (!f.asked) {
        // Asked for as an exit would: the request bits make a visit of the same area a change.
        NextAreaId.set(rdram, static_cast<int16_t>(3 | 0x8000), static_cast<int16_t>(24 | 0x8000));
        CharacterPlacementMode(rdram) = uint8_t{0};
        CharacterStartMotion(rdram) = int16_t{kStandingMotion};
        // The fight places the character itself (the race left it placed).
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kPresent));
        // The character's stats are taken from its parameters once, as its body starts.
        const GuestAddr params = CharacterParamsPointer(rdram);
        store<int16_t>(rdram, params, static_cast<int16_t>(second ? 65 : 300));  // hit points: the second fight's first hit leaves 5
        store<int16_t>(rdram, params + 2 * 4, int16_t{0});  // no counter
        // In the first fight every hit of the character's is a critical (the roll is below 1000).
        store<int16_t>(rdram, params + 2 * 20, static_cast<int16_t>(second ? 0 : 4000));
        store<int16_t>(rdram, params + 2 * 5, int16_t{kFightPower});
        f.asked = true;
        g_notes.push_back(second ? "[behaviour] area (3, 24) asked for again" : "[behaviour] area (3, 24) asked for");
        return;
    }
    if (!CurrentAreaId.is(rdram, 3, 24)) return;
    if (f.at < 0) {
        // The opponent first, as the area's event starts it, once the character's body runs;
        // the character is placed when the opponent's body has named itself.
        if (c.addr() == 0 || !actor_flag_set(c, actor_flag::kInUse) || View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running] == 0) return;
        // The opponent's stats as the area's set-up left them, but for its hit points, counters
        // and criticals (in the second fight every hit of its is one: the roll is below 1000).
        store<int16_t>(rdram, Set66FightStats, int16_t{2 * kFightPower / 10});  // two of the character's hits
        store<int16_t>(rdram, Set66FightStats + 4, int16_t{0});
        store<int16_t>(rdram, Set66FightStats + 10, static_cast<int16_t>(second ? 4000 : 0));
        check(load<int16_t>(rdram, Set66FightStats + 2) == 600 && load<int16_t>(rdram, OtherFightStats) == 999, "the area's set-up gave the fighters' stats");
        fight_decisions(rdram, !second);
        const View<BehaviourActor> a(rdram, static_cast<uint32_t>(call(func_8005E908, rdram, ctx)));
        call(func_8005EC54, rdram, ctx, {a.addr(), int32_t{kFightSet66}});
        a[BehaviourActor::sprite_set] = kFightSet66;
        a[BehaviourActor::descriptor] = uint8_t{kFightOpponentSlot};
        BehaviourActorSlots(rdram, kFightOpponentSlot) = a.addr();
        a[BehaviourActor::x] = c[BehaviourActor::x] + kFightGap;
        a[BehaviourActor::y] = c[BehaviourActor::y].get();
        set_actor_flags(a, actor_flag::kInUse | actor_flag::kActive | actor_flag::kPresent);
        call(func_800490C0, rdram, ctx, {kFightActorEntry, a.addr()});
        f.opponent = a.addr();
        f.at = g_main_frames;
        g_notes.push_back(second ? "[behaviour] area (3, 24) again: the second fight started" : "[behaviour] area (3, 24): the fight started");
        return;
    }
    if (!actor_flag_set(c, actor_flag::kPresent)) {
        if (OpponentObject(rdram) == f.opponent) set_actor_flags(c, actor_flag::kPresent);
        return;
    }
    const View<BehaviourActor> o(rdram, f.opponent);
    const View<BehaviourActor> loser = second ? c : o;
    const int t = g_main_frames - f.at;
    if (f.under_way < 0 && (c[Fighter::fight_flags] & fight_flag::kUnderWay) != 0 && (o[Fighter::fight_flags] & fight_flag::kUnderWay) != 0) f.under_way = t;
    if (f.loser_state10 < 0 && loser[Fighter::state] == fight_state::kDefeated) f.loser_state10 = t;
    if (o[Fighter::knock_speed] > f.opponent_knock) f.opponent_knock = o[Fighter::knock_speed];
    if (f.knocked_down < 0 && c[Fighter::state] == fight_state::kKnockedDown && c[Fighter::knock_speed] == 0.0f && c[Fighter::knock_slowdown] == 0.0f)
        f.knocked_down = t;
    if (f.loser_defeated < 0 && (loser[Fighter::fight_flags] & fight_flag::kDefeated) != 0) {
        f.loser_defeated = t;
        f.defeat_after_motion = (loser[BehaviourActor::motion] & 0x1FFF) == kFightShort && actor_flag_set(loser, actor_flag::kAnimationEnded);
    }
    const uint32_t index = o[BehaviourActor::descriptor];
    if (f.character_ended < 0 && View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running] == 0) f.character_ended = t;
    if (f.opponent_ended < 0 && index < kActorThreadCount && ActorThreads(rdram, index)[BehaviourThread::running] == 0) f.opponent_ended = t;
    const bool over = f.character_ended >= 0 && f.opponent_ended >= 0;
    if (!over && t <= kFightFrames) return;
    f.done = true;
    char text[240];
    std::snprintf(text, sizeof text, "[behaviour] fight %d: under way at %d, the opponent knocked back %.1f, the character knocked down at %d, the %s in state 10 at %d and defeated at %d; threads ended at %d and %d",
                  g_fight + 1, f.under_way, static_cast<double>(f.opponent_knock), f.knocked_down, second ? "character" : "opponent", f.loser_state10, f.loser_defeated, f.character_ended, f.opponent_ended);
    g_notes.push_back(text);
    const bool won = call(func_8005F064, rdram, ctx, {uint32_t{kFightWonFlag}}) != 0;
    check(over, "both fighters' threads ended");
    check(f.under_way >= 0, "both fighters got under way");
    check(f.loser_state10 >= 0 && f.loser_defeated > f.loser_state10 && f.defeat_after_motion, "a hit to 0 gives state 10, and the defeat comes when that motion has ended");
    if (!second) {
        check(won, "a win sets event flag 1");
        check(f.opponent_knock == 2.0f * (kContactKnock + static_cast<float>(kFightPower / 100)), "a critical doubles the opponent's knock-back");
        check(c[Fighter::state] == fight_state::kVictory, "the character ends in its victory");
        check(load<int16_t>(rdram, Set66FightStats) == 0, "the opponent's hit points went to 0");
    } else {
        check(!won, "a loss leaves event flag 1 clear");
        check(f.knocked_down >= 0 && f.knocked_down < f.loser_state10, "a critical that leaves points gives the character state 9, its knock-back stopped");
        check(CharacterPlacementMode(rdram) == kFightLostPlacement && CharacterStartMotion(rdram) == kFightLostStartMotion,
              "a loss gives placement mode 0xFE and start motion 31");
        check(load<int16_t>(rdram, CharacterParamsPointer(rdram)) == 0, "the character's hit points follow its record");
        check(o[Fighter::state] == fight_state::kVictory, "the opponent ends in its victory");
    }
    check(!actor_flag_set(c, actor_flag::kInUse) && !actor_flag_set(o, actor_flag::kInUse), "both fighters left the fight");
    ++g_fight;
}

// The area's process, run by the main loop's process pass after the frame came back.
void main_step(uint8_t* rdram, recomp_context* ctx) {
    note_worker(rdram);
    if (CurrentAreaId.is(rdram, 1, 1)) note_coroutine(rdram, ctx);
    // This frame's records since the last process pass: did an actor run?
    bool actor_ran = false;
    for (auto it = g_log.rbegin(); it != g_log.rend() && it->who != "main"; ++it) actor_ran = actor_ran || it->who == "actor";
    if (g_main_frames == kHoldAt - 1) g_actor_before_hold = actor_ran;
    if (g_main_frames == kHoldAt + kHoldFrames) g_actor_after_hold = actor_ran;
    if (g_holding && !actor_ran) ++g_held_without_actor;
    if (g_holding) {
        GameStateFlags(rdram) &= static_cast<int16_t>(~0x2);
        g_holding = false;
    }
    if (!g_log.empty() || g_main_frames > 0) ++g_main_frames;
    g_log.push_back({"main", 0});
    WorkerLastFrame(rdram) = kNoWorkerFrame;
    g_worker_logged = false;
    if (!g_left && CurrentAreaId.is(rdram, 1, 2)) {
        g_left = true;
        g_left_at = g_main_frames;
    }
    chain_pass(rdram);
}

void props_frame(uint8_t* rdram, recomp_context*) {
    if (g_main_frames >= 2 && g_main_frames < kExitAt && CurrentAreaId.is(rdram, 1, 1)) check_draw_lists(rdram);
}

void starter_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {kChecker, 0u, kCheckerPriority});
        g_checker_slot.store(static_cast<uint32_t>(slot));
        call(func_80098688, rdram, ctx, {static_cast<uint32_t>(slot)});
        call(Thread_Start, rdram, ctx, {static_cast<uint32_t>(slot)});
    }
    set_v0(ctx, 0);
}
void starter_update(uint8_t* rdram, recomp_context* ctx) {
    main_step(rdram, ctx);
    bodies_step(rdram, ctx);
    race_step(rdram, ctx);
    fight_step(rdram, ctx);
    set_v0(ctx, 0);
}

// Area (1, 2)'s frames, from what the game's own bodies did: each thread at most once, in the
// chain's order, the actor and the coroutine the smallest running ones; in the held frames the
// worker alone, while the actor's thread ran before and after them.
void check_real_chain() {
    const std::vector<std::string> order = {"worker", "character", "actor", "coroutine"};
    int checked = 0, with_character = 0, with_actor = 0, with_coroutine = 0, held = 0, held_alone = 0, not_smallest = 0;
    int last_before_hold = -1, first_after_hold = -1, waiting_actor = 0, waiting_actor_early = 0;
    for (size_t f = 0; f < g_chain.size(); ++f) {
        const ChainFrame& frame = g_chain[f];
        // The entry's first frame, and a frame the area is left in, are not whole frames of it.
        if (f == 0 || !frame.opens_in_area || !frame.closes_in_area) continue;
        ++checked;
        size_t at = 0;
        for (const Step& s : frame.steps) {
            while (at < order.size() && order[at] != s.who) ++at;
            check(at < order.size(), "area (1, 2), frame " + std::to_string(f) + ": " + s.who + " out of order or twice");
            ++at;
        }
        not_smallest += frame.not_smallest;
        waiting_actor += frame.waiting_actor;
        waiting_actor_early += frame.waiting_actor_early;
        const auto has = [&](const char* who) {
            return std::any_of(frame.steps.begin(), frame.steps.end(), [&](const Step& s) { return s.who == who; });
        };
        with_character += has("character") ? 1 : 0;
        with_actor += has("actor") ? 1 : 0;
        with_coroutine += has("coroutine") ? 1 : 0;
        const bool actor_side = has("actor") || has("coroutine");
        if (frame.hold) {
            ++held;
            held_alone += frame.actor_running && frame.steps.size() == 1 && frame.steps[0].who == "worker" ? 1 : 0;
        } else if (held == 0 && actor_side) {
            last_before_hold = static_cast<int>(f);
        } else if (held > 0 && first_after_hold < 0 && actor_side) {
            first_after_hold = static_cast<int>(f);
        }
    }
    char text[240];
    std::snprintf(text, sizeof text,
                  "[behaviour] area (1, 2) on the game's bodies: %d frames checked, %d with the character, %d with an actor, %d with a coroutine; "
                  "%d held, %d of them the worker's alone; the second actor's thread %d frames, %d while the first ran",
                  checked, with_character, with_actor, with_coroutine, held, held_alone, waiting_actor, waiting_actor_early);
    g_notes.push_back(text);
    check(checked > 0 && with_character > 0 && with_actor > 0 && with_coroutine > 0, "area (1, 2)'s frames went to the character, an actor and a coroutine");
    check(not_smallest == 0, "area (1, 2)'s frames went to the smallest running actor and coroutine");
    check(waiting_actor > 0 && waiting_actor_early == 0 && g_bodies.waiting_ended >= 0, "the second actor's thread had frames only after the first ended, and ended");
    check(held == kChainHoldFrames && held_alone == held, "with GameStateFlags bit 1 set by the worker only the worker runs, while the actor's thread goes on");
    check(last_before_hold >= 0 && first_after_hold >= 0 && first_after_hold - last_before_hold <= kChainHoldFrames + 2,
          "the actor's thread had frames just before and just after the hold");
}

// Splits the log into frames (each ends with the main loop) and checks each frame's order.
void check_chain() {
    std::vector<std::vector<Step>> frames(1);
    for (const Step& s : g_log) {
        if (s.who == "main") {
            frames.emplace_back();
        } else {
            frames.back().push_back(s);
        }
    }
    const std::vector<std::string> order = {"worker", "character", "actor", "coroutine"};
    int with_actor = 0, with_coroutine = 0, second_actor = 0, checked = 0;
    uint32_t first_actor_slot = 100;
    // A thread just started takes its first step as soon as the threads above it block, token
    // or not: its first record is outside the chain.
    std::set<std::pair<std::string, uint32_t>> started;
    for (size_t f = 1; f + 1 < frames.size(); ++f) {
        const std::vector<Step>& steps = frames[f];
        size_t at = 0;
        for (const Step& s : steps) {
            if (started.insert({s.who, s.slot}).second) continue;
            while (at < order.size() && order[at] != s.who) ++at;
            check(at < order.size(), "frame " + std::to_string(f) + ": " + s.who + " out of order or twice");
            ++at;
        }
        ++checked;
        for (const Step& s : steps) {
            if (s.who == "actor") {
                ++with_actor;
                if (first_actor_slot == 100) first_actor_slot = s.slot;
                if (s.slot != first_actor_slot) ++second_actor;
            }
            if (s.who == "coroutine") ++with_coroutine;
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "[behaviour] %d frames checked: %d with an actor, %d with the second actor, %d with a coroutine, %d held from the character on",
                  checked, with_actor, second_actor, with_coroutine, g_held_without_actor);
    g_notes.push_back(text);
    check(checked >= kFrames, "300 frames after the entry");
    check(with_actor > 0 && second_actor > 0, "the second actor ran only after the first ended");
    check(with_coroutine > 0, "the coroutine had frames of its own");
    check(g_actor_before_hold && g_actor_after_hold && g_held_without_actor >= kHoldFrames - 1,
          "with GameStateFlags bit 1 set by the character the running actor gets no frame");
    std::snprintf(text, sizeof text, "[behaviour] %d frames' draw lists held every part of the character and the two area actors at their positions (%d did not)",
                  g_draw_frames - g_draw_misses, g_draw_misses);
    g_notes.push_back(text);
    check(g_draw_frames >= kExitAt - 10 && g_draw_misses == 0, "each frame's draw list holds every present actor's parts at its position");
    std::snprintf(text, sizeof text, "[behaviour] the exit entered area (1, 2) %d frames after the park", g_left_at - kExitAt);
    g_notes.push_back(text);
    check(g_left && g_left_at > kExitAt && g_left_at < kExitAt + 120, "the exit entered the next area through the area change");
    check(g_bodies.ended >= 0 && g_bodies.requested_at >= 0 && g_bodies.done, "the game's own bodies ran in area (1, 2)");
    check(g_races[0].at > g_bodies.left_at && g_races[0].done && g_races[1].done, "both races of area (3, 1) ran to their ends");
    check_real_chain();
    check(g_fights[0].done && g_fights[1].done, "both fights of area (3, 24) ran to their ends");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (int retraces = 0;; ++retraces) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        if (g_main_frames > kFrames + 5 && (g_fight > 1 || g_main_frames > kFrames + 4000)) {
            check_chain();
            for (const std::string& n : g_notes) harness::note(n);
            if (g_ok) {
                harness::note("[behaviour] checks done");
            } else {
                harness::fail("behaviour threads");
            }
            harness::finish();
            for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
        if (retraces > 200 * kFrames) {
            char text[120];
            std::snprintf(text, sizeof text, "[behaviour] %d frames after the entry, %zu records", g_main_frames, g_log.size());
            harness::note(text);
            harness::fail("the frames after the entry did not come");
            harness::finish();
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}

// The sprite asset area at the game's offsets: the character's start motion (two parts), the
// two decorations' animations and the area actors' start animation (two parts), every one a
// long animation of one 16 x 16 image whose frames carry a body box.
constexpr uint32_t kSpriteRom = 0x0F27E0, kSpriteVirtual = 0x80400000;
constexpr uint32_t kSpriteTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                       0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
uint32_t sprite_rom(uint32_t table, uint32_t offset) { return kSpriteRom + (kSpriteTables[table] - kSpriteVirtual) + offset; }

void put_sprites(harness::RomBuilder& rom) {
    std::vector<uint8_t> headers;
    // Part lists: 0 names the long animation, 4 the short one, 8 the fighters' standing one
    // (long, with a body to be hit) and 12 their attack (short, with a reach past their bodies).
    constexpr uint32_t kLong = 0, kShortList = 4, kFightStandList = 8, kFightAttackList = 12;
    struct Sprite {
        uint32_t id;
        uint8_t parts;
        uint32_t list;
    };
    std::vector<Sprite> sprites;
    // The action's motions, the character's posture change (35) and its standing motion (31),
    // which its idle walk plays out before it looks at a request, are short.
    for (uint16_t m : {kStandingMotion, kPostureMotion, kActionMotions[0], kActionMotions[1]}) sprites.push_back({sprite_id(1, m), 2, kShortList});
    for (uint16_t m : {109, 143}) sprites.push_back({sprite_id(1, m), 2, kLong});
    sprites.push_back({sprite_id(34, 323), 1, kLong});
    sprites.push_back({sprite_id(40, 31), 2, kLong});
    for (uint16_t m : {kActionMotions[0], kActionMotions[1]}) sprites.push_back({sprite_id(40, m), 2, kShortList});
    sprites.push_back({sprite_id(40, 143), 2, kLong});
    sprites.push_back({sprite_id(72, 410), 1, kLong});
    // The fighters: the opening, standing, attack and the short motion of the hit, the defeat
    // and the victory.
    for (const auto& [set, parts] : {std::pair<uint32_t, uint8_t>{1, 2}, {kFightSet66, 1}}) {
        for (const auto& [m, list] : {std::pair<int16_t, uint32_t>{kFightOpeningMotion, kShortList}, {kFightStand, kFightStandList},
                                      {kFightAttack, kFightAttackList}, {kFightShort, kShortList}})
            sprites.push_back({sprite_id(set, static_cast<uint32_t>(m)), parts, list});
    }
    // (The header table is in id order.)
    std::sort(sprites.begin(), sprites.end(), [](const Sprite& a, const Sprite& b) { return a.id < b.id; });
    for (const Sprite& sp : sprites) {
        put32(headers, sp.id);
        put32(headers, sp.list);
        headers.insert(headers.end(), {0, 0, 0, 0, 0, 0, sp.parts, 0});
    }
    headers.resize(0x9B40, 0xFF);
    rom.put(sprite_rom(0, 0), headers);
    std::vector<uint8_t> parts;
    put16(parts, 0);
    put16(parts, 0);
    put16(parts, 1);
    put16(parts, 1);
    for (uint16_t a : {2, 2, 3, 3}) put16(parts, a);
    rom.put(sprite_rom(1, 0), parts);
    std::vector<uint8_t> animation;
    put32(animation, 0);
    animation.resize(16, 0);
    animation.insert(animation.end(), {4, 0, 0, 0});
    put32(animation, 14 * 4);
    animation.resize(36, 0);
    animation.insert(animation.end(), {2, 0, 0, 0});
    // The fighters' standing (frames 6-9, box set 2) and attack (frames 10-11, box set 3).
    put32(animation, 14 * 6);
    animation.resize(56, 0);
    animation.insert(animation.end(), {4, 0, 0, 0});
    put32(animation, 14 * 10);
    animation.resize(76, 0);
    animation.insert(animation.end(), {2, 0, 0, 0});
    rom.put(sprite_rom(2, 0), animation);
    std::vector<uint8_t> frames;
    for (int f = 0; f < 12; ++f) {
        put16(frames, 5);
        const uint8_t box_set = f < 6 ? 1 : f < 10 ? 2 : 3;
        const bool long_frame = f < 4 || (f >= 6 && f < 10);
        frames.insert(frames.end(), {0, box_set, static_cast<uint8_t>(long_frame ? 255 : 3), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    rom.put(sprite_rom(3, 0), frames);
    std::vector<uint8_t> entry;
    put32(entry, 0x200u * 5);
    entry.insert(entry.end(), {16, 16, 0, 0});
    rom.put(sprite_rom(4, 8u * 5), entry);
    std::vector<uint8_t> piece;
    for (uint16_t v : {0, 0, 16, 16}) put16(piece, v);
    piece.insert(piece.end(), 256, 85);
    put16(piece, 0x8000);
    put16(piece, 0);
    std::vector<uint8_t> container = {'S', 'P', 'I', 'N'};
    put32(container, static_cast<uint32_t>(piece.size()));
    container.insert(container.end(), piece.begin(), piece.end());
    rom.put(sprite_rom(5, 0x200u * 5), container);
    // Every variant the actors load with has a palette.
    std::vector<uint8_t> palette;
    for (uint32_t i = 0; i < 256; ++i) put16(palette, static_cast<uint16_t>(i * 0x0101 | 1));
    for (uint32_t p = 0; p < 80; ++p) rom.put(sprite_rom(6, 512 * p), palette);
    // Box set 1: one body box; set 2 adds a box to be hit over the body, set 3 an attack's
    // reach of 80 to each side besides (past where a critical knocks the opponent).
    std::vector<uint8_t> set;
    put32(set, 0);
    set.insert(set.end(), {1, 0, 0, 0});
    put32(set, 8);
    set.insert(set.end(), {1, 0, 1, 0});
    put32(set, 24);
    set.insert(set.end(), {1, 1, 1, 0});
    rom.put(sprite_rom(7, 8), set);
    std::vector<uint8_t> boxes;
    const std::array<int16_t, 4> body = {-10, -10, 10, 10}, reach = {-80, -10, 80, 10};
    for (const auto& b : {body, body, body, body, reach, body})
        for (int16_t v : b) put16(boxes, static_cast<uint16_t>(v));
    rom.put(sprite_rom(8, 0), boxes);
}

}  // namespace

HARNESS_SCENARIO(game_behaviour) {
    harness::Scenario s;
    s.functions = harness::game_functions({{kCharacterEntry, scripted_character}, {kActorEntry, scripted_actor}});
    s.functions.push_back({kStarterInit, starter_init});
    s.functions.push_back({kStarterUpdate, starter_update});
    s.functions.push_back({kChecker, checker_thread});
    s.build_rom = [] {
        harness::RomBuilder rom(harness::default_internal_name, 0x700000);
        rom.put_u32(image_offset(0x800E8CBC), 1);
        harness::put_game_constants(rom);
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kStarterType)), kStarterInit);
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kStarterType) + 4), kStarterUpdate);
        game::testing::AreaWorld areas;
        // Area (1, 1): one exit region over the whole screen into area (1, 2), entry 0.
        areas.image_set(1, 1, {.points = {game::testing::AreaWorld::Point{{-160, -120, 160, 120, 0x0100, 1, 2, 0}}}});
        // Area (1, 2): the same into area (3, 1).
        areas.image_set(1, 2, {.points = {game::testing::AreaWorld::Point{{-160, -120, 160, 120, 0x0100, 3, 1, 0}}}});
        // Area (2, 1), where the end of the scene leads: the same into area (3, 1).
        areas.image_set(2, 1, {.points = {game::testing::AreaWorld::Point{{-160, -120, 160, 120, 0x0100, 3, 1, 0}}}});
        // Area (3, 1): a wide exit into the area itself (the race runs to x = 1000).
        areas.image_set(3, 1, {.points = {game::testing::AreaWorld::Point{{-2000, -120, 2000, 120, 0x0100, 3, 1, 0}}}});
        // Area (3, 24), the fight: an exit into the area itself, which the fighters never take.
        areas.image_set(3, 24, {.points = {game::testing::AreaWorld::Point{{-160, -120, 160, 120, 0x0100, 3, 24, 0}}}});
        areas.window_sets();
        areas.area(1, 1, game::testing::AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        areas.area(1, 2, game::testing::AreaWorld::stream({.images = {{1, 2}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        areas.area(2, 1, game::testing::AreaWorld::stream({.images = {{2, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        areas.area(3, 1, game::testing::AreaWorld::stream({.images = {{3, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        areas.area(3, 24, game::testing::AreaWorld::stream({.images = {{3, 24}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        // The race's constants: no surge shape, base step 1 + [6] / 100.
        auto put_double = [&](uint32_t addr, double v) {
            const auto bits = std::bit_cast<uint64_t>(v);
            rom.put_u32(image_offset(addr), static_cast<uint32_t>(bits >> 32));
            rom.put_u32(image_offset(addr + 4), static_cast<uint32_t>(bits));
        };
        put_double(RaceConstants::kSpeedDivisor, 100.0);
        put_double(RaceConstants::kSurgeDivisor, 1000.0);
        put_double(RaceConstants::kSurgeEnd, 60.0);
        put_double(RaceConstants::kOpponentSurgeEnd, 60.0);
        rom.put_u32(image_offset(RaceConstants::kTiredScroll), std::bit_cast<uint32_t>(0.5f));
        // The fight's motions by state (both kinds of fighter alike): standing up to state 3,
        // the attack from 4 to 7, the short motion after; the ranges (near below 30, middle
        // below 100) and the opponent's last-point slowdown.
        for (uint32_t s = 0; s < 14; ++s) {
            const int16_t m = s < 4 ? kFightStand : s < 8 ? kFightAttack : kFightShort;
            for (GuestAddr table : {FightData::kCharacterMotions, FightData::kSet66Animations, FightData::kSet72Animations})
                rom.put(image_offset(table + 2 * s), {static_cast<uint8_t>(static_cast<uint16_t>(m) >> 8), static_cast<uint8_t>(m)});
        }
        for (GuestAddr near : {FightData::kCharacterNear, FightData::kSet66Near, FightData::kSet72Near}) {
            put_double(near, 30.0);
            put_double(near + 8, 100.0);
        }
        rom.put_u32(image_offset(FightData::kLastPointSlowdown), std::bit_cast<uint32_t>(7.0f));
        for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
        for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
        for (uint32_t set = 0; set < 256; ++set) rom.put(image_offset(SpriteSetSizes + set), {static_cast<uint8_t>(set == 1 || set == 40 ? 2 : 1)});
        put_sprites(rom);
        // The area's two listed actors, then the end.
        std::vector<uint8_t> listed;
        for (int16_t v : {1, 1, -60, 20, 40, 0, 1, 1, 60, 30, 40, 1, 0, 0, 0, 0, 0, 0}) put16(listed, static_cast<uint16_t>(v));
        rom.put(image_offset(AreaActorTable), listed);
        harness::put_game_start_data(rom, true);
        game::testing::RuleData rules;
        rules.messages0 = {{"A0"}, {"B00"}};
        rules.messages1 = {{"C"}, {"DD"}};
        // The actor key table's row 1 names key 7009: its node plays action 77 and leads to
        // 7100, whose node plays the quiet action and ends the walk.
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            if (kCharacterTableWords[i].pointer_word == ActorKeyTable.addr)
                HARNESS_CHECK(game::testing::RuleData::table_value(i, 0, kActorKeyOffset / 2) == kActorKey, "row 1 of the actor key table names 7009");
        }
        // (The node table is in key order.)
        rules.nodes.push_back({kActorKey, 1, kAction, -1, 255, 0, -1, 0});
        rules.nodes.push_back({kFollowUpKey, 1, game::testing::RuleData::kQuietAction, -1, 255, 0, -1, -1});
        // A blocked request's reaction walks a key of record 2 of the class key table: each has
        // a node of its own (the quiet action), so the node left shows the block.
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            if (kCharacterTableWords[i].pointer_word != ClassKeyTable.addr) continue;
            for (uint32_t slot = 0; slot < ReactionKeySet::kSlots; ++slot) {
                rules.nodes.push_back({game::testing::RuleData::table_value(i, kBlockedClassRecord, slot), 1, game::testing::RuleData::kQuietAction, -1, 255, 0, -1, -1});
            }
            g_blocked_keys = {game::testing::RuleData::table_value(i, kBlockedClassRecord, 0),
                              game::testing::RuleData::table_value(i, kBlockedClassRecord, ReactionKeySet::kSlots - 1)};
        }
        rules.first_true = {{0, static_cast<uint16_t>(kFollowUpKey)}, {0, static_cast<uint16_t>(kActorKey)}};
        // The character's body idles between reactions, as in a new game: no milestone pending
        // (one would turn each idle pass into a reaction) and result classes that do nothing.
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            if (kCharacterTableWords[i].pointer_word == PendingKeyTable.addr) rules.tables[i].count = 0;
        }
        rules.results = {{}, {}, {}};
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address, rules);
        // Action 77 of bank 0: two short motions, the first with message 1.
        std::vector<uint8_t> action;
        for (uint16_t v : {uint16_t{0x4000 | kActionMotions[0]}, uint16_t{1}, kActionMotions[1], uint16_t{0xFFFF}}) put16(action, v);
        rom.put(game::testing::RuleData::rom_of(0x809EB978u + 4u * kAction), action);
        return rom.build();
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        game::standins::set_recording(true);
        game::standins::answers().props_frame = props_frame;
        harness::set_frame_wait_observer(chain_wait);
        harness::set_receive_observer(chain_receive);
    };
    s.timeout_seconds = 300;
    return s;
}
