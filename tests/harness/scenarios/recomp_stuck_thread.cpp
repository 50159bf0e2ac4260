// A game thread that never enters the OS again keeps writing guest memory through shutdown:
// the runtime must not unmap guest memory under it.
#include "harness.h"

#include <recomp/guest_memory.h>

#include <n64os/threads.h>

#include <chrono>
#include <thread>

namespace {

constexpr uint32_t thread_entry = 0x80000600u;
constexpr uint32_t thread_record = 0x80200000u;
constexpr uint32_t thread_stack_top = 0x80300000u;
constexpr uint32_t counter = 0x80200400u;

void stuck_thread(uint8_t* rdram, recomp_context*) {
    harness::note("[stuck] thread running");
    harness::finish();
    for (uint32_t n = 0;; ++n) {
        recomp::guest::store_u32(rdram, counter, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void stuck_entry(uint8_t* rdram, recomp_context*) {
    n64os::osCreateThread(rdram, static_cast<int32_t>(thread_record), 1, static_cast<int32_t>(thread_entry), 0,
                          static_cast<int32_t>(thread_stack_top), 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_record));
}

}  // namespace

HARNESS_SCENARIO(recomp_stuck_thread) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, stuck_entry}, {thread_entry, stuck_thread}};
    s.after_shutdown = [](recomp::StartResult result) {
        // The thread is still writing; give it time to hit unmapped memory if it were unmapped.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        harness::note("[stuck] survived shutdown");
        return result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}
