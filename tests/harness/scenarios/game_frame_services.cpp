// The frame services on the real OS emulation: the translated boot brings the main thread up,
// which starts three test threads chained as the behaviour threads are (the first on the
// worker's descriptor, each passing the frame to the next, the last to the hand-off queue) and
// runs 300 frames. Chained frames return from the hand-off only after the last thread's post,
// with the queue empty; free frames return at once; a waiting thread wakes once per flip, never
// twice (a second post of the same frame is drained), and never while SystemFlags 0x20 is set.
// Every frame latches the pads with pad 2 pulled out.
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"
#include "game_frames.h"

namespace {

using namespace game;

constexpr int kFrames = 300;
constexpr uint32_t kSysMainAddress = 0x80000450;
// Functions of the image this scenario never reaches otherwise, whose addresses serve as the
// three test threads' entries.
constexpr uint32_t kThreadEntries[3] = {0x8004D768, 0x8005E19C, 0x8005E474};
constexpr int32_t kThreadPriority = 14;

enum class Mode { Chained, ChainedTwice, Free, Held };
Mode mode_of(int f) {
    if (f >= 100 && f < 110) return Mode::Free;
    if (f >= 200 && f < 210) return Mode::Held;
    return f % 7 == 3 ? Mode::ChainedTwice : Mode::Chained;
}

struct Chain {
    std::array<uint32_t, 3> descriptors{};
    std::array<std::atomic<int>, 3> wakes{};
    std::array<std::atomic<int>, 3> double_wakes{};  // two wakes between the same two flips
    std::array<std::atomic<uint32_t>, 3> last_wake_frame{};
    std::atomic<int> held_wakes{0};
};
Chain g_chain;

int index_of(uint32_t descriptor) {
    for (int i = 0; i < 3; ++i) {
        if (g_chain.descriptors[static_cast<size_t>(i)] == descriptor) return i;
    }
    return -1;
}

// A behaviour thread as the chain runs it: wait for the frame, then pass it on.
void chain_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t descriptor = a0(ctx);
    const int i = index_of(descriptor);
    if (i < 0) return;
    const size_t k = static_cast<size_t>(i);
    g_chain.last_wake_frame[k] = 0xFFFFFFFFu;
    for (;;) {
        call(func_80032410, rdram, ctx, {descriptor});
        const uint32_t flips = FrameCounter(rdram);
        if (g_chain.last_wake_frame[k].load() == flips) g_chain.double_wakes[k].fetch_add(1);
        if ((SystemFlags(rdram) & kSystemFlagHoldFrames) != 0) g_chain.held_wakes.fetch_add(1);
        g_chain.last_wake_frame[k] = flips;
        g_chain.wakes[k].fetch_add(1);
        if (i < 2) {
            call(Thread_SendMesgNoBlock, rdram, ctx, {uint32_t{load<uint8_t>(rdram, g_chain.descriptors[k + 1])}, kRetraceRecord});
        } else {
            call(osSendMesg_recomp, rdram, ctx, {BehaviourHandoffQueue, kRetraceRecord, kBlock});
        }
    }
}

void start_chain(uint8_t* rdram, recomp_context* ctx) {
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t control = static_cast<uint32_t>(call(Thread_CreateExtended, rdram, ctx, {kThreadEntries[i], kThreadPriority}));
        HARNESS_CHECK(control != 0, "a test thread was created");
        g_chain.descriptors[i] = control;
        call(func_800C1154, rdram, ctx, {uint32_t{load<uint8_t>(rdram, control)}, kSlotQueueCapacity});
    }
    // The first thread takes the frame where the hand-off posts it.
    for (uint32_t off = 0; off < ThreadControl::kSize; off += 4) {
        store<uint32_t>(rdram, WorkerThread + off, load<uint32_t>(rdram, g_chain.descriptors[0] + off));
    }
    for (size_t i = 0; i < 3; ++i) call(Thread_Start, rdram, ctx, {uint32_t{load<uint8_t>(rdram, g_chain.descriptors[i])}});
}

