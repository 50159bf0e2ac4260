// The port's microcode lookup: which translated microcode runs a task of each type.
#include <cstdio>

#include "n64os/os_task.h"
#include "rsp/audio_microcode.h"

namespace tezo {

int32_t gfx_task_nop(uint8_t* /*rdram*/, uint32_t /*ucode_addr*/) {
    return static_cast<int32_t>(rsp::MicrocodeExit::Break);
}

RspMicrocodeFunc get_rsp_microcode(const OSTask* task) {
    switch (task->type) {
    case 1: return gfx_task_nop;
    case 2: return aspMain;
    default:
        std::fprintf(stderr, "[TEZO/RSP] Unknown task type %u \u2014 no ucode available\n", task->type);
        return nullptr;
    }
}

}  // namespace tezo
