#include <atomic>

#include "n64os/events.h"
#include "recomp/library_replacements.h"
#include "replacement_args.h"

using namespace recomp::replacements;

namespace {
std::atomic<uint32_t> rdp_state{0x80};
}

uint32_t recomp_rdp_state() { return rdp_state.load(); }

extern "C" {

// The task is taken whole by osSpTaskStartGo.
void osSpTaskLoad_recomp(uint8_t*, recomp_context*) {}

// Completion messages come from the event threads; nothing waits here.
void osSpTaskStartGo_recomp(uint8_t* rdram, recomp_context* ctx) {
    n64os::submit_rsp_task(rdram, arg_s32(rdram, ctx, 0));
}

// Tasks are never yielded.
void osSpTaskYield_recomp(uint8_t*, recomp_context*) {}
void osSpTaskYielded_recomp(uint8_t*, recomp_context* ctx) { result_s32(ctx, 0); }

void __osSpSetPc_recomp(uint8_t*, recomp_context*) {}

// Display lists reach the renderer with the graphics task.
void osDpSetNextBuffer_recomp(uint8_t*, recomp_context*) {}

void osDpGetStatus_recomp(uint8_t*, recomp_context* ctx) { result_u32(ctx, rdp_state.load()); }

// Three (clear, set) pairs of command bits; a pair with both or neither bit leaves its state bit.
void osDpSetStatus_recomp(uint8_t* rdram, recomp_context* ctx) {
    struct Pair {
        uint32_t clear, set, state;
    };
    static constexpr Pair pairs[] = {{0x01, 0x02, 0x1}, {0x04, 0x08, 0x2}, {0x10, 0x20, 0x4}};
    uint32_t command = arg_u32(rdram, ctx, 0);
    uint32_t state = rdp_state.load();
    for (const Pair& p : pairs) {
        bool clear = (command & p.clear) != 0;
        bool set = (command & p.set) != 0;
        if (clear == set) continue;
        state = set ? (state | p.state) : (state & ~p.state);
    }
    rdp_state.store(state);
}

}  // extern "C"
