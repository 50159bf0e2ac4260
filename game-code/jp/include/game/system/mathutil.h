// Scalar maths of the game: sine and cosine with the game's own reduction and polynomial,
// tangent, arctangent family, distances, straight-line moves at the frame's speed, square
// root, the audio driver's sine and the console library's pseudo-random generator.
#ifndef GAME_MATHUTIL_H
#define GAME_MATHUTIL_H

#include "game/kit/guest.h"

namespace game {

// Constants of the game image (doubles, high word first), read at run time.
struct SineConstants {
    GuestAddr reciprocal_pi, pi_high, pi_low, c1, c2, c3, c4;
};
inline constexpr SineConstants kGameSine{0x800EAA80, 0x800EAA88, 0x800EAA90, 0x800EAA98, 0x800EAAA0, 0x800EAAA8, 0x800EAAB0};
inline constexpr SineConstants kAudioSine{0x800F0238, 0x800F0240, 0x800F0248, 0x800F0218, 0x800F0220, 0x800F0228, 0x800F0230};
inline constexpr Global<uint32_t> AudioSineHugeResult{0x800F0250};
inline constexpr Global<uint32_t> AudioSineNanResult{0x800F05B0};

inline constexpr Global<double> TanTwoOverPi{0x800EFE90}, TanHalfPi{0x800EFE98}, TanCoefficient{0x800EFEA0},
    TanOffset{0x800EFEA8};
inline constexpr Global<double> AcosHalfPi{0x800EFEB0};
inline constexpr Global<double> AtanCoefficient{0x800EFEB8}, AtanHalfPi{0x800EFEC0};
inline constexpr Global<double> AngleTwoPi{0x800EFEC8}, AnglePi{0x800EFED0}, AnglePiAgain{0x800EFED8};

inline constexpr Global<uint32_t> RandomSeed{0x800EBEC0};

// A straight move from a start point to a target.
struct MoveSegment {
    static constexpr uint32_t kSize = 28;
    static constexpr Field<float> direction(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> target(uint32_t axis) { return {0x0C + 4 * axis}; }
    static constexpr Field<float> remaining{0x18};
};
static_assert(fits<MoveSegment>(MoveSegment::remaining));

}  // namespace game

extern "C" {
void MathUtil_Sinf(uint8_t* rdram, recomp_context* ctx);
void MathUtil_Cosf(uint8_t* rdram, recomp_context* ctx);
void func_800C3650(uint8_t* rdram, recomp_context* ctx);  // tangent
void func_800C3808(uint8_t* rdram, recomp_context* ctx);  // arcsine
void func_800C3874(uint8_t* rdram, recomp_context* ctx);  // arccosine
void func_800C38F4(uint8_t* rdram, recomp_context* ctx);  // arctangent
void func_800C3A34(uint8_t* rdram, recomp_context* ctx);  // direction angle of (x, y)
void MathUtil_MultiplyVec3fComponents(uint8_t* rdram, recomp_context* ctx);
void MathUtil_GetDistance2D(uint8_t* rdram, recomp_context* ctx);
void MathUtil_GetDistanceIfWithinRadius(uint8_t* rdram, recomp_context* ctx);
void func_800C3D70(uint8_t* rdram, recomp_context* ctx);  // set up a MoveSegment
void func_800C3F2C(uint8_t* rdram, recomp_context* ctx);  // step along a MoveSegment
void guRandom(uint8_t* rdram, recomp_context* ctx);
void sqrtf_recomp(uint8_t* rdram, recomp_context* ctx);
void __sinf_recomp(uint8_t* rdram, recomp_context* ctx);
}

#endif
