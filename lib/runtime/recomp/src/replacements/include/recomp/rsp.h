// Running non-graphics RSP tasks through translated microcode: the port names the microcode for
// a task, the runner lays the task out in RSP data memory and runs it.
#ifndef RECOMP_RSP_H
#define RECOMP_RSP_H

#include <cstdint>

#include "n64os/os_task.h"

// A translated microcode function: (guest memory, the task's microcode address) -> exit reason,
// 1 when the microcode ended at its break instruction.
using RspMicrocodeFunc = int32_t (*)(uint8_t* rdram, uint32_t ucode_addr);

// RSP data memory, shared with the translated microcode: byte b at index b ^ 3, 32-bit words in
// host order (the rule guest memory follows).
extern uint8_t dmem[0x1000];

// The RSP's reciprocal and inverse-square-root tables, for microcode that uses them.
extern uint16_t rspReciprocals[512];
extern uint16_t rspInverseSquareRoots[512];

namespace recomp::rsp {

inline constexpr int32_t exit_reason_break = 1;
inline constexpr uint32_t task_record_offset = 0xFC0;
inline constexpr uint32_t ucode_data_copy_size = 0xF80;

struct callbacks_t {
    // The microcode for a task, or null when none serves it.
    RspMicrocodeFunc (*get_rsp_microcode)(const OSTask* task) = nullptr;
};

void set_callbacks(const callbacks_t& callbacks);
// Fills the two tables.
void constants_init();
// Runs one task; false when no microcode serves it, its data lies outside guest memory, or it
// ended any other way than at its break instruction.
bool run_task(uint8_t* rdram, const OSTask* task);

}  // namespace recomp::rsp

#endif
