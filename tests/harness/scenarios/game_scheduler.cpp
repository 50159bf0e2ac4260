// The game's scheduler on the real OS emulation: the translated boot starts the idle and main
// threads; the main thread brings the scheduler, controller thread and graphics up and runs 600
// frames. Each frame's list lies in one of the two 32 KiB buffers (alternating), opens with the
// segment preamble and closes with full sync and end of list; its task carries flags 0x63; the
// frame step follows the retraces counted; every fourth frame an audio task is posted with the
// frame's task and gets the RSP first; SP, DP and VI messages reach the scheduler in order.
// Each frame prints a line through the game's printf; after 300 frames its glyphs are the
// expected pixels in the frame buffer the text console draws into.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "harness.h"

#include <recomp/guest_memory.h>
#include <recomp/rsp.h>

#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/system/mathutil.h"
#include "game/resources/model_matrices.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/section_table.h"
#include "game/loops/sysmain.h"
#include "game_frames.h"
#include "game/text/console.h"
#include "game/system/thread.h"

namespace {

using namespace game;

constexpr int kFrames = 600;
constexpr int kAudioEvery = 4;
constexpr uint32_t kSysMainAddress = 0x80000450;
constexpr uint32_t kSchedulerThreadAddress = 0x8009756C;
// The scenario's own audio task and its reply queue, in a corner of RAM the game leaves alone.
constexpr uint32_t kAudioTask = 0x803D0000, kAudioQueue = 0x803D0100, kAudioQueueBuffer = 0x803D0120;
// The printed line: its format, where it is placed, and when it is checked.
constexpr uint32_t kLineFormat = 0x803D0200;
constexpr char kLineText[] = "\x03\x11" "FRAME %d";  // on an opaque background (palette 0x11)
constexpr int32_t kLineColumn = 2, kLineRow = 3;
constexpr int kTextCheckFrame = 300;
// The game image's first 8x8 font, which the text initialisation points at.
constexpr uint32_t kImageFont = 0x800EAAC0;

// Rows of the synthetic 8x8 font put in the ROM image: every character a different pattern.
uint8_t font_row(uint32_t c, uint32_t row) {
    return row == 0 || row == 7 ? uint8_t{0} : static_cast<uint8_t>((c * 37u + row * 101u) ^ (row << 4) ^ 0x81u);
}

// How many pixels of the printed line differ from what the font and palette give.
int line_mismatches(uint8_t* rdram, const std::string& line) {
    const uint32_t buffer = TextTargetBuffer(rdram);
    const uint16_t ink = TextPalette(rdram, 0xFF), paper = TextPalette(rdram, 0x11);
    int mismatches = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        for (uint32_t row = 0; row < 8; ++row) {
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t x = 8 * kLineColumn + 8 * static_cast<uint32_t>(i) + k, y = 8 * kLineRow + row;
                const bool set = (font_row(static_cast<uint8_t>(line[i]), row) & (0x80u >> k)) != 0;
                mismatches += load<uint16_t>(rdram, buffer + 2 * (y * 320 + x)) != (set ? ink : paper);
            }
        }
    }
    return mismatches;
}

struct Log {
    std::mutex mutex;
    std::vector<uint32_t> events;      // interrupt messages as the scheduler received them
    std::vector<uint32_t> rsp_starts;  // task types in the order they got the RSP
    int audio_first_checks = 0;
    int audio_first_failures = 0;
};
Log g_log;
std::atomic<int> g_audio_runs{0};

int32_t audio_microcode(uint8_t*, uint32_t) {
    g_audio_runs.fetch_add(1);
    return recomp::rsp::exit_reason_break;
}
RspMicrocodeFunc microcode_for(const ::OSTask* task) { return task->type == 2 ? audio_microcode : nullptr; }

uint32_t task_type(uint8_t* rdram, uint32_t task) { return load<uint32_t>(rdram, task + 0x10); }

