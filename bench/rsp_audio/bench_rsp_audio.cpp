// Real-time factor of the audio microcode: audio seconds produced per CPU second on one core.
//
// The worst-case task: 832 output samples at 22050 Hz in chunks of at most 160 samples (as the
// game's synthesizer pulls them), 24 ADPCM voices at the pitch limit (0xFFFF, twice the
// sample rate), each resampled and envelope-mixed into the dry and wet buses, then the effect:
// per side a delay tap loaded and mixed into the wet bus, a pole filter, the delay line saved,
// the wet bus mixed into the dry bus; finally interleave and save. Each iteration also copies
// the data image into DMEM, as the runtime does before every task.
#include <benchmark/benchmark.h>

#include <random>

#include "audio_test_kit.h"

namespace {

using namespace rsp::test;

constexpr uint32_t kSamples = 832, kChunk = 160, kVoices = 24;
constexpr uint16_t kPitchLimit = 0xFFFF;
constexpr uint32_t kDryL = 0x000, kDryR = 0x140, kWetL = 0x280, kWetR = 0x3C0, kResOut = 0x500, kAdpcmIn = 0x640,
                   kAdpcmOut = 0x710, kMixOut = 0x640, kTap = 0x500, kFiltered = 0x640;
constexpr uint32_t kBook = 0x10000, kFrames = 0x20000, kStates = 0x300000, kDelay = 0x380000, kOut = 0x3C0000,
                   kPoleCoef = 0x11000;

enum Mix { kAll, kAdpcmOnly, kResampleOnly, kEnvmixerOnly };

std::vector<AudioCommand> worst_case_list(Mix mix) {
    std::vector<AudioCommand> list;
    uint32_t done = 0;
    while (done < kSamples) {
        const uint32_t n = std::min(kChunk, kSamples - done);
        for (uint32_t b : {kDryL, kDryR, kWetL, kWetR}) list.push_back(cmd::clearbuff(b, 2 * n));
        for (uint32_t v = 0; v < kVoices; ++v) {
            const uint32_t state = kStates + 0x200 * v;
            const uint32_t frames = (2 * n + 15) / 16 + 1;
            if (mix == kAll || mix == kAdpcmOnly) {
                list.push_back(cmd::loadadpcm(256, kBook));
                list.push_back(cmd::setbuff(0, kAdpcmIn, 0, 9 * frames + 8));
                list.push_back(cmd::loadbuff(kFrames + 0x400 * v));
                list.push_back(cmd::setbuff(0, kAdpcmIn + 3, kAdpcmOut, 32 * frames));
                list.push_back(cmd::adpcm(0, state));
            }
            if (mix == kAll || mix == kResampleOnly) {
                list.push_back(cmd::setbuff(0, kAdpcmOut + 32 + 2 * (v % 8), kResOut, 2 * n));
                list.push_back(cmd::resample(0, kPitchLimit, state + 0x40));
            }
            if (mix == kAll || mix == kEnvmixerOnly) {
                list.push_back(cmd::setbuff(0, kResOut, kDryL, 2 * n));
                list.push_back(cmd::setbuff(8, kDryR, kWetL, kWetR));
                list.push_back(cmd::envmixer(8, state + 0x80));
            }
        }
        if (mix == kAll) {
            for (uint32_t side = 0; side < 2; ++side) {
                const uint32_t wet = side ? kWetR : kWetL, dry = side ? kDryR : kDryL;
                list.push_back(cmd::setbuff(0, kTap, 0, 2 * n));
                list.push_back(cmd::loadbuff(kDelay + 0x1000 * side));
                list.push_back(cmd::mixer(0x3000, kTap, wet));
                list.push_back(cmd::loadadpcm(32, kPoleCoef));
                list.push_back(cmd::setbuff(0, wet, kFiltered, 2 * n));
                list.push_back(cmd::polef(0, 0x3000, kStates + 0x8000 + 0x10 * side));
                list.push_back(cmd::setbuff(0, 0, kFiltered, 2 * n));
                list.push_back(cmd::savebuff(kDelay + 0x1000 * side));
                list.push_back(cmd::mixer(0x7FFF, kFiltered, dry));
            }
            list.push_back(cmd::setbuff(0, 0, kMixOut, 2 * n));
            list.push_back(cmd::interleave(kDryL, kDryR));
            list.push_back(cmd::setbuff(0, 0, kMixOut, 4 * n));
            list.push_back(cmd::savebuff(kOut + 4 * done));
        }
        done += n;
    }
    return list;
}

void prepare(TaskRunner& r) {
    std::mt19937 rng(5);
    std::vector<int16_t> book(8 * 16);
    for (auto& c : book) c = static_cast<int16_t>(static_cast<int>(rng() % 8192) - 4096);
    r.ram.write_s16(kBook, book);
    std::vector<uint8_t> frames(0x400 * kVoices);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < frames.size(); i += 9) frames[i] &= 0xB7;  // scales 0-11, predictors 0-7
    r.ram.write_bytes(kFrames, frames);
    std::vector<int16_t> coef(16);
    for (auto& c : coef) c = static_cast<int16_t>(static_cast<int>(rng() % 4096) - 2048);
    r.ram.write_s16(kPoleCoef, coef);
    // Envelope states: ramps running, full gains.
    for (uint32_t v = 0; v < kVoices; ++v) {
        std::vector<int16_t> env(40, 0x2000);
        const int16_t params[8] = {0x7000, 1, 0x0800, 0x6000, 0, static_cast<int16_t>(0xF000), 0x7FFF, 0x4000};
        std::copy(params, params + 8, env.begin() + 32);
        r.ram.write_s16(kStates + 0x200 * v + 0x80, env);
    }
}

