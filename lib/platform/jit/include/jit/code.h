// Executable memory for code assembled with asmjit's x86-64 assembler. The generators that
// assemble code use asmjit's assembler directly; making it executable, finding its labels and
// freeing it go through here.
#ifndef JIT_CODE_H
#define JIT_CODE_H

#include <asmjit/x86.h>

#include <cstddef>
#include <memory>
#include <string>

namespace jit {

// The host's code environment, for a CodeHolder's init.
const asmjit::Environment& host_environment();

class Code {
public:
    // Copies the assembled code of `holder` into executable memory; null with `error` set when
    // it could not (an unbound label, no memory).
    static std::unique_ptr<Code> make(asmjit::CodeHolder& holder, std::string& error);
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code();

    void* base() const { return base_; }
    size_t size() const { return size_; }
    // Address of a bound label of the holder the code was made from.
    void* address_of(const asmjit::CodeHolder& holder, const asmjit::Label& label) const {
        return static_cast<char*>(base_) + holder.labelOffsetFromBase(label);
    }

private:
    Code(void* base, size_t size) : base_(base), size_(size) {}
    void* base_ = nullptr;
    size_t size_ = 0;
};

}  // namespace jit

#endif
