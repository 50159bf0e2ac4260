// The process table and the resident registry under type tables and types from the game's
// data: entries that name translated functions (the target's own and the residents' inits and
// updates), nothing, or any address, and types of any value. Every operation must end in a
// result, never outside guest memory or in the fatal lookup.
#include <cstdint>

#include "fuzz_support.h"
#include "game/kit/call.h"
#include "game/graphics/gfx_objects.h"
#include "game/loops/process.h"
#include "game/residents/clip_rect_transition.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "game/residents/transition_views.h"
#include "game/system/mtxutil.h"
#include "game/testing/guest_memory.h"

using namespace game;

namespace {

constexpr uint32_t kInit = 0x80900000, kRefusingInit = 0x80900010, kUpdate = 0x80900020, kCreatingUpdate = 0x80900030;
constexpr int32_t kTypes = 16;

int32_t g_next_type = 0;

void init(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
void refusing_init(uint8_t*, recomp_context* ctx) { set_v0(ctx, -1); }
void update(uint8_t* rdram, recomp_context* ctx) {
    // Type code marks records for the next pass now and then.
    const GuestAddr p = a0(ctx);
    if ((load<uint32_t>(rdram, p + Process::state.offset) & 1u) != 0) store<uint32_t>(rdram, p + Process::flags.offset, 0x5);
}
void creating_update(uint8_t* rdram, recomp_context* ctx) { call(func_80004654, rdram, ctx, {g_next_type}); }

// Residents whose work stays in guest words: the fade overlay, the transition views and the
// clip rectangle (inits, then updates).
constexpr uint32_t kResidentFunctions[] = {0x80016430, 0x800173D0, 0x80016B10, 0x800168B4, 0x80017448, 0x80016F80};

uint32_t pick_address(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: return 0;
        case 1: return kInit;
        case 2: return kRefusingInit;
        case 3: return kUpdate;
        case 4: return kCreatingUpdate;
        case 5: return kResidentFunctions[in.ConsumeIntegralInRange<uint32_t>(0, 5)];
        default: return in.ConsumeIntegral<uint32_t>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static game::testing::GuestMemory memory;
    static bool registered = [] {
        game::testing::register_function(kInit, init);
        game::testing::register_function(kRefusingInit, refusing_init);
        game::testing::register_function(kUpdate, update);
        game::testing::register_function(kCreatingUpdate, creating_update);
        return true;
    }();
    (void)registered;
    uint8_t* rdram = memory.rdram();
    recomp_context ctx_storage{};
    recomp_context* ctx = &ctx_storage;
    recomp_context_init(ctx);
    ctx->r29 = S32(0x80153CA8u);

    FuzzedDataProvider in(data, size);
    for (int32_t t = 0; t < kTypes; ++t) {
        store<uint32_t>(rdram, ProcessTypeTable + 8 * t, pick_address(in));
        store<uint32_t>(rdram, ProcessTypeTable + 8 * t + 4, pick_address(in));
    }
    call(func_800044BC, rdram, ctx);
    call(func_80015E50, rdram, ctx);
    call(MtxUtil_InitStack, rdram, ctx);
    call(func_80099768, rdram, ctx);
    while (in.remaining_bytes() > 0) {
        const auto type = [&] {
            return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, kTypes) : in.ConsumeIntegral<int32_t>();
        };
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
            case 0: call(func_80004654, rdram, ctx, {type()}); break;
            case 1: call(func_800045AC, rdram, ctx, {type()}); break;
            case 2: call(func_80004510, rdram, ctx); break;
            case 3:
                g_next_type = type();
                call(func_80002824, rdram, ctx);
                break;
            case 4: {
                const uint32_t slot = in.ConsumeIntegralInRange<uint32_t>(0, kProcessCount - 1);
                store<uint32_t>(rdram, ProcessTable.at(slot) + Process::flags.offset, in.ConsumeIntegral<uint8_t>() & 0xF);
                store<int32_t>(rdram, ProcessTable.at(slot) + Process::type.offset, type());
                store<uint32_t>(rdram, ProcessTable.at(slot) + Process::state.offset, in.ConsumeIntegral<uint8_t>());
                break;
            }
            case 6: call(func_80015E94, rdram, ctx, {type()}); break;
            case 7: call(func_80015FB4, rdram, ctx, {type()}); break;
            case 8: call(in.ConsumeBool() ? func_80016074 : func_80016138, rdram, ctx, {type()}); break;
            case 9: call(func_800161E0, rdram, ctx); break;
            case 10:
                call(func_80099768, rdram, ctx);
                call(func_8001635C, rdram, ctx);
                break;
            default:
                call(func_800044BC, rdram, ctx);
                call(func_80015E50, rdram, ctx);
                break;
        }
    }
    return 0;
}
