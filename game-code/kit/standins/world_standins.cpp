// Stand-ins of the character-and-world services of the main loop: the pad latch, the message
// window's state, the world objects and the per-frame hand-offs.
#include "game/graphics/gfx_setup.h"
#include "game/menus/menu_screen.h"
#include "game/resources/model_matrices.h"
#include "game/system/controller.h"
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

namespace {
// The four pad records as latched once a frame, in the controller records' layout.
inline constexpr GlobalRecords<ControllerRecord, kControllerCount> LatchedPads{0x801560F0};
}  // namespace

extern "C" {

void func_80032380(uint8_t*, recomp_context*) { record("behaviour hand-off"); }

void func_80032604(uint8_t* rdram, recomp_context*) {
    for (uint32_t pad = 0; pad < kControllerCount; ++pad) {
        const View<ControllerRecord> from = Controllers(rdram, pad), to = LatchedPads(rdram, pad);
        const bool absent = from[ControllerRecord::absent] != 0;
        to[ControllerRecord::absent] = from[ControllerRecord::absent].get();
        to[ControllerRecord::held] = absent ? uint16_t{0} : from[ControllerRecord::held].get();
        to[ControllerRecord::pressed] = absent ? uint16_t{0} : from[ControllerRecord::pressed].get();
        to[ControllerRecord::repeat] = absent ? uint16_t{0} : from[ControllerRecord::repeat].get();
        to[ControllerRecord::stick_x] = absent ? 0.0f : from[ControllerRecord::stick_x].get();
        to[ControllerRecord::stick_y] = absent ? 0.0f : from[ControllerRecord::stick_y].get();
    }
}

void func_8002856C(uint8_t*, recomp_context* ctx) { record("world objects reset", a0(ctx)); }
void func_800305A4(uint8_t*, recomp_context*) { record("message window"); }
void func_8002A39C(uint8_t*, recomp_context*) { record("world objects"); }
void func_8002C2F8(uint8_t*, recomp_context*) { record("carried object"); }

void func_80031AC8(uint8_t*, recomp_context* ctx) { set_v0(ctx, game::standins::answers().message_window); }

// The message window as map navigation drives it.
void func_80031728(uint8_t*, recomp_context* ctx) {
    record("close window");
    set_v0(ctx, 0);
}
void func_80031874(uint8_t*, recomp_context* ctx) {
    record("open window");
    set_v0(ctx, 0);
}
void func_80031914(uint8_t*, recomp_context* ctx) {
    record("close window when empty");
    set_v0(ctx, 0);
}
void func_80031BB0(uint8_t*, recomp_context* ctx) {
    record("skip window wait");
    set_v0(ctx, -1);
}

// The message window as the menu screen drives it.
void func_8003168C(uint8_t*, recomp_context*) { record("open window waiting"); }
void func_800317E4(uint8_t*, recomp_context* ctx) {
    record("restart window");
    set_v0(ctx, game::standins::answers().message_window == -2 ? 1 : 0);
}
void func_80031C04(uint8_t* rdram, recomp_context* ctx) {
    MessageWindowOptions(rdram) |= static_cast<uint16_t>(a0(ctx));
    set_v0(ctx, MessageWindowOptions(rdram));
}
void func_80031C34(uint8_t* rdram, recomp_context* ctx) {
    MessageWindowOptions(rdram) &= static_cast<uint16_t>(~a0(ctx));
    set_v0(ctx, MessageWindowOptions(rdram));
}

// The held objects: the list stays as the caller built it; the kind counts follow the changes.
void func_80029ED8(uint8_t*, recomp_context*) { record("refresh held objects"); }
void func_80029C8C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = a0(ctx) & 0xFFFFu;
    record("hold one more", kind);
    if (kind < WorldObjectKindCounts.kCount && WorldObjectKindCounts(rdram, kind) < 255) WorldObjectKindCounts(rdram, kind) += uint8_t{1};
}
void func_800299C4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr node = a0(ctx);
    record("delete world object", node);
    if (!in_console_ram(node) || node + WorldObject::kSize > kRamEnd) return;
    const View<WorldObject> n(rdram, node);
    const GuestAddr prev = n[WorldObject::prev], next = n[WorldObject::next];
    if (in_console_ram(prev)) View<WorldObject>(rdram, prev)[WorldObject::next] = next;
    if (in_console_ram(next)) View<WorldObject>(rdram, next)[WorldObject::prev] = prev;
    n[WorldObject::prev] = 0u;
    n[WorldObject::next] = 0u;
    const uint32_t kind = static_cast<uint16_t>(n[WorldObject::kind].get());
    if (kind < WorldObjectKindCounts.kCount && WorldObjectKindCounts(rdram, kind) > 0) WorldObjectKindCounts(rdram, kind) -= uint8_t{1};
    n[WorldObject::area_a] = int16_t{0};
}
void func_8002D200(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr model = CarriedObjectModel(rdram);
    if (model != 0) call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, model, 0});
}
void func_8002F5C4(uint8_t*, recomp_context* ctx) { record("window resources", a0(ctx)); }

}  // extern "C"
