// One audio frame of 736 samples with 24 looping ADPCM voices whose pitch and volume change at
// every chunk: the synthesizer building the command list, beside the microcode running that
// list, both as a share of the frame's real-time length; and the host allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio_test_kit.h"
#include "game/audio/dma.h"
#include "game/audio/loader.h"
#include "game/audio/synth.h"
#include "game/audio/voice.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"
#include "game/testing/rom_builder.h"

namespace {
// Holds a running total since the process began, so a benchmark takes the difference of two reads.
// It is atomic because operator new can run on more than one thread, and relaxed ordering is
// enough for a bare count that publishes no other data.
std::atomic<uint64_t> g_allocations{0};
}

// Counting replacements of the global allocation functions (malloc underneath both).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhaustion here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// The count, for the other audio benchmarks.
uint64_t bench_host_allocations() { return g_allocations.load(std::memory_order_relaxed); }

using namespace game;

namespace {

constexpr uint32_t kStackTop = 0x80153CA8u;
// The gaps bound what each block may hold: 24 voice records from kVoices have 0x400 bytes before
// kWave, so at most 42 bytes each. The word at kList - 8 receives the command count, and the
// 390000-byte heap ends at 0x8039F370.
constexpr GuestAddr kSynth = 0x80300000, kConfig = 0x80300100, kHeap = 0x80300200, kPlayer = 0x80300300,
                    kVoiceConfig = 0x80300380, kVoices = 0x80300400, kWave = 0x80300800, kBook = 0x80300A00,
                    kLoop = 0x80300C00, kOutput = 0x80310000, kList = 0x80320000, kHeapRegion = 0x80340000,
                    kHandler = 0x80001000;
constexpr uint32_t kVoiceCount = 24, kFrameSamples = 736, kWaveRom = 0x1000;
constexpr double kFrameSeconds = 736.0 / 22050.0;

struct AudioGuest;
// The handler has a fixed guest signature with no room for a host pointer, so it finds its guest
// here. The last AudioGuest constructed wins, so keep one in use at a time.
AudioGuest* active = nullptr;

struct AudioGuest {
    testing::GuestMemory memory;
    testing::FakeOs os;
    recomp_context ctx{};
    // Must stay declared after memory: members initialise in declaration order, and the
    // constructor takes this pointer from memory.rdram().
    uint8_t* rdram;
    uint32_t chunk = 0;
    int32_t count = 0;

    int32_t run(recomp_func_t* f, std::initializer_list<Arg> args = {}) { return call(f, rdram, &ctx, args); }

    // Runs inside alAudioFrame as the player's callback, and its return value is the delay until
    // the next call. At 160 samples a chunk, a frame of 736 needs 4.6 chunks, hence at most five
    // calls.
    static void handler(uint8_t*, recomp_context*) {
        AudioGuest& g = *active;
        // Every voice gets a new pitch and volume at each chunk.
        ++g.chunk;
        for (uint32_t v = 0; v < kVoiceCount; ++v) {
            // Pitch steps through 0.75 to 1.05 and volume through 0x3000 to 0x3700. Adding v puts
            // neighbouring voices on different pitches, and consecutive chunks never repeat a
            // value.
            const float pitch = 0.75f + 0.02f * static_cast<float>((g.chunk + v) % 16);
            g.run(alSynSetPitch, {kSynth, kVoices + SynthVoice::kSize * v, float_bits(pitch)});
            g.run(alSynSetVol, {kSynth, kVoices + SynthVoice::kSize * v, int32_t(0x3000 + 0x100 * (g.chunk % 8)), 2000});
        }
        // Set after the loop, because the calls above go through the same context and may leave
        // their own results in v0.
        set_v0(&g.ctx, 7256);  // 160 samples
    }

