// The character's handling of the world object it stands at: where to stand beside it, the
// change a script entry makes to it (prepared from the interaction table), that change applied
// at the frame the character's animation marks, and the end of the interaction after some
// reactions.
#ifndef GAME_BEHAVIOUR_OBJECT_INTERACTION_H
#define GAME_BEHAVIOUR_OBJECT_INTERACTION_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Game data: the interaction table (records up to one whose id is -1; a position in it is
// counted in halfwords, record r at 4r) and, right after it, the sprite set of each object
// kind's interaction sprites.
struct InteractionRecord {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> id{0}, sprite{2}, kind{4}, end{6};
};
static_assert(fits<InteractionRecord>(InteractionRecord::end));
inline constexpr GuestAddr InteractionTable = 0x800DD5E0u;
inline constexpr GuestAddr ObjectKindSpriteSets = 0x800DD740u;
inline constexpr uint32_t kInteractionRecords = (ObjectKindSpriteSets - InteractionTable) / InteractionRecord::kSize;
// The sprite of a kind's set whose header carries the approach distance.
inline constexpr uint32_t kApproachSprite = 331;
inline constexpr uint16_t kNoInteractionEnd = 0xFFFF;
// Interaction kinds and sprites the steps treat apart.
inline constexpr uint16_t kTurnsToSprite = 35, kEatKind = 25, kEatAlone = 30;
inline constexpr uint16_t kSpriteOfKind6 = 346, kConvertingSprite = 324;
// The object kinds the conversion makes: 1 becomes 40 and 2 becomes 41.
inline constexpr int16_t kConvertedKindStep = 39;

}  // namespace game

extern "C" {
void func_80056274(uint8_t* rdram, recomp_context* ctx);  // where to stand beside the object
void func_800561E4(uint8_t* rdram, recomp_context* ctx);  // the interaction record of an id
void func_80056590(uint8_t* rdram, recomp_context* ctx);  // prepare a script entry's change
void func_80056848(uint8_t* rdram, recomp_context* ctx);  // apply it at the marked frame
void func_80056B74(uint8_t* rdram, recomp_context* ctx);  // end the interaction after a reaction
}

#endif
