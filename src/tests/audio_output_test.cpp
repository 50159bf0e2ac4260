// Audio output through SDL's disk driver: what reaches the file is what the device played.
#include "tezo/audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "guest_fixture.h"

using namespace tezo;
namespace fs = std::filesystem;

namespace {

class AudioOutput : public ::testing::Test {
protected:
    // `delay_ms`: how long the disk device waits between buffers (a long delay keeps the queue
    // still while a test inspects it); null plays in real time.
    void open(uint32_t hz, const char* delay_ms) {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file().c_str(), 1);
        if (delay_ms)
            ::setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
        else
            ::unsetenv("SDL_DISKAUDIODELAY");  // real time
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        audio_set_frequency(hz);
        ASSERT_EQ(audio_frequency(), hz);
    }
    void TearDown() override {
        audio_close();
        audio_set_volume(100);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    fs::path file() const { return dir.path / "out.raw"; }
    // Interleaved samples the device wrote so far.
    std::vector<int16_t> written() const {
        std::ifstream in(file(), std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // Waits until the device has taken every queued frame, then closes it: closing joins the
    // device's thread, so everything it took is in the file.
    void play_out() {
        while (audio_queued_frames() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio_close();
    }
    // Waits until the device has written its first buffer.
    void wait_for_first_pull() const {
        std::error_code error;
        while (fs::file_size(file(), error) == 0 || error) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    tezo::test::TempDir dir;
};

std::vector<int16_t> stereo(size_t frames, int16_t left, int16_t right) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) s[2 * i] = left, s[2 * i + 1] = right;
    return s;
}

}  // namespace

TEST(AudioSizes, WindowAndDeviceBuffer) {
    struct Case {
        uint32_t hz, window_frames, buffer_frames;
    } cases[] = {
        {48000, 7200, 1024}, {44100, 6615, 1024}, {32000, 4800, 512}, {22050, 3307, 512},
        {8000, 1200, 128},   {4000, 600, 64},     {192000, 28800, 4096}, {30, 4, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_window_frames(c.hz), c.window_frames) << c.hz;
        EXPECT_EQ(audio_device_buffer_frames(c.hz), c.buffer_frames) << c.hz;
    }
}

TEST_F(AudioOutput, ClosedDeviceIgnoresSamples) {
    auto s = stereo(100, 1, 2);
    audio_queue_samples(s.data(), s.size());
    EXPECT_EQ(audio_get_frames_remaining(), 2048u);
    EXPECT_EQ(audio_queued_frames(), 0u);
}

// A rate no device plays, from the game: refused before the ring or the device is touched.
TEST_F(AudioOutput, RatesOutsideTheDeviceRangeKeepTheCurrentDevice) {
    audio_set_frequency(0xFFFFFFFFu);
    EXPECT_EQ(audio_frequency(), 0u);
    open(32000, "1500");
    for (uint32_t hz : {0u, 1u, 3999u, 192001u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        audio_set_frequency(hz);
        EXPECT_EQ(audio_frequency(), 32000u) << hz;
    }
    for (uint32_t hz : {kAudioMinFrequency, kAudioMaxFrequency}) {
        audio_set_frequency(hz);
        EXPECT_EQ(audio_frequency(), hz);
    }
}

// The runtime reports the queue's lead to the game, which sizes its next buffer from it: the
// frames ahead of the newest buffer, less half a device pull.
TEST_F(AudioOutput, ReportsTheLeadAheadOfTheNewestBufferAndCapsAt150ms) {
    open(48000, "1500");
    wait_for_first_pull();  // the next one is 1.5 s away
    ASSERT_EQ(audio_queued_frames(), 0u);
    const size_t pull = audio_device_buffer_frames(48000);  // the disk driver grants what is asked
    struct Step {
        size_t buffers, samples_each, queued, lead;
    } steps[] = {
        {1, 1600, 800, 0},                     // the newest buffer alone
        {3, 1600, 3200, 2400 - pull / 2},          // three ahead of it, less half a pull
        {1, 200, 3300, 3200 - pull / 2},           // a short newest buffer
        {20, 1600, 7200, 7200 - 800 - pull / 2},   // run ahead: capped at 150 ms
        {1, 7, 7200, 7200 - 3 - pull / 2},         // an odd sample count queues whole frames only
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.queued);
        auto s = stereo((step.samples_each + 1) / 2, 100, -100);
        for (size_t b = 0; b < step.buffers; ++b) audio_queue_samples(s.data(), step.samples_each);
        EXPECT_EQ(audio_queued_frames(), step.queued);
        EXPECT_EQ(audio_get_frames_remaining(), step.lead);
    }
}

// The observer sees the device open, its pulls (what was asked, what the queue had) and every
// frame the cap drops, which a recording of the device's stream needs to line it up.
TEST_F(AudioOutput, ObserverSeesOpensPullsAndDrops) {
    struct Log final : AudioObserver {
        std::mutex mutex;
        std::vector<std::string> events;
        size_t dropped_frames = 0;
        void opened(uint32_t hz, uint32_t pull) override {
            std::lock_guard lock(mutex);
            events.push_back("open " + std::to_string(hz) + " " + std::to_string(pull));
        }
        void pulled(size_t wanted, size_t got) override {
            std::lock_guard lock(mutex);
            events.push_back("pull " + std::to_string(wanted) + " " + std::to_string(got));
        }
        void dropped(size_t frames) override {
            std::lock_guard lock(mutex);
            dropped_frames += frames;
        }
        size_t size() {
            std::lock_guard lock(mutex);
            return events.size();
        }
    } log;
    audio_set_observer(&log);
    open(48000, "1500");
    // The first pull (the file alone can show an earlier silent buffer SDL wrote while the device
    // was still paused); the next one is 1.5 s away.
    while (log.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto s = stereo(800, 7, -7);
    for (int b = 0; b < 20; ++b) audio_queue_samples(s.data(), s.size());
    audio_close();
    audio_set_observer(nullptr);
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], "open 48000 1024");
    EXPECT_EQ(log.events[1], "pull 1024 0");
    // With the queue still (no second pull, 1.5 s later) the cap dropped all it could not hold.
    if (log.events.size() == 2) {
        EXPECT_EQ(log.dropped_frames, 20u * 800u - audio_window_frames(48000));
    } else {
        EXPECT_LE(log.dropped_frames, 20u * 800u - audio_window_frames(48000));
    }
}

TEST_F(AudioOutput, VolumeChannelsAndOldestDropped) {
    open(48000, nullptr);
    audio_set_volume(50);
    auto tone = stereo(480, 1000, -1000);
    tone[2] = 1, tone[3] = -1;
    audio_queue_samples(tone.data(), tone.size());
    play_out();
    auto out = written();
    // Find the tone after the silence the device played before it arrived.
    size_t at = 0;
    while (at + 1 < out.size() && out[at] == 0 && out[at + 1] == 0) at += 2;
    ASSERT_LE(at + 960, out.size());
    EXPECT_EQ(out[at], 500);
    EXPECT_EQ(out[at + 1], -500);
    EXPECT_EQ(out[at + 2], 0);  // 1 * 50 / 100 truncates toward zero
    EXPECT_EQ(out[at + 3], 0);
    for (size_t i = 4; i < 960; i += 2) {
        ASSERT_EQ(out[at + i], 500) << i;
        ASSERT_EQ(out[at + i + 1], -500) << i;
    }
}

// At 22050 Hz the window is not a whole number of 4-byte frames; overflowing it must never
// drop half a frame (which would swap the channels of everything after it).
TEST_F(AudioOutput, OverflowKeepsChannelsAtOddRates) {
    open(22050, nullptr);
    for (int round = 0; round < 30; ++round) {
        auto s = stereo(701, int16_t(1000 + round), int16_t(-1000 - round));
        audio_queue_samples(s.data(), s.size() - (round % 2));  // odd counts too
    }
    EXPECT_LE(audio_queued_frames(), audio_window_frames(22050));
    play_out();
    auto out = written();
    int16_t last_left = 0;
    size_t played = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] == 0 && out[i + 1] == 0) continue;
        ASSERT_GE(out[i], 1000) << i;
        ASSERT_EQ(out[i + 1], -out[i]) << i;
        ASSERT_GE(out[i], last_left) << "older audio after newer at " << i;
        last_left = out[i];
        ++played;
    }
    EXPECT_EQ(last_left, 1029);                // the newest buffer is played
    EXPECT_LT(played, size_t(30 * 701));       // the oldest were dropped
}

