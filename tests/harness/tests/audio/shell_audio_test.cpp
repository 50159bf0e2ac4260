// The shell_audio scenario: what the game queued is what SDL's disk driver played.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "harness_driver.h"

TEST(ShellAudio, GameBuffersReachTheDeviceInOrderAndScaled) {
    harness::TempDir dir;
    const auto raw = dir.path() / "audio.raw";
    harness::RunOptions options;
    options.env = {{"SDL_AUDIODRIVER", "disk"},
                   {"SDL_DISKAUDIOFILE", raw.string()},
                   {"TEZO_AUDIO_VOLUME", "50"}};
    const harness::RunResult r = harness::run_scenario("shell_audio", dir.path(), options);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(r.contains("[TEZO/Audio] Opened device: 32000 Hz, 2 channels, buffer=512 samples")) << r.output;

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);

    // Every frame the device played is either silence or the game's left-only tone at half volume,
    // in the game's order, with nothing after the newest buffer and old buffers dropped.
    size_t tone = 0;
    size_t first = s.size();
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        if (s[i] == 0 && s[i + 1] == 0) continue;
        if (first == s.size()) first = i;
        ASSERT_EQ(s[i + 1], 0) << "right channel at frame " << i / 2;
        ASSERT_GE(s[i], 500) << "frame " << i / 2;
        ASSERT_LT(s[i], 600) << "frame " << i / 2;
        ++tone;
    }
    ASSERT_NE(first, s.size()) << "no tone reached the device";
    // The first buffer starts with the ramp at 1000 * 50 / 100.
    EXPECT_EQ(s[first], 500);
    EXPECT_EQ(s[first + 2], 500);
    EXPECT_EQ(s[first + 4], 501);
    EXPECT_GE(tone, 800u);
    EXPECT_LT(tone, 40u * 800u);  // the 150 ms cap dropped most of what the game ran ahead with
}
