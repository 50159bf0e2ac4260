// Stand-ins of the front end and the alternate mode loops.
#include "game/game_state.h"
#include "game/gfx_objects.h"
#include "game/gfx_setup.h"
#include "game/kit/call.h"
#include "game/standins.h"
#include "game/sysmem.h"

using namespace game;
using game::standins::record;

extern "C" {

// The front end: what it leaves behind for the main loop (graphics mode, draw-list flags).
void func_8000A2C0(uint8_t* rdram, recomp_context* ctx) {
    record("front end", a0(ctx), DmaModeFlags(rdram));
    call(func_800BCB54, rdram, ctx);
    call(func_800BDC70, rdram, ctx, {0u, 60u, 100u, 1u});
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;
}

}  // extern "C"
