// Stand-ins of the character behaviour the start-up and the main loop call.
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/standins.h"

using game::standins::record;

extern "C" {
void func_8004DEA4(uint8_t*, recomp_context*) { record("behaviour logic"); }
void func_8005E19C(uint8_t*, recomp_context*) { record("area actors 6 and 7"); }
void func_8005D800(uint8_t*, recomp_context*) { record("place character"); }
void func_8005E474(uint8_t*, recomp_context*) { record("area actors"); }
// The exit hand-over is reset unless a scene has claimed it (0xFE).
void func_80059D48(uint8_t* rdram, recomp_context*) {
    record("exit hand-over reset");
    if (game::load<uint8_t>(rdram, 0x80180D94u) != 0xFE) game::store<uint8_t>(rdram, 0x80180D94u, 0);
    game::store<int16_t>(rdram, 0x80180DA4u, 31);
}
}
