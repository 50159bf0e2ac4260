// Stand-ins of the scene routines and props the main loop runs each frame.
#include "game/kit/call.h"
#include "game/standins.h"

using game::standins::record;

extern "C" {
void func_80034310(uint8_t*, recomp_context*) { record("scene routine"); }
void func_80082958(uint8_t*, recomp_context*) { record("props"); }
}
