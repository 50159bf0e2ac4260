// Display lists through the interpreter as a graphics task brings them: the input's head is the
// task (microcode choice, microcode text and data addresses, list address and size, flags), the
// rest is guest memory.
//   head (big-endian words): choice, ucode, ucode_data, data_ptr, data_size, flags
//   choice < 12 sets that microcode family directly; otherwise the task's microcode is looked up
//   in guest memory as the renderer does (an unknown one falls back to the F3D encoding).
#include "fuzz_support.h"
#include "guest_run.h"

using namespace Prism;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 24;
    if (size < kHead) return 0;
    const uint32_t choice = fuzz_dl::be32(data);
    const uint32_t ucode = fuzz_dl::be32(data + 4);
    const uint32_t ucode_data = fuzz_dl::be32(data + 8);
    const uint32_t data_ptr = fuzz_dl::be32(data + 12);
    const uint32_t flags = fuzz_dl::be32(data + 20);

    fuzz_dl::GuestRun run(data + kHead, size - kHead);
    State& state = *run.state;
    Interpreter& interpreter = *run.interpreter;
    state.setExtendedRDRAM(flags & 1);
    if (choice < GBIUCodeCount) {
        interpreter.selectGBI(interpreter.gbiManager.getGBIForFamily(GBIUCode(choice), GBIFlags()));
    } else {
        interpreter.loadUCodeGBI(ucode, ucode_data, true);
    }
    const uint32_t start = data_ptr - 0x80000000u;
    if (DisplayList* dl = state.commandAt(start)) {
        interpreter.processDisplayLists(start, dl);
        state.spInterrupt();
    }
    // A second task on the same state, as the next frame would be.
    if (flags & 2) {
        interpreter.loadUCodeGBI(ucode, ucode_data, true);
        if (DisplayList* dl = state.commandAt(start)) interpreter.processDisplayLists(start, dl);
    }
    state.flush();
    return 0;
}
