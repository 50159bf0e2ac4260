#include "game/testing/game_image.h"

#include <bit>
#include <cmath>
#include <limits>

#include "game/mathutil.h"
#include "game/mtxutil.h"

namespace game::testing {

void write_math_constants(uint8_t* rdram) {
    const double pi = 3.14159265358979323846;
    const double pi_high = 3.1415926218032837;
    const double degrees = pi / 180.0;
    for (const SineConstants* k : {&kGameSine, &kAudioSine}) {
        store<double>(rdram, k->reciprocal_pi, 1.0 / pi);
        store<double>(rdram, k->pi_high, pi_high);
        store<double>(rdram, k->pi_low, pi - pi_high);
        store<double>(rdram, k->c1, -1.0 / 6.0);
        store<double>(rdram, k->c2, 1.0 / 120.0);
        store<double>(rdram, k->c3, -1.0 / 5040.0);
        store<double>(rdram, k->c4, 1.0 / 362880.0);
    }
    AudioSineHugeResult(rdram) = 0u;
    AudioSineNanResult(rdram) = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    TanTwoOverPi(rdram) = 2.0 / pi;
    TanHalfPi(rdram) = pi / 2.0;
    TanCoefficient(rdram) = 1.0 / 7.0;
    TanOffset(rdram) = 0.0;
    AcosHalfPi(rdram) = pi / 2.0;
    AtanCoefficient(rdram) = 0.28;
    AtanHalfPi(rdram) = pi / 2.0;
    AngleTwoPi(rdram) = 2.0 * pi;
    AnglePi(rdram) = pi;
    AnglePiAgain(rdram) = pi;
    for (const Global<double>* f : {&RotateXCosFactor, &RotateXSinFactor, &RotateYCosFactor, &RotateYSinFactor,
                                    &RotateZCosFactor, &RotateZSinFactor}) {
        (*f)(rdram) = degrees;
    }
}

void write_graphics_constants(uint8_t* rdram) {
    for (const auto& [addr, value] : graphics_constant_words()) store<uint32_t>(rdram, addr, value);
}

}  // namespace game::testing
