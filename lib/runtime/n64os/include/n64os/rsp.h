// How the emulation runs non-graphics RSP tasks: through the runtime's RSP record.
#ifndef N64OS_RSP_H
#define N64OS_RSP_H

#include <cstdint>

#include "n64os/os_task.h"

namespace n64os::rsp {

struct callbacks_t {
    // Called once on the Gfx Thread after the renderer proved valid (fills the RSP tables).
    void (*init)() = nullptr;
    // Runs one task to completion; false on failure (the SP Task Thread then ends the process).
    bool (*run_task)(uint8_t* rdram, const OSTask* task) = nullptr;
};

void set_callbacks(const callbacks_t& callbacks);
void init();
// False when no runner is registered or the runner failed.
bool run_task(uint8_t* rdram, const OSTask* task);

}  // namespace n64os::rsp

#endif
