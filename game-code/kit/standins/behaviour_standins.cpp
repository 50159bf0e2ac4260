// Stand-ins of the character behaviour: the interaction steps and the scripted sequences of the
// action coroutine.
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/guest.h"
#include "game/loops/status_screen.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/world/frame_services.h"

using namespace game;
using game::standins::answers;
using game::standins::record;

extern "C" {
// Logs calls with their argument registers through record and answers with as little as the caller
// needs. Test-supplied answers() give the one float result and an optional per-call hook, while
// two functions also clear flags on the actor that CharacterObject points to.
void func_80056848(uint8_t* rdram, recomp_context* ctx) {
    record("interaction sprite", a0(ctx));
    if (answers().worker_step) answers().worker_step(rdram, ctx);
}

// The interaction steps and the scripted sequences the action coroutine calls: each records
// its call and does the least the coroutine relies on.
void func_80056274(uint8_t*, recomp_context* ctx) {
    record("object attributes", a0(ctx), a1(ctx));
    // The result travels in f0, so a caller has to read it with call_f; v0 is left as it was.
    set_f0(ctx, answers().object_use_x);
}
void func_80056590(uint8_t*, recomp_context* ctx) { record("interaction fields", a0(ctx)); }
void func_80056B74(uint8_t* rdram, recomp_context* ctx) {
    record("interaction step end", a0(ctx));
    const View<BehaviourActor> c(rdram, CharacterObject(rdram));
    const uint32_t id = a0(ctx);
    // The target flag goes for these five ids, or for any id while kStruck is set. Id 120 without
    // kStruck therefore leaves it standing.
    if (id == 119 || id == 121 || id == 122 || id == 123 || id == 289 || actor_flag_set(c, actor_flag::kStruck)) {
        clear_actor_flags(c, static_cast<uint32_t>(actor_flag::kWorldObjectTarget));
    }
}
void func_8004F8CC(uint8_t* rdram, recomp_context* ctx) {
    record("interaction ends", a0(ctx));
    clear_actor_flags(View<BehaviourActor>(rdram, CharacterObject(rdram)), static_cast<uint32_t>(actor_flag::kWorldObjectTarget | actor_flag::kBump));
}
void func_8005031C(uint8_t*, recomp_context* ctx) {
    record("prop step", a0(ctx), a2(ctx));
    // call returns whatever v0 holds, so without this the caller would see a leftover value.
    set_v0(ctx, 0);
}
void func_8005007C(uint8_t*, recomp_context* ctx) { record("falling sequence", a0(ctx), a1(ctx)); }
void func_8004FAB0(uint8_t*, recomp_context* ctx) { record("exchange sequence", a0(ctx), a1(ctx)); }
void func_8004FE20(uint8_t*, recomp_context* ctx) { record("rest sequence", a0(ctx), a1(ctx)); }

}
