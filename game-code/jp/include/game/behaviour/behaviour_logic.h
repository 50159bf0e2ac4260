// The main thread's behaviour work of every frame, after the behaviour threads have handed the
// frame back: the music change of area (12, 9), the character's parameter clock, the walls and
// exits the character meets, the bob and the drawing of every present actor's parts, the
// behaviour timers and the frame's random values.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_LOGIC_H
#define GAME_BEHAVIOUR_BEHAVIOUR_LOGIC_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr Global<int32_t> RandomPerTenThousand{0x80180678};
inline constexpr Global<int32_t> RandomPerMille{0x80180670};
inline constexpr Global<int32_t> StepWaitTimer{0x80180CD4};
inline constexpr Global<uint32_t> BgmSequenceState{0x80181634};
inline constexpr Global<uint32_t> BgmSequenceCounter{0x80181628};
inline constexpr Global<uint32_t> BehaviourLogicCalls{0x80181268};
inline constexpr GuestAddr LastAreaHit = 0x801812A8u;  // a RegionHit
inline constexpr Global<uint8_t> CharacterEntryPoint{0x80180D9C};
// The x offset of every part while it is registered for drawing is AreaLayerShift.

// Game data of the bob.
inline constexpr Global<float> BobFinishFrom{0x800EEF00};
inline constexpr Global<double> BobPhaseLimit{0x800EEEF0}, BobPhaseWrap{0x800EEEF8}, BobSineFactor{0x800EEF08},
    BobCosineOffset{0x800EEF10}, BobCosineFactor{0x800EEF18};

inline constexpr uint16_t kMusicChangeFlag = 161;

}  // namespace game

extern "C" {
void func_8004DEA4(uint8_t* rdram, recomp_context* ctx);  // the frame's behaviour logic
void func_8004ECA8(uint8_t* rdram, recomp_context* ctx);  // the bob of one actor
}

#endif
