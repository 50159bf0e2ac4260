/*
 * Runs the audio thread, which builds one audio frame on every second retrace and hands it to the
 * scheduler as an RSP task. AudioMgr_InitThread creates the thread, and AudioMgr_AudioThread waits
 * for messages and calls AudioMgr_HandleFrameMsg. That function queues the previous frame's output
 * for playback, then builds commands for the new one. The thread waits for the task's reply before
 * taking another message, and the reply tells it which frame to play next.
 */
#include "game/audio/manager.h"

#include "game/audio/dma.h"
#include "game/audio/music.h"
#include "game/audio/setup.h"
#include "game/audio/synth.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"

using namespace game;

namespace {

using Info = View<AudioFrameInfo>;

constexpr uint32_t kWaitForMessage = 1;

// Describes the command list between `list` and `end` as an audio task. The info block holds the
// task itself, so it must stay intact until the scheduler has replied.
void fill_task(const Info& info, GuestAddr list, GuestAddr end) {
    const View<SchedulerTask> t = info[AudioFrameInfo::task];
    t[SchedulerTask::next] = 0u;
    t[SchedulerTask::flags] = kTaskNeedsRsp;
    t[SchedulerTask::frame_buffer] = 0u;
    t[SchedulerTask::reply_queue] = AudioReplyQueue;
    // The reply carries this address back; the audio thread reads the word 4 bytes past it to find
    // the finished frame.
    t[SchedulerTask::reply_message] = info.addr_of(AudioFrameInfo::doneType);
    const View<OSTask> os = t[SchedulerTask::task];
    os[OSTask::type] = kTaskTypeAudio;
    os[OSTask::flags] = 0u;
    os[OSTask::ucode_boot] = kAudioUcodeBoot;
    os[OSTask::ucode_boot_size] = kAudioUcodeBootSize;
    os[OSTask::ucode] = kAudioUcode;
    os[OSTask::ucode_data] = kAudioUcodeData;
    os[OSTask::ucode_data_size] = kAudioUcodeDataSize;
    os[OSTask::dram_stack] = 0u;
    os[OSTask::dram_stack_size] = 0u;
    os[OSTask::output_buff] = 0u;
    os[OSTask::output_buff_size] = 0u;
    os[OSTask::data_ptr] = list;
    // Commands are 8 bytes long, so the size is kept to whole commands.
    os[OSTask::data_size] = (end - list) & ~7u;
    os[OSTask::yield_data_ptr] = 0u;
    os[OSTask::yield_data_size] = 0u;
}

}  // namespace

namespace game::audio {

// Samples for two 60 Hz retraces, rounded up to a multiple of 16, with a minimum 16 lower and a
// maximum 96 higher. A rate of 32000 gives 1066.67, then 1067, then 1072, so the result is {1072,
// 1056, 1168}.
FrameSizes frame_sizes(int32_t rate) {
    const float f = static_cast<float>(rate + rate) / 60.0f;
    int32_t n = static_cast<int32_t>(f);
    if (static_cast<float>(n) < f) ++n;
    if ((n & 15) != 0) n = (n & ~15) + 16;
    return {n, n - 16, n + 96};
}

// Makes fewer samples the more are still waiting to play. With a normal size of 1072 and a minimum
// of 1056, a backlog of 50 gives 1118, cut to 1104; a backlog of 200 gives 960, raised to 1056.
int32_t frame_sample_count(uint8_t* rdram, uint32_t backlog) {
    // Wrapping 32-bit arithmetic as the game's; the clamp comes before the 16-bit store.
    int32_t n = static_cast<int32_t>((static_cast<uint32_t>(AudioFrameSamples(rdram).get()) - backlog + 96u) & ~15u);
    if (n < AudioFrameSamplesMin(rdram)) n = AudioFrameSamplesMin(rdram);
    return n;
}

}  // namespace game::audio