int total_wakes() { return g_chain.wakes[0] + g_chain.wakes[1] + g_chain.wakes[2]; }

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    start_chain(rdram, ctx);
    // The threads begin waiting; the first flip is what lets the first frame count for them.
    harness::wait_for_retrace(rdram, ctx, slot, message);
    call(func_80099450, rdram, ctx);

    int chained = 0, chained_failures = 0, free_failures = 0, queue_failures = 0, pad_failures = 0;
    for (int f = 0; f < kFrames; ++f) {
        harness::wait_for_retrace(rdram, ctx, slot, message);
        const Mode mode = mode_of(f);
        if (mode == Mode::Held) SystemFlags(rdram) |= kSystemFlagHoldFrames;
        else SystemFlags(rdram) &= ~kSystemFlagHoldFrames;
        const uint32_t worker = load<uint8_t>(rdram, WorkerThread);
        // Counted before any post: the chain may run as soon as its first thread has the frame.
        const int last_before = g_chain.wakes[2], all_before = total_wakes();
        // A second post of the frame (chained) or a post while frames are held.
        if (mode == Mode::ChainedTwice || mode == Mode::Held) {
            call(Thread_SendMesgNoBlock, rdram, ctx, {worker, kRetraceRecord});
        }
        const bool chain = mode == Mode::Chained || mode == Mode::ChainedTwice;
        BehaviourSyncFlag(rdram) = chain ? 1u : 0u;
        call(func_80032380, rdram, ctx);
        if (chain) {
            ++chained;
            if (g_chain.wakes[2] != last_before + 1) ++chained_failures;
        } else if (total_wakes() != all_before) {
            ++free_failures;
        }
        if (load<int32_t>(rdram, BehaviourHandoffQueue + 8) != 0) ++queue_failures;

        // Pads: pad 2 reads as pulled out, with stale buttons in its raw record.
        call(Update_ControllerRaw, rdram, ctx);
        const View<ControllerRecord> raw = Controllers(rdram, 2);
        raw[ControllerRecord::absent] = kPadAbsent;
        raw[ControllerRecord::held] = uint16_t{0x1234};
        raw[ControllerRecord::stick_x] = 55.0f;
        call(func_80032604, rdram, ctx);
        const View<ControllerRecord> latched = LatchedPads(rdram, 2);
        if (latched[ControllerRecord::absent] != kPadAbsent || latched[ControllerRecord::held] != 0 ||
            latched[ControllerRecord::pressed] != 0 || latched[ControllerRecord::stick_x] != 0.0f) {
            ++pad_failures;
        }
        call(func_80099450, rdram, ctx);
    }
    SystemFlags(rdram) &= ~kSystemFlagHoldFrames;

    HARNESS_CHECK(chained_failures == 0, "a chained hand-off returns after the last thread's post");
    HARNESS_CHECK(queue_failures == 0, "the hand-off queue is empty after every hand-off");
    HARNESS_CHECK(free_failures == 0, "a free hand-off returns at once");
    for (size_t i = 0; i < 3; ++i) {
        HARNESS_CHECK(g_chain.wakes[i] == chained, "each thread wakes once per chained frame");
        HARNESS_CHECK(g_chain.double_wakes[i] == 0, "no thread wakes twice between two flips");
    }
    HARNESS_CHECK(g_chain.held_wakes == 0, "no thread wakes while frames are held");
    HARNESS_CHECK(pad_failures == 0, "the pulled-out pad latches cleared");

    char text[200];
    std::snprintf(text, sizeof(text), "[frames] %d frames, %d chained, wakes %d/%d/%d, flips %u", kFrames, chained,
                  g_chain.wakes[0].load(), g_chain.wakes[1].load(), g_chain.wakes[2].load(), FrameCounter(rdram).get());
    harness::note(text);
    harness::note("[frames] frame services checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

std::vector<harness::Function> image_functions() {
    return harness::game_functions({{kSysMainAddress, scenario_main},
                                    {kThreadEntries[0], chain_thread},
                                    {kThreadEntries[1], chain_thread},
                                    {kThreadEntries[2], chain_thread}});
}

}  // namespace

HARNESS_SCENARIO(game_frame_services) {
    harness::Scenario s;
    s.functions = image_functions();
    s.build_rom = [] {
        harness::RomBuilder rom;
        rom.put_u32(harness::code_rom_offset + (0x800E8CBC - harness::entry_address), 1);
        harness::put_game_audio_image(rom, harness::code_rom_offset, harness::entry_address);
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address);
        return rom.build();
    };
    s.configure_runtime = [](recomp::Configuration& config) { harness::configure_audio_runtime(config); };
    s.timeout_seconds = 240;
    return s;
}
