// Video-interface registers as the game writes them, unchecked: each input is a run of retraces
// (fourteen registers each, the early-present switch in the first byte) over a small guest memory.
// The screen update must size, address and copy the shown image without leaving guest memory.
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static constexpr uint32_t MemorySize = 1u << 20;
    static std::vector<uint8_t> rdram(MemorySize, 0x5A);
    uint32_t mi = 0;
    Prism::State state(rdram.data(), MemorySize, &mi, nullptr);
    constexpr size_t Record = 1 + sizeof(Prism::VI);
    for (size_t at = 0; at + Record <= size && at < 64 * Record; at += Record) {
        Prism::VI vi;
        std::memcpy(&vi, data + at + 1, sizeof(vi));
        // Keep the registers within a range that reaches this guest memory now and then.
        vi.origin &= 0x1FFFFF;
        state.updateScreen(vi, (data[at] & 1) != 0);
        const Prism::Present &p = state.presentQueue().previous();
        if (p.fbBytes.size() > MemorySize + 8) __builtin_trap();
        (void)vi.fbSize();
        (void)vi.compatibleWith(state.viHistory.top().vi);
    }
    return 0;
}
