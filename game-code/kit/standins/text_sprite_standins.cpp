// Stand-ins of the text-sprite services: the record becomes a drawable object with no texture
// of its own, and text drawn between begin and end goes to the current text target. Begin and
// end keep the text state as the real ones do (pushed and popped), so what a caller sets in
// between stays there.
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/loops/process.h"
#include "game/standins.h"
#include "game/text/stacks.h"

using namespace game;
using game::standins::record;

namespace {

constexpr uint32_t kTextSpriteFlags = 0x84C;

int32_t resident_text_sprite(uint8_t* rdram, recomp_context* ctx) { return call(func_80016074, rdram, ctx, {1}) != 0 ? 0 : -1; }

}  // namespace

extern "C" {

void func_8001A690(uint8_t* rdram, recomp_context* ctx) {
    record("make text sprite", a0(ctx));
    const View<GfxObject> o(rdram, a0(ctx));
    o[GfxObject::flags] = kTextSpriteFlags;
    o[GfxObject::order_key] = 0x7FFFFFFF;
    o[GfxObject::alpha] = int16_t{255};
}

void func_8001AB84(uint8_t* rdram, recomp_context* ctx) {
    record("begin resident text");
    const int32_t result = resident_text_sprite(rdram, ctx);
    if (result == 0) call(func_80096474, rdram, ctx);
    set_v0(ctx, result);
}

void func_8001AC74(uint8_t* rdram, recomp_context* ctx) {
    record("end resident text");
    const int32_t result = resident_text_sprite(rdram, ctx);
    if (result == 0) call(func_800967D8, rdram, ctx);
    set_v0(ctx, result);
}

void func_8001ABEC(uint8_t* rdram, recomp_context* ctx) {
    record("begin text sprite", a0(ctx));
    call(func_80096474, rdram, ctx);
    set_v0(ctx, 0);
}

void func_8001ACDC(uint8_t* rdram, recomp_context* ctx) {
    record("end text sprite", a0(ctx));
    call(func_800967D8, rdram, ctx);
    set_v0(ctx, 0);
}

void func_8001ADBC(uint8_t*, recomp_context* ctx) { record("draw text sprite", a0(ctx)); }

void func_8001AE90(uint8_t*, recomp_context* ctx) { record("free text sprite", a0(ctx)); }

}  // extern "C"