// The scheduler's thread loop, recording what it receives: the same dispatch as the game's.
void logging_scheduler_thread(uint8_t* rdram, recomp_context* ctx) {
    const View<Scheduler> s(rdram, a0(ctx));
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    for (;;) {
        call(osRecvMesg_recomp, rdram, ctx, {s.addr_of(Scheduler::interrupt_queue), message, kBlock});
        const uint32_t event = load<uint32_t>(rdram, message);
        // Before a retrace: are an audio and a graphics task both waiting with both units free?
        bool both_waiting = false;
        if (event == kMsgVi && s[Scheduler::rsp_task] == 0 && s[Scheduler::rdp_task] == 0 && s[Scheduler::gfx_head] == 0) {
            const View<OSMesgQueue> commands = s[Scheduler::command_queue];
            const int32_t count = commands[OSMesgQueue::valid_count];
            bool audio = false, graphics = false;
            const int32_t first = load<int32_t>(rdram, commands.addr() + 0x0C);
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t slot = static_cast<uint32_t>((first + i) % kSchedulerQueueCapacity);
                const uint32_t type = task_type(rdram, load<uint32_t>(rdram, s.addr_of(Scheduler::command_buffer) + 4 * slot));
                audio = audio || type == kTaskTypeAudio;
                graphics = graphics || type == kTaskTypeGraphics;
            }
            both_waiting = audio && graphics;
        }
        const uint32_t rsp_before = s[Scheduler::rsp_task];
        recomp_func_t* handler = event == kMsgVi       ? Scheduler_HandleVideoMesg
                                 : event == kMsgSpDone ? Scheduler_HandleRspMesg
                                 : event == kMsgDpDone ? Scheduler_HandleRdpMesg
                                                       : nullptr;
        if (handler == nullptr) continue;
        call(handler, rdram, ctx, {s.addr()});
        call(guRandom, rdram, ctx);
        const uint32_t rsp_after = s[Scheduler::rsp_task];
        std::lock_guard lock(g_log.mutex);
        g_log.events.push_back(event);
        if (rsp_after != 0 && rsp_after != rsp_before) g_log.rsp_starts.push_back(task_type(rdram, rsp_after));
        if (both_waiting) {
            ++g_log.audio_first_checks;
            if (rsp_after == 0 || task_type(rdram, rsp_after) != kTaskTypeAudio) ++g_log.audio_first_failures;
        }
    }
}

void post_audio_task(uint8_t* rdram, recomp_context* ctx) {
    recomp::guest::fill_guest(rdram, kAudioTask, 0, SchedulerTask::kSize);
    const View<SchedulerTask> t(rdram, kAudioTask);
    t[SchedulerTask::flags] = kTaskNeedsRsp;
    t[SchedulerTask::reply_queue] = kAudioQueue;
    t[SchedulerTask::reply_message] = 0xA0D10u;
    const View<game::OSTask> task = t[SchedulerTask::task];
    task[game::OSTask::type] = kTaskTypeAudio;
    task[game::OSTask::ucode] = 0x80001000u;
    task[game::OSTask::ucode_data] = 0x80002000u;
    call(osSendMesg_recomp, rdram, ctx, {GameScheduler.addr + Scheduler::command_queue.offset, kAudioTask, kBlock});
}

struct FrameCheck {
    uint32_t previous_list = 0;
    int list_failures = 0;
    int step_failures = 0;
    int flag_failures = 0;
    int posted = 0;
    int audio_posted = 0;
    int audio_replies = 0;
    float step_sum = 0.0f;
};

