// The fast build of aspMain: the vectorised command loop, with AVX2 kernels for the per-voice
// commands when the CPU has AVX2 (the build itself runs on any x86-64).
#include <immintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "asp_builds.h"
#include "recomp/guest_memory.h"
#include "rsp/audio_commands.h"
#include "rsp/audio_microcode.h"
#include "rsp/vector_unit.h"

#define ASP_NS asp_vector
#define ASP_KERNEL __attribute__((flatten))
#define ASP_FAST 1
#include "asp_main_impl.h"

// Weak so that the runtime may define the RSP data memory itself.
alignas(16) uint8_t dmem[0x1000] __attribute__((weak));

int32_t asp_vector::run_entry(uint8_t* rdram, uint8_t* dmem_block, bool kernels) {
    return run_task(rdram, dmem_block, kernels && avx2_available());
}

int32_t aspMain(uint8_t* rdram, uint32_t /*ucode_addr*/) { return asp_vector::run_entry(rdram, dmem, true); }

int32_t rsp::run_audio_task(uint8_t* rdram, uint8_t* dmem_block, AudioPath path) {
    switch (path) {
    case AudioPath::Scalar: return asp_scalar::run_entry(rdram, dmem_block);
    case AudioPath::Baseline: return asp_vector::run_entry(rdram, dmem_block, false);
    case AudioPath::Auto: break;
    }
    return asp_vector::run_entry(rdram, dmem_block, true);
}
