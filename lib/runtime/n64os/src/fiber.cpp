#include "fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef N64OS_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef N64OS_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

#if !defined(__x86_64__)
#error "the fiber switch is written for x86-64"
#endif

extern "C" {
// Saves the running context's registers on its stack, stores its stack pointer at *save_sp and
// continues on the stack at new_sp.
void n64os_fiber_switch(void** save_sp, void* new_sp);
// First code of a new fiber: calls r12(rbx) on the fresh stack.
void n64os_fiber_trampoline();
}

// The frame a switch leaves on a stack, from the stack pointer up: the MXCSR and the x87 control
// word, r15, r14, r13, r12, rbx, rbp, the return address.
asm(R"(
    .text
    .globl n64os_fiber_switch
    .type n64os_fiber_switch, @function
    .p2align 4
n64os_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size n64os_fiber_switch, .-n64os_fiber_switch

    .globl n64os_fiber_trampoline
    .type n64os_fiber_trampoline, @function
    .p2align 4
n64os_fiber_trampoline:
    .cfi_startproc
    .cfi_undefined rip
    movq %rbx, %rdi
    callq *%r12
    ud2
    .cfi_endproc
    .size n64os_fiber_trampoline, .-n64os_fiber_trampoline
)");

namespace n64os::detail {

namespace {
// The switch in progress on this host thread: read by the context that lands.
thread_local Fiber* switch_from = nullptr;
thread_local Fiber* switch_to_target = nullptr;

constexpr uint32_t default_mxcsr = 0x1F80;    // all exceptions masked, round to nearest
constexpr uint16_t default_x87_control = 0x037F;
}  // namespace

Fiber::Fiber() {
#ifdef N64OS_FIBER_TSAN
    tsan_fiber_ = __tsan_get_current_fiber();
#endif
}

Fiber::Fiber(Entry entry, void* argument, size_t stack_size) : entry_(entry), argument_(argument) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    stack_size_ = (stack_size + page - 1) / page * page;
    mapping_size_ = stack_size_ + page;
    void* p = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // The lowest page stays unmapped in effect: an overflow faults instead of writing below.
    if (mprotect(p, page, PROT_NONE) != 0) {
        munmap(p, mapping_size_);
        throw std::bad_alloc();
    }
    mapping_ = p;
    stack_bottom_ = static_cast<char*>(p) + page;

    const uintptr_t top = (reinterpret_cast<uintptr_t>(stack_bottom_) + stack_size_) & ~uintptr_t{15};
    // Eight words the switch pops; after its return the stack pointer is 16-byte aligned, as the
    // trampoline's call needs.
    auto* frame = reinterpret_cast<uint64_t*>(top - 80);
    frame[0] = uint64_t{default_mxcsr} | (uint64_t{default_x87_control} << 32);
    frame[1] = 0;  // r15
    frame[2] = 0;  // r14
    frame[3] = 0;  // r13
    frame[4] = reinterpret_cast<uint64_t>(&Fiber::start);
    frame[5] = reinterpret_cast<uint64_t>(this);
    frame[6] = 0;  // rbp: frame-pointer walks end here
    frame[7] = reinterpret_cast<uint64_t>(&n64os_fiber_trampoline);
    saved_sp_ = frame;
#ifdef N64OS_FIBER_TSAN
    tsan_fiber_ = __tsan_create_fiber(0);
    owns_tsan_fiber_ = true;
#endif
}

Fiber::~Fiber() {
#ifdef N64OS_FIBER_TSAN
    if (owns_tsan_fiber_) __tsan_destroy_fiber(tsan_fiber_);
#endif
    if (mapping_ == nullptr) return;
#ifdef N64OS_FIBER_ASAN
    // Frames that never returned leave their red zones poisoned; the addresses may be mapped again.
    __asan_unpoison_memory_region(stack_bottom_, stack_size_);
#endif
    munmap(mapping_, mapping_size_);
}

void Fiber::switch_to(Fiber& from, Fiber& to) { enter(from, to, false); }

void Fiber::finish(Fiber& from, Fiber& to) {
    enter(from, to, true);
    std::abort();
}

void Fiber::enter(Fiber& from, Fiber& to, [[maybe_unused]] bool ending) {
    switch_from = &from;
    switch_to_target = &to;
#ifdef N64OS_FIBER_ASAN
    __sanitizer_start_switch_fiber(ending ? nullptr : &from.asan_fake_stack_, to.stack_bottom_, to.stack_size_);
#endif
#ifdef N64OS_FIBER_TSAN
    __tsan_switch_to_fiber(to.tsan_fiber_, 0);
#endif
    n64os_fiber_switch(&from.saved_sp_, to.saved_sp_);
    land();
}

void Fiber::land() {
#ifdef N64OS_FIBER_ASAN
    Fiber* self = switch_to_target;
    Fiber* from = switch_from;
    const void* from_bottom = nullptr;
    size_t from_size = 0;
    __sanitizer_finish_switch_fiber(self->asan_fake_stack_, &from_bottom, &from_size);
    self->asan_fake_stack_ = nullptr;
    // A host thread's own stack becomes known the first time it is left.
    if (from->mapping_ == nullptr) {
        from->stack_bottom_ = from_bottom;
        from->stack_size_ = from_size;
    }
#endif
}

void Fiber::start(void* self) {
    land();
    Fiber* fiber = static_cast<Fiber*>(self);
    fiber->entry_(fiber->argument_);
    // An entry must end by switching away for good.
    std::abort();
}

}  // namespace n64os::detail
