// Execution contexts that share one host thread, each on a stack of its own. A switch saves
// the callee-saved registers and the floating-point control words on the running stack and
// loads those of the target: a hand-over between game threads costs no system call and no
// wake-up by the host's scheduler, however busy the host is.
#ifndef N64OS_FIBER_H
#define N64OS_FIBER_H

#include <cstddef>

// Which sanitizers the build has (gcc and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define N64OS_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define N64OS_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define N64OS_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define N64OS_FIBER_TSAN 1
#endif
#endif

namespace n64os::detail {

class Fiber {
public:
    using Entry = void (*)(void* argument);

    // Stacks are reserved, not committed: pages are taken as the fiber touches them. Sanitizer
    // builds have frames several times as large.
#if defined(N64OS_FIBER_ASAN) || defined(N64OS_FIBER_TSAN)
    static constexpr size_t default_stack_size = size_t{16} << 20;
#else
    static constexpr size_t default_stack_size = size_t{8} << 20;
#endif

    // The calling host thread's own context; it is entered by switching back to it.
    Fiber();
    // A new context that runs `entry(argument)` when first switched to. `entry` must never return:
    // it ends by `finish`. Throws std::bad_alloc when no stack can be mapped.
    Fiber(Entry entry, void* argument, size_t stack_size = default_stack_size);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs `to` on the calling host thread; returns when some context switches back to `from`,
    // which must be the one running.
    static void switch_to(Fiber& from, Fiber& to);
    // Like switch_to, for a context that has ended: `from` is never resumed, and its stack may be
    // freed once `to` runs.
    [[noreturn]] static void finish(Fiber& from, Fiber& to);

    // The lowest address of the stack (guard page excluded); null for a host thread's context.
    const void* stack_bottom() const { return stack_bottom_; }
    size_t stack_size() const { return stack_size_; }

private:
    static void enter(Fiber& from, Fiber& to, bool ending);
    static void land();
    [[noreturn]] static void start(void* self);

    void* saved_sp_ = nullptr;
    void* mapping_ = nullptr;
    size_t mapping_size_ = 0;
    const void* stack_bottom_ = nullptr;
    size_t stack_size_ = 0;
    Entry entry_ = nullptr;
    void* argument_ = nullptr;
    // Sanitizer state: the fake stack of a context switched away from, and the thread
    // sanitizer's fiber.
#ifdef N64OS_FIBER_ASAN
    void* asan_fake_stack_ = nullptr;
#endif
#ifdef N64OS_FIBER_TSAN
    void* tsan_fiber_ = nullptr;
    bool owns_tsan_fiber_ = false;
#endif
};

}  // namespace n64os::detail

#endif
