// The 512 event flags and the completion percentage: the share of the game data's listed flags
// that are set, with three milestone flags set as it first reaches 50, 70 and 100 percent.
#ifndef GAME_RULES_EVENT_FLAGS_H
#define GAME_RULES_EVENT_FLAGS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Flag n (1-512) is bit (n - 1) % 8 of byte (n - 1) / 8.
inline constexpr GlobalArray<uint8_t, 64> EventFlags{0x80180680};
inline constexpr Global<uint8_t> CompletionPercent{0x801A7208};
// Game data: flag numbers, one byte each, ended by 0xFF.
inline constexpr GuestAddr CompletionFlagList = 0x800E4C20u;
inline constexpr uint8_t kCompletionListEnd = 0xFF;
inline constexpr int32_t kMilestoneFlags[] = {202, 203, 204};
inline constexpr int32_t kMilestonePercents[] = {50, 70, 100};
inline constexpr int32_t kEventFlagCount = 512;

}  // namespace game

extern "C" {
void func_8005F064(uint8_t* rdram, recomp_context* ctx);  // is flag a0 set
void func_8005F0DC(uint8_t* rdram, recomp_context* ctx);  // set flag a0
void func_8005F268(uint8_t* rdram, recomp_context* ctx);  // clear flag a0
void func_8005F31C(uint8_t* rdram, recomp_context* ctx);  // completion percentage
void func_8005F01C(uint8_t* rdram, recomp_context* ctx);  // clear every flag and the percentage
}

#endif
