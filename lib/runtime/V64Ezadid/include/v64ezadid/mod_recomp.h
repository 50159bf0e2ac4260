/* What C text from the recompiler's C back end needs: the register record (the layout of
 * recomp.h's, which is C++ only), guest-memory access, the arithmetic and conversion helpers
 * with the console's results, relocations through the library's section tables, and the
 * library's variables. Valid C; compile the text as C with -frounding-math. */
#ifndef V64EZADID_MOD_RECOMP_H
#define V64EZADID_MOD_RECOMP_H

#include <fenv.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>

typedef uint64_t gpr;

typedef union fpr {
    double d;
    float fl;
    uint32_t u32l;
    uint64_t u64;
} fpr;

typedef struct recomp_context {
    gpr r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15,
        r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
    fpr f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
        f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
    uint8_t reserved[16];
    uint32_t* f_odd; /* odd float register n is the word at (uint8_t*)f_odd + 8 * (n - 1) */
    uint32_t cop0_status;
    uint8_t fr_mode;
    uint8_t padding[3];
} recomp_context;

typedef void recomp_func_t(uint8_t* rdram, recomp_context* ctx);

/* Protected: the library's own functions and tables bind inside it, even where the program
 * that opens it has symbols of the same names (get_function, switch_error, ...). */
#define RECOMP_EXPORT __attribute__((visibility("protected")))
#define RECOMP_FUNC RECOMP_EXPORT

/* The library's variables, filled by the mod loader. */
extern recomp_func_t* imported_funcs[];
extern recomp_func_t* reference_symbol_funcs[];
extern int32_t section_addresses[];
extern int32_t* reference_section_addresses;
extern uint32_t base_event_index;
extern void (*recomp_trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event_index);
extern recomp_func_t* (*get_function)(int32_t vram);
extern void (*cop0_status_write)(recomp_context* ctx, gpr value);
extern gpr (*cop0_status_read)(recomp_context* ctx);
extern void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl);
extern void (*do_break)(uint32_t vram);

/* From the program that opens the library (weak: a library that never idles or makes system
 * calls loads without them). */
__attribute__((weak)) void pause_self(uint8_t* rdram);
__attribute__((weak)) void recomp_syscall_handler(uint8_t* rdram, recomp_context* ctx, uint32_t vram);

#define S32(val) ((gpr)(int64_t)(int32_t)(val))
#define U32(val) ((uint32_t)(val))
#define S64(val) ((int64_t)(val))
#define U64(val) ((uint64_t)(val))
#define SIGNED(val) ((int64_t)(val))
#define ADD32(a, b) S32((uint32_t)(a) + (uint32_t)(b))
#define SUB32(a, b) S32((uint32_t)(a) - (uint32_t)(b))

/* Guest memory: 32-bit address arithmetic, words in host order (halfwords at a ^ 2, bytes at
 * a ^ 3). Loads name (base, offset) and stores (offset, base): the sum is the same. */
#define MOD_ADDR(a, b) ((uint32_t)((uint32_t)(a) + (uint32_t)(b)))
#define MOD_HOST(addr) (rdram + (uint32_t)((addr) - 0x80000000u))
#define MEM_W(a, b) (*(int32_t*)MOD_HOST(MOD_ADDR(a, b)))
#define MEM_WU(a, b) (*(uint32_t*)MOD_HOST(MOD_ADDR(a, b)))
#define MEM_H(a, b) (*(int16_t*)MOD_HOST(MOD_ADDR(a, b) ^ 2u))
#define MEM_HU(a, b) (*(uint16_t*)MOD_HOST(MOD_ADDR(a, b) ^ 2u))
#define MEM_B(a, b) (*(int8_t*)MOD_HOST(MOD_ADDR(a, b) ^ 3u))
#define MEM_BU(a, b) (*(uint8_t*)MOD_HOST(MOD_ADDR(a, b) ^ 3u))

