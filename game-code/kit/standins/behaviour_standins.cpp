// Stand-ins of the character behaviour the start-up and the main loop call.
#include "game/kit/call.h"
#include "game/standins.h"

using game::standins::record;

extern "C" {
void func_8004DEA4(uint8_t*, recomp_context*) { record("behaviour logic"); }
void func_8005D150(uint8_t*, recomp_context*) { record("character reset"); }
void func_8005F01C(uint8_t*, recomp_context*) { record("event flags reset"); }
}
