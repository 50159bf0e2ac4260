#include "game/rules/rule_engine.h"

#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"

using namespace game;

extern "C" {

// Allocated by the character's area set-up, which cannot go on without it.
void func_80062640(uint8_t* rdram, recomp_context* ctx) {
    BehaviourWorkCount(rdram) = int16_t{0};
    const GuestAddr block = heap_alloc(rdram, ctx, kBehaviourWorkBytes);
    if (block == 0) fatal("area set-up: the game heap has no room for the behaviour work block (%u bytes)", kBehaviourWorkBytes);
    BehaviourWorkBlock(rdram) = block;
}

}  // extern "C"
