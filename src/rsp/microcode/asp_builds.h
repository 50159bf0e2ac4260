// The two builds of the microcode's command loop (see asp_main_impl.h).
#ifndef RSP_ASP_BUILDS_H
#define RSP_ASP_BUILDS_H

#include <cstdint>

namespace asp_vector {
// kernels: use the AVX2 kernels when the CPU has AVX2.
int32_t run_entry(uint8_t* rdram, uint8_t* dmem_block, bool kernels);
}
namespace asp_scalar {
int32_t run_entry(uint8_t* rdram, uint8_t* dmem_block);
}

#endif
