// The circuit race's set-up: pools, lights and fog, the race state and the racer's speed
// parameter, the race models' display lists, the marker records, the indicator and the music.
#ifndef GAME_SCENES_CIRCUIT_RACE_SETUP_H
#define GAME_SCENES_CIRCUIT_RACE_SETUP_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

struct RaceState {
    static constexpr uint32_t kSize = 36;
    static constexpr Field<float> angle(uint32_t i) { return {4 * i}; }
    static constexpr Field<float> speed(uint32_t i) { return {0x10 + 4 * i}; }
    static constexpr Field<int16_t> parameter{0x20};
};
static_assert(fits<RaceState>(RaceState::parameter));

namespace race {
inline constexpr GuestAddr kModelList = 0x800DD524u;  // u16 model numbers ended by 0xFFFF
inline constexpr GuestAddr kLights = 0x800DD410u;
inline constexpr Global<float> StartSpeed{0x800EEEE0};
inline constexpr uint32_t kModels = 7, kMarkers = 30, kMarkerSize = 16;
inline constexpr uint32_t kSpeedParameter = 37;  // of CharacterParams
inline constexpr int32_t kSlowest = 2000, kFastest = 3650, kFasterEachRace = 180;
inline constexpr uint32_t kMusic = 72;
}  // namespace race

}  // namespace game

extern "C" {
void func_80048764(uint8_t* rdram, recomp_context* ctx);  // set the circuit race up
}

#endif
