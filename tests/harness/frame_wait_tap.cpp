#include "frame_wait_tap.h"

#include <atomic>

namespace {
std::atomic<harness::FrameWaitObserver> g_frame_wait{nullptr};
std::atomic<harness::ReceiveObserver> g_receive{nullptr};
}  // namespace

namespace harness {
void set_frame_wait_observer(FrameWaitObserver observer) { g_frame_wait.store(observer); }
void set_receive_observer(ReceiveObserver observer) { g_receive.store(observer); }
}  // namespace harness

// The linker's names for the game's functions and for what their callers reach instead.
extern "C" void __real_func_800499B0(uint8_t* rdram, recomp_context* ctx);
extern "C" void __real_Thread_ReceiveMsgInThread(uint8_t* rdram, recomp_context* ctx);

extern "C" void __wrap_func_800499B0(uint8_t* rdram, recomp_context* ctx) {
    const gpr descriptor = ctx->r4;
    __real_func_800499B0(rdram, ctx);
    if (const harness::FrameWaitObserver observer = g_frame_wait.load()) {
        // What the observer calls leaves the caller's registers as the wait left them.
        const gpr a0 = ctx->r4, v0 = ctx->r2;
        observer(rdram, ctx, static_cast<uint32_t>(descriptor));
        ctx->r4 = a0;
        ctx->r2 = v0;
    }
}

extern "C" void __wrap_Thread_ReceiveMsgInThread(uint8_t* rdram, recomp_context* ctx) {
    const gpr slot = ctx->r4, message = ctx->r5;
    __real_Thread_ReceiveMsgInThread(rdram, ctx);
    if (const harness::ReceiveObserver observer = g_receive.load()) {
        const gpr a0 = ctx->r4, a1 = ctx->r5, v0 = ctx->r2;
        observer(rdram, ctx, static_cast<uint32_t>(slot), static_cast<uint32_t>(message));
        ctx->r4 = a0;
        ctx->r5 = a1;
        ctx->r2 = v0;
    }
}
