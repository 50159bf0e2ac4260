// Constants the game image carries in its data (loaded from the ROM at boot), written into
// guest memory for tests: the maths module's doubles, the rotations' factors, the audio
// library's tables and the graphics objects' constants.
#ifndef GAME_TESTING_GAME_IMAGE_H
#define GAME_TESTING_GAME_IMAGE_H

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

namespace game::testing {

// A double as the two guest words (high word first) at `addr` and `addr + 4`.
inline void put_double_words(std::vector<std::pair<uint32_t, uint32_t>>& words, uint32_t addr, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    words.emplace_back(addr, static_cast<uint32_t>(bits >> 32));
    words.emplace_back(addr + 4, static_cast<uint32_t>(bits));
}

// The maths module's doubles (sine reduction and polynomial, tangent, arc functions, angle
// wrapping, rotation factors) as guest words (address, value), for guest memory and ROMs.
inline std::vector<std::pair<uint32_t, uint32_t>> math_constant_words() {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    auto f64 = [&](uint32_t addr, double v) { put_double_words(words, addr, v); };
    const double pi = 3.14159265358979323846;
    const double pi_high = 3.1415926218032837;
    for (const SineConstants* k : {&kGameSine, &kAudioSine}) {
        f64(k->reciprocal_pi, 1.0 / pi);
        f64(k->pi_high, pi_high);
        f64(k->pi_low, pi - pi_high);
        f64(k->c1, -1.0 / 6.0);
        f64(k->c2, 1.0 / 120.0);
        f64(k->c3, -1.0 / 5040.0);
        f64(k->c4, 1.0 / 362880.0);
    }
    words.emplace_back(AudioSineHugeResult.addr, 0u);
    words.emplace_back(AudioSineNanResult.addr, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()));
    f64(TanTwoOverPi.addr, 2.0 / pi);
    f64(TanHalfPi.addr, pi / 2.0);
    f64(TanCoefficient.addr, 1.0 / 7.0);
    f64(TanOffset.addr, 0.0);
    f64(AcosHalfPi.addr, pi / 2.0);
    f64(AtanCoefficient.addr, 0.28);
    f64(AtanHalfPi.addr, pi / 2.0);
    f64(AngleTwoPi.addr, 2.0 * pi);
    f64(AnglePi.addr, pi);
    f64(AnglePiAgain.addr, pi);
    for (const Global<double>* f : {&RotateXCosFactor, &RotateXSinFactor, &RotateYCosFactor, &RotateYSinFactor,
                                    &RotateZCosFactor, &RotateZSinFactor}) {
        f64(f->addr, pi / 180.0);
    }
    return words;
}
void write_math_constants(uint8_t* rdram);
// The graphics objects' constants (field of view, projection ratio, clip and scroll limits) as
// guest words (address, value): the same in guest memory and in the harness ROMs.
inline std::vector<std::pair<uint32_t, uint32_t>> graphics_constant_words() {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    auto f64 = [&](uint32_t addr, double v) { put_double_words(words, addr, v); };
    auto f32 = [&](uint32_t addr, float v) { words.emplace_back(addr, std::bit_cast<uint32_t>(v)); };
    f64(0x800EF7B0, 3.14159265358979323846 / 180.0);  // degrees of the half angle to radians
    f64(0x800EF7B8, 120.0);                            // half the screen height
    f32(0x800EF7C0, 2.0f);                             // projection ratio factor
    f32(0x800EF80C, 1.0f);                             // view scale of a camera that gives none
    f32(0x800EF810, 1.0f);
    f64(0x800EF818, 0.99);                             // perspective factors drawn at their own size
    f64(0x800EF820, 1.01);
    f32(0x800EF84C, 1.0f);                             // the same for images made of pieces
    f32(0x800EF850, 1.0f);
    f64(0x800EF858, 0.99);
    f64(0x800EF860, 1.01);
    f32(0x800EF8B0, 1.0f);                             // the same for screen layers
    f32(0x800EF8B4, 1.0f);
    f64(0x800EF8B8, 0.99);
    f64(0x800EF8C0, 1.01);
    f32(0x800EF8C8, 319.0f);                           // default clip right edge
    f64(0x800EF8D0, 160.0);                            // layer scroll limits: half the screen
    f64(0x800EF8D8, 160.0);
    return words;
}
void write_graphics_constants(uint8_t* rdram);

