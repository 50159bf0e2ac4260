// Stand-in of the debug menu loop: tests and scenarios may run something inside it through
// `answers().debug_menu`.
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

extern "C" {

void func_8001AFA0(uint8_t* rdram, recomp_context* ctx) {
    record("debug menu", a0(ctx));
    if (answers().debug_menu) answers().debug_menu(rdram, ctx);
}

}  // extern "C"
