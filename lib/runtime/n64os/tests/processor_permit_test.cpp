// The processor permit of a game thread: the spin window it learns from its waits, the budget
// of spinning waiters, and posts that are never lost however the wait ends.
#include "processor_permit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace n64os::detail {
namespace {

// A clock the test moves: a spinning waiter never times out unless the test says so. Its reads
// are counted: a waiter that has read it twice has started its wait and spins.
std::atomic<int64_t> fake_now{0};
std::atomic<int> clock_reads{0};
std::atomic<int64_t> last_read{0};
int64_t fake_clock() {
    clock_reads.fetch_add(1);
    const int64_t now = fake_now.load();
    last_read = now;
    return now;
}
void wait_until_spinning(int reads_before) {
    while (clock_reads.load() < reads_before + 2) std::this_thread::yield();
}
constexpr int64_t us = 1'000;
// Moves the clock to `to` as it moves for a spinner that keeps its core: in steps shorter than
// the gap that means the host took the core, each one seen by the spinner.
void advance_while_spinning(int64_t to) {
    for (int64_t t = fake_now.load() + 40 * us; t < to; t += 40 * us) {
        fake_now = t;
        while (last_read.load() != t) std::this_thread::yield();
    }
    fake_now = to;
}

template <typename Condition>
void wait_until(Condition condition) {
    while (!condition()) std::this_thread::yield();
}

// How one wait ends: posted while the waiter spins, or after it stopped spinning (its window ran
// out) and sleeps in the kernel. `at` is the clock when the post comes, from the wait's start.
enum class Ends { WhileSpinning, AfterSleeping };
struct Step {
    Ends ends;
    int64_t at;
    int times;
    int64_t window_after;
};

TEST(ProcessorPermitTest, TheSpinWindowFollowsTheWaits) {
    SpinBudget budget(1);
    ProcessorPermit permit(budget, fake_clock);
    // A new thread spins for up to 200 us.
    ASSERT_EQ(permit.spin_window_ns(), 200 * us);
    const Step steps[] = {
        // A chain of quick hand-overs: the window closes in on twice the waits.
        {Ends::WhileSpinning, 10 * us, 12, 56'260},
        // One frame-long wait does not undo them.
        {Ends::AfterSleeping, 16'000 * us, 1, 249'226},
        {Ends::WhileSpinning, 10 * us, 3, 173'566},
        // Waiting for frames, the thread sleeps almost at once.
        {Ends::AfterSleeping, 16'000 * us, 2, ProcessorPermit::shortest_spin_ns},
        // Until its waits come back within the longest window: then it spins again.
        {Ends::AfterSleeping, 160 * us, 6, ProcessorPermit::shortest_spin_ns},
        {Ends::AfterSleeping, 160 * us, 1, 393'786},
        {Ends::WhileSpinning, 160 * us, 1, 384'564},
    };
    int n = 0;
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            SCOPED_TRACE(testing::Message() << "step " << n << ", wait " << i);
            const int64_t start = fake_now.load();
            const int64_t window = permit.spin_window_ns();
            const int reads = clock_reads.load();
            std::thread waiter([&] { permit.wait(); });
            wait_until_spinning(reads);
            EXPECT_EQ(budget.spinning(), 1);
            if (step.ends == Ends::AfterSleeping) {
                ASSERT_GT(step.at, window);
                fake_now = start + window;
                wait_until([&] { return permit.owner_sleeps(); });
                EXPECT_EQ(budget.spinning(), 0);
            }
            if (step.ends == Ends::WhileSpinning) {
                advance_while_spinning(start + step.at);
            } else {
                fake_now = start + step.at;
            }
            permit.post();
            waiter.join();
        }
        EXPECT_EQ(permit.spin_window_ns(), step.window_after) << "step " << n;
        ++n;
    }
}

// A spinner that loses its core (the clock jumps between two of its readings, within its window)
// sleeps, and spins no more until a run of short waits brings its mean back.
TEST(ProcessorPermitTest, ASpinnerThatLosesItsCoreStopsSpinning) {
    SpinBudget budget(1);
    ProcessorPermit permit(budget, fake_clock);
    const int64_t window = permit.spin_window_ns();
    ASSERT_GT(window, ProcessorPermit::descheduled_gap_ns);
    int64_t start = fake_now.load();
    int reads = clock_reads.load();
    std::thread waiter([&] { permit.wait(); });
    wait_until_spinning(reads);
    fake_now = start + ProcessorPermit::descheduled_gap_ns;
    wait_until([&] { return permit.owner_sleeps(); });
    EXPECT_EQ(budget.spinning(), 0);
    // Posted soon after, as a chain of quick hand-overs would: still no spinning.
    fake_now = start + ProcessorPermit::descheduled_gap_ns + 10 * us;
    permit.post();
    waiter.join();
    EXPECT_EQ(permit.spin_window_ns(), ProcessorPermit::shortest_spin_ns);
    // Eleven quick waits later it spins again.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(permit.spin_window_ns(), ProcessorPermit::shortest_spin_ns);
        start = fake_now.load();
        reads = clock_reads.load();
        std::thread quick([&] { permit.wait(); });
        wait_until_spinning(reads);
        fake_now = start + ProcessorPermit::shortest_spin_ns;
        wait_until([&] { return permit.owner_sleeps(); });
        fake_now = start + 10 * us;
        permit.post();
        quick.join();
    }
    EXPECT_EQ(permit.spin_window_ns(), 383'706);
}

TEST(ProcessorPermitTest, APostBeforeTheWaitIsTakenAtOnce) {
    SpinBudget budget(1);
    ProcessorPermit permit(budget, fake_clock);
    permit.post();
    permit.post();
    // The clock stands still: a wait that spun for its permit would never end.
    const int64_t window = permit.spin_window_ns();
    permit.wait();
    permit.wait();
    EXPECT_EQ(permit.spin_window_ns(), window);
    EXPECT_FALSE(permit.owner_sleeps());
}

TEST(ProcessorPermitTest, AWaiterBeyondTheBudgetSleepsAtOnce) {
    SpinBudget budget(1);
    {
        ProcessorPermit spinner(budget, fake_clock), sleeper(budget, fake_clock);
        const int reads = clock_reads.load();
        std::thread first([&] { spinner.wait(); });
        wait_until_spinning(reads);
        // The clock stands still, so only a waiter that does not spin can reach its sleep.
        std::thread second([&] { sleeper.wait(); });
        wait_until([&] { return sleeper.owner_sleeps(); });
        EXPECT_EQ(budget.spinning(), 1);
        EXPECT_FALSE(spinner.owner_sleeps());
        sleeper.post();
        second.join();
        spinner.post();
        first.join();
        // Caught spinning, the first keeps its place while its thread runs.
        EXPECT_EQ(budget.spinning(), 1);
    }
    // A permit that goes gives its place back.
    EXPECT_EQ(budget.spinning(), 0);
}

// Two threads hand one turn back and forth on the real clock and the shared budget, with their
// waits ending every way there is: no post is lost and only the holder of the turn touches it.
TEST(ProcessorPermitTest, TurnsHandedBackAndForthAreNeverLost) {
    ProcessorPermit mine, theirs;
    int turn_count = 0;  // touched only by the thread whose turn it is
    constexpr int rounds = 20'000;
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            theirs.wait();
            ++turn_count;
            mine.post();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // Now and then the other side outlasts a short spin.
        if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++turn_count;
        theirs.post();
        mine.wait();
    }
    other.join();
    EXPECT_EQ(turn_count, 2 * rounds);
}

}  // namespace
}  // namespace n64os::detail
