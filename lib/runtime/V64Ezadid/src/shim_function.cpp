/*
 * Binds a function and a 64-bit value into a jit::BoundCall and exposes its entry as a
 * recomp_func_t pointer.
 */
#include <v64ezadid/context.h>

#include <jit/jit.h>

namespace V64Ezadid {

ShimFunction::ShimFunction(ShimTarget function, uint64_t value)
    : code_(std::make_unique<jit::BoundCall>(reinterpret_cast<const void*>(function), value)),
      func_(reinterpret_cast<recomp_func_t*>(const_cast<void*>(code_->entry()))) {}

ShimFunction::~ShimFunction() = default;

}  // namespace V64Ezadid
