#include <jit/code.h>

namespace jit {

asmjit::JitRuntime& shared_runtime() {
    // Made on first use and never destroyed: code it made may run until the process ends.
    // Code is written through one mapping and run from another, so no page is ever writable and
    // executable at once: code from mods cannot be patched from data it writes.
    static asmjit::JitRuntime* const rt = [] {
        asmjit::JitAllocator::CreateParams params{};
        params.options = asmjit::JitAllocatorOptions::kUseDualMapping;
        return new asmjit::JitRuntime(&params);
    }();
    return *rt;
}

const asmjit::Environment& host_environment() { return shared_runtime().environment(); }

std::unique_ptr<Code> Code::make(asmjit::CodeHolder& holder, std::string& error) {
    void* base = nullptr;
    if (asmjit::Error err = shared_runtime().add(&base, &holder); err != asmjit::kErrorOk) {
        error = asmjit::DebugUtils::errorAsString(err);
        return nullptr;
    }
    return std::unique_ptr<Code>(new Code(base, holder.codeSize()));
}

Code::~Code() {
    if (base_ != nullptr) shared_runtime().release(base_);
}

}  // namespace jit
