/*
 * Brings the emulation up and down around each test and gives its game threads host functions to
 * run. Creating a thread files a host function under a guest address; once the thread runs, its
 * body looks that address up and calls the function with fresh registers. The guest mapping
 * outlives single tests, so set-up clears the heap range and rewinds the allocator before anything
 * is created.
 */
#include "os_test_support.h"

#include <sys/mman.h>

#include <stdexcept>
#include <thread>

#include "n64os/events.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"
#include "n64os/timers.h"
#include "recomp/guest_memory.h"
#include "recomp/overlays.h"

namespace n64os::testing {

namespace {
// Registrations happen while game threads look functions up (a test creates threads from game
// threads); the runtime's lookup itself expects its writes before the game runs.
std::mutex functions_mutex;
constexpr uint32_t heap_start = 0x80100000u;
constexpr uint32_t heap_size = 0x00400000u;
}  // namespace

uint8_t* guest_memory() {
    // The static initialiser runs once even when several threads arrive together; a throw leaves
    // it unset, so a later call tries again.
    static uint8_t* memory = [] {
        void* p = mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map guest memory for the tests");
        return static_cast<uint8_t*>(p);
    }();
    return memory;
}

void register_function(int32_t address, recomp_func_t* function) {
    std::lock_guard lock(functions_mutex);
    recomp::overlays::add_loaded_function(address, function);
}

void test_thread_body(uint8_t* rdram, uint64_t entry, uint64_t stack_pointer, uint64_t argument) {
    recomp_func_t* function;
    {
        // The lock covers the lookup alone. The function may create threads itself, which takes
        // this non-recursive mutex again, or block for a long time.
        std::lock_guard lock(functions_mutex);
        function = get_function(static_cast<int32_t>(entry));
    }
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = stack_pointer;
    ctx.r4 = argument;
    function(rdram, &ctx);
}

void idle_entry(uint8_t* rdram, recomp_context*) { n64os::pause_self(rdram); }

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so even a zero timeout checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void OsTest::SetUp() {
    current_ = this;
    rdram = guest_memory();
    recomp::guest::fill_guest(rdram, heap_start, 0, heap_size);
    next_free_ = heap_start;
    next_function_ = static_cast<int32_t>(0x80000200u);
    n64os::reset_for_restart();
    n64os::set_thread_body(test_thread_body);
    n64os::set_entrypoint_thread();
    n64os::init_thread_cleanup();
    register_function(idle_entry_address, idle_entry);
}

void OsTest::TearDown() {
    // Game threads may still use current() and the held clock, so both stay in place until the
    // threads have been shut down.
    shut_down();
    if (holds_time_) n64os::release_clock();
    current_ = nullptr;
}

void OsTest::hold_time() {
    n64os::hold_clock();
    holds_time_ = true;
}

void OsTest::shut_down() {
    // A test may shut down early; TearDown's own call then does nothing.
    if (shut_down_) return;
    shut_down_ = true;
    n64os::request_exit();
    n64os::signal_graphics_shutdown_ready();
    EXPECT_TRUE(n64os::join_thread_cleaner_thread(std::chrono::seconds(5)));
    n64os::join_event_threads();
    n64os::reset_for_restart();
}

int32_t OsTest::alloc(uint32_t size) {
    uint32_t address = next_free_;
    // Rounds up to a multiple of 16: 4 bytes take 16, 24 take 32, and 0x1B0 stays as it is. A
    // block may end exactly at the heap's end.
    next_free_ += (size + 15u) & ~15u;
    if (next_free_ > heap_start + heap_size) throw std::runtime_error("test guest heap exhausted");
    return static_cast<int32_t>(address);
}

int32_t OsTest::create_thread(int32_t id, int32_t entry_address, recomp_func_t* entry, int32_t priority,
                              int32_t argument) {
    // Address 0 asks for a fresh one: 0x80000200 first, then 0x80000204, and so on.
    if (entry_address == 0) {
        entry_address = next_function_;
        next_function_ += 4;
    }
    register_function(entry_address, entry);
    int32_t record = alloc(0x1B0);
    int32_t stack = alloc(0x4000);
    // The stack grows downwards, so the thread gets the address just past its block.
    n64os::osCreateThread(rdram, record, id, entry_address, argument, stack + 0x4000, priority);
    return record;
}

int32_t OsTest::create_queue(int32_t capacity) {
    int32_t record = alloc(24);
    // The 4 extra bytes give a queue of capacity 0 a block of its own; alloc(0) would return the
    // address that the next allocation gets too.
    int32_t messages = alloc(static_cast<uint32_t>(capacity) * 4 + 4);
    n64os::osCreateMesgQueue(rdram, record, messages, capacity);
    return record;
}

int32_t OsTest::start_idle_thread() {
    int32_t idle = create_thread(1, idle_entry_address, idle_entry, 0);
    n64os::osStartThread(rdram, idle);
    return idle;
}

}  // namespace n64os::testing

namespace n64os::testing {
int32_t OsTest::run_boot(recomp_func_t* boot, int32_t priority) {
    int32_t record = create_thread(2, 0, boot, priority);
    n64os::osStartThread(rdram, record);
    return record;
}
}  // namespace n64os::testing
