// What the game_audio scenario plays and records, shared with its driver test, which derives
// every expected pitch, time and level from these values.
#ifndef HARNESS_GAME_AUDIO_LAYOUT_H
#define HARNESS_GAME_AUDIO_LAYOUT_H

#include <array>
#include <cstdint>

namespace harness::game_audio {

inline constexpr double kRate = 22050.0;
inline constexpr double kAmplitude = 10000.0;  // of both waves
inline constexpr uint8_t kBaseKey = 60;        // both key maps: a key of 60 plays the wave as it is

// The melody: a sine of 84 samples a period (262.5 Hz at key 60), dry, envelope flat after its
// attack, so a held note shows the music volume alone. The attack is slow: a constant-factor
// ramp from silence rises fastest at its end, in steps of the mixer's ramp, which a fast one
// makes large enough to count as clicks.
inline constexpr uint32_t kMusicPeriod = 84;
inline constexpr int32_t kMusicAttackUs = 300000, kMusicDecayUs = 100000, kMusicReleaseUs = 50000;
struct Note {
    uint32_t tick;
    uint8_t key;
    uint32_t ticks;
};
inline constexpr uint32_t kDivision = 96;  // at the default 500000 microseconds a quarter
inline constexpr std::array<Note, 4> kNotes{{{0, 60, 80}, {96, 64, 80}, {192, 67, 80}, {288, 72, 470}}};
inline constexpr uint32_t kLoopTicks = 768;
inline constexpr int32_t kMicrosPerTick = 500000 / kDivision;

// The effect: a sine of 16 samples a period (1378.125 Hz), panned hard left with a send to the
// reverb; attack to full level, decay to half, a short release.
inline constexpr uint32_t kEffectPeriod = 16;
inline constexpr int32_t kEffectAttackUs = 20000, kEffectDecayUs = 500000, kEffectReleaseUs = 30000;
inline constexpr uint8_t kEffectAttackVolume = 127, kEffectDecayVolume = 64;
inline constexpr uint16_t kEffectFxMix = 64;

inline constexpr int32_t kBgmId = 0, kSoundId = 1;
inline constexpr uint32_t kFadeUpdates = 30;
// When the game asks, in seconds of its stream after the melody's first sample: the effect over
// the second pass's second note, the fade while that pass holds its long note, the end once all
// has been silent for a while.
inline constexpr double kEffectAt = 4.6, kFadeAt = 5.9, kEndAt = 9.8;

// Files the scenario writes into its configuration directory: the game's stream and what the
// device played (16-bit stereo), and the log, one event a line: "O hz pull" a device opened (its stream starts anew),
// "H frames time_us" a buffer handed over, "P wanted got time_us" a device pull, "D frames
// time_us" frames the cap dropped, "M what stream_frame" a request.
inline constexpr const char* kStreamFile = "game_stream.raw";
inline constexpr const char* kDeviceFile = "device_stream.raw";
inline constexpr const char* kLogFile = "game_audio.log";

}  // namespace harness::game_audio

#endif
