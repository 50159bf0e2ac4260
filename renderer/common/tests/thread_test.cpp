/*
 * Checks that a thread's name reads back through pthreads, cut to 15 characters when too long, and
 * that a millisecond sleep lasts its full time although signals interrupt it.
 */
#include "prism/common/thread.h"
#include "prism/common/timer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace Prism {
namespace {

std::string currentThreadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

TEST(ThreadTest, NamesTheCallingThread) {
    std::thread([] {
        Thread::setCurrentThreadName("Prism Workload");
        EXPECT_EQ(currentThreadName(), "Prism Workload");
        // Longer names keep their first 15 characters instead of failing silently.
        Thread::setCurrentThreadName("Prism Very Long Thread Name");
        EXPECT_EQ(currentThreadName(), "Prism Very Long");
        Thread::setCurrentThreadPriority(Thread::Priority::Lowest);
    }).join();
}

void ignoreSignal(int) {}

TEST(ThreadTest, SleepResumesAfterSignals) {
    Thread::sleepMilliseconds(0);
    struct sigaction action {};
    struct sigaction previous {};
    // The handler does nothing but must exist: SIGUSR1 ends the process by default, and an ignored
    // signal would not interrupt the sleep.
    action.sa_handler = ignoreSignal;
    sigaction(SIGUSR1, &action, &previous);

    std::atomic<bool> started = false;
    int64_t slept = 0;
    std::thread sleeper([&] {
        started = true;
        ElapsedTimer timer;
        Thread::sleepMilliseconds(60);
        slept = timer.elapsedMicroseconds();
    });
    while (!started) {
    }
    // Five signals about 5 ms apart, the last near 25 ms, are meant to land inside the 60 ms
    // sleep.
    for (int i = 0; i < 5; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(sleeper.native_handle(), SIGUSR1);
    }
    sleeper.join();
    // Restored only after the join, when no more signals are sent.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(slept, 60000);
}

} // namespace
} // namespace Prism
