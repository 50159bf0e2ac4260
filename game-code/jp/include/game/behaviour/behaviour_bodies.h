// The bodies of the character's thread and of an event actor's thread. The character body waits
// until the character is active, idles or carries out the player's request, chooses a reaction
// through the rule engine and walks its chain of reaction nodes, and answers the few node keys
// that end the scene, start an event or open a screen; a spawned actor's body walks the chain
// its spawn row names once and ends its thread.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_BODIES_H
#define GAME_BEHAVIOUR_BEHAVIOUR_BODIES_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Pointer word of the character table whose rows name the spawned actors' reaction keys.
inline constexpr Global<uint32_t> ActorKeyTable{0x80180634};
inline constexpr uint32_t kActorKeyOffset = 16;  // the s16 key in an 18-byte row

// Node keys the character body answers after a reaction chain.
namespace body_key {
inline constexpr int16_t kMarkPlace = 1199;
inline constexpr int16_t kOpenSaveScreen = 1613;
inline constexpr int16_t kStartClock = 1873;
inline constexpr int16_t kEndOfScene = 1471;
inline constexpr int16_t kFadeToEvent54 = 1739, kFadeToEvent54Idle = 1363;
inline constexpr int16_t kEvent68 = 1789, kEvent41 = 1472;
inline constexpr int16_t kObjectOfKind25 = 1757;
inline constexpr int16_t kAbandonedAtObject = 1777, kAbandoned = 4050;
}  // namespace body_key

// The end of scene sends the game here after this many frames.
inline constexpr int kEndOfSceneFrames = 120;
inline constexpr int16_t kEndOfSceneArea1 = 2, kEndOfSceneArea2 = 1;

}  // namespace game

extern "C" {
void func_8004A0B4(uint8_t* rdram, recomp_context* ctx);  // the character's body
void func_8004B770(uint8_t* rdram, recomp_context* ctx);  // a spawned actor's body
}

#endif
