// The console's RSP task record. Guest memory holds it in the console layout (64 bytes, sixteen
// 32-bit words); the emulation reads a host copy through the checked guest-memory helpers when
// the task is submitted, and every consumer (renderer, microcode) works on that copy.
#ifndef N64OS_OS_TASK_H
#define N64OS_OS_TASK_H

#include <cstdint>

struct OSTask {
    uint32_t type;
    uint32_t flags;
    uint32_t ucode_boot;
    uint32_t ucode_boot_size;
    uint32_t ucode;
    uint32_t ucode_size;
    uint32_t ucode_data;
    uint32_t ucode_data_size;
    uint32_t dram_stack;
    uint32_t dram_stack_size;
    uint32_t output_buff;
    uint32_t output_buff_size;
    uint32_t data_ptr;
    uint32_t data_size;
    uint32_t yield_data_ptr;
    uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 64);

namespace n64os {

inline constexpr uint32_t M_GFXTASK = 1;
inline constexpr uint32_t M_AUDTASK = 2;

// Reads the task record at guest address `task` (throws recomp::guest::GuestAccessError when the
// record does not lie in guest memory).
OSTask read_task(const uint8_t* rdram, uint32_t task);

// Word i of the task in the console's order (for copying the record into RSP data memory).
uint32_t task_word(const OSTask& task, unsigned i);

}  // namespace n64os

#endif
