// The music player's handler on a dense sequence (16 channels, 20 voices with tremolo and
// vibrato, controller changes every few ticks) and the sound player with 4 sounds, over frames
// of 736 samples: the players' CPU time per frame beside the rest of alAudioFrame for the same
// voices, each as a share of the frame's real-time length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio_test_kit.h"
#include "bench_audio_load.h"
#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/audio/dma.h"
#include "game/audio/osc.h"
#include "game/audio/seqplayer.h"
#include "game/audio/sndplayer.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/testing/audio_data.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"

// Defined beside the counting operator new, so both benchmarks must be linked into one program.
// The value counts from process start and is only useful as a difference.
uint64_t bench_host_allocations();  // audio_bench.cpp

using namespace game;
using namespace game::testing;
using game::bench::thread_seconds;

namespace {

constexpr uint32_t kStackTop = 0x80153CA8u;
// The regions must not meet: the driver heap of 0xB0000 bytes ends at 0x802F0000, below kSynth,
// and the sequence image has 0xE000 bytes from kImage before kOutput.
constexpr GuestAddr kSynth = 0x80300000, kConfig = 0x80300100, kHeap = 0x80300200, kOutput = 0x80310000,
                    kList = 0x80320000, kHeapRegion = 0x80340000, kDriverHeap = 0x80240000, kSeqConfig = 0x80301000,
                    kSndConfig = 0x80301040, kSeqPlayer = 0x80301100, kSndPlayer = 0x80301200,
                    kReader = 0x80301300, kImage = 0x80302000;
constexpr GuestAddr kTimedMusic = 0x80001100, kTimedSound = 0x80001140;  // timing wrappers
constexpr double kFrameSeconds = 736.0 / 22050.0;

// A global because the wrappers receive just guest memory and a context. Both players add to it,
// so it is their joint time.
double player_seconds = 0;

// Passes the context through untouched, so the real handler sees the synthesizer's arguments and
// its returned delay reaches the synthesizer as if no wrapper were there.
void timed_music(uint8_t* rdram, recomp_context* ctx) {
    const double t = thread_seconds();
    func_800C8FDC(rdram, ctx);
    player_seconds += thread_seconds() - t;
}
void timed_sound(uint8_t* rdram, recomp_context* ctx) {
    const double t = thread_seconds();
    func_800C98CC(rdram, ctx);
    player_seconds += thread_seconds() - t;
}

struct PlayerGuest {
    GuestMemory memory;
    FakeOs os;
    recomp_context ctx{};
    // Declared after memory, from which the constructor initialises it; members initialise in
    // declaration order.
    uint8_t* rdram;

    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, &ctx, args); }

    PlayerGuest() : rdram(memory.rdram()) {
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kStackTop);
        register_game_image();
        register_function(kTimedMusic, timed_music);
        register_function(kTimedSound, timed_sound);
        write_audio_constants(rdram);
        write_math_constants(rdram);
        set_audio_command_list_capacity(kDefaultCommandListBytes);
        set_up_audio_dma_buffers(rdram, 0x80200000u);
        run(osCreateMesgQueue_recomp, {AudioDmaQueue, AudioDmaQueueMessages, 96});
        run(osCreateMesgQueue_recomp, {AudioCopyQueue, AudioCopyQueueMessages, 1});

        run(alHeapInit, {kHeap, kHeapRegion, 390000});
        const View<SynthConfig> c(rdram, kConfig);
        // Covers the 20 voices of the music player and the 4 effects played below, so neither has
        // to take a voice from the other.
        c[SynthConfig::physicalVoices] = 24;
        c[SynthConfig::updateCount] = 256;
        c[SynthConfig::dmaSetup] = kAudioDmaSetup;
        c[SynthConfig::audioHeap] = kHeap;
        c[SynthConfig::sampleRate] = 22050;
        run(alInit, {kSynth, kConfig});
        // A second heap, apart from the synthesizer's: both player configurations below name it,
        // so it has to be ready before either player is created.
        run(alHeapInit, {AudioHeapRecord, kDriverHeap, 0xB0000});

        // One sine instrument with a sine tremolo and a sine vibrato; a held sound for effects.
        const BankImage img = game::bench::busy_bank();
        RomBuilder rom(0x40000);
        rom.bytes(kMusicBankRom, img.file).bytes(kMusicSamplesRom, img.samples);
        rom.bytes(kSoundBankRom, img.file).bytes(kSoundSamplesRom, img.samples);
        os.rom = rom.image();
        // Needs os.rom in place, since the banks come from the ROM image built just above.
        // MusicBank is read only after this call.
        run(AudioDriver_LoadBanks);

        const View<SeqPlayerConfig> sc(rdram, kSeqConfig);
        sc[SeqPlayerConfig::voiceCount] = 20;
        sc[SeqPlayerConfig::eventCount] = 128;
        sc[SeqPlayerConfig::channelCount] = uint8_t{16};
        sc[SeqPlayerConfig::heap] = AudioHeapRecord;
        run(AudioDriver_SetupOsc, {kSeqConfig});
        run(alCSPNew, {kSeqPlayer, kSeqConfig});
        // Replaces the handler that alCSPNew has just put in the player record, so it must come
        // after that call and before the first frame. The synthesizer then reaches the player
        // through the timing wrapper.
        store<uint32_t>(rdram, kSeqPlayer + SynthPlayer::handler.offset, kTimedMusic);
        const View<SoundPlayerConfig> pc(rdram, kSndConfig);
        pc[SoundPlayerConfig::soundCount] = 20;
        pc[SoundPlayerConfig::eventCount] = 128;
        pc[SoundPlayerConfig::heap] = AudioHeapRecord;
        run(alSndpNew, {kSndPlayer, kSndConfig});
        store<uint32_t>(rdram, kSndPlayer + SynthPlayer::handler.offset, kTimedSound);

        // A note every 48 ticks lasting 40 on each of 16 channels.
        const std::vector<uint8_t> image = game::bench::busy_sequence(40, 0);
        for (size_t i = 0; i < image.size(); ++i) store_byte(rdram, kImage + static_cast<uint32_t>(i), image[i]);
        // The image's length is registered before alCSeqNew opens it, as the guest address alone
        // does not carry a size.
        audio::set_sequence_image_bytes(kImage, static_cast<uint32_t>(image.size()));
        run(alCSeqNew, {kReader, kImage});
        run(alSeqpSetBank, {kSeqPlayer, MusicBank(rdram).get()});
        run(alSeqpSetSeq, {kSeqPlayer, kReader});
        run(alSeqpPlay, {kSeqPlayer});

        // Follows two pointers in the bank. Instrument pointers start at offset 12 of a bank, so
        // 16 is the second instrument; sound pointers start at offset 16 of an instrument, so this
        // is its first sound.
        const GuestAddr effect = load<uint32_t>(rdram, load<uint32_t>(rdram, MusicBank(rdram) + 16) + 16);
        for (int i = 0; i < 4; ++i) {
            const int32_t slot = run(alSndpAllocate, {kSndPlayer, effect});
            // Selects the sound that the next three calls act on, as they take no slot themselves.
            // Pitches come out as 0.5, 0.75, 1.0 and 1.25, and pans as 20, 50, 80 and 110.
            run(alSndpSetSound, {kSndPlayer, slot});
            run(alSndpSetPitch, {kSndPlayer, float_bits(0.5f + 0.25f * float(i))});
            run(alSndpSetPan, {kSndPlayer, uint32_t(20 + 30 * i)});
            run(alSndpPlay, {kSndPlayer});
        }
        // Thirty frames are about one second of audio. They run through the timing wrappers too,
        // so player_seconds is no longer zero when the constructor returns.
        for (int i = 0; i < 30; ++i) frame();  // every channel sounding
    }

    // The player handlers run inside alAudioFrame, so timing this whole method also includes what
    // the wrappers measure.
    void frame() {
        run(AudioMgr_ClearAudioDMA);
        run(alAudioFrame, {kList, kList - 8, kOutput & 0x1FFFFFFFu, 736u});
    }
};

