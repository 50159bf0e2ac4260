// Stand-ins of the event system the area entry calls: no event ever starts.
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {
void func_8000BB00(uint8_t*, recomp_context* ctx) {
    record("end event");
    set_v0(ctx, 0);
}
void func_8000BC7C(uint8_t*, recomp_context* ctx) {
    record("end event quietly");
    set_v0(ctx, 0);
}
void func_8000BDDC(uint8_t*, recomp_context* ctx) {
    record("start event", a0(ctx));
    set_v0(ctx, 0);
}
void func_8000C3B0(uint8_t*, recomp_context* ctx) {
    record("unload event", a0(ctx));
    set_v0(ctx, 0);
}
}
