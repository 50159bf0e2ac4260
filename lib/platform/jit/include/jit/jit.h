// Host code made at run time. Each object owns its code and frees it when destroyed.
#ifndef JIT_JIT_H
#define JIT_JIT_H

#include <cstdint>

namespace jit {

// A function that takes the caller's first two arguments as they are, sets the third to a value
// fixed when it is made, and continues in `target` (a tail call). The System V x86-64 calling
// convention.
class BoundCall {
public:
    BoundCall(const void* target, uint64_t third_argument);
    BoundCall(const BoundCall&) = delete;
    BoundCall& operator=(const BoundCall&) = delete;
    ~BoundCall();
    // Entry of the made function; null when code could not be made.
    const void* entry() const { return entry_; }

private:
    const void* entry_ = nullptr;
};

}  // namespace jit

#endif
