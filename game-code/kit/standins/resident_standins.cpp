// Stand-ins of the resident registry (none registered unless a test registers one), the fade
// arming, the resident pass and the debug menu.
#include "game/kit/call.h"
#include "game/process.h"
#include "game/standins.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

namespace {
uint32_t registered(int32_t type) {
    const auto it = answers().residents.find(type);
    return it == answers().residents.end() ? 0u : it->second;
}
}  // namespace

extern "C" {

void func_80016074(uint8_t*, recomp_context* ctx) { set_v0_u(ctx, registered(static_cast<int32_t>(a0(ctx)))); }

void func_80016620(uint8_t* rdram, recomp_context* ctx) {
    record("arm fade", a0(ctx));
    const uint32_t fade = registered(15);
    if (fade == 0) {
        set_v0(ctx, -1);
        return;
    }
    const View<Process> p(rdram, fade);
    p[Process::state] = (p[Process::state] | process_state::kRunning) & ~6u;
    p[Process::fade_speed] = load<float>(rdram, a0(ctx));
    set_v0(ctx, 0);
}

void func_8001635C(uint8_t*, recomp_context*) { record("resident pass"); }

void func_8001AFA0(uint8_t* rdram, recomp_context* ctx) {
    record("debug menu", a0(ctx));
    if (answers().debug_menu) answers().debug_menu(rdram, ctx);
}

}  // extern "C"
