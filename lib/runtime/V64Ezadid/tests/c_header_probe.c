/* Compiled as C: the C header's register record and helpers, reached from the C++ tests. */
#include <v64ezadid/mod_recomp.h>

const size_t mod_header_layout[] = {
    sizeof(recomp_context),
    offsetof(recomp_context, r0),
    offsetof(recomp_context, r29),
    offsetof(recomp_context, r31),
    offsetof(recomp_context, f0),
    offsetof(recomp_context, f31),
    offsetof(recomp_context, reserved),
    offsetof(recomp_context, f_odd),
    offsetof(recomp_context, cop0_status),
    offsetof(recomp_context, fr_mode),
};

void probe_division(int kind, uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
    switch (kind) {
    case 0: DIV(a, b, lo, hi); break;
    case 1: DIVU((uint32_t)a, (uint32_t)b, lo, hi); break;
    case 2: DDIV((int64_t)a, (int64_t)b, lo, hi); break;
    default: DDIVU(a, b, lo, hi); break;
    }
}

int32_t probe_trunc_w_s(float v) { return TRUNC_W_S(v); }
int32_t probe_trunc_w_d(double v) { return TRUNC_W_D(v); }
int32_t probe_cvt_w_s(float v) { return CVT_W_S(v); }
int32_t probe_cvt_w_d(double v) { return CVT_W_D(v); }
