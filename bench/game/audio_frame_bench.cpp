// One game audio frame at full voice load, as the audio thread makes it: the driver's update
// (music and sound requests), the frame (the music player's 20 voices with tremolo and vibrato
// oscillators, 4 looping effect voices, the room reverb, alAudioFrame and the task handed to
// the scheduler), then the microcode on the task's list. The game side and the microcode are
// timed apart in one run, each as a share of the frame's real-time length.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio_test_kit.h"
#include "bench_audio_load.h"
#include "game/audio/bank.h"
#include "game/audio/dma.h"
#include "game/audio/interface.h"
#include "game/audio/manager.h"
#include "game/audio/music.h"
#include "game/audio/seqplayer.h"
#include "game/audio/setup.h"
#include "game/audio/sndplayer.h"
#include "game/audio/sfx.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/sysmem.h"
#include "game/testing/audio_data.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "game/system/thread.h"

using namespace game;
using namespace game::testing;
using game::bench::thread_seconds;

namespace {

constexpr uint32_t kStackTop = 0x80153CA8u;
constexpr GuestAddr kScript = 0x803E0000, kMessage = 0x803E0100;
constexpr int32_t kEffects = 4;

struct FrameGuest {
    GuestMemory memory;
    FakeOs os;
    recomp_context ctx{};
    uint8_t* rdram;
    GuestAddr previous = 0;
    int32_t commands = 0;

    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, &ctx, args); }

    FrameGuest() : rdram(memory.rdram()) {
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kStackTop);
        register_game_image();
        write_audio_constants(rdram);
        write_math_constants(rdram);
        run(SysMem_HeapInit);
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {0x80187BC0u, 0x80187B78u, 16u});
        const GuestAddr scheduler_commands = GameScheduler.addr + Scheduler::command_queue.offset;
        run(osCreateMesgQueue_recomp, {scheduler_commands, GameScheduler.addr + Scheduler::command_buffer.offset, 8});

        // Instrument 0 the music's (tremolo and vibrato), sound 0x0100 the held effect.
        const BankImage b = game::bench::busy_bank();
        RomBuilder rom(0x800000);
        rom.bytes(kMusicBankRom, b.file).bytes(kMusicSamplesRom, b.samples);
        rom.bytes(kSoundBankRom, b.file).bytes(kSoundSamplesRom, b.samples);
        rom.bytes(kSequenceFileRom, write_sequence_file({game::bench::busy_sequence(80, 40)}));
        os.rom = rom.image();
        store<int32_t>(rdram, BgmTable, 0);
        // Sound id 1: the held effect with a send to the reverb, waiting on it for ever.
        store<uint32_t>(rdram, SoundTable + SoundTableEntry::kSize, kScript);
        const uint16_t script[] = {ScriptSelectSound, 0x0100, ScriptSetFxMix, 60, ScriptPlay, 1, ScriptWaitSound, ScriptEnd};
        for (uint32_t i = 0; i < std::size(script); ++i) store<uint16_t>(rdram, kScript + 2 * i, script[i]);
        os.ai_length = 96 * 4;  // a steady backlog: frames of 736 samples

        run(func_800B84F0);
        run(AudioGeneral_PlayBGM, {0});
        for (int32_t i = 0; i < kEffects; ++i) run(func_800B9000, {1});
        for (int i = 0; i < 60; ++i) frame(nullptr, nullptr);  // every voice sounding
    }

    // One frame as the audio thread makes it on two retraces, then its task in the microcode.
    void frame(double* game_seconds, double* microcode_seconds) {
        const double t0 = thread_seconds();
        const GuestAddr info = AudioFrameInfos(rdram, AudioFrameCounter(rdram) % 3);
        run(AudioMgr_HandleFrameMsg, {info, previous});
        run(AudioDriver_Update);
        run(AudioDriver_Update);
        previous = info;
        const double t1 = thread_seconds();
        run(osRecvMesg_recomp, {GameScheduler.addr + Scheduler::command_queue.offset, kMessage, 0u});
        const View<game::OSTask> task = View<SchedulerTask>(rdram, load<uint32_t>(rdram, kMessage))[SchedulerTask::task];
        rsp::test::DmemBlock dmem;
        dmem.install_task(task[game::OSTask::data_ptr] & 0x1FFFFFFFu, task[game::OSTask::data_size]);
        benchmark::DoNotOptimize(rsp::run_audio_task(rdram, dmem.data()));
        const double t2 = thread_seconds();
        commands = static_cast<int32_t>(task[game::OSTask::data_size] / 8);
        os.ai_buffers.clear();
        if (game_seconds != nullptr) *game_seconds += t1 - t0;
        if (microcode_seconds != nullptr) *microcode_seconds += t2 - t1;
    }
};

void BM_GameAudioFrameAtFullLoad(benchmark::State& state) {
    FrameGuest g;
    double game_seconds = 0, microcode_seconds = 0;
    for (auto _ : state) g.frame(&game_seconds, &microcode_seconds);
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    const double frame_seconds = 736.0 / 22050.0;
    state.counters["game_us_per_frame"] = game_seconds / frames * 1e6;
    state.counters["microcode_us_per_frame"] = microcode_seconds / frames * 1e6;
    state.counters["game_share"] = game_seconds / frames / frame_seconds;
    state.counters["microcode_share"] = microcode_seconds / frames / frame_seconds;
    state.counters["frame_share"] = (game_seconds + microcode_seconds) / frames / frame_seconds;
    state.counters["commands"] = g.commands;
    int voices = 0;
    for (GuestAddr s = load<uint32_t>(g.rdram, MusicPlayer(g.rdram) + SeqPlayer::activeStatesHead.offset); s != 0;
         s = load<uint32_t>(g.rdram, s)) {
        ++voices;
    }
    state.counters["music_voices"] = voices;
    const View<SoundPlayer> sounds(g.rdram, SoundPlayerRecord(g.rdram));
    int playing = 0;
    for (int32_t i = 0; i < sounds[SoundPlayer::soundCount]; ++i) {
        playing += View<SoundState>(g.rdram, sounds[SoundPlayer::sounds] + SoundState::kSize * uint32_t(i))[SoundState::state] ==
                   Playing;
    }
    state.counters["effect_voices"] = playing;
}
BENCHMARK(BM_GameAudioFrameAtFullLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
