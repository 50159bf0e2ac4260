// A plain MIPS III interpreter for the tests: the reference the recompiler's output is held
// against. It decodes the raw words itself and shares nothing with the recompiler. Guest memory
// has the runtime's layout (0x80000000-based, words in host order, bytes at a ^ 3). Unordered
// float compares give the ordered results, as the recompiler's tables fold them.
#ifndef V64EZADID_TESTS_MIPS_INTERPRETER_H
#define V64EZADID_TESTS_MIPS_INTERPRETER_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace mips_reference {

struct State {
    uint64_t r[32] = {};
    uint64_t f[32] = {};  // 64-bit slots; FR clear: odd single n is the high half of slot n - 1
    bool fr = false;      // FR set: single n is the low half of slot n for every n
    uint64_t hi = 0, lo = 0;
    bool cond = false;
};

class Interpreter {
public:
    Interpreter(uint8_t* rdram, size_t size) : rdram_(rdram), size_(size) {}

    // Runs from `entry` until a return to `return_address` (set in ra first). Throws on an
    // instruction it does not know, a bad address or more than `max_steps` instructions.
    uint64_t run(State& state, uint32_t entry, uint32_t return_address = 0xFFFFFFF0u, uint64_t max_steps = 50'000'000);

    uint32_t load32(uint32_t addr) const;
    void store32(uint32_t addr, uint32_t value);
    uint8_t load8(uint32_t addr) const;
    void store8(uint32_t addr, uint8_t value);

private:
    uint8_t* host(uint32_t addr, size_t bytes) const;
    uint8_t* rdram_;
    size_t size_;
};

}  // namespace mips_reference

#endif