void run_bench(benchmark::State& state, Mix mix, rsp::AudioPath path) {
    TaskRunner r;
    prepare(r);
    const std::vector<AudioCommand> list = worst_case_list(mix);
    const std::vector<uint8_t> bytes = encode_list(list);
    r.ram.write_bytes(TaskRunner::kListAddress, bytes);
    for (auto _ : state) {
        r.dmem.install_task(TaskRunner::kListAddress, static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(rsp::run_audio_task(r.ram.data(), r.dmem.data(), path));
    }
    // Audio seconds per CPU second.
    state.counters["realtime_x"] = benchmark::Counter(double(kSamples) / 22050.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["commands"] = static_cast<double>(list.size());
}

void BM_WorstCaseTask_Fast(benchmark::State& s) { run_bench(s, kAll, rsp::AudioPath::Auto); }
void BM_WorstCaseTask_ScalarReference(benchmark::State& s) { run_bench(s, kAll, rsp::AudioPath::Scalar); }
void BM_WorstCaseTask_BaselineNoAvx2(benchmark::State& s) { run_bench(s, kAll, rsp::AudioPath::Baseline); }
void BM_Adpcm24Voices_Fast(benchmark::State& s) { run_bench(s, kAdpcmOnly, rsp::AudioPath::Auto); }
void BM_Resample24Voices_Fast(benchmark::State& s) { run_bench(s, kResampleOnly, rsp::AudioPath::Auto); }
void BM_Envmixer24Voices_Fast(benchmark::State& s) { run_bench(s, kEnvmixerOnly, rsp::AudioPath::Auto); }

}  // namespace

BENCHMARK(BM_WorstCaseTask_Fast);
BENCHMARK(BM_WorstCaseTask_ScalarReference);
BENCHMARK(BM_WorstCaseTask_BaselineNoAvx2);
BENCHMARK(BM_Adpcm24Voices_Fast);
BENCHMARK(BM_Resample24Voices_Fast);
BENCHMARK(BM_Envmixer24Voices_Fast);