void check_list(uint8_t* rdram, FrameCheck& c, int frame) {
    const uint32_t start = MainDisplayListStart(rdram), end = MainDisplayListCursor(rdram);
    const bool in_buffer = start == kDisplayListBufferA || start == kDisplayListBufferB;
    const bool alternates = frame == 0 || start != c.previous_list;
    const bool opens = load<uint32_t>(rdram, start) == 0xBC000006u;
    const bool closes = load<uint32_t>(rdram, end - 16) == 0xE9000000u && load<uint32_t>(rdram, end - 8) == 0xB8000000u;
    if (!(in_buffer && alternates && opens && closes && end - start <= kDisplayListBufferSize)) ++c.list_failures;
    c.previous_list = start;
}

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    call(osCreateMesgQueue_recomp, rdram, ctx, {kAudioQueue, kAudioQueueBuffer, 4u});
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);
    recomp::guest::copy_to_guest(rdram, kLineFormat, kLineText, sizeof(kLineText));
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    FrameCheck c;
    int printed = 0, text_mismatches = -1;
    uint32_t text_buffer = 0;
    const View<Scheduler> s = GameScheduler(rdram);
    for (int f = 0; f < kFrames; ++f) {
        harness::wait_for_retrace(rdram, ctx, slot, message);
        // The frame step: the mean of this and the previous frame's retrace counts.
        const uint32_t retraces = s[Scheduler::retraces_a];
        const float other = RetraceCountRing(rdram, static_cast<uint32_t>(RetraceCountRingIndex(rdram) ^ 1) & 1u);
        const float before = FrameStep(rdram);
        call(func_80099520, rdram, ctx);
        const float expected = retraces != 0 ? (other + static_cast<float>(retraces)) * 0.5f : before;
        if (FrameStep(rdram) != expected) ++c.step_failures;
        c.step_sum += FrameStep(rdram);

        call(func_80099768, rdram, ctx);
        call(func_800AFB28, rdram, ctx);
        call(func_800BE510, rdram, ctx, {45.0f, 10.0f, float_bits(1000.0f)});
        call(Main_GfxFullSync, rdram, ctx);
        check_list(rdram, c, f);
        if (f % kAudioEvery == 0) {
            post_audio_task(rdram, ctx);
            ++c.audio_posted;
        }
        const uint32_t start = MainDisplayListStart(rdram);
        if (call(CreateGfxTask, rdram, ctx, {start, MainDisplayListCursor(rdram) - start}) == 0) ++c.posted;
        const uint32_t k = FrameBufferIndex(rdram) == 0 ? 1 : 0;
        if (load<uint32_t>(rdram, ThreadSlots.at(slot) + 0x8000 + 88 * k + 0x08) != kFrameTaskFlags) ++c.flag_failures;
        call(Update_ControllerRaw, rdram, ctx);
        call(func_80099450, rdram, ctx);
        call(func_8008EAA8, rdram, ctx, {kLineColumn, kLineRow});
        printed += call(func_8008ECE4, rdram, ctx, {kLineFormat, static_cast<uint32_t>(f + 1)}) > 0;
        if (f + 1 == kTextCheckFrame) {
            text_buffer = TextTargetBuffer(rdram);
            text_mismatches = line_mismatches(rdram, "FRAME " + std::to_string(f + 1));
        }
        while (call(osRecvMesg_recomp, rdram, ctx, {kAudioQueue, 0u, kNoBlock}) == 0) ++c.audio_replies;
        // The audio reply queue holds four: wait for the audio task of this frame before the next.
        if (f % kAudioEvery == kAudioEvery - 1) {
            while (c.audio_replies < c.audio_posted) {
                call(osRecvMesg_recomp, rdram, ctx, {kAudioQueue, 0u, kBlock});
                ++c.audio_replies;
            }
        }
    }

    HARNESS_CHECK(c.posted == kFrames, "every frame's task was posted");
    HARNESS_CHECK(c.list_failures == 0, "lists alternate between the two buffers and open and close as they should");
    HARNESS_CHECK(c.flag_failures == 0, "frame tasks carry flags 0x63");
    HARNESS_CHECK(c.step_failures == 0, "FrameStep follows the retrace counts");
    HARNESS_CHECK(FrameCounter(rdram) == static_cast<uint32_t>(kFrames), "one flip per frame");
    HARNESS_CHECK(printed == kFrames, "a line printed every frame");
    HARNESS_CHECK(text_buffer == kColourBuffer0 || text_buffer == kColourBuffer1, "text drawn into a frame buffer");
    HARNESS_CHECK(text_mismatches == 0, "the printed line is the expected glyph pixels after 300 frames");

    // Frames can get ahead of the scheduler when retraces queue up; let the last tasks run.
    auto graphics_started = [] {
        std::lock_guard lock(g_log.mutex);
        return static_cast<int>(std::count(g_log.rsp_starts.begin(), g_log.rsp_starts.end(), kTaskTypeGraphics));
    };
    for (int extra = 0; extra < 120 && graphics_started() < kFrames; ++extra) {
        harness::wait_for_retrace(rdram, ctx, slot, message);
    }
    for (int extra = 0; extra < 2; ++extra) harness::wait_for_retrace(rdram, ctx, slot, message);

    std::lock_guard lock(g_log.mutex);
    int vi = 0, sp = 0, dp = 0, order_failures = 0;
    int open_sp = 0;  // SP completions of graphics tasks awaiting their DP completion
    for (uint32_t e : g_log.events) {
        vi += e == kMsgVi;
        sp += e == kMsgSpDone;
        dp += e == kMsgDpDone;
        if (e == kMsgDpDone && open_sp-- <= 0) ++order_failures;
        if (e == kMsgSpDone) ++open_sp;
    }
    const int graphics_starts = static_cast<int>(std::count(g_log.rsp_starts.begin(), g_log.rsp_starts.end(), kTaskTypeGraphics));
    HARNESS_CHECK(order_failures == 0, "every DP completion follows an SP completion");
    HARNESS_CHECK(dp == graphics_starts, "one DP completion per graphics task");
    HARNESS_CHECK(sp >= dp, "SP completions cover graphics and audio tasks");
    HARNESS_CHECK(vi >= kFrames, "a retrace message per frame at least");
    HARNESS_CHECK(graphics_starts == kFrames, "every frame's graphics task ran");
    HARNESS_CHECK(g_log.audio_first_checks > 0, "audio and graphics tasks met at a retrace");
    HARNESS_CHECK(g_log.audio_first_failures == 0, "the audio task got the RSP first");
    HARNESS_CHECK(g_audio_runs.load() >= c.audio_posted - 1, "audio tasks ran in the microcode");

    char text[256];
    std::snprintf(text, sizeof(text),
                  "[game] frames %d, VI %d, SP %d, DP %d, graphics %d, audio %d (first %d times), mean step %.3f",
                  kFrames, vi, sp, dp, graphics_starts, g_audio_runs.load(), g_log.audio_first_checks,
                  static_cast<double>(c.step_sum / kFrames));
    harness::note(text);
    std::snprintf(text, sizeof(text), "[game] text line at frame %d: %d pixels off in frame buffer 0x%08X",
                  kTextCheckFrame, text_mismatches, text_buffer);
    harness::note(text);
    harness::note("[game] scheduler checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

std::vector<harness::Function> image_functions() {
    return harness::game_functions({{kSysMainAddress, scenario_main}, {kSchedulerThreadAddress, logging_scheduler_thread}});
}

}  // namespace

HARNESS_SCENARIO(game_scheduler) {
    harness::Scenario s;
    s.functions = image_functions();
    s.build_rom = [] {
        harness::RomBuilder rom;
        // Game data the boot relies on: the one-shot un-blank word is set in the image.
        rom.put_u32(harness::code_rom_offset + (0x800E8CBC - harness::entry_address), 1);
        // The 8x8 font of the game image, 128 glyphs.
        std::vector<uint8_t> font;
        for (uint32_t ch = 0; ch < 128; ++ch) {
            for (uint32_t row = 0; row < 8; ++row) font.push_back(font_row(ch, row));
        }
        rom.put(harness::code_rom_offset + (kImageFont - harness::entry_address), font);
        harness::put_game_audio_image(rom, harness::code_rom_offset, harness::entry_address);
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address);
        return rom.build();
    };
    s.configure_runtime = [](recomp::Configuration& config) { config.rsp_callbacks.get_rsp_microcode = microcode_for; };
    s.timeout_seconds = 240;
    return s;
}
