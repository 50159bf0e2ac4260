// Stand-ins of the event actors' process: an actor gets its id and its command ring and does
// nothing with them (its interpreter is not there yet).
#include "game/events/actor_slots.h"
#include "game/events/temp_heap.h"
#include "game/kit/call.h"
#include "game/standins.h"

using namespace game;
using game::standins::record;

extern "C" {

void func_8000DDE0(uint8_t* rdram, recomp_context* ctx) {
    const View<EventActor> a(rdram, a0(ctx));
    a[EventActor::state] = 0u;
    a[EventActor::id] = EventActorSpawnId(rdram).get();
    const uint32_t ring = static_cast<uint32_t>(call(TempHeap_Alloc, rdram, ctx, {kRingBytes}));
    a[EventActor::ring] = ring;
    if (ring == 0) return set_v0(ctx, -1);
    a[EventActor::body] = 0u;
    call(func_8000D90C, rdram, ctx, {a.addr()});
    a[EventActor::limited_outstanding] = 0.0f;
    set_v0(ctx, 0);
}

void func_8000DE84(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }

void func_80015B6C(uint8_t*, recomp_context* ctx) { record("actor fade reset", a0(ctx)); }

}  // extern "C"
