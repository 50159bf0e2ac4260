// Stand-ins of the character-and-world frames the main loop calls: the area objects' and the
// carried object's per-frame steps, and the carried-object model drawn as one list call.
#include "game/graphics/gfx_setup.h"
#include "game/menus/menu_screen.h"
#include "game/resources/model_matrices.h"
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {

void func_8002A39C(uint8_t*, recomp_context*) { record("world objects"); }
void func_8002C2F8(uint8_t*, recomp_context*) { record("carried object"); }

void func_8002D200(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr model = CarriedObjectModel(rdram);
    if (model != 0) call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, model, 0});
}

}  // extern "C"