static inline uint32_t mod_load_word(uint8_t* rdram, uint32_t addr) { return *(uint32_t*)MOD_HOST(addr); }
static inline void mod_store_word(uint8_t* rdram, uint32_t addr, uint32_t value) { *(uint32_t*)MOD_HOST(addr) = value; }
static inline uint64_t mod_load_dword(uint8_t* rdram, uint32_t addr) {
    return ((uint64_t)mod_load_word(rdram, addr) << 32) | mod_load_word(rdram, addr + 4);
}
static inline void mod_store_dword(uint8_t* rdram, uint32_t addr, uint64_t value) {
    mod_store_word(rdram, addr, (uint32_t)(value >> 32));
    mod_store_word(rdram, addr + 4, (uint32_t)value);
}
#define LD(a, b) ((gpr)mod_load_dword(rdram, MOD_ADDR(a, b)))
#define SD(val, a, b) mod_store_dword(rdram, MOD_ADDR(a, b), (uint64_t)(val))

/* Unaligned loads and stores, big-endian: the left forms take the bytes from the address to
 * the end of the aligned unit into the high end of the register, the right forms the bytes from
 * the start of the unit to the address into the low end. 32-bit results are sign-extended. */
static inline gpr do_lwl(uint8_t* rdram, gpr old, gpr base, gpr offset) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (addr & 3u) * 8u;
    uint32_t word = mod_load_word(rdram, addr & ~3u);
    uint32_t keep = shift ? (uint32_t)old & ((1u << shift) - 1u) : 0u;
    return S32((word << shift) | keep);
}
static inline gpr do_lwr(uint8_t* rdram, gpr old, gpr base, gpr offset) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (3u - (addr & 3u)) * 8u;
    uint32_t word = mod_load_word(rdram, addr & ~3u);
    uint32_t keep = shift ? (uint32_t)old & ~(0xFFFFFFFFu >> shift) : 0u;
    return S32((word >> shift) | keep);
}
static inline void do_swl(uint8_t* rdram, gpr offset, gpr base, gpr value) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (addr & 3u) * 8u;
    uint32_t mask = 0xFFFFFFFFu >> shift;
    uint32_t word = mod_load_word(rdram, addr & ~3u);
    mod_store_word(rdram, addr & ~3u, (word & ~mask) | ((uint32_t)value >> shift));
}
static inline void do_swr(uint8_t* rdram, gpr offset, gpr base, gpr value) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (3u - (addr & 3u)) * 8u;
    uint32_t mask = 0xFFFFFFFFu << shift;
    uint32_t word = mod_load_word(rdram, addr & ~3u);
    mod_store_word(rdram, addr & ~3u, (word & ~mask) | ((uint32_t)value << shift));
}
static inline gpr do_ldl(uint8_t* rdram, gpr old, gpr base, gpr offset) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (addr & 7u) * 8u;
    uint64_t dword = mod_load_dword(rdram, addr & ~7u);
    uint64_t keep = shift ? old & ((1ull << shift) - 1u) : 0u;
    return (dword << shift) | keep;
}
static inline gpr do_ldr(uint8_t* rdram, gpr old, gpr base, gpr offset) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (7u - (addr & 7u)) * 8u;
    uint64_t dword = mod_load_dword(rdram, addr & ~7u);
    uint64_t keep = shift ? old & ~(~0ull >> shift) : 0u;
    return (dword >> shift) | keep;
}
static inline void do_sdl(uint8_t* rdram, gpr offset, gpr base, gpr value) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (addr & 7u) * 8u;
    uint64_t mask = ~0ull >> shift;
    uint64_t dword = mod_load_dword(rdram, addr & ~7u);
    mod_store_dword(rdram, addr & ~7u, (dword & ~mask) | (value >> shift));
}
static inline void do_sdr(uint8_t* rdram, gpr offset, gpr base, gpr value) {
    uint32_t addr = MOD_ADDR(base, offset), shift = (7u - (addr & 7u)) * 8u;
    uint64_t mask = ~0ull << shift;
    uint64_t dword = mod_load_dword(rdram, addr & ~7u);
    mod_store_dword(rdram, addr & ~7u, (dword & ~mask) | (value << shift));
}

/* Multiply and divide into lo and hi. A zero divisor gives the console's results: HI the
 * dividend, LO -1 (or +1 for a negative signed dividend); the one overflowing signed 64-bit
 * quotient is taken as a division by 1. */
