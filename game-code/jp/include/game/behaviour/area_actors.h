// The area actors of actor slots 8-15: they hover, turn toward the character and hurt it on
// contact; a world object the character throws strikes them, after which they are stunned,
// swing aside and back, and at the second strike fall, lie and are removed.
#ifndef GAME_BEHAVIOUR_AREA_ACTORS_H
#define GAME_BEHAVIOUR_AREA_ACTORS_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint32_t kFirstAreaActorSlot = 8;
inline constexpr int16_t kLightAreaActorSet = 117;
// Game data of the hover and the swing.
inline constexpr Global<double> HoverPhaseLimit{0x800EF160}, HoverPhaseWrap{0x800EF168}, HoverPhaseFactor{0x800EF170},
    SwingEnd{0x800EF178}, SwingPhaseFactor{0x800EF180};

}  // namespace game

extern "C" {
void func_80058E78(uint8_t* rdram, recomp_context* ctx);  // one frame of the area actors
}

#endif
