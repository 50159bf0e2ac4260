// The area's prop list: its build from the placement list, the bobbing step, a prop's draw, and
// the calls by prop id that start timed runs and set or clear trigger bits.
#ifndef GAME_SCENES_PROP_LIST_H
#define GAME_SCENES_PROP_LIST_H

#include "game/kit/guest.h"
#include "game/scenes/props.h"
#include "recomp.h"

namespace game {

// A placement entry of the area's list; the list ends at the first whose two end words are 0x8000.
struct PropPlacement {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint16_t> end_a{0x0}, end_b{0x2}, flags{0x8};
    static constexpr Field<int16_t> x{0xC}, y{0xE};
};
static_assert(fits<PropPlacement>(PropPlacement::y));

namespace prop {
inline constexpr uint16_t kPlacementEnd = 0x8000;
inline constexpr uint16_t kHiddenUnderFlag = 0x200;  // GameStateFlags: props animate but are not drawn
// Bobbing constants of the game data: the phase's wrap limit and amount, and its angle factor.
inline constexpr Global<double> BobLimit{0x800EF510}, BobReduce{0x800EF518}, BobFactor{0x800EF520};
}  // namespace prop

}  // namespace game

extern "C" {
void func_800821A0(uint8_t* rdram, recomp_context* ctx);  // build the area's props
void func_8008308C(uint8_t* rdram, recomp_context* ctx);  // start the timed runs of an id
void func_8008312C(uint8_t* rdram, recomp_context* ctx);  // set or clear trigger bits of an id
}

#endif
