// Stand-ins of the menu and save-screen services the start-up and the main loop call.
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {
void func_80083EAC(uint8_t*, recomp_context*) { record("pak summaries reset"); }
void func_80083F28(uint8_t*, recomp_context* ctx) { set_v0(ctx, game::standins::answers().flagged_event); }
}
