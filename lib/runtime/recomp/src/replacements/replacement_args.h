// Reading guest arguments and writing results under the console's calling convention.
#ifndef RECOMP_REPLACEMENT_ARGS_H
#define RECOMP_REPLACEMENT_ARGS_H

#include <cstdint>

#include "recomp.h"
#include "recomp/guest_memory.h"

namespace recomp::replacements {

// Argument n (0-based) as a 32-bit value: a0-a3 for n < 4, else the word at sp + 16 + 4 (n - 4)
// (the first 16 bytes of the caller's argument area are the home slots of a0-a3).
inline uint32_t arg_u32(const uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    switch (n) {
        case 0: return static_cast<uint32_t>(ctx->r4);
        case 1: return static_cast<uint32_t>(ctx->r5);
        case 2: return static_cast<uint32_t>(ctx->r6);
        case 3: return static_cast<uint32_t>(ctx->r7);
        default: {
            uint32_t sp = static_cast<uint32_t>(ctx->r29);
            return recomp::guest::load_u32(rdram, sp + 16 + 4 * (n - 4));
        }
    }
}

inline int32_t arg_s32(const uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    return static_cast<int32_t>(arg_u32(rdram, ctx, n));
}

// A 64-bit argument in the pair that starts at argument slot n (even), high word first.
inline uint64_t arg_u64(const uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    return (uint64_t{arg_u32(rdram, ctx, n)} << 32) | arg_u32(rdram, ctx, n + 1);
}

inline float arg_f12(const recomp_context* ctx) { return ctx->f12.fl; }

inline void result_s32(recomp_context* ctx, int32_t value) { ctx->r2 = static_cast<gpr>(static_cast<int64_t>(value)); }
inline void result_u32(recomp_context* ctx, uint32_t value) { ctx->r2 = static_cast<gpr>(value); }
// High word in v0, low word in v1, each sign-extended.
inline void result_u64(recomp_context* ctx, uint64_t value) {
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value >> 32)));
    ctx->r3 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

}  // namespace recomp::replacements

#endif
