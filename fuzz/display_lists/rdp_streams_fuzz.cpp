// Raw RDP command streams: the head gives up to four (start, end) ranges, the rest is guest memory.
#include "fuzz_support.h"
#include "guest_run.h"

using namespace Prism;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 32;
    if (size < kHead) return 0;
    fuzz_dl::GuestRun run(data + kHead, size - kHead);
    State& state = *run.state;
    for (int r = 0; r < 4; ++r) {
        // Offsets as the DP registers hold them; the driver accepts only 8-byte aligned ranges.
        const uint32_t start = fuzz_dl::be32(data + 8 * r) & ~7u;
        const uint32_t end = fuzz_dl::be32(data + 8 * r + 4) & ~7u;
        if (end < start) continue;
        DisplayList* begin = state.commandAt(start);
        if (begin == nullptr) continue;
        auto* finish = reinterpret_cast<DisplayList*>(run.rdram.data() + std::min<size_t>(end, run.rdram.size()));
        run.interpreter->processRDPLists(start, begin, finish);
    }
    state.flush();
    return 0;
}
