// The calling convention of translated code, for hand-written translated functions: reading
// arguments, writing results, calling other translated functions with register and stack
// arguments, and guest stack frames for locals that other functions address.
#ifndef GAME_KIT_CALL_H
#define GAME_KIT_CALL_H

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// ---- arguments ---------------------------------------------------------------------------

inline uint32_t a0(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r4); }
inline uint32_t a1(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r5); }
inline uint32_t a2(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r6); }
inline uint32_t a3(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r7); }
inline float f12(const recomp_context* ctx) { return ctx->f12.fl; }
inline float f14(const recomp_context* ctx) { return ctx->f14.fl; }
inline GuestAddr sp(const recomp_context* ctx) { return static_cast<uint32_t>(ctx->r29); }

// A float that travels as its bit pattern in an integer register or stack word.
inline float as_float(uint32_t bits) { return std::bit_cast<float>(bits); }
inline uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

// The (n+1)-th stack argument: the word at the caller's sp + 16 + 4n.
inline uint32_t stack_arg(const uint8_t* rdram, const recomp_context* ctx, uint32_t n) {
    return load<uint32_t>(rdram, sp(ctx) + 16 + 4 * n);
}

// ---- results -----------------------------------------------------------------------------

inline void set_v0(recomp_context* ctx, int32_t v) { ctx->r2 = S32(v); }
inline void set_v0_u(recomp_context* ctx, uint32_t v) { ctx->r2 = S32(v); }
inline void set_f0(recomp_context* ctx, float v) { ctx->f0.fl = v; }
inline int32_t v0(const recomp_context* ctx) { return static_cast<int32_t>(ctx->r2); }
inline float f0(const recomp_context* ctx) { return ctx->f0.fl; }

// ---- guest stack frames ------------------------------------------------------------------

// Reserves `size` bytes (rounded up to 8) below the current guest sp for the lifetime of the
// object, as a translated function's prologue would; restores sp on every way out.
class StackFrame {
public:
    StackFrame(recomp_context* ctx, uint32_t size)
        : ctx_(ctx), saved_sp_(ctx->r29), size_((size + 7u) & ~7u) {
        ctx_->r29 = S32(static_cast<uint32_t>(saved_sp_) - size_);
    }
    ~StackFrame() { ctx_->r29 = saved_sp_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    GuestAddr base() const { return static_cast<uint32_t>(saved_sp_) - size_; }
    GuestAddr addr(uint32_t offset) const { return base() + offset; }
    uint32_t size() const { return size_; }

private:
    recomp_context* ctx_;
    gpr saved_sp_;
    uint32_t size_;
};

// ---- calls -------------------------------------------------------------------------------

// One argument of a call: an integer (address, count, flag) or a float.
struct Arg {
    uint32_t bits;
    bool is_float;
    Arg(int32_t v) : bits(static_cast<uint32_t>(v)), is_float(false) {}
    Arg(uint32_t v) : bits(v), is_float(false) {}
    Arg(float v) : bits(float_bits(v)), is_float(true) {}
};

// Calls a translated function the way the console's convention passes arguments: a leading
// float in f12 (and a second one in f14), the rest in a0-a3 by position, then the words at
// sp+16, sp+20, ... of an outgoing frame made for the call. Returns v0 (low 32 bits).
inline int32_t call(recomp_func_t* func, uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args = {}) {
    const uint32_t count = static_cast<uint32_t>(args.size());
    const uint32_t stack_words = count > 4 ? count - 4 : 0;
    StackFrame frame(ctx, 16 + 4 * stack_words);
    gpr* regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    uint32_t i = 0;
    bool leading_float = false;
    for (const Arg& arg : args) {
        if (i == 0) leading_float = arg.is_float;
        if (i < 4) {
            if (arg.is_float && i < 2 && leading_float) {
                (i == 0 ? ctx->f12 : ctx->f14).u32l = arg.bits;
            } else {
                *regs[i] = S32(arg.bits);
            }
        } else {
            store<uint32_t>(rdram, frame.addr(16 + 4 * (i - 4)), arg.bits);
        }
        ++i;
    }
    func(rdram, ctx);
    return v0(ctx);
}

// The same, returning f0.
inline float call_f(recomp_func_t* func, uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args = {}) {
    call(func, rdram, ctx, args);
    return f0(ctx);
}

// Calls through a guest function address (handler tables, thread entries).
inline int32_t call_address(GuestAddr func, uint8_t* rdram, recomp_context* ctx, std::initializer_list<Arg> args = {}) {
    return call(LOOKUP_FUNC(func), rdram, ctx, args);
}

}  // namespace game

#endif
