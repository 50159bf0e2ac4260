// The synthesizer through the real microcode: a test player drives the voice calls frame by
// frame, each frame's command list runs as the runtime's task runner runs it, and the output
// is measured: pitch and its clamp, pan, a volume ramp, a steal, and seamless boundaries.
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/fixture.h"
#include "game/kit/mips_math.h"

namespace {

using namespace game;
using namespace game::testing;
using namespace rsp::test;

constexpr double kRate = 22050.0;
constexpr uint32_t kFrames = 60;
constexpr uint32_t kFrame = 736;
// 33379 us at 22050 Hz is 736.007 samples, so one script call falls in each rendered frame and an
// event in frame k can be looked for at sample k * 736.
constexpr int32_t kFrameMicroseconds = 33379;  // converts to 736 samples
constexpr uint32_t kWaveRom = 0x1000;
// The start is a multiple of 16, an ADPCM frame boundary. The length is a tenth of a second, so
// the phase at the end equals the phase at the start and the loop adds no jump of its own.
constexpr uint32_t kLoopStart = 160, kLoopEnd = 160 + 2205;  // 44 whole periods of 440 Hz

double db(double ratio) { return 20.0 * std::log10(ratio); }

struct SineWave {
    AdpcmEncoded enc;
    std::vector<int16_t> book;
};

SineWave sine_wave(double hz, uint32_t samples) {
    const double w = 2 * M_PI * hz / kRate;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(w * i)));
    SineWave s{{}, sine_codebook(w)};
    s.enc = adpcm_encode(pcm, s.book);
    return s;
}

// The range counts stereo pairs, not array elements; c is 0 for left and 1 for right.
std::vector<int16_t> channel(const std::vector<int16_t>& stereo, int c, size_t from, size_t to) {
    std::vector<int16_t> out;
    for (size_t i = from; i < to; ++i) out.push_back(stereo[2 * i + c]);
    return out;
}

class OneVoiceRender : public AudioTest {
protected:
    // With a single physical voice, the second allocation in the test can only succeed by taking
    // it from the first.
    OneVoiceRender() : AudioTest(1) {}
};