// The process types of the residents as the game's type table names them (type 1's update is
// left out: it runs in the main pass, and the ROM's choice is not known), as guest words.
inline std::vector<std::pair<uint32_t, uint32_t>> resident_type_words() {
    constexpr uint32_t kTable = 0x800DDB70;
    const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> types[] = {
        {1, {0x8001A690, 0}},           {11, {0x80019FA0, 0x8001A210}}, {12, {0x80017B00, 0x80018380}},
        {13, {0x800173D0, 0x80017448}}, {14, {0x80016B10, 0x80016F80}}, {15, {0x80016430, 0x800168B4}},
    };
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (const auto& [type, fns] : types) {
        words.emplace_back(kTable + 8 * type, fns.first);
        words.emplace_back(kTable + 8 * type + 4, fns.second);
    }
    return words;
}
void write_resident_types(uint8_t* rdram);

// The resources' game data, test-chosen (the game's values come with its ROM): G_MTX parameter
// bytes by matrix mode (push+load, push, load, multiply), degrees to radians for the visibility
// angle, normals of length 127, ten bytes a vertex entry, the field of view halved into
// radians, sprite motion in sixteenths and the bounds' start 32767.
inline std::vector<std::pair<uint32_t, uint32_t>> resource_constant_words() {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    auto f64 = [&](uint32_t addr, double v) { put_double_words(words, addr, v); };
    words.emplace_back(0x800E8CD0, 0x00060004u);
    words.emplace_back(0x800E8CD4, 0x00020000u);
    f64(0x800EF920, 3.14159265358979323846 / 180.0);
    f64(0x800EF928, 127.0);
    f64(0x800EF930, 0.1);
    f64(0x800EF938, 3.14159265358979323846 / 360.0);
    for (uint32_t i = 0; i < 4; ++i) f64(0x800EF940 + 8 * i, 1.0 / 16.0);
    words.emplace_back(0x800EF978, std::bit_cast<uint32_t>(32767.0f));
    return words;
}
void write_resource_constants(uint8_t* rdram);

// The audio library's constants, chosen so each formula means what it says:
//   time divisors at 0x800EFF60 / 0x800EFF68: 1,000,000 (microseconds per second);
//   PanGainTable: equal power, T[i] = 32767 cos(i / 127 x pi / 2), so pan 0 is hard left and
//     T[p]^2 + T[127 - p]^2 stays constant;
//   rate table L[i] = log2((8 + i) / 16), K1 = ln 2, K2 = 65536 (the rate is the 16.16 factor
//     that takes one gain to the other in (ramp length / 8) steps);
//   resampler bound and clamp: 1.99996, the highest pitch the microcode's 1.15 pitch holds;
//   the players': one cent and its reciprocal (2^(+-1/1200)); oscillator depth steps of
//     2^(1/24) (depth 24 is two cents), sine arguments of 2 pi a cycle; default tempo 500000
//     microseconds a quarter note; tick and second conversions of 1,000,000; sound pitches
//     below 1/32768 taken as 1/32768, and scaled times above 2^31 - 1 saturated.
//   sound-effect pitch divisors 10000 (a script's and a request's pitch 10000 is unity), chorus
//     depths in thousandths of a line's tap span; the room effect (kind 2): a 3200-sample buffer,
//     a low-passed comb of 1200 samples feeding back at one half, a plain echo at 2000 and a
//     chorus line between 1600 and 2400.
inline constexpr double kAudioPitchBound = 1.99996;
inline constexpr float kSoundPitchUnit = 10000.0f;
inline constexpr double kChorusDepthUnit = 1000.0;
inline constexpr int32_t kRoomEffectTable[] = {
    3, 3200,
    0, 1200, 0x4000, 0, 0x2000, 0, 0, 0x3000,   // in, out, feedback, feed-forward, gain, rate, depth, cutoff
    0, 2000, 0, 0x2000, 0x1800, 0, 0, 0,
    1600, 2400, 0, 0, 0x1000, 500, 20, 0,
};
inline constexpr double kSoundPitchFloor = 1.0 / 32768.0;
struct GuestBlock {
    uint32_t addr;
    std::vector<uint8_t> bytes;  // big-endian, as in the ROM
};
// The same constants as blocks of the game image, for ROM images the harness builds.
std::vector<GuestBlock> audio_constant_blocks();
void write_audio_constants(uint8_t* rdram);
// The audio DMA cache's 96 buffer records as the driver's set-up leaves them, each with its
// 2048-byte block from `blocks` on (its queues and counters are the caller's).
void set_up_audio_dma_buffers(uint8_t* rdram, uint32_t blocks);

}  // namespace game::testing

#endif
