// Tones through whole tasks: two ADPCM-coded sines, each resampled at its own pitch, enveloped
// into its own channel and interleaved, over many tasks. The test measures each channel's
// frequency, checks that the task and chunk boundaries leave no clicks, writes a WAV file and
// prints a spectrum summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio_test_kit.h"

namespace {

using namespace rsp::test;

constexpr double kRate = 22050.0;
constexpr uint32_t kChunk = 160;           // samples per chunk, as the game's synthesizer pulls them
constexpr uint32_t kChunksPerTask = 5;
constexpr uint32_t kTasks = 30;
constexpr uint32_t kOutAddr = 0x200000;

// DMEM buffer offsets (from 0x5C0).
constexpr uint32_t kDryL = 0x000, kDryR = 0x140, kResOut = 0x280, kAdpcmIn = 0x3C0, kAdpcmOut = 0x480, kMixOut = 0x6C0;

struct Voice {
    double source_hz;
    uint16_t pitch;  // Q1.15
    bool left;
    uint32_t book_addr, frames_addr, adpcm_state, res_state, env_state;
    AdpcmEncoded enc;
    // Host-side bookkeeping of the sample loader.
    uint64_t decoded = 0, consumed = 0, gpos = 0;
};

Voice make_voice(double hz, uint16_t pitch, bool left, uint32_t base, uint32_t samples) {
    Voice v{hz, pitch, left, base, base + 0x100, base + 0x80000, base + 0x80040, base + 0x80080, {}};
    const double w = 2 * M_PI * hz / kRate;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(w * i)));
    v.enc = adpcm_encode(pcm, sine_codebook(w));
    return v;
}

void add_voice_chunk(std::vector<AudioCommand>& list, Voice& v, bool first, bool reset_resampler) {
    const uint64_t frac = v.gpos & 0xFFFF;
    const uint64_t need = (frac + uint64_t{2} * v.pitch * kChunk) >> 16;
    const uint64_t target = v.consumed + need;
    const uint32_t frames = target > v.decoded ? static_cast<uint32_t>((target - v.decoded + 15) / 16) : 0;
    const uint32_t frame_addr = v.frames_addr + 9 * static_cast<uint32_t>(v.decoded / 16);
    const uint32_t lead = frame_addr & 7;
    const int64_t in_index = static_cast<int64_t>(v.consumed) - static_cast<int64_t>(v.decoded);  // -15..0

    list.push_back(cmd::loadadpcm(64, v.book_addr));
    list.push_back(cmd::setbuff(0, kAdpcmIn, 0, 9 * frames + 8));
    list.push_back(cmd::loadbuff(frame_addr - lead));
    list.push_back(cmd::setbuff(0, kAdpcmIn + lead, kAdpcmOut, 32 * frames));
    list.push_back(cmd::adpcm(first ? 1 : 0, v.adpcm_state));
    list.push_back(cmd::setbuff(0, static_cast<uint32_t>(kAdpcmOut + 32 + 2 * in_index), kResOut, 2 * kChunk));
    list.push_back(cmd::resample(first || reset_resampler ? 1 : 0, v.pitch, v.res_state));
    list.push_back(cmd::setbuff(0, kResOut, kDryL, 2 * kChunk));
    list.push_back(cmd::setbuff(8, kDryR, 0x900, 0x900));
    // Attack: from 1/128 up to full volume, 1.05x per 8 samples; the other side silent.
    const uint16_t vol = 0x0100;
    list.push_back(cmd::setvol(6, v.left ? vol : 0, 0));
    list.push_back(cmd::setvol(4, v.left ? 0 : vol, 0));
    list.push_back(cmd::setvol(2, v.left ? 0x7FFF : 0, v.left ? 0x00010CCD : 0));
    list.push_back(cmd::setvol(0, v.left ? 0 : 0x7FFF, v.left ? 0 : 0x00010CCD));
    list.push_back(cmd::setvol(8, 0x7FFF, 0));
    list.push_back(cmd::envmixer(first ? 1 : 0, v.env_state));

    v.decoded += 16 * frames;
    v.gpos += uint64_t{2} * v.pitch * kChunk;
    v.consumed = target;
}

// Runs the whole tone and returns interleaved stereo.
std::vector<int16_t> render(std::vector<Voice> voices, bool reset_resampler_each_task) {
    TaskRunner r;
    for (Voice& v : voices) {
        r.ram.write_s16(v.book_addr, sine_codebook(2 * M_PI * v.source_hz / kRate));
        r.ram.write_bytes(v.frames_addr, v.enc.bytes);
    }
    uint32_t chunk_index = 0;
    for (uint32_t task = 0; task < kTasks; ++task) {
        std::vector<AudioCommand> list;
        for (uint32_t c = 0; c < kChunksPerTask; ++c, ++chunk_index) {
            list.push_back(cmd::clearbuff(kDryL, 2 * kChunk));
            list.push_back(cmd::clearbuff(kDryR, 2 * kChunk));
            for (Voice& v : voices) add_voice_chunk(list, v, chunk_index == 0, reset_resampler_each_task && c == 0 && task > 0);
            list.push_back(cmd::setbuff(0, 0, kMixOut, 2 * kChunk));
            list.push_back(cmd::interleave(kDryL, kDryR));
            list.push_back(cmd::setbuff(0, 0, kMixOut, 4 * kChunk));
            list.push_back(cmd::savebuff(kOutAddr + 4 * kChunk * chunk_index));
        }
        EXPECT_EQ(r.run(list), 1);
    }
    return r.ram.read_s16(kOutAddr, 2 * kChunk * kChunksPerTask * kTasks);
}

