// The game_audio scenario: the game's music and effect as the output's virtual device played
// them, on the game's own clock at 22,050 Hz. What it played is checked against the game's own
// buffers, then measured: the melody's pitches and its loop, the fade's steps, the effect's
// envelope, the reverb's tail and the silence after, clicks anywhere; and from the first full
// pull on, not one short pull and not one frame dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio_test_kit.h"
#include "harness_driver.h"
#include "scenarios/game_audio_layout.h"

namespace {

namespace fs = std::filesystem;
namespace layout = harness::game_audio;
using layout::kRate;

std::vector<int16_t> read_samples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }
size_t at_seconds(double s) { return size_t(std::lround(s * kRate)); }

// The recording's log, in the queue's order.
struct Event {
    char kind;  // O, H, P, D, M
    size_t a = 0, b = 0;
    int64_t time_us = 0;
    std::string what;
};
std::vector<Event> read_log(const fs::path& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Event e;
        words >> e.kind;
        if (e.kind == 'O') words >> e.a >> e.b;
        if (e.kind == 'H' || e.kind == 'D') words >> e.a >> e.time_us;
        if (e.kind == 'P') words >> e.a >> e.b >> e.time_us;
        if (e.kind == 'M') words >> e.what >> e.a;
        events.push_back(e);
    }
    return events;
}

// Amplitude of the sine at `hz` in x[from, from + n) (Hann window).
double tone_amplitude(const std::vector<double>& x, size_t from, size_t n, double hz) {
    std::complex<double> sum = 0;
    double weights = 0;
    for (size_t i = 0; i < n && from + i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i) + 0.5) / double(n));
        sum += w * x[from + i] * std::polar(1.0, -2 * M_PI * hz * double(i) / kRate);
        weights += w;
    }
    return 2.0 * std::abs(sum) / weights;
}

// Gain of a voice as the mixer applies it (it squares the volume), relative to full scale.
double mixed(double gain) { return std::floor(gain * gain / 32768.0) / 32768.0; }

// The music's voice gain at sequence-player volume v: velocity, envelope and channel volume
// 127, the sound's sample volume 127.
double music_gain(int32_t v) {
    const int32_t t1 = (127 * 127 * 127) >> 6;
    const int32_t t2 = (v * 127 * 127) >> 14;
    return double((int64_t(t1) * t2) >> 15);
}

// Samples whose high-passed value (second difference) stands out of its neighbourhood: a step
// the tones, their ramps and the mixer's ramp steps (a few hundredths of the level at the end
// of an attack) never make. The limit: six times the neighbourhood's high-passed RMS, a
// twentieth of its peak level, and 32.
struct ClickReport {
    size_t clicks = 0;
    size_t first = 0;
    double worst_ratio = 0;  // largest |hp| over the limit
};
ClickReport find_clicks(const std::vector<double>& x, size_t from, size_t to) {
    constexpr size_t kHalf = 256;
    std::vector<double> hp(x.size(), 0.0), hp_sq(x.size() + 1, 0.0), x_sq(x.size() + 1, 0.0);
    for (size_t i = 2; i < x.size(); ++i) hp[i] = x[i] - 2 * x[i - 1] + x[i - 2];
    for (size_t i = 0; i < x.size(); ++i) {
        hp_sq[i + 1] = hp_sq[i] + hp[i] * hp[i];
        x_sq[i + 1] = x_sq[i] + x[i] * x[i];
    }
    ClickReport r;
    for (size_t i = std::max<size_t>(from, kHalf + 2); i + kHalf < std::min(to, x.size()); ++i) {
        // The neighbourhood leaves the sample and its two neighbours out.
        const double n = double(2 * kHalf - 3);
        const double hp_energy = hp_sq[i + kHalf] - hp_sq[i - kHalf] - (hp_sq[i + 2] - hp_sq[i - 1]);
        const double x_energy = x_sq[i + kHalf] - x_sq[i - kHalf] - (x_sq[i + 2] - x_sq[i - 1]);
        const double limit = 6.0 * std::sqrt(std::max(hp_energy, 0.0) / n) +
                             0.05 * std::sqrt(2.0 * std::max(x_energy, 0.0) / n) + 32.0;
        const double ratio = std::fabs(hp[i]) / limit;
        r.worst_ratio = std::max(r.worst_ratio, ratio);
        if (ratio > 1.0 && r.clicks++ == 0) r.first = i;
    }
    return r;
}

