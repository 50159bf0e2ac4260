// Replacements of the console's 64-bit integer and conversion routines (translated-function
// signature; operands in a0:a1 and a2:a3, high word first; results in v0:v1 or f0).
#ifndef RECOMP_ARITH64_H
#define RECOMP_ARITH64_H

#include <recomp.h>

extern "C" {
void __udivdi3_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_div_recomp(uint8_t* rdram, recomp_context* ctx);
void __divdi3_recomp(uint8_t* rdram, recomp_context* ctx);
void __ll_div_recomp(uint8_t* rdram, recomp_context* ctx);
void __umoddi3_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_rem_recomp(uint8_t* rdram, recomp_context* ctx);
void __ll_mul_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_rshift_recomp(uint8_t* rdram, recomp_context* ctx);
void __ll_lshift_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_to_d_recomp(uint8_t* rdram, recomp_context* ctx);
void __ull_to_f_recomp(uint8_t* rdram, recomp_context* ctx);
void __ll_to_f_recomp(uint8_t* rdram, recomp_context* ctx);
void __f_to_ll_recomp(uint8_t* rdram, recomp_context* ctx);
}

#endif