TEST_F(OneVoiceRender, PitchClampPanRampAndStealThroughTheMicrocode) {
    const SineWave wave = sine_wave(440.0, 2400);
    const GuestAddr w = adpcm_wave(0, kWaveRom, wave.enc.bytes, wave.book, kLoopStart, kLoopEnd, -1,
                                   &wave.enc.decoded[kLoopStart & ~15u]);
    const GuestAddr v0 = voice(0), v1 = voice(1);
    // Both allocations use this config, so the newcomer has the same priority as the holder and is
    // still expected to win the voice.
    poke<int16_t>(kVoiceConfig + VoiceConfig::cfgPriority.offset, 5);
    const uint32_t kPanA = 32, kPanB = 96;
    const int16_t kRampVolume = 0x2000;
    const int32_t kRampMicroseconds = 200000;  // 4400 samples after rounding to 16
    uint32_t frame_index = 0;
    int32_t stolen = -1;
    // The lambda captures by reference, so it reads the frame_index of the render loop below. That
    // loop must therefore use this very variable as its counter.
    script = [&]() -> int32_t {
        switch (frame_index) {
        case 0:
            run(alSynAllocVoice, {kSynth, v0, kVoiceConfig});
            run(alSynStartVoiceParams, {kSynth, v0, w, float_bits(1.0f), 0x7FFF, kPanA, 0, 0});
            break;
        case 15: run(alSynSetPitch, {kSynth, v0, float_bits(2.5f)}); break;  // above the bound
        case 25:
            run(alSynSetPitch, {kSynth, v0, float_bits(1.0f)});
            run(alSynSetVol, {kSynth, v0, static_cast<int32_t>(kRampVolume), kRampMicroseconds});
            break;
        case 40:
            stolen = run(alSynAllocVoice, {kSynth, v1, kVoiceConfig});
            run(alSynStartVoiceParams, {kSynth, v1, w, float_bits(1.5f), 0x7FFF, kPanB, 0, 0});
            break;
        default: break;
        }
        return kFrameMicroseconds;
    };
    add_player();

    std::vector<int16_t> stereo;
    std::vector<size_t> seams;
    for (frame_index = 0; frame_index < kFrames; ++frame_index) {
        const int32_t count = frame();
        ASSERT_GT(count, 0);
        ASSERT_EQ(run_task(count), 1) << "frame " << frame_index;
        const std::vector<int16_t> out = output(kFrame);
        stereo.insert(stereo.end(), out.begin(), out.end());
        // Chunk starts are recorded as absolute sample positions; c = 0 makes each frame's start
        // one of them.
        for (uint32_t c = 0; c < kFrame; c += kChunkSamples) seams.push_back(frame_index * kFrame + c);
    }
    EXPECT_EQ(stolen, 1);
    // The first voice has lost its physical voice to the second.
    EXPECT_EQ(View<SynthVoice>(rdram, v0)[SynthVoice::physVoice], 0u);
    std::filesystem::create_directories(GAME_TEST_OUTPUT_DIR);
    ASSERT_TRUE(write_wav(std::string(GAME_TEST_OUTPUT_DIR) + "/game_audio_voice.wav", stereo, 22050));

    // Pitch: 440 Hz, then the clamp value, each within 0.5 %.
    const std::vector<int16_t> a = channel(stereo, 0, 2 * kFrame, 15 * kFrame);
    // Frame 15, in which the pitch changes, is left out so that the window holds one steady
    // frequency.
    const std::vector<int16_t> b = channel(stereo, 0, 16 * kFrame, 25 * kFrame);
    // The expected ratio is cut down to whole steps of 1/32768, so the comparison uses the bound
    // as a fixed-point value and not the raw constant.
    const double clamp_ratio = trunc_w(static_cast<float>(kAudioPitchBound) * 32768.0f) / 32768.0;
    EXPECT_NEAR(zero_crossing_hz(a, kRate), 440.0, 440.0 * 0.005);
    EXPECT_NEAR(zero_crossing_hz(b, kRate), 440.0 * clamp_ratio, 440.0 * clamp_ratio * 0.005);

    // Pan: left over right as the gain table gives.
    const double left = rms(channel(stereo, 0, 0, stereo.size() / 2), 2 * kFrame, 15 * kFrame);
    const double right = rms(channel(stereo, 1, 0, stereo.size() / 2), 2 * kFrame, 15 * kFrame);
    // The right gain is the table read from the other end: pan 32 uses entry 32 for left and entry
    // 95 for right.
    const double want_pan = double(PanGainTable(rdram, kPanA)) / double(PanGainTable(rdram, 127 - kPanA));
    EXPECT_NEAR(left / right, want_pan, want_pan * 0.02);

    // The ramp: the level follows the rate the mixer computed, within 1 dB, and ends at its target.
    const std::vector<int16_t> l = channel(stereo, 0, 0, stereo.size() / 2);
    // Volumes are squared before the pan gain applies. Full volume gives 32766 and 0x2000 gives
    // 2048, so the ramp falls to about a sixteenth, some 24 dB down, and not to a quarter.
    const int16_t volume_full = static_cast<int16_t>((0x7FFF * 0x7FFF) >> 15);
    const int16_t volume_ramp = static_cast<int16_t>((kRampVolume * kRampVolume) >> 15);
    const int16_t g0 = static_cast<int16_t>((PanGainTable(rdram, kPanA) * volume_full) >> 15);
    const int16_t gt = static_cast<int16_t>((PanGainTable(rdram, kPanA) * volume_ramp) >> 15);
    const int32_t ramp = audio::time_to_samples(rdram, kSynth, kRampMicroseconds);
    // 200000 us is 4410 samples, cut to 4400, which is 275 groups of 16. The sample points below
    // rely on this length.
    ASSERT_EQ(ramp, 4400);
    uint16_t frac = 0;
    const int16_t rate = audio::ramp_rate(rdram, g0, gt, ramp, frac);
    const double level_a = rms(l, 20 * kFrame, 25 * kFrame);
    const size_t ramp_start = 25 * kFrame;
    double worst_db = 0;
    // Each level is averaged over 200 samples either side of the point. The last window ends at
    // 3800, inside the 4400 of the ramp. Both sides are ratios to the starting level, so the
    // amplitude of the sine cancels out.
    for (int32_t at : {400, 1200, 2000, 2800, 3600}) {
        const double want = audio::ramp_estimate(static_cast<float>(g0), at, rate, frac) / g0;
        const double got = rms(l, ramp_start + at - 200, ramp_start + at + 200) / level_a;
        EXPECT_NEAR(db(got), db(want), 1.0) << "at " << at;
        worst_db = std::max(worst_db, std::fabs(db(got) - db(want)));
    }
    // The ramp ends 4400 samples after frame 25 begins, just before frame 31, so frames 34 to 38
    // hold the settled level and still precede the steal in frame 40.
    EXPECT_NEAR(db(rms(l, 34 * kFrame, 39 * kFrame) / level_a), db(double(gt) / g0), 1.0);

    // The steal: the old note fades over 448 samples, silence, the new one 512 samples later.
    const size_t steal = 40 * kFrame;
    const double before = rms(l, steal - 400, steal);
    EXPECT_GT(rms(l, steal, steal + 64), 0.5 * before);
    EXPECT_LT(rms(l, steal + 448, steal + 512), 0.01 * before);
    const std::vector<int16_t> r = channel(stereo, 1, 0, stereo.size() / 2);
    EXPECT_LT(rms(r, steal + 448, steal + 512), 0.01 * before);
    // The new note is measured on the right because it plays at pan 96. The added 100 demands a
    // real signal even when the silent gap measures exactly 0, where a ratio alone would prove
    // little.
    EXPECT_GT(rms(r, steal + 512, steal + 640), 10.0 * rms(r, steal + 448, steal + 512) + 100.0);
    const std::vector<int16_t> c = channel(stereo, 1, steal + 2000, kFrames * kFrame);
    // 660 Hz is 440 Hz at the new note's pitch of 1.5.
    EXPECT_NEAR(zero_crossing_hz(c, kRate), 660.0, 660.0 * 0.005);

    // No click at chunk or frame boundaries in the steady stretches.
    auto seams_in = [&](size_t from, size_t to) {
        std::vector<size_t> out;
        for (size_t s : seams)
            if (s >= from && s < to) out.push_back(s - from);
        return out;
    };
    const double seam_a = boundary_ratio(a, 2, seams_in(2 * kFrame, 15 * kFrame));
    const double seam_b = boundary_ratio(b, 2, seams_in(16 * kFrame, 25 * kFrame));
    const double seam_c = boundary_ratio(c, 2, seams_in(steal + 2000, kFrames * kFrame));
    EXPECT_LT(seam_a, 1.3);
    EXPECT_LT(seam_b, 1.3);
    EXPECT_LT(seam_c, 1.3);
    std::printf("[TEZO/Audio] voice render: %.2f Hz, clamp %.2f Hz, pan L/R %.3f (table %.3f), ramp within %.2f dB, "
                "after steal %.2f Hz, seams %.2f %.2f %.2f\n",
                zero_crossing_hz(a, kRate), zero_crossing_hz(b, kRate), left / right, want_pan, worst_db,
                zero_crossing_hz(c, kRate), seam_a, seam_b, seam_c);
}

