// The race of area (3, 1): the character's and the opponent's thread bodies, each moving its
// runner to the right every frame with surges when it falls behind, the view following the
// character, and the win when the character reaches the line first.
#ifndef GAME_BEHAVIOUR_RACE_H
#define GAME_BEHAVIOUR_RACE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr float kRaceFinish = 960.0f, kRaceEnd = 1000.0f, kRaceSurgeUntil = 800.0f, kRaceViewFrom = -800.0f;
inline constexpr int32_t kRaceWonFlag = 1;
inline constexpr int16_t kRaceWalkReaction = 143, kRaceTiredMotion = 109, kRaceHopMotion = 278;
inline constexpr uint64_t kRunnerReady = 0x00800000;

// Game data of the race.
struct RaceConstants {
    static constexpr GuestAddr kOpponentPhaseFactor = 0x800EF108u, kOpponentAmplitude = 0x800EF110u, kOpponentSurgeEnd = 0x800EF118u;
    static constexpr GuestAddr kSpeedDivisor = 0x800EF120u, kSurgeDivisor = 0x800EF128u, kPhaseFactor = 0x800EF130u, kSurgeEnd = 0x800EF138u;
    static constexpr GuestAddr kTiredScroll = 0x800EF140u, kHopPhaseFactor = 0x800EF148u;
};

}  // namespace game

extern "C" {
void func_80057E00(uint8_t* rdram, recomp_context* ctx);  // the character's body, area (3, 1)
void func_80057AB8(uint8_t* rdram, recomp_context* ctx);  // the opponent's body, area (3, 1)
}

#endif
