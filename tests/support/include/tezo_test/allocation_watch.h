// The largest single heap allocation since the last reset, seen through the address sanitizer's
// allocation hooks (which see the C allocations of libraries too). Without the address sanitizer
// nothing is watched and the figure stays 0.
#ifndef TEZO_TEST_ALLOCATION_WATCH_H
#define TEZO_TEST_ALLOCATION_WATCH_H

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime has them; GCC ships no header for them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace tezo_test {

inline std::atomic<size_t> largest_allocation{0};

inline void reset_largest_allocation() {
#if defined(__SANITIZE_ADDRESS__)
    static const int installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, size_t size) {
            size_t seen = largest_allocation.load(std::memory_order_relaxed);
            while (size > seen && !largest_allocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
            }
        },
        [](const volatile void*) {});
    (void)installed;
#endif
    largest_allocation = 0;
}

}  // namespace tezo_test

#endif
