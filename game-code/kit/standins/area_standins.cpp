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

void func_800077A0(uint8_t*, recomp_context* ctx) { record("map navigation", a0(ctx)); }

}  // extern "C"
