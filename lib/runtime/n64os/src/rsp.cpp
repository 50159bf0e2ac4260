/*
 * Copies task records out of guest memory and forwards RSP work to registered callbacks; without
 * them, init does nothing and run_task returns false.
 */
#include "n64os/rsp.h"

#include <cstring>

#include "guest_records.h"

namespace n64os {

OSTask read_task(const uint8_t* rdram, uint32_t task) {
    // One check covers the whole record before the sixteen raw loads at offsets 0 to 60.
    guest::check_range(task, sizeof(OSTask));
    uint32_t words[16];
    for (uint32_t i = 0; i < 16; ++i) words[i] = guest::raw_load_u32(rdram, task + 4 * i);
    OSTask out;
    std::memcpy(&out, words, sizeof(out));
    return out;
}

uint32_t task_word(const OSTask& task, unsigned i) {
    uint32_t words[16];
    std::memcpy(words, &task, sizeof(words));
    // The mask wraps the index into the 16 words: 17 reads word 1.
    return words[i & 15u];
}

namespace rsp {

namespace {
callbacks_t rsp_callbacks{};
}

void set_callbacks(const callbacks_t& callbacks) { rsp_callbacks = callbacks; }

void init() {
    if (rsp_callbacks.init != nullptr) rsp_callbacks.init();
}

bool run_task(uint8_t* rdram, const OSTask* task) {
    if (rsp_callbacks.run_task == nullptr) return false;
    return rsp_callbacks.run_task(rdram, task);
}

}  // namespace rsp
}  // namespace n64os