// Beside the other tests' pictures and recordings in the build folder, not wherever the test runs.
std::string output_file(const char* name) {
    std::error_code ec;
    std::filesystem::create_directories(RSP_AUDIO_TEST_OUTPUT_DIR, ec);
    return (std::filesystem::path(RSP_AUDIO_TEST_OUTPUT_DIR) / name).string();
}

// The summary goes to the test log and to rsp_audio_tone_spectrum.txt beside the WAV file.
void print_summary(const char* name, const Spectrum& s, double ratio) {
    char line[512];
    int n = std::snprintf(line, sizeof(line),
                          "[TEZO/Audio] tone %s: peak %.2f Hz, tone %.1f dBFS, above tone %.1f dB, below tone %.1f dB, "
                          "boundary/steady second difference %.2f\n[TEZO/Audio]   octave bands (dB rel. tone, from 62.5 Hz):",
                          name, s.peak_hz, s.tone_db, s.above_db, s.below_db, ratio);
    for (double b : s.bands_db) n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n), " %.1f", b);
    std::printf("%s\n", line);
    static bool first = true;
    if (FILE* f = std::fopen(output_file("rsp_audio_tone_spectrum.txt").c_str(), first ? "w" : "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
    first = false;
}

TEST(ToneThroughTasks, FrequenciesAndSeamlessBoundaries) {
    const uint32_t total = kChunk * kChunksPerTask * kTasks;
    std::vector<Voice> voices = {
        make_voice(440.0, 0xC000, true, 0x400000, static_cast<uint32_t>(total * 1.5) + 64),   // 660 Hz left
        make_voice(1000.0, 0x4000, false, 0x500000, static_cast<uint32_t>(total * 0.5) + 64), // 500 Hz right
    };
    const std::vector<int16_t> stereo = render(voices, false);
    ASSERT_EQ(stereo.size(), 2u * total);
    const std::string wav = output_file("rsp_audio_tone.wav");
    ASSERT_TRUE(write_wav(wav, stereo, 22050));
    std::printf("[TEZO/Audio] wrote %s (%u stereo samples at 22050 Hz)\n", wav.c_str(), total);

    std::vector<int16_t> left, right;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        left.push_back(stereo[i]);
        right.push_back(stereo[i + 1]);
    }
    const size_t settle = 2400;  // past the attack
    const Spectrum ls = analyse(std::vector<int16_t>(left.begin() + settle, left.end()), kRate);
    const Spectrum rs = analyse(std::vector<int16_t>(right.begin() + settle, right.end()), kRate);
    const double lr = boundary_ratio(left, settle, kChunk), rr = boundary_ratio(right, settle, kChunk);
    print_summary("left", ls, lr);
    print_summary("right", rs, rr);

    EXPECT_NEAR(ls.peak_hz, 660.0, 1.0);
    EXPECT_NEAR(rs.peak_hz, 500.0, 1.0);
    // 12000 / 32768 through a 0x7FFF gain: about -8.7 dBFS.
    EXPECT_NEAR(ls.tone_db, -8.7, 1.0);
    EXPECT_NEAR(rs.tone_db, -8.7, 1.0);
    EXPECT_LT(ls.above_db, -40.0);
    EXPECT_LT(rs.above_db, -40.0);
    EXPECT_LT(lr, 1.3);
    EXPECT_LT(rr, 1.3);
    // Each voice stays in its own channel: the right channel is the right voice alone, exactly.
    const std::vector<int16_t> solo = render({voices[1]}, false);
    for (size_t i = 1; i < stereo.size(); i += 2) ASSERT_EQ(stereo[i], solo[i]) << i;
    for (size_t i = 0; i < solo.size(); i += 2) ASSERT_EQ(solo[i], 0) << i;

    // The same tone with the resampler restarted at every task clicks at the task boundaries:
    // the measures above must see it.
    const std::vector<int16_t> broken = render(voices, true);
    std::vector<int16_t> bl;
    for (size_t i = 0; i < broken.size(); i += 2) bl.push_back(broken[i]);
    const Spectrum bs = analyse(std::vector<int16_t>(bl.begin() + settle, bl.end()), kRate);
    const double br = boundary_ratio(bl, settle, kChunk);
    print_summary("left, resampler restarted per task", bs, br);
    EXPECT_GT(br, 2.0);
    EXPECT_GT(bs.above_db, ls.above_db + 10.0);
}

}  // namespace
