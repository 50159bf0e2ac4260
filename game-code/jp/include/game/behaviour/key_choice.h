// The character's choice of its next reaction key set: the priorities (milestone, request,
// period, class, object, place, condition, top parameter) and the idle choice between pairs
// of parameters, with the period clock and the pending milestone record.
#ifndef GAME_BEHAVIOUR_KEY_CHOICE_H
#define GAME_BEHAVIOUR_KEY_CHOICE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Pointer words of the character tables the choice uses (18-byte ReactionKeySet records).
inline constexpr Global<uint32_t> IdleKeyTable{0x80160468};
inline constexpr Global<uint32_t> TopParameterKeyTable{0x80160470};
inline constexpr Global<uint32_t> ObjectKeyTable{0x80160478};
inline constexpr Global<uint32_t> PendingKeyTable{0x80160480};
inline constexpr Global<uint32_t> RequestKeyTable{0x80160488};
inline constexpr Global<uint32_t> PlaceKeyTable{0x80180630};
inline constexpr Global<uint32_t> ConditionKeyTable{0x80180638};
inline constexpr Global<uint32_t> ClassKeyTable{0x8018063C};
inline constexpr Global<uint32_t> PeriodKeyTable{0x801705A8};
inline constexpr uint32_t kKeySetBytes = 18;

// Game data: seven rows {s32 id A, s32 index A, s32 id B, s32 index B}; one s32 per id;
// seven s32 weights each.
inline constexpr GuestAddr ParamPairTable = 0x800DD540u;
inline constexpr GuestAddr PairIdEnabled = 0x800DD5A0u;
inline constexpr GuestAddr InterestRankWeights = 0x800DD834u;
inline constexpr GuestAddr PairRankWeights = 0x800DD850u;

inline constexpr int16_t kCompletionKey = 1757, kFadingMilestoneKey = 1684;
inline constexpr int16_t kPeriodFrames = 3600, kPeriodClockEnd = 28800;
inline constexpr uint64_t kPeriodWaitingHigh = 0x8ull << 32;

}  // namespace game

extern "C" {
void func_80054690(uint8_t* rdram, recomp_context* ctx);  // the next reaction key set
void func_80055CC4(uint8_t* rdram, recomp_context* ctx);  // the pair winners, one picked in turn
void func_80055E40(uint8_t* rdram, recomp_context* ctx);  // a strong enabled interest
void func_80057960(uint8_t* rdram, recomp_context* ctx);  // the pending milestone record
void func_80055148(uint8_t* rdram, recomp_context* ctx);  // are the period keys due
void func_80055498(uint8_t* rdram, recomp_context* ctx);  // weighted choice of four interests
void func_80055870(uint8_t* rdram, recomp_context* ctx);  // weighted choice of the pair winners
}

#endif