// A pull wholly past the wave's end that starts mid-frame reaches the decoder with a negative
// count: the microcode decodes nothing, keeps its tables and the codebook, and the output is
// the loader's clear.
TEST_F(OneVoiceRender, NegativeDecodeCountLeavesOnlyTheClear) {
    const SineWave wave = sine_wave(440.0, 160);
    const GuestAddr w = adpcm_wave(0, kWaveRom, wave.enc.bytes, wave.book);
    const GuestAddr pv = physical_voice(0);
    const GuestAddr loader = pv + PhysicalVoice::loader;
    run(alLoadParam, {loader, ParamSetWave, w});
    const View<LoadFilter> f(rdram, loader);
    // Twelve samples of the current frame count as used, which leaves the 4 that show up as the
    // count of -4 below.
    f[LoadFilter::frameOffset] = 12;
    // The read address is one 9-byte ADPCM frame beyond the last encoded byte, so no wave data
    // remains to be fetched.
    f[LoadFilter::readAddr] = kWaveRom + static_cast<uint32_t>(wave.enc.bytes.size()) + 9;
    const GuestAddr outp = kCommandList - 16;
    // The halfword at outp goes both ways: it passes in the output position 0x140, and the pull
    // stores the moved position there, as checked below.
    poke<int16_t>(outp, 0x140);
    const GuestAddr end = static_cast<GuestAddr>(run(alAdpcmPull, {loader, outp, 100, 0, kCommandList}));
    // The pull returns the address after its last command, and a command takes 8 bytes.
    const int32_t count = static_cast<int32_t>((end - kCommandList) / 8);
    const std::vector<AudioCommand> list = commands(count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(acmd_opcode(list[0].w0), ACMD_LOADADPCM);
    EXPECT_EQ(list[1].w0, acmd_word(ACMD_SETBUFF, 0));
    EXPECT_EQ(list[1].w1, (0x140u << 16) | 0xFFF8u);  // 2 x -4 samples
    EXPECT_EQ(acmd_opcode(list[2].w0), ACMD_ADPCM);
    // The clear starts 24 bytes on, the 12 samples of the frame offset at 2 bytes each, and covers
    // the 100 requested samples, hence 200 bytes.
    EXPECT_EQ(list[3].w0, acmd_word(ACMD_CLEARBUFF, 0x140 + 24));
    EXPECT_EQ(list[3].w1, 200u);
    EXPECT_EQ(peek<int16_t>(outp), 0x140 + 24);

    dmem.install_task(kCommandList & 0x1FFFFFFFu, static_cast<uint32_t>(count) * 8u);
    // The copy is taken after the task is installed and before it runs, so the later comparison
    // shows only what the run itself changed.
    const std::vector<uint8_t> image = dmem.read_bytes(0, 0x320);
    // A non-zero fill tells bytes the task cleared from bytes it never touched. Buffer positions
    // in the commands count from 0x5C0, so 0x140 lies at 0x700 and the fill covers positions 0x100
    // to 0x2FF.
    dmem.write_bytes(0x5C0 + 0x100, std::vector<uint8_t>(0x200, 0x5A));
    ASSERT_EQ(rsp::run_audio_task(rdram, dmem.data()), 1);
    EXPECT_EQ(dmem.read_bytes(0, 0x320), image);
    std::vector<uint8_t> book;
    for (int16_t c : wave.book) {
        // The codebook sits in DMEM with the high byte of each value first, so the expected bytes
        // are built in that order whatever the host's own.
        book.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
        book.push_back(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(dmem.read_bytes(0x4C0, static_cast<uint32_t>(book.size())), book);
    EXPECT_EQ(dmem.read_bytes(0x5C0 + 0x140 + 24, 200), std::vector<uint8_t>(200, 0));
    // Before the output only the decoder's history (zero: a first decode) was written; past
    // the clear nothing changed.
    EXPECT_EQ(dmem.read_bytes(0x5C0 + 0x100, 0x40), std::vector<uint8_t>(0x40, 0x5A));
    EXPECT_EQ(dmem.read_bytes(0x5C0 + 0x140, 24), std::vector<uint8_t>(24, 0));
    // (the microcode clears whole 16-byte units: 208 bytes)
    EXPECT_EQ(dmem.read_bytes(0x5C0 + 0x228, 0xD8), std::vector<uint8_t>(0xD8, 0x5A));
}

}  // namespace
