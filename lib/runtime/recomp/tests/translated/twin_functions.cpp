// Two translated functions with the same body. Built optimised with the translated-code flags:
// the compiler must keep both, each at its own address, so patching one leaves the other alone.
#include <recomp.h>

extern "C" void twin_function_a(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = S32(static_cast<uint32_t>(ctx->r4) + static_cast<uint32_t>(ctx->r5));
    ctx->r3 = ctx->r4 ^ ctx->r6;
    MEM_W(0, ctx->r29) = ctx->r2;
}

extern "C" void twin_function_b(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = S32(static_cast<uint32_t>(ctx->r4) + static_cast<uint32_t>(ctx->r5));
    ctx->r3 = ctx->r4 ^ ctx->r6;
    MEM_W(0, ctx->r29) = ctx->r2;
}