static inline void DIV(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    int64_t n = (int32_t)a, d = (int32_t)b;
    if (d == 0) {
        *lo = n >= 0 ? (uint64_t)-1 : 1;
        *hi = S32(n);
    } else {
        *lo = S32(n / d);
        *hi = S32(n % d);
    }
}
static inline void DIVU(uint32_t a, uint32_t b, uint64_t* lo, uint64_t* hi) {
    if (b == 0) {
        *lo = (uint64_t)-1;
        *hi = S32(a);
    } else {
        *lo = S32(a / b);
        *hi = S32(a % b);
    }
}
static inline void DDIV(int64_t a, int64_t b, uint64_t* lo, uint64_t* hi) {
    if (a == INT64_MIN && b == -1) b = 1;
    if (b == 0) {
        *lo = a >= 0 ? (uint64_t)-1 : 1;
        *hi = (uint64_t)a;
    } else {
        *lo = (uint64_t)(a / b);
        *hi = (uint64_t)(a % b);
    }
}
static inline void DDIVU(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
    if (b == 0) {
        *lo = (uint64_t)-1;
        *hi = a;
    } else {
        *lo = a / b;
        *hi = a % b;
    }
}
static inline void DMULT(int64_t a, int64_t b, uint64_t* lo, uint64_t* hi) {
    __int128 product = (__int128)a * b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)((unsigned __int128)product >> 64);
}
static inline void DMULTU(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
    unsigned __int128 product = (unsigned __int128)a * b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)(product >> 64);
}

/* Float arithmetic in the current rounding mode (the text is compiled with -frounding-math). */
static inline float MUL_S(float a, float b) { return a * b; }
static inline double MUL_D(double a, double b) { return a * b; }
static inline float DIV_S(float a, float b) { return a / b; }
static inline double DIV_D(double a, double b) { return a / b; }

/* Conversions. To integers they round in the current mode (cvt) or toward zero (trunc); NaN
 * and values out of range give what the runtime's conversions give, never undefined
 * behaviour. */
static inline int32_t CVT_W_S(float value) { return (int32_t)(uint32_t)(uint64_t)lrintf(value); }
static inline int32_t CVT_W_D(double value) { return (int32_t)(uint32_t)(uint64_t)lrint(value); }
static inline int64_t CVT_L_S(float value) {
    return value >= -9223372036854775808.0f && value < 9223372036854775808.0f ? llrintf(value) : INT64_MIN;
}
static inline int64_t CVT_L_D(double value) {
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? llrint(value) : INT64_MIN;
}
static inline int32_t TRUNC_W_S(float value) {
    return value > -2147483649.0f && value < 2147483648.0f ? (int32_t)value : INT32_MIN;
}
static inline int32_t TRUNC_W_D(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? (int32_t)value : INT32_MIN;
}
static inline int64_t TRUNC_L_S(float value) {
    return value >= -9223372036854775808.0f && value < 9223372036854775808.0f ? (int64_t)value : INT64_MIN;
}
static inline int64_t TRUNC_L_D(double value) {
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? (int64_t)value : INT64_MIN;
}
#define CVT_S_W(val) ((float)(int32_t)(val))
#define CVT_D_W(val) ((double)(int32_t)(val))
#define CVT_D_S(val) ((double)(val))
#define CVT_S_D(val) ((float)(val))
#define CVT_D_L(val) ((double)(int64_t)(val))
#define CVT_S_L(val) ((float)(int64_t)(val))

/* The float control register's rounding field, kept as the thread's rounding mode. */
static inline uint32_t get_cop1_cs(void) {
    switch (fegetround()) {
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return 0;
    }
}
static inline void set_cop1_cs(uint32_t value) {
    static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    fesetround(modes[value & 3u]);
}

/* Relocated halves through the library's section tables: the high half rounds for the signed
 * low half that follows it. */
#define RELOC_HI16(section, offset) ((((uint32_t)section_addresses[section] + (uint32_t)(offset) + 0x8000u) >> 16) & 0xFFFFu)
#define RELOC_LO16(section, offset) (((uint32_t)section_addresses[section] + (uint32_t)(offset)) & 0xFFFFu)
#define REF_RELOC_HI16(section, offset) \
    ((((uint32_t)reference_section_addresses[section] + (uint32_t)(offset) + 0x8000u) >> 16) & 0xFFFFu)
#define REF_RELOC_LO16(section, offset) (((uint32_t)reference_section_addresses[section] + (uint32_t)(offset)) & 0xFFFFu)

#define LOOKUP_FUNC(val) get_function((int32_t)(val))
#define CHECK_FR(ctx, reg) ((void)0)
#define NAN_CHECK(val) ((void)0)
#define TRACE_ENTRY() ;
#define TRACE_RETURN() ;

#endif
