// Shared fixture of the OS-emulation tests: guest memory, a small table of translated test
// functions that game threads run, a bump allocator for guest records, and a clean bring-up and
// shutdown of the emulation around every test.
#ifndef N64OS_TESTS_OS_TEST_SUPPORT_H
#define N64OS_TESTS_OS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "recomp.h"

namespace n64os::testing {

// 512 MiB of guest memory (mapped once per process, zero-filled on demand).
uint8_t* guest_memory();

// Makes `function` the translated function at guest address `address` (in the runtime's function
// lookup) for game threads.
void register_function(int32_t address, recomp_func_t* function);
// The body game threads run: a fresh register record with sp and a0, then get_function(entry).
void test_thread_body(uint8_t* rdram, uint64_t entry, uint64_t stack_pointer, uint64_t argument);

// A game thread that idles forever (lowest priority), as the game's idle thread does.
void idle_entry(uint8_t* rdram, recomp_context* ctx);
inline constexpr int32_t idle_entry_address = static_cast<int32_t>(0x80000100u);

// A log that game threads append to and the test reads.
class EventLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Polls until `condition` holds; false after `timeout` of real time (only a failed test waits it out).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

class OsTest : public ::testing::Test {
public:
    // The running test (for translated test functions, which cannot capture).
    static OsTest* current() { return current_; }

    void SetUp() override;
    void TearDown() override;


    // Guest memory for a record of `size` bytes (zeroed, 16-byte aligned).
    int32_t alloc(uint32_t size);
    // A thread record plus a 16 KiB stack; returns the record.
    int32_t create_thread(int32_t id, int32_t entry_address, recomp_func_t* entry, int32_t priority,
                          int32_t argument = 0);
    // A message queue of `capacity` messages; returns the record.
    int32_t create_queue(int32_t capacity);
    // Creates and starts the idle thread (priority 0); called on the boot game thread.
    int32_t start_idle_thread();
    // Creates the boot game thread and starts it from the entry thread (the test's main thread),
    // as the game's entry code starts its first thread.
    int32_t run_boot(recomp_func_t* boot, int32_t priority = 10);
    // Ends every emulation thread (what the runtime's shutdown does).
    void shut_down();
    // Holds the emulation's clock for the rest of the test (call before starting the threads
    // that keep time); released after shutdown.
    void hold_time();

    uint8_t* rdram = nullptr;

private:
    static inline OsTest* current_ = nullptr;
    uint32_t next_free_ = 0;
    int32_t next_function_ = 0;
    bool shut_down_ = false;
    bool holds_time_ = false;
};

}  // namespace n64os::testing

#endif
