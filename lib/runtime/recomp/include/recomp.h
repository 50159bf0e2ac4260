// The contract every translated function follows: its signature, the register record it
// receives, the guest-memory access forms, the floating-point helpers and the traps, and the
// generated tables that describe the translated image.
//
// The register record is a binary interface (mod code and generated code address it by offset),
// so its layout is fixed and checked below.
#ifndef RECOMP_H
#define RECOMP_H

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>

// A general-register value. 32-bit values are held sign-extended.
typedef uint64_t gpr;

// One floating-point register slot. `fl` and `u32l` are the low 32 bits (host is little-endian).
union fpr {
    double d;
    float fl;
    uint32_t u32l;
    uint64_t u64;
};
static_assert(sizeof(fpr) == 8);

typedef struct recomp_context {
    gpr r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15,
        r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
    fpr f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
        f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
    uint8_t reserved[16];
    // Where odd-numbered float registers live: odd register n is the 32-bit word at
    // (uint8_t*)f_odd + 8 * (n - 1). ctx + 260 with FR clear, ctx + 264 with FR set.
    uint32_t* f_odd;
    uint32_t cop0_status;
    uint8_t fr_mode;
    uint8_t padding[3];
} recomp_context;

static_assert(sizeof(recomp_context) == 544);
static_assert(offsetof(recomp_context, r0) == 0);
static_assert(offsetof(recomp_context, r29) == 8 * 29);
static_assert(offsetof(recomp_context, r31) == 248);
static_assert(offsetof(recomp_context, f0) == 256);
static_assert(offsetof(recomp_context, f31) == 256 + 8 * 31);
static_assert(offsetof(recomp_context, reserved) == 512);
static_assert(offsetof(recomp_context, f_odd) == 528);
static_assert(offsetof(recomp_context, cop0_status) == 536);
static_assert(offsetof(recomp_context, fr_mode) == 540);

typedef void recomp_func_t(uint8_t* rdram, recomp_context* ctx);

// Register names of the console's calling convention.
#define RECOMP_REG_V0 r2
#define RECOMP_REG_V1 r3
#define RECOMP_REG_A0 r4
#define RECOMP_REG_A1 r5
#define RECOMP_REG_A2 r6
#define RECOMP_REG_A3 r7
#define RECOMP_REG_SP r29
#define RECOMP_REG_RA r31

// Status register bit that selects the 64-bit float register model.
#define RECOMP_STATUS_FR 0x04000000u

// Guest-memory access forms of translated code. `rdram` is the translated function's parameter;
// the address arithmetic is 32-bit, the result an offset into the reservation. Words are kept
// in host byte order, so halfwords sit at a ^ 2 and bytes at a ^ 3.
#define RECOMP_GUEST_OFFSET(a) ((uint32_t)(a) - 0x80000000u)
#define RECOMP_ADDR(off, base) ((uint32_t)((uint32_t)(base) + (uint32_t)(int32_t)(off)))
#define MEM_W(off, base) (*(int32_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base))))
#define MEM_WU(off, base) (*(uint32_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base))))
#define MEM_H(off, base) (*(int16_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base) ^ 2u)))
#define MEM_HU(off, base) (*(uint16_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base) ^ 2u)))
#define MEM_B(off, base) (*(int8_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base) ^ 3u)))
#define MEM_BU(off, base) (*(uint8_t*)(rdram + RECOMP_GUEST_OFFSET(RECOMP_ADDR(off, base) ^ 3u)))

// Doublewords: high word at a, low word at a + 4.
#define LD(off, base) \
    ((gpr)(((uint64_t)MEM_WU(off, base) << 32) | (uint64_t)MEM_WU((int32_t)(off) + 4, base)))
#define SD(val, off, base)                                         \
    do {                                                           \
        uint64_t recomp_sd_v_ = (uint64_t)(val);                   \
        MEM_WU(off, base) = (uint32_t)(recomp_sd_v_ >> 32);        \
        MEM_WU((int32_t)(off) + 4, base) = (uint32_t)recomp_sd_v_; \
    } while (0)

// Sign-extends a 32-bit value the way registers hold it.
#define S32(val) ((gpr)(int64_t)(int32_t)(val))

// Calls through a register go through the function lookup.
#define LOOKUP_FUNC(val) get_function((int32_t)(val))

// One translated function of a code section.
typedef struct FuncEntry {
    recomp_func_t* func;
    uint32_t offset;  // guest address minus the section's ram_addr
    uint32_t size;    // MIPS code size in bytes
} FuncEntry;

// A relocation of a code section (read only by the mod system's hook regeneration).
typedef struct RelocEntry {
    uint32_t offset;                // within the section
    uint32_t target_section_offset; // within the target section
    uint16_t target_section;        // section number of the target
    uint8_t type;                   // MIPS relocation type (R_MIPS_HI16, R_MIPS_LO16, R_MIPS_26, ...)
} RelocEntry;

typedef struct SectionTableEntry {
    uint32_t rom_addr;
    uint32_t ram_addr;
    uint32_t size;
    FuncEntry* funcs;
    size_t num_funcs;
    RelocEntry* relocs;
    size_t num_relocs;
    uint64_t index;  // section number among all sections of the image
} SectionTableEntry;

extern "C" {

// Function lookup and overlays.
recomp_func_t* get_function(int32_t vram);
void load_overlays(uint32_t rom, int32_t ram, uint32_t size);
void load_overlay_by_id(uint32_t id, uint32_t ram);
void unload_overlay_by_id(uint32_t id);
void unload_overlays(uint32_t ram, uint32_t size);

// Traps. They end the process and never return.
[[noreturn]] void switch_error(const char* function_name, uint32_t vram, uint32_t jump_table);
[[noreturn]] void do_break(uint32_t vram);

// The only access to cop0_status.
void cop0_status_write(recomp_context* ctx, gpr value);
gpr cop0_status_read(recomp_context* ctx);

// Rounding field of the float control register, kept as the host thread's rounding mode:
// to-nearest 0, toward-zero 1, upward 2, downward 3.
inline uint32_t get_cop1_cs() {
    switch (std::fegetround()) {
        case FE_TOWARDZERO: return 1;
        case FE_UPWARD: return 2;
        case FE_DOWNWARD: return 3;
        default: return 0;
    }
}

inline void set_cop1_cs(uint32_t value) {
    static constexpr int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(modes[value & 3u]);
}

// cvt.w: round in the current mode, keep the low 32 bits.
inline int32_t do_cvt_w_s(float value) {
    return (int32_t)(uint32_t)(uint64_t)std::lrintf(value);
}
inline int32_t do_cvt_w_d(double value) {
    return (int32_t)(uint32_t)(uint64_t)std::lrint(value);
}

}  // extern "C"

// trunc.w without undefined behaviour: NaN and values outside the 32-bit range give INT32_MIN,
// as the host's conversion instruction does.
inline int32_t do_trunc_w_s(float value) {
    if (!(value > -2147483649.0f && value < 2147483648.0f)) return INT32_MIN;
    return (int32_t)value;
}
inline int32_t do_trunc_w_d(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return (int32_t)value;
}

// Odd float register n (FR clear: upper half of slot n - 1; FR set: low half of slot n).
inline uint32_t* recomp_fpr_odd(recomp_context* ctx, unsigned n) {
    return (uint32_t*)((uint8_t*)ctx->f_odd + 8u * (n - 1u));
}

// A fresh register record: FR clear, everything else zero.
inline void recomp_context_init(recomp_context* ctx) {
    *ctx = recomp_context{};
    ctx->f_odd = (uint32_t*)((uint8_t*)ctx + 260);
}

#endif
