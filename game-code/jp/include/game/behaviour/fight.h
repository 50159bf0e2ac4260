// The fight of area (3, 24): the character's and the opponent's thread bodies, the fight step
// each runs once a frame on its fighter (reaction to marks, decision, entry into the next
// state), the damage of a hit, the decision of the next state, and the contact test and the
// separation that the worker runs between the two fighters.
#ifndef GAME_BEHAVIOUR_FIGHT_H
#define GAME_BEHAVIOUR_FIGHT_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The words of a BehaviourActor that only the fight uses.
struct Fighter {
    static constexpr Field<float> knock_speed{0x24};
    static constexpr Field<float> knock_slowdown{0x30};
    static constexpr Field<int32_t> state{0xA4};
    static constexpr Field<int32_t> next_state{0xA8};
    static constexpr Field<uint16_t> fight_flags{0xAC};
    static constexpr Field<uint32_t> other{0xB0};
    static constexpr Field<uint32_t> stats{0xB4};
};

namespace fight_flag {
inline constexpr uint16_t kReacting = 0x01, kConnected = 0x02, kHit = 0x04, kGuarded = 0x08, kCounterTried = 0x10,
                          kUnderWay = 0x20, kDefeated = 0x40, kCritical = 0x80;
}

// Six s16 values of one fighter: hit points, burst rate, counter rate, power rows 3 and 4,
// critical rate.
inline constexpr uint32_t kFightStatCount = 6;
inline constexpr GuestAddr CharacterFightStats = 0x80181270u, Set66FightStats = 0x80181280u, OtherFightStats = 0x80181290u;
inline constexpr int16_t kFightCharacterSet = 1, kFightSet66 = 66, kFightSet72 = 72;

namespace fight_state {
inline constexpr int32_t kMoveLast = 3, kAttackFirst = 4, kAttackLast = 7, kHitReaction = 8, kKnockedDown = 9, kDefeated = 10,
                         kCounter = 11, kHeldCounter = 12, kVictory = 13;
}

inline constexpr int32_t kFightWonFlag = 1, kFightStrongFlag = 84;
inline constexpr int16_t kFightOpeningMotion = 224, kKnockDownMotion = 233, kKnockDownRestMotion = 234;
inline constexpr uint8_t kFightLostPlacement = 0xFE;
inline constexpr int16_t kFightLostStartMotion = 31;

// Game data of the fight, indexed by state or digit as each says.
struct FightData {
    static constexpr GuestAddr kCharacterMotions = 0x800DD920u, kSet66Animations = 0x800DD93Cu, kSet72Animations = 0x800DD958u;
    static constexpr GuestAddr kDecisionTable = 0x800DD974u;  // 12 rows of 10
    static constexpr GuestAddr kSet66NearBurst = 0x800DDA64u, kSet66MiddleBurst = 0x800DDA6Eu;
    static constexpr GuestAddr kOtherNearBurst = 0x800DDA78u, kOtherMiddleBurst = 0x800DDA82u;
    static constexpr GuestAddr kCharacterNearBurst = 0x800DDA8Cu, kCharacterMiddleBurst = 0x800DDA96u;  // then 0x800DDAA0, 0x800DDAAA
    static constexpr GuestAddr kCounterTable = 0x800DDAACu;  // entries start at state 4
    static constexpr GuestAddr kCharacterNear = 0x800EF190u, kCharacterMiddle = 0x800EF198u;
    static constexpr GuestAddr kSet66Near = 0x800EF1A0u, kSet66Middle = 0x800EF1A8u;
    static constexpr GuestAddr kSet72Near = 0x800EF1B0u, kSet72Middle = 0x800EF1B8u;
    static constexpr GuestAddr kComboKnockSpeed = 0x800EF1C0u, kComboKnockSlowdown = 0x800EF1C4u;
    static constexpr GuestAddr kLastPointSlowdown = 0x800EF1C8u;
};

}  // namespace game

extern "C" {
void func_8005A9A0(uint8_t* rdram, recomp_context* ctx);  // the character's body, area (3, 24)
void func_8005ADB8(uint8_t* rdram, recomp_context* ctx);  // the opponent's body, area (3, 24)
void func_8005B110(uint8_t* rdram, recomp_context* ctx);  // a fighter's reaction to its marks
void func_8005B490(uint8_t* rdram, recomp_context* ctx);  // store a fighter's next state
void func_8005B610(uint8_t* rdram, recomp_context* ctx);  // enter the next state
void func_8005CB6C(uint8_t* rdram, recomp_context* ctx);  // the damage of a hit
void func_8005B994(uint8_t* rdram, recomp_context* ctx);  // choose the next fight state
void func_8005C304(uint8_t* rdram, recomp_context* ctx);  // the fighters' contact test
void func_8005CDBC(uint8_t* rdram, recomp_context* ctx);  // keep the fighters apart and in the walls
}

#endif