// The virtual device pulls only when asked, on the caller's clock: what it plays is the queue's
// oldest frames, then silence, and it reports its opening and pulls as a real device does.
TEST(VirtualAudioDevice, PullsOnlyWhenAskedAndPlaysTheQueueInOrder) {
    struct Log final : AudioObserver {
        std::vector<std::string> events;
        void opened(uint32_t hz, uint32_t pull) override { events.push_back("open " + std::to_string(hz) + " " + std::to_string(pull)); }
        void pulled(size_t wanted, size_t got) override { events.push_back("pull " + std::to_string(wanted) + " " + std::to_string(got)); }
        void dropped(size_t frames) override { events.push_back("drop " + std::to_string(frames)); }
    } log;
    audio_set_observer(&log);
    audio_use_virtual_device(true);
    audio_set_frequency(22050);
    ASSERT_EQ(audio_frequency(), 22050u);
    std::vector<int16_t> in(2 * 700), out(2 * 512, 99);
    for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(i);
    audio_queue_samples(in.data(), in.size());
    audio_queue_samples(in.data(), in.size());
    EXPECT_EQ(audio_queued_frames(), 1400u);
    EXPECT_EQ(audio_get_frames_remaining(), 700u - 256u);
    EXPECT_EQ(audio_pull_virtual(out.data()), 512u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
    EXPECT_EQ(audio_pull_virtual(out.data()), 512u);
    EXPECT_EQ(audio_pull_virtual(out.data()), 376u);  // then silence
    EXPECT_EQ(out[2 * 375 + 1], in[2 * 699 + 1]);
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 376, out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(audio_queued_frames(), 0u);
    audio_close();
    audio_use_virtual_device(false);
    EXPECT_EQ(audio_pull_virtual(out.data()), 0u);  // none open
    audio_set_observer(nullptr);
    EXPECT_EQ(log.events, (std::vector<std::string>{"open 22050 512", "pull 512 512", "pull 512 512", "pull 512 376"}));
}