    AudioGuest() : rdram(memory.rdram()) {
        // Has to precede the warm-up frames at the end of this constructor, which already call the
        // handler.
        active = this;
        os.rdram = rdram;
        recomp_context_init(&ctx);
        ctx.r29 = S32(kStackTop);
        testing::register_game_image();
        testing::register_function(kHandler, handler);
        testing::write_audio_constants(rdram);

        // A 440 Hz ADPCM sine with a loop of 44 whole periods.
        const double w = 2 * M_PI * 440.0 / 22050.0;
        // One period is 22050 / 440 = 50.11 samples, so 44 periods are exactly 2205. The loop from
        // 160 to 2365 therefore joins without a phase jump and fits in the 2400 samples.
        std::vector<int16_t> pcm(2400);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(w * double(i))));
        const std::vector<int16_t> book = rsp::test::sine_codebook(w);
        const rsp::test::AdpcmEncoded enc = rsp::test::adpcm_encode(pcm, book);
        testing::RomBuilder rom(0x40000);
        rom.bytes(kWaveRom, enc.bytes);
        os.rom = rom.image();
        // The book is two header words, order and predictor count, with the coefficients from
        // offset 8. It must be the one the encoder used, or the samples decode wrongly.
        store<int32_t>(rdram, kBook, 2);
        store<int32_t>(rdram, kBook + 4, 2);
        for (size_t i = 0; i < book.size(); ++i) store<int16_t>(rdram, kBook + 8 + 2 * uint32_t(i), book[i]);
        store<uint32_t>(rdram, kLoop, 160);
        store<uint32_t>(rdram, kLoop + 4, 160 + 2205);
        store<int32_t>(rdram, kLoop + 8, -1);
        // The loop state comes from enc.decoded and not from pcm: ADPCM is lossy, and the jump
        // back must resume from values the decoder itself produces. The count of -1 above makes
        // the loop endless.
        for (uint32_t i = 0; i < 16; ++i) store<int16_t>(rdram, kLoop + 12 + 2 * i, enc.decoded[160 + i]);
        // The wave's base is a ROM offset, since its samples are fetched by DMA, while the loop
        // and book fields are guest addresses.
        store<uint32_t>(rdram, kWave, kWaveRom);
        store<int32_t>(rdram, kWave + 4, static_cast<int32_t>(enc.bytes.size()));
        store<uint8_t>(rdram, kWave + 8, kWaveAdpcm);
        store<uint32_t>(rdram, kWave + 12, kLoop);
        store<uint32_t>(rdram, kWave + 16, kBook);

        testing::set_up_audio_dma_buffers(rdram, 0x80200000u);
        run(osCreateMesgQueue_recomp, {AudioDmaQueue, AudioDmaQueueMessages, 96});

        run(alHeapInit, {kHeap, kHeapRegion, 390000});
        const View<SynthConfig> c(rdram, kConfig);
        c[SynthConfig::physicalVoices] = int32_t(kVoiceCount);
        c[SynthConfig::updateCount] = 256;  // 24 voices x 2 updates x 5 chunks are queued before the list is built
        c[SynthConfig::dmaSetup] = kAudioDmaSetup;
        c[SynthConfig::audioHeap] = kHeap;
        c[SynthConfig::sampleRate] = 22050;
        run(alInit, {kSynth, kConfig});
        store<int16_t>(rdram, kVoiceConfig, 5);
        for (uint32_t v = 0; v < kVoiceCount; ++v) {
            const GuestAddr voice = kVoices + SynthVoice::kSize * v;
            run(alSynAllocVoice, {kSynth, voice, kVoiceConfig});
            run(alSynStartVoiceParams, {kSynth, voice, kWave, float_bits(1.0f), 0x6000, 64u, 0u, 0});
        }
        store<uint32_t>(rdram, kPlayer + 8, kHandler);
        // Added once all voices are allocated and started, because the handler sets pitch and
        // volume on all 24 from its first call.
        run(alSynAddPlayer, {kSynth, kPlayer});
        for (int i = 0; i < 4; ++i) frame();  // past the starts
    }

    // Each frame rebuilds the list from kList, overwriting the previous one. The output buffer
    // goes in as a physical address, 0x80310000 becoming 0x00310000, and the command count comes
    // back in the word before the list.
    void frame() {
        run(AudioMgr_ClearAudioDMA);
        run(alAudioFrame, {kList, kList - 8, kOutput & 0x1FFFFFFFu, kFrameSamples});
        count = load<int32_t>(rdram, kList - 8);
    }
};

void BM_AudioFrameSynthesizer(benchmark::State& state) {
    AudioGuest g;
    // Read after the guest is built, so set-up and warm-up allocations stay out of the figure.
    const uint64_t allocations = g_allocations.load();
    for (auto _ : state) g.frame();
    state.counters["commands"] = g.count;
    state.counters["host_allocations_per_frame"] =
        double(g_allocations.load() - allocations) / double(std::max<int64_t>(state.iterations(), 1));
    // The inverted rate is time spent over audio time produced: 1000 frames are about 33.4 s of
    // sound, so 0.5 s of work gives 0.015. Below 1 is faster than real time.
    state.counters["realtime_share"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioFrameSynthesizer)->Unit(benchmark::kMicrosecond);

// The microcode on one such frame's list (built once), as the runtime's task runner runs it.
void BM_AudioFrameMicrocode(benchmark::State& state) {
    AudioGuest g;
    g.frame();
    rsp::test::DmemBlock dmem;
    for (auto _ : state) {
        // The task is installed again on each pass, so a run does not start from what the previous
        // one left in dmem; that cost is part of the time. A command is 8 bytes, hence the size.
        dmem.install_task(kList & 0x1FFFFFFFu, static_cast<uint32_t>(g.count) * 8u);
        benchmark::DoNotOptimize(rsp::run_audio_task(g.rdram, dmem.data()));
    }
    state.counters["commands"] = g.count;
    state.counters["realtime_share"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioFrameMicrocode)->Unit(benchmark::kMicrosecond);

}  // namespace
