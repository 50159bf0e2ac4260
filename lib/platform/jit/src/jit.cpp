#include <jit/jit.h>

#include <asmjit/x86.h>

#include <cstdio>

namespace jit {

asmjit::JitRuntime& shared_runtime();

BoundCall::BoundCall(const void* target, uint64_t third_argument) {
    using namespace asmjit;
    CodeHolder code;
    code.init(shared_runtime().environment());
    x86::Assembler a(&code);
    a.mov(x86::rdx, third_argument);
    a.mov(x86::rax, reinterpret_cast<uint64_t>(target));
    a.jmp(x86::rax);
    void* fn = nullptr;
    if (Error err = shared_runtime().add(&fn, &code); err != kErrorOk) {
        std::fprintf(stderr, "Could not make a bound call: %s\n", DebugUtils::errorAsString(err));
        return;
    }
    entry_ = fn;
}

BoundCall::~BoundCall() {
    if (entry_ != nullptr) shared_runtime().release(const_cast<void*>(entry_));
}

}  // namespace jit
