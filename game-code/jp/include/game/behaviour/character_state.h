// The character's persistent state built from the ROM's rule data: the parameter record, the
// keyed-record table and the eleven character tables, with the state reset beside them.
#ifndef GAME_BEHAVIOUR_CHARACTER_STATE_H
#define GAME_BEHAVIOUR_CHARACTER_STATE_H

#include <optional>
#include <string>

#include "game/kit/guest.h"
#include "game/world/character.h"
#include "recomp.h"

namespace game {

// CharacterParams: 42 s16 parameters (CharacterParamsPointer, game/loops/status_screen.h).
inline constexpr int16_t kStartVitality = 300;  // [0], [1], [28], [29]
inline constexpr uint32_t kParamVitalityA = 0, kParamVitalityB = 1, kParamVitalityMaxA = 28, kParamVitalityMaxB = 29,
                          kParamDays = 32, kParamMotionVariant = 33;

inline constexpr Global<uint32_t> CharacterObject{0x80180E64};
inline constexpr Global<uint8_t> CharacterPlacementMode{0x80180D94};
inline constexpr Global<uint8_t> RunBumpCount{0x80180D74};
inline constexpr Global<int16_t> CharacterStartMotion{0x80180DA4};
inline constexpr int16_t kStartMotion = 31;
inline constexpr Global<uint32_t> AreaOneEntryLatch{0x801813CC};
inline constexpr Global<uint32_t> CharacterResetWord{0x801815D4};
// CharacterMode (5 after a collapse, 3 while the character goes to the attention point) and
// CharacterLastAction (3 and 4: the list motions of the idle activity) are the pad-driven
// character's words (game/world/character.h).

// Rule data a save image can hold: its keyed-record bytes end where the tables begin.
inline constexpr uint32_t kMaxKeyedRecords = 2500;

// What is wrong with the rule segment's header (as copied) or the game data naming the eleven
// tables, or nothing when the initialisation can use them.
std::optional<std::string> check_rule_data(uint8_t* rdram);

}  // namespace game

extern "C" {
void func_8005D150(uint8_t* rdram, recomp_context* ctx);  // initialise the character state
void func_8005D394(uint8_t* rdram, recomp_context* ctx);  // load the eleven character tables
void func_8005D2B0(uint8_t* rdram, recomp_context* ctx);  // a new parameter record
void func_8005D6BC(uint8_t* rdram, recomp_context* ctx);  // a new keyed-record table
}

#endif
