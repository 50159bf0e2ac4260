// One game audio frame at full voice load, as the audio thread makes it: the driver's update
// (music and sound requests), the frame (the music player's 20 voices with tremolo and vibrato
// oscillators, 4 looping effect voices, the room reverb, alAudioFrame and the task handed to
// the scheduler), then the microcode on the task's list. The game side and the microcode are
// timed apart in one run, each as a share of the frame's real-time length.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "audio_test_kit.h"
#include "game/audio_bank.h"
#include "game/audio_dma.h"
#include "game/audio_interface.h"
#include "game/audio_manager.h"
#include "game/audio_music.h"
#include "game/audio_seqplayer.h"
#include "game/audio_setup.h"
#include "game/audio_sfx.h"
#include "game/kit/call.h"
#include "game/os_imports.h"
#include "game/scheduler.h"
#include "game/sysmem.h"
#include "game/testing/audio_data.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"
#include "game/thread.h"

using namespace game;
using namespace game::testing;

namespace {

constexpr uint32_t kStackTop = 0x80153CA8u;
constexpr GuestAddr kScript = 0x803E0000, kMessage = 0x803E0100;
constexpr int32_t kEffects = 4;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

BankImage bank() {
    BankFileDesc desc;
    desc.envelopes = {{5000, 100000, 20000, 127, 90}, {5000, -1, 20000, 127, 100}};
    desc.key_maps = {{0, 127, 0, 127, 60, 0}};
    const double w = 2 * M_PI / 80;
    std::vector<int16_t> pcm(80 * 60);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(w * double(i))));
    WaveDesc wave;
    wave.book = rsp::test::sine_codebook(w);
    const rsp::test::AdpcmEncoded enc = rsp::test::adpcm_encode(pcm, wave.book);
    wave.samples = enc.bytes;
    LoopDesc loop{1280, 1280 + 2000, -1, {}};
    for (uint32_t i = 0; i < 16; ++i) loop.state[i] = enc.decoded[1280 + i];
    wave.loop = loop;
    desc.waves = {wave};
    desc.sounds = {{0, 0, 0}, {1, 0, 0}};
    // Instrument 0 the music's (tremolo and vibrato), instrument 1 the held effect (sound 0x0100).
    InstrumentDesc music;
    music.sounds = {0};
    music.tremolo = {1, 200, 40, 1};
    music.vibrato = {0x80, 220, 96, 2};
    InstrumentDesc effects;
    effects.sounds = {1};
    desc.instruments = {music, effects};
    desc.banks = {{{0, 1}, -1}};
    return write_bank_file(desc);
}

// 16 tracks, one a channel, looping for ever: overlapping notes (two sounding per channel), the
// volume and pan changing every 6 ticks, 96 ticks a quarter at 250000 microseconds.
std::vector<uint8_t> dense_sequence() {
    std::vector<CompressedTrack> tracks(16);
    for (uint8_t ch = 0; ch < 16; ++ch) {
        CompressedTrack& t = tracks[ch];
        t.tempo(0, 250000).control(0, ch, 91, 40).loop_start(0);
        const uint32_t mark = t.position();
        for (int bar = 0; bar < 4; ++bar) {
            t.note(0, ch, static_cast<uint8_t>(48 + ch + 2 * bar), 100, 80);
            for (int k = 0; k < 8; ++k) {
                t.control(6, ch, static_cast<uint8_t>(k % 2 == 0 ? 7 : 10), static_cast<uint8_t>(60 + 8 * k));
            }
        }
        t.loop_end(0, 0xFF, mark).end(0);
    }
    return write_compressed_sequence(96, tracks);
}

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

        const BankImage b = bank();
        RomBuilder rom(0x800000);
        rom.bytes(kMusicBankRom, b.file).bytes(kMusicSamplesRom, b.samples);
        rom.bytes(kSoundBankRom, b.file).bytes(kSoundSamplesRom, b.samples);
        rom.bytes(kSequenceFileRom, write_sequence_file({dense_sequence()}));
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
        const View<OSTask> task = View<SchedulerTask>(rdram, load<uint32_t>(rdram, kMessage))[SchedulerTask::task];
        rsp::test::DmemBlock dmem;
        dmem.install_task(task[OSTask::data_ptr] & 0x1FFFFFFFu, task[OSTask::data_size]);
        benchmark::DoNotOptimize(rsp::run_audio_task(rdram, dmem.data()));
        const double t2 = thread_seconds();
        commands = static_cast<int32_t>(task[OSTask::data_size] / 8);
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
    for (GuestAddr s = load<uint32_t>(g.rdram, MusicPlayer(g.rdram) + SeqPlayer::activeHead.offset); s != 0;
         s = load<uint32_t>(g.rdram, s)) {
        ++voices;
    }
    state.counters["music_voices"] = voices;
}
BENCHMARK(BM_GameAudioFrameAtFullLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
