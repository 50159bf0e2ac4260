#include <cmath>
#include <cstdio>
#include <cstring>

#include "recomp/guest_memory.h"
#include "recomp/rsp.h"

alignas(16) uint8_t dmem[0x1000];
uint16_t rspReciprocals[512];
uint16_t rspInverseSquareRoots[512];

namespace recomp::rsp {

namespace {
callbacks_t rsp_callbacks{};
}

void set_callbacks(const callbacks_t& callbacks) { rsp_callbacks = callbacks; }

void constants_init() {
    rspReciprocals[0] = 0xFFFF;
    for (uint64_t i = 1; i < 512; ++i)
        rspReciprocals[i] = static_cast<uint16_t>((((uint64_t{1} << 34) / (512 + i)) + 1) >> 8);

    constexpr uint64_t limit = (uint64_t{1} << 44) - 1;
    for (uint64_t i = 0; i < 512; ++i) {
        uint64_t a = (512 + i) >> (i & 1);
        // The largest b (at least 2^17) with a * b^2 within the limit: start just below the root
        // and step up as the exact definition does.
        uint64_t b = uint64_t{1} << 17;
        auto estimate = static_cast<uint64_t>(std::sqrt(static_cast<double>(limit) / static_cast<double>(a)));
        if (estimate > b + 2) b = estimate - 2;
        while (a * (b + 1) * (b + 1) <= limit) ++b;
        rspInverseSquareRoots[i] = static_cast<uint16_t>(b >> 1);
    }
}

bool run_task(uint8_t* rdram, const OSTask* task) {
    RspMicrocodeFunc microcode = rsp_callbacks.get_rsp_microcode != nullptr ? rsp_callbacks.get_rsp_microcode(task)
                                                                           : nullptr;
    if (microcode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }

    for (unsigned i = 0; i < 16; ++i) {
        uint32_t word = n64os::task_word(*task, i);
        std::memcpy(dmem + task_record_offset + 4 * i, &word, 4);
    }

    // Both memories keep bytes at b ^ 3 and the source is 8-byte aligned, so whole words copy as
    // they are.
    uint32_t source = (task->ucode_data & 0x00FFFFF8u) | 0x80000000u;
    if (!guest::is_valid_range(source, ucode_data_copy_size)) {
        std::fprintf(stderr, "RSP ucode data at 0x%08X lies outside guest memory\n", source);
        return false;
    }
    std::memcpy(dmem, rdram + guest::offset_of(source), ucode_data_copy_size);

    int32_t exit_reason = microcode(rdram, task->ucode);
    if (exit_reason != exit_reason_break) {
        std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type, exit_reason);
        return false;
    }
    return true;
}

}  // namespace recomp::rsp
