// The translated audio microcode and the port's microcode lookup.
//
// The task runner copies the 64-byte task record to DMEM 0xFC0 and the microcode's data image
// to DMEM 0x000-0xF7F, then calls the microcode function with guest memory and the task's
// microcode address. The microcode reads the command list through the task's data_ptr and
// data_size and leaves its results in DMEM and guest memory.
#ifndef RSP_AUDIO_MICROCODE_H
#define RSP_AUDIO_MICROCODE_H

#include <cstdint>

struct OSTask;

// A translated microcode function: (guest memory, task's microcode address) -> rsp::MicrocodeExit.
using RspMicrocodeFunc = int32_t (*)(uint8_t* rdram, uint32_t ucode_addr);

// The runtime's RSP data memory (4096 bytes, byte a at (a & 0xFFF) ^ 3). Defined weak here so
// that the runtime may own the definition instead.
extern uint8_t dmem[0x1000];

// Runs one audio task on `dmem`.
int32_t aspMain(uint8_t* rdram, uint32_t ucode_addr);

namespace rsp {

// How a microcode function ended (its int32_t result).
enum class MicrocodeExit : int32_t {
    Break = 1,          // the task finished (the only success)
    RanOffEnd = 2,      // execution ran past the end of the microcode
    UnhandledJump = 3,  // a dispatch found no code to run (reported on stdout)
};

// Which build of the command handlers runs a task.
enum class AudioPath {
    Auto,      // the fastest the CPU supports (what aspMain uses)
    Baseline,  // the vectorised build without the AVX2 kernels (what a CPU without AVX2 runs)
    Scalar,    // the plain, unvectorised build: the reference the fast path is measured against
};

// Runs one audio task on the given DMEM block (tests and benchmarks use their own blocks).
int32_t run_audio_task(uint8_t* rdram, uint8_t* dmem_block, AudioPath path = AudioPath::Auto);

}  // namespace rsp

namespace tezo {

// Does nothing and reports success: graphics tasks are drawn by the renderer.
int32_t gfx_task_nop(uint8_t* rdram, uint32_t ucode_addr);

// The microcode for a task: type 1 gfx_task_nop, type 2 aspMain, anything else null (with a
// message on stderr).
RspMicrocodeFunc get_rsp_microcode(const OSTask* task);

}  // namespace tezo

#endif
