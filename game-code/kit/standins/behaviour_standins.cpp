// Stand-ins of the character behaviour the start-up and the main loop call.
#include "game/kit/call.h"
#include "game/standins.h"

using game::standins::record;

extern "C" {
void func_8004DEA4(uint8_t*, recomp_context*) { record("behaviour logic"); }
void func_8005E19C(uint8_t*, recomp_context*) { record("area actors 6 and 7"); }
void func_8005D800(uint8_t*, recomp_context*) { record("place character"); }
void func_8005E474(uint8_t*, recomp_context*) { record("area actors"); }
}
