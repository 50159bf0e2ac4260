// The worker, first behaviour thread of every frame: the area's free-running routines (the
// thrown item, the area actors), one animation step for every present actor with what follows
// an animation's end, the glide of the actors that have one, and the fight contact of area
// (3, 24).
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_WORKER_H
#define GAME_BEHAVIOUR_BEHAVIOUR_WORKER_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr Global<uint32_t> WorkerLastFrame{0x80180E58};
inline constexpr uint32_t kGlideDelay = 12;

}  // namespace game

extern "C" {
void func_8004D768(uint8_t* rdram, recomp_context* ctx);  // the worker thread's body
void func_8004DCE8(uint8_t* rdram, recomp_context* ctx);  // one glide update of an actor
}

#endif
