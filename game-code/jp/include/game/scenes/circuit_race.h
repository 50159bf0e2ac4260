// The circuit race's frame: the camera in one of three modes, the markers, base model, racers
// and extra model as prepared lists, the racers' motion and random speed steps, the A boost,
// the Z camera switch and the finish.
#ifndef GAME_SCENES_CIRCUIT_RACE_H
#define GAME_SCENES_CIRCUIT_RACE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

namespace race {
inline constexpr uint16_t kWaiting = 0, kRacing = 1, kFinishLap = 2, kFinished = 3;
inline constexpr int16_t kFinishEvent = 61;
inline constexpr uint32_t kLeadFlag = 162, kStartSound = 16;
inline constexpr uint32_t kListCamera = 0x20;
// The constants of the game data the race reads.
inline constexpr GuestAddr kSpeedUpStep = 0x800EED80, kSpeedDownStep = 0x800EED68, kSlowLimit = 0x800EED70,
                           kSlowSpeed = 0x800EED78;
}  // namespace race

}  // namespace game

extern "C" {
void func_80042D9C(uint8_t* rdram, recomp_context* ctx);  // one frame of the circuit race
void func_80042C60(uint8_t* rdram, recomp_context* ctx);  // a racer's random speed step
}

#endif