void BM_AudioPlayersBesideTheSynthesizer(benchmark::State& state) {
    PlayerGuest g;
    double total = 0;
    // Cleared after construction to drop the warm-up frames' time; otherwise the subtraction below
    // would charge the players for frames that total never saw.
    player_seconds = 0;
    const uint64_t allocations = bench_host_allocations();
    for (auto _ : state) {
        const double t = thread_seconds();
        g.frame();
        total += thread_seconds() - t;
    }
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["host_allocations_per_frame"] = double(bench_host_allocations() - allocations) / frames;
    state.counters["players_us_per_frame"] = player_seconds / frames * 1e6;
    // What remains of the frame once the players are taken out, including the DMA clearing and the
    // wrappers' own clock reads. With 500 us a frame in total and 200 in the players, this gives
    // 300.
    state.counters["synthesizer_us_per_frame"] = (total - player_seconds) / frames * 1e6;
    // Time per frame over the frame's length of about 33.4 ms: 334 us would be a share of 0.01.
    state.counters["players_share"] = player_seconds / frames / kFrameSeconds;
    state.counters["synthesizer_share"] = (total - player_seconds) / frames / kFrameSeconds;
    int voices = 0;
    // Walks the player's active list, where the first word of each state links to the next and
    // zero ends it. It is read once after the loop, so it shows the load at the last frame and not
    // an average.
    for (GuestAddr s = load<uint32_t>(g.rdram, kSeqPlayer + SeqPlayer::activeStatesHead.offset); s != 0;
         s = load<uint32_t>(g.rdram, s)) {
        ++voices;
    }
    state.counters["music_voices"] = voices;
}
BENCHMARK(BM_AudioPlayersBesideTheSynthesizer)->Unit(benchmark::kMicrosecond);

}  // namespace