extern "C" {

void AudioMgr_InitThread(uint8_t* rdram, recomp_context* ctx) {
    call(func_800B84F0, rdram, ctx);
    const GuestAddr control =
        static_cast<uint32_t>(call(Thread_CreateExtended, rdram, ctx, {kAudioThreadEntry, kAudioThreadPriority}));
    if (control == 0) {
        warn("audio: no free thread slot for the audio thread; the game runs without sound");
        return;
    }
    call(Thread_Start, rdram, ctx, {uint32_t{View<ThreadControl>(rdram, control)[ThreadControl::slot]}});
}

void AudioMgr_AudioThread(uint8_t* rdram, recomp_context* ctx) {
    const View<ThreadControl> control(rdram, a0(ctx));
    const uint32_t slot = control[ThreadControl::slot];
    const View<ThreadSlot> s(rdram, control[ThreadControl::slot_address]);
    AudioThreadSlotId(rdram) = slot;
    // Serves as the toggle between building a frame and skipping a retrace, so it must start at 0.
    s[ThreadSlot::frame_word] = 0u;
    GuestAddr previous = 0;
    call(func_80098688, rdram, ctx, {slot});
    call(func_80098894, rdram, ctx, {slot});

    StackFrame locals(ctx, 8);
    const GuestAddr message = locals.addr(0), reply = locals.addr(4);
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, kWaitForMessage});
        const int16_t type = View<SysMessage>(rdram, load<uint32_t>(rdram, message))[SysMessage::type];
        if (type == kMsgPreNmi) {
            // Parked for good: nothing is built again. The thread blocks on its queue rather than
            // idling in the runtime, which would keep the processor at this thread's priority (the
            // highest) and starve the main thread's halt.
            for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, kWaitForMessage});
        }
        if (type != kMsgRetrace && type != kMsgAltRetrace) continue;
        // The off retrace: just the driver is updated, and clearing the word makes the next
        // retrace build. Two retraces per frame match the span frame_sizes allows for.
        if (s[ThreadSlot::frame_word] != 0) {
            call(AudioDriver_Update, rdram, ctx);
            s[ThreadSlot::frame_word] = 0u;
            continue;
        }
        const GuestAddr info = AudioFrameInfos(rdram, AudioFrameCounter(rdram) % 3);
        const int32_t sent = call(AudioMgr_HandleFrameMsg, rdram, ctx, {info, previous});
        // Runs before the wait for the reply, so the music driver advances once on this retrace as
        // on the skipped one.
        call(AudioDriver_Update, rdram, ctx);
        // Without a task no reply will come, so waiting would block the thread; `previous` then
        // keeps its value.
        if (sent != 0) {
            call(Thread_ReceiveMsg, rdram, ctx, {AudioReplyQueue, reply, kWaitForMessage});
            previous = load<uint32_t>(rdram, load<uint32_t>(rdram, reply) + 4);
        }
        s[ThreadSlot::frame_word] += 1u;
    }
}

// Returns 1 if a task was sent and 0 if the frame produced no commands. The sample count has to be
// settled before alAudioFrame, which is told how many samples to make.
void AudioMgr_HandleFrameMsg(uint8_t* rdram, recomp_context* ctx) {
    const Info info(rdram, a0(ctx));
    const GuestAddr previous = a1(ctx);
    call(AudioMgr_ClearAudioDMA, rdram, ctx);
    const GuestAddr out = static_cast<uint32_t>(call(osVirtualToPhysical_recomp, rdram, ctx, {info[AudioFrameInfo::outputBuffer].get()}));
    // There is no previous frame on the first pass, so nothing is queued for playback. A stereo
    // 16-bit sample takes 4 bytes, hence the factor here and the shift by 2 on the length below.
    if (previous != 0) {
        const Info p(rdram, previous);
        call(osAiSetNextBuffer_recomp, rdram, ctx,
             {p[AudioFrameInfo::outputBuffer].get(), static_cast<uint32_t>(p[AudioFrameInfo::sampleCount] * 4)});
    }
    const uint32_t backlog = static_cast<uint32_t>(call(osAiGetLength_recomp, rdram, ctx)) >> 2;
    info[AudioFrameInfo::sampleCount] = static_cast<int16_t>(audio::frame_sample_count(rdram, backlog));

    const GuestAddr list = AudioCommandLists(rdram, static_cast<uint32_t>(AudioCurrentCommandList(rdram) & 1));
    StackFrame locals(ctx, 8);
    const GuestAddr count = locals.addr(0);
    store<int32_t>(rdram, count, 0);
    const GuestAddr end = static_cast<uint32_t>(
        call(alAudioFrame, rdram, ctx, {list, count, out, int32_t{info[AudioFrameInfo::sampleCount]}}));
    // An empty list is not sent, and returning here also leaves the list selection unflipped.
    if (load<int32_t>(rdram, count) == 0) return set_v0(ctx, 0);

    fill_task(info, list, end);
    const GuestAddr queue = static_cast<uint32_t>(call(func_80097408, rdram, ctx, {GameScheduler.addr}));
    call(osSendMesg_recomp, rdram, ctx, {queue, info.addr_of(AudioFrameInfo::task), kWaitForMessage});
    // Switches to the other of the two lists, so the next frame is not written over the one just
    // handed to the scheduler.
    AudioCurrentCommandList(rdram) ^= 1;
    set_v0(ctx, 1);
}

// Both of these do nothing and leave v0 as the caller had it.
void n_alSynFreeFX(uint8_t*, recomp_context*) {}
void func_800B9568(uint8_t*, recomp_context*) {}

}  // extern "C"