TEST(GameAudio, MusicEffectAndFadeReachTheDeviceInTuneOnTimeAndWhole) {
    harness::TempDir dir;
    harness::RunOptions options;
    options.env = {{"TEZO_AUDIO_VOLUME", "100"}};
    const harness::RunResult run = harness::run_scenario("game_audio", dir.path(), options);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    ASSERT_TRUE(run.contains("[TEZO/Audio] Opened device: 22050 Hz, 2 channels, buffer=512 samples")) << run.output;

    const std::vector<int16_t> device = read_samples(dir.path() / layout::kDeviceFile);
    const std::vector<int16_t> game = read_samples(dir.path() / layout::kStreamFile);
    const std::vector<Event> events = read_log(dir.path() / layout::kLogFile);
    ASSERT_FALSE(game.empty());

    // Keep the device's recording.
    const fs::path kept = fs::path(HARNESS_TEST_OUTPUT_DIR) / "game_audio.wav";
    fs::create_directories(kept.parent_path());
    ASSERT_TRUE(rsp::test::write_wav(kept.string(), device, uint32_t(kRate)));

    // ---- the queue: pulls and drops from the first full pull on ---------------------------------
    // Walking the log in order gives, for every pull, where its frames lie in the device stream and
    // in the game's stream (`cursor`: the next game frame the device takes).
    struct Pull {
        size_t device, game, got;
    };
    std::vector<Pull> pulls;
    std::vector<size_t> boundaries;  // game frames where a buffer starts
    size_t device_at = 0, cursor = 0, handed = 0, music_at = 0, fade_at = 0, effect_at = 0;
    bool full_seen = false;
    size_t short_pulls = 0, dropped = 0, missing = 0;
    size_t smallest = SIZE_MAX, largest = 0;
    for (const Event& e : events) {
        switch (e.kind) {
        case 'O':
            // A device opened (the runtime's default rate, then the game's): the device stream and
            // the queue start anew.
            device_at = 0;
            cursor = handed;
            full_seen = false;
            pulls.clear();
            short_pulls = dropped = missing = 0;
            break;
        case 'H':
            boundaries.push_back(handed);
            handed += e.a;
            smallest = std::min(smallest, e.a);
            largest = std::max(largest, e.a);
            break;
        case 'P':
            full_seen = full_seen || e.b == e.a;
            if (full_seen) {
                pulls.push_back({device_at, cursor, e.b});
                if (e.b < e.a) {
                    ++short_pulls;
                    missing += e.a - e.b;
                }
            }
            device_at += e.a;
            cursor += e.b;
            break;
        case 'D':
            cursor += e.a;
            if (full_seen) dropped += e.a;
            break;
        case 'M':
            (e.what == "music" ? music_at : e.what == "fade" ? fade_at : effect_at) = e.a;
            break;
        }
    }
    ASSERT_FALSE(pulls.empty()) << "no full pull";
    ASSERT_EQ(device.size() / 2, device_at) << "the device stream holds every logged pull";
    ASSERT_EQ(handed, game.size() / 2);
    EXPECT_EQ(short_pulls, 0u) << missing << " frames missing";
    EXPECT_EQ(dropped, 0u);

    // Every frame the device took after the first full pull is the game's, in order.
    std::vector<double> left(game.size() / 2), right(game.size() / 2);
    std::vector<bool> played(game.size() / 2, false);
    size_t mismatches = 0;
    for (const Pull& p : pulls) {
        for (size_t i = 0; i < p.got && p.game + i < played.size(); ++i) {
            const size_t d = 2 * (p.device + i), g = 2 * (p.game + i);
            mismatches += device[d] != game[g] || device[d + 1] != game[g + 1];
            left[p.game + i] = device[d];
            right[p.game + i] = device[d + 1];
            played[p.game + i] = true;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "frames the device played differ from the game's";
    // What the device had not played yet when the recording stopped is measured from the game's
    // buffers.
    size_t from_game = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        if (played[i]) continue;
        left[i] = game[2 * i];
        right[i] = game[2 * i + 1];
        from_game += i >= music_at;
    }

    // ---- the melody ----------------------------------------------------------------------------
    size_t onset = music_at;
    while (onset < left.size() && left[onset] == 0 && right[onset] == 0) ++onset;
    ASSERT_LT(onset, left.size()) << "no music";
    auto tick_at = [&](uint32_t pass, uint32_t tick) {
        const double us = double(pass * layout::kLoopTicks + tick) * layout::kMicrosPerTick;
        return onset + size_t(std::lround(us * kRate / 1e6));
    };
    auto key_hz = [](uint8_t key, uint32_t period) {
        return kRate / period * std::pow(2.0, (int(key) - layout::kBaseKey) / 12.0);
    };
    std::string summary;
    char line[512];
    // The second pass up to the effect: its first note.
    for (uint32_t pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < (pass == 0 ? layout::kNotes.size() : 1); ++n) {
            const layout::Note& note = layout::kNotes[n];
            const size_t from = tick_at(pass, note.tick) + at_seconds(0.06);
            const size_t length = at_seconds(std::min(0.3, note.ticks * layout::kMicrosPerTick * 1e-6 - 0.08));
            std::vector<int16_t> l;
            for (size_t i = from; i < from + length && i < left.size(); ++i) l.push_back(int16_t(left[i]));
            const double hz = rsp::test::zero_crossing_hz(l, kRate);
            const double expect = key_hz(note.key, layout::kMusicPeriod);
            EXPECT_NEAR(hz / expect, 1.0, 0.005) << "pass " << pass << " note " << n;
            std::snprintf(line, sizeof(line), "[TEZO/Audio] game_audio: pass %u key %u: %.2f Hz (expected %.2f)\n", pass, note.key, hz, expect);
            summary += line;
        }
    }

    // ---- the fade: one volume step an update, an update each frame --------------------------------
    // Measured on the long note (525 Hz) over the last 180 frames of each buffer: the update
    // between two frames reaches the voices at the player's next wake (16 ms) and the chunk
    // after it, well before the end of the next frame.
    const double held_hz = key_hz(layout::kNotes.back().key, layout::kMusicPeriod);
    std::vector<double> mono(left.size());
    for (size_t i = 0; i < left.size(); ++i) mono[i] = left[i] + right[i];
    auto frame_level = [&](size_t k) {
        const size_t end = k + 1 < boundaries.size() ? boundaries[k + 1] : left.size();
        return tone_amplitude(mono, end - 180, 180, held_hz);
    };
    const size_t fade_frame = size_t(std::upper_bound(boundaries.begin(), boundaries.end(), fade_at) - boundaries.begin()) - 1;
    ASSERT_GT(fade_frame, 3u);
    const double held = (frame_level(fade_frame - 1) + frame_level(fade_frame - 2) + frame_level(fade_frame - 3)) / 3;
    size_t first_step = fade_frame;
    while (first_step < boundaries.size() && db(frame_level(first_step) / held) > -0.3) ++first_step;
    ASSERT_LT(first_step, fade_frame + 4) << "the fade starts within the update after the request";
    const int32_t step = 0x7FFF / int32_t(layout::kFadeUpdates);
    double worst_step = 0;
    for (int32_t k = 1; k <= 24; ++k) {
        const double expect = db(mixed(music_gain(0x7FFF - k * step)) / mixed(music_gain(0x7FFF)));
        const double got = db(frame_level(first_step + size_t(k) - 1) / held);
        EXPECT_NEAR(got, expect, 1.0) << "fade update " << k;
        worst_step = std::max(worst_step, std::fabs(got - expect));
    }

    // ---- the effect: envelope on the left less the right (the reverb returns on both sides) ------
    const double effect_hz = key_hz(layout::kBaseKey, layout::kEffectPeriod);
    std::vector<double> dry(left.size());
    for (size_t i = 0; i < left.size(); ++i) dry[i] = left[i] - right[i];
    constexpr size_t kWindow = 256, kHop = 16;
    auto dry_level = [&](size_t centre) { return tone_amplitude(dry, centre - kWindow / 2, kWindow, effect_hz); };
    size_t peak_at = effect_at;
    double peak = 0;
    for (size_t c = effect_at + kWindow; c < effect_at + at_seconds(1.0) && c + kWindow < dry.size(); c += kHop) {
        const double level = dry_level(c);
        if (level > peak) peak = level, peak_at = c;
    }
    ASSERT_GT(peak, 1000.0) << "no effect";
    const double decay_db = db(mixed(32767.0 * layout::kEffectDecayVolume / 127) / mixed(32767.0 * layout::kEffectAttackVolume / 127));
    const double decay_s = layout::kEffectDecayUs * 1e-6, release_s = layout::kEffectReleaseUs * 1e-6;
    struct EnvelopePoint {
        const char* what;
        double seconds;  // from the attack's end
        double expect_db, tolerance_db;
        bool at_most;  // only an upper bound
    };
    const EnvelopePoint envelope[] = {
        {"before the attack", -0.045, -40.0, 0.0, true},
        {"a quarter into the decay", decay_s / 4, decay_db / 4, 1.0, false},
        {"half way through the decay", decay_s / 2, decay_db / 2, 1.0, false},
        {"near the decay's end", decay_s - 0.02, decay_db * (decay_s - 0.02) / decay_s, 1.0, false},
        {"after the release", decay_s + release_s + 0.02, -50.0, 0.0, true},
    };
    for (const EnvelopePoint& p : envelope) {
        const double got = db(dry_level(peak_at + size_t(std::lround(p.seconds * kRate))) / peak);
        if (p.at_most) {
            EXPECT_LT(got, p.expect_db) << p.what;
        } else {
            EXPECT_NEAR(got, p.expect_db, p.tolerance_db) << p.what;
        }
        std::snprintf(line, sizeof(line), "[TEZO/Audio] game_audio: effect %s: %.2f dB (expected %s%.2f)\n", p.what, got, p.at_most ? "below " : "", p.expect_db);
        summary += line;
    }
    std::vector<int16_t> tone;
    for (size_t i = peak_at; i < peak_at + at_seconds(0.2); ++i) tone.push_back(int16_t(std::clamp(dry[i], -32768.0, 32767.0)));
    const double effect_measured = rsp::test::zero_crossing_hz(tone, kRate);
    EXPECT_NEAR(effect_measured / effect_hz, 1.0, 0.005) << "effect pitch";

    // ---- the reverb's tail on the right, then silence --------------------------------------------
    const size_t dry_end = peak_at + at_seconds(decay_s + release_s);
    auto wet_level = [&](double after) { return tone_amplitude(right, dry_end + at_seconds(after), 1024, effect_hz); };
    const double tail_early = db(wet_level(0.01) / peak), tail_late = db(wet_level(0.4) / peak);
    EXPECT_GT(tail_early, -45.0) << "the reverb carries the effect on after its release";
    EXPECT_LT(tail_late, tail_early - 20.0) << "and dies away";
    const size_t fade_end = first_step + layout::kFadeUpdates < boundaries.size() ? boundaries[first_step + layout::kFadeUpdates] : left.size();
    const size_t quiet_from = std::max(dry_end, fade_end) + at_seconds(1.5);
    ASSERT_LT(quiet_from + at_seconds(1.0), left.size()) << "the recording ends too soon";
    int loudest = 0;
    for (size_t i = quiet_from; i < left.size(); ++i) {
        loudest = std::max({loudest, std::abs(int(left[i])), std::abs(int(right[i]))});
    }
    EXPECT_LE(loudest, 2) << "silence after the tail";

    // ---- clicks -------------------------------------------------------------------------------------
    const ClickReport clicks_left = find_clicks(left, music_at, left.size());
    const ClickReport clicks_right = find_clicks(right, music_at, right.size());
    EXPECT_EQ(clicks_left.clicks, 0u) << "first at game frame " << clicks_left.first;
    EXPECT_EQ(clicks_right.clicks, 0u) << "first at game frame " << clicks_right.first;
    std::vector<int16_t> left16(left.begin(), left.end());
    const double at_boundaries = rsp::test::boundary_ratio(left16, onset, boundaries);

    std::snprintf(line, sizeof(line),
                  "[TEZO/Audio] game_audio: %zu pulls after the first full one: %zu short (%zu frames), %zu frames "
                  "dropped; %zu music frames from the game's buffers\n",
                  pulls.size(), short_pulls, missing, dropped, from_game);
    std::string head = line;
    std::snprintf(line, sizeof(line),
                  "[TEZO/Audio] game_audio: %zu buffers of %zu-%zu frames; fade steps within %.2f dB; effect %.2f Hz "
                  "(expected %.2f); tail %.1f dB then %.1f dB; loudest after %.1f s: %d; clicks %zu/%zu (worst %.2f of "
                  "the limit); boundary ratio %.2f\n",
                  boundaries.size(), smallest, largest, worst_step, effect_measured, effect_hz, tail_early, tail_late, double(quiet_from - onset) / kRate,
                  loudest, clicks_left.clicks, clicks_right.clicks, std::max(clicks_left.worst_ratio, clicks_right.worst_ratio),
                  at_boundaries);
    head += line;
    std::printf("%s%s[TEZO/Audio] game_audio: recording kept at %s\n", head.c_str(), summary.c_str(), kept.c_str());
}

}  // namespace
