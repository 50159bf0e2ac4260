// Stand-ins of the character-and-world frames the main loop calls: the area objects' and the
// carried object's per-frame steps and the debug overlay line.
#include "game/kit/call.h"
#include "game/standins.h"

using game::standins::record;

extern "C" {

void func_8002A39C(uint8_t*, recomp_context*) { record("world objects"); }
void func_8002C2F8(uint8_t*, recomp_context*) { record("carried object"); }
void func_80033788(uint8_t*, recomp_context*) { record("debug overlay"); }

}  // extern "C"
