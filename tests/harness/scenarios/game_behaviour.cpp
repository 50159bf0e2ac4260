// The behaviour threads on the real runtime and area entry. The game boots into area (1, 1),
// whose set-up starts the character's and the worker's threads (their bodies are stand-ins that
// register, wait frames on the chain and record each frame); a process of the area starts a
// checker thread. Over 300 frames after the entry the character's body starts two actor threads
// (the first ends after 20 frames), runs an action on a coroutine and waits for its end, asks
// for a fifth coroutine while the pool is full and shows a message of each bank; for ten frames
// the worker sets GameStateFlags bit 1 before it passes the frame on. Each frame's order of the threads
// (worker, character, the smallest running actor, the smallest coroutine, then the main loop's
// process pass)
// is checked from the bodies' records.
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "game_frames.h"

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/rules/rule_engine.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/testing/rule_data.h"
#include "game/world/message_window.h"

namespace {

using namespace game;

constexpr int kFrames = 300;
constexpr int32_t kStarterType = 40;
constexpr uint32_t kStarterInit = 0x800FFF00, kStarterUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr int16_t kAction = 77;
constexpr int kActorsAt = 10, kActionAt = 80, kPoolFullAt = 120, kHoldAt = 150, kHoldFrames = 10, kMessagesAt = 180;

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
bool g_holding = false;

void check(bool ok, const std::string& what) {
    if (!ok) {
        g_ok = false;
        g_notes.push_back("[behaviour] FAILED: " + what);
    }
}

uint32_t slot_of(uint8_t* rdram, GuestAddr descriptor) { return View<BehaviourThread>(rdram, descriptor)[BehaviourThread::slot]; }

// Runs on each behaviour thread once a frame (the character's body calls the rule engine and
// the run-and-wait from here, as its real body does).
void behaviour_frame(uint8_t* rdram, recomp_context* ctx, const char* who, uint32_t descriptor) {
    const std::string name = who;
    g_log.push_back({name == "coroutine frame" ? "coroutine" : name, slot_of(rdram, descriptor)});
    if (name == "coroutine frame") {
        const View<ThreadSlot> s(rdram, View<BehaviourThread>(rdram, descriptor)[BehaviourThread::slot_address]);
        g_coroutine_action = s[ThreadSlot::first_arg];
        g_coroutine_priority = static_cast<int16_t>(call(Thread_GetPriority, rdram, ctx, {slot_of(rdram, descriptor)}));
        check(s[ThreadSlot::actor] == CharacterObject(rdram), "the coroutine behaves for the character");
        return;
    }
    if (name == "worker" && g_main_frames >= kHoldAt && g_main_frames < kHoldAt + kHoldFrames) {
        // Held from here until the main loop's logic: the worker's pass-on hands straight back.
        GameStateFlags(rdram) |= int16_t{0x2};
        g_holding = true;
    }
    if (name != "character") return;
    const GuestAddr character = CharacterObject(rdram);
    if (g_main_frames == kActorsAt) {
        for (uint32_t s : {2u, 1u}) call(func_800490C0, rdram, ctx, {kActorEntry, BehaviourActorSlots(rdram, s).get()});
        g_notes.push_back("[behaviour] two actor threads started");
    } else if (g_main_frames == kActionAt) {
        const uint32_t own = slot_of(rdram, CharacterThread);
        call(func_8004BA04, rdram, ctx, {int32_t{kAction}, 0, 1, character});
        check(CoroutineSlotMask(rdram) == 0, "the coroutine's pool entry is free again");
        for (uint32_t i = 0; i < kCoroutinePoolSize; ++i) check(CoroutineThreads(rdram, i) == 0, "no coroutine descriptor is left");
        check((ThreadSlots(rdram, own)[ThreadSlot::state] & kSlotSchedulerClient) != 0, "the character is a scheduler client again");
        check(g_coroutine_action == kAction && g_coroutine_priority == 12, "the coroutine ran the action at priority 12");
        g_notes.push_back("[behaviour] run-and-wait: the coroutine ran action 77 at priority 12 and was destroyed");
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

// The area's process, run by the main loop's process pass after the frame came back.
void main_step(uint8_t* rdram) {
    if (g_holding) {
        GameStateFlags(rdram) &= static_cast<int16_t>(~0x2);
        g_holding = false;
    }
    if (!g_log.empty() || g_main_frames > 0) ++g_main_frames;
    g_log.push_back({"main", 0});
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
    main_step(rdram);
    set_v0(ctx, 0);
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
    int with_actor = 0, with_coroutine = 0, worker_only = 0, second_actor = 0, checked = 0;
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
        if (steps.size() == 1 && steps[0].who == "worker") ++worker_only;
    }
    char text[200];
    std::snprintf(text, sizeof text, "[behaviour] %d frames checked: %d with an actor, %d with the second actor, %d with a coroutine, %d with the worker alone",
                  checked, with_actor, second_actor, with_coroutine, worker_only);
    g_notes.push_back(text);
    check(checked >= kFrames, "300 frames after the entry");
    check(with_actor > 0 && second_actor > 0, "the second actor ran only after the first ended");
    check(with_coroutine > 0, "the coroutine had frames of its own");
    check(worker_only >= kHoldFrames - 1, "with GameStateFlags bit 1 only the worker runs");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (int retraces = 0;; ++retraces) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        if (g_main_frames > kFrames + 5) {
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
        if (retraces > 20 * kFrames) {
            char text[120];
            std::snprintf(text, sizeof text, "[behaviour] %d frames after the entry, %zu records", g_main_frames, g_log.size());
            harness::note(text);
            harness::fail("the frames after the entry did not come");
            harness::finish();
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

}  // namespace

HARNESS_SCENARIO(game_behaviour) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kStarterInit, starter_init});
    s.functions.push_back({kStarterUpdate, starter_update});
    s.functions.push_back({kChecker, checker_thread});
    s.build_rom = [] {
        harness::RomBuilder rom(harness::default_internal_name, 0x700000);
        rom.put_u32(image_offset(0x800E8CBC), 1);
        for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                                  game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
            for (const auto& [addr, value] : words) rom.put_u32(image_offset(addr), value);
        }
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kStarterType)), kStarterInit);
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(kStarterType) + 4), kStarterUpdate);
        game::testing::AreaWorld areas;
        areas.image_set(1, 1, {});
        areas.window_sets();
        areas.area(1, 1, game::testing::AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
        for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
        for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
        for (uint32_t set = 0; set < 256; ++set) rom.put(image_offset(SpriteSetSizes + set), {1});
        harness::put_game_start_data(rom, true);
        game::testing::RuleData rules;
        rules.messages0 = {{"A0"}, {"B00"}};
        rules.messages1 = {{"C"}, {"DD"}};
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address, rules);
        return rom.build();
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        game::standins::set_recording(true);
        game::standins::answers().actor_frames = 20;
        game::standins::answers().coroutine_frames = 5;
        game::standins::answers().behaviour_frame = behaviour_frame;
    };
    s.timeout_seconds = 300;
    return s;
}
