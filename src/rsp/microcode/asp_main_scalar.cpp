// The plain build of aspMain (compiled without vectorisation): the reference the fast build is
// checked and measured against.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "asp_builds.h"
#include "recomp/guest_memory.h"
#include "rsp/audio_commands.h"
#include "rsp/audio_microcode.h"
#include "rsp/vector_unit.h"

#define ASP_NS asp_scalar
#define ASP_KERNEL __attribute__((flatten))
#include "asp_main_impl.h"

int32_t asp_scalar::run_entry(uint8_t* rdram, uint8_t* dmem_block) { return run_task(rdram, dmem_block, false); }
