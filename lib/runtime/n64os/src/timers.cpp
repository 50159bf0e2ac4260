#include "n64os/timers.h"

#include <sys/prctl.h>

#include <atomic>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include "blocking_queue.h"
#include "clock_internal.h"
#include "guest_records.h"
#include "lifecycle_internal.h"
#include "timers_internal.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/threads.h"

namespace n64os {

namespace {

namespace tr = guest::timer_record;

constexpr uint64_t never = std::numeric_limits<uint64_t>::max();

const clock::time_point& start_time() {
    static const clock::time_point start = clock::now();
    return start;
}
// Fix the epoch while static data is initialised, before main runs.
[[maybe_unused]] const clock::time_point& start_at_static_init = start_time();

std::atomic<uint64_t> ostime_offset{0};

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > never - b ? never : a + b; }

uint64_t ticks_now() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start_time()).count();
    return nanoseconds_to_ticks(ns < 0 ? 0 : static_cast<uint64_t>(ns));
}

// The time point of an expiry in ticks; false when it lies beyond the clock's range (never).
bool expiry_time_point(uint64_t ticks, clock::time_point& out) {
    uint64_t us = ticks_to_microseconds(ticks);
    auto room = std::chrono::duration_cast<std::chrono::microseconds>(clock::time_point::max() - start_time()).count();
    if (ticks == never || us >= static_cast<uint64_t>(room)) return false;
    out = start_time() + std::chrono::microseconds(static_cast<int64_t>(us));
    return true;
}

struct ArmedTimer {
    uint64_t expiry = 0;
    uint64_t interval = 0;
    int32_t queue = 0;
    int32_t message = 0;
};

struct AddTimerAction {
    int32_t timer;
    ArmedTimer setting;
};
struct RemoveTimerAction {
    int32_t timer;
};
// The held clock moved: look at the earliest expiry again.
struct ClockMovedAction {};
using TimerAction = std::variant<AddTimerAction, RemoveTimerAction, ClockMovedAction>;

// Never destroyed: an exit() from another thread must not meet a joinable thread, nor destroy the
// queue the Timer Thread is waiting on.
detail::BlockingQueue<TimerAction>& timer_actions = *new detail::BlockingQueue<TimerAction>;
std::thread& timer_thread = *new std::thread;
std::atomic<size_t> armed_count{0};

// The Timer Thread's own state. The ordering key (expiry, address) is held here, never read back
// from guest memory, so the game rewriting a record cannot disturb the set.
class ActiveTimers {
public:
    void apply(const TimerAction& action) {
        if (auto* add = std::get_if<AddTimerAction>(&action)) {
            remove(add->timer);
            timers_[add->timer] = add->setting;
            order_.insert({add->setting.expiry, static_cast<uint32_t>(add->timer)});
        } else if (auto* stop = std::get_if<RemoveTimerAction>(&action)) {
            remove(stop->timer);
        }
        armed_count.store(timers_.size());
    }
    bool empty() const { return order_.empty(); }
    int32_t earliest() const { return static_cast<int32_t>(order_.begin()->second); }
    const ArmedTimer& get(int32_t timer) const { return timers_.at(timer); }

    void fire(int32_t timer) {
        ArmedTimer t = timers_.at(timer);
        remove(timer);
        enqueue_external_message_src(t.queue, t.message, false, EventMessageSource::Timer);
        if (t.interval != 0) {
            // Periodic timers are re-armed from the firing time.
            t.expiry = saturating_add(ticks_now(), t.interval);
            timers_[timer] = t;
            order_.insert({t.expiry, static_cast<uint32_t>(timer)});
        }
        armed_count.store(timers_.size());
    }

private:
    void remove(int32_t timer) {
        auto it = timers_.find(timer);
        if (it == timers_.end()) return;
        order_.erase({it->second.expiry, static_cast<uint32_t>(timer)});
        timers_.erase(it);
    }

    std::map<int32_t, ArmedTimer> timers_;
    std::set<std::pair<uint64_t, uint32_t>> order_;
};

void timer_thread_main() {
    set_native_thread_name("Timer Thread");
    detail::use_precise_sleeps();
    set_native_thread_priority(ThreadPriority::VeryHigh);
    ActiveTimers active;
    while (!exit_requested()) {
        while (auto action = timer_actions.try_pop()) active.apply(*action);

        clock::time_point deadline;
        if (active.empty() || !expiry_time_point(active.get(active.earliest()).expiry, deadline)) {
            // Nothing armed that can ever expire: sleep until told otherwise.
            if (auto action = timer_actions.wait_pop()) active.apply(*action);
            continue;
        }
        auto remaining = deadline - clock::now();
        if (remaining >= std::chrono::microseconds(1) && clock_is_held()) {
            // Held time moves only when a test advances it, and that wakes this thread.
            if (auto action = timer_actions.wait_pop()) active.apply(*action);
            continue;
        }
        if (remaining >= std::chrono::microseconds(1)) {
            if (auto action = timer_actions.wait_pop_for(remaining)) {
                active.apply(*action);
                continue;
            }
            if (exit_requested()) break;
            // Woken early without an action (spurious): check the time again.
            if (clock::now() < deadline) continue;
        }
        active.fire(active.earliest());
    }
}

}  // namespace

uint64_t nanoseconds_to_ticks(uint64_t nanoseconds) {
    uint64_t us = nanoseconds / 1000;
    if (us > never / 46875) return never;
    return us * 46875 / 1000;
}

uint64_t ticks_to_microseconds(uint64_t ticks) {
    // ticks * 1000 / 46875 without the intermediate overflow.
    return ticks / 46875 * 1000 + ticks % 46875 * 1000 / 46875;
}

clock::time_point get_start() { return start_time(); }
std::chrono::nanoseconds time_since_start() { return clock::now() - start_time(); }
uint32_t get_speed_multiplier() { return 1; }

uint32_t osGetCount() { return static_cast<uint32_t>(ticks_now()); }
void osSetCount(uint32_t) {}
OSTime osGetTime() { return ticks_now() - ostime_offset.load(); }
void osSetTime(OSTime time) { ostime_offset.store(ticks_now() - time); }

int32_t osSetTimer(uint8_t* rdram, int32_t timer, OSTime countdown, OSTime interval, int32_t queue, int32_t message) {
    uint64_t expiry = saturating_add(ticks_now(), countdown != 0 ? countdown : interval);
    detail::arm_timer_at(rdram, timer, expiry, interval, queue, message);
    return 0;
}

void detail::arm_timer_at(uint8_t* rdram, int32_t timer, uint64_t expiry, uint64_t interval, int32_t queue,
                          int32_t message) {
    guest::store_u64(rdram, guest::field(timer, tr::interval), interval);
    guest::store_u64(rdram, guest::field(timer, tr::value), expiry);
    guest::store_s32(rdram, guest::field(timer, tr::queue), queue);
    guest::store_s32(rdram, guest::field(timer, tr::message), message);
    timer_actions.push(AddTimerAction{timer, {expiry, interval, queue, message}});
}

int32_t osStopTimer(uint8_t*, int32_t timer) {
    timer_actions.push(RemoveTimerAction{timer});
    return 0;
}

void init_timers(uint8_t*) {
    if (!timer_thread.joinable()) timer_thread = std::thread(timer_thread_main);
}

size_t active_timer_count() { return armed_count.load(); }

void sleep_milliseconds(uint64_t milliseconds) {
    if (milliseconds == 0) return;
    sleep_until(clock::now() + std::chrono::milliseconds(milliseconds));
}

void sleep_until(clock::time_point deadline) {
    // An absolute sleep on the monotonic clock (the clock steady_clock reads): no drift from
    // computing the remaining time, and an interrupted sleep simply resumes.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    if (ns <= 0) return;
    timespec target{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock::now() < deadline) {
        if (clock_is_held()) {
            if (!detail::wait_on_held_clock(deadline)) return;
            continue;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr);
    }
}

void detail::use_precise_sleeps() {
    // The kernel may otherwise defer a sleeping thread's wake-up by its timer slack (50 us by
    // default); the clock threads want their deadlines kept.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

namespace detail {
void join_timer_thread() {
    if (timer_thread.joinable()) timer_thread.join();
}
void wake_timers_for_exit() {
    timer_actions.close();
    wake_clock_sleepers();
}
void wake_timer_thread() { timer_actions.push(ClockMovedAction{}); }
void reset_timers() {
    timer_actions.clear();
    timer_actions.reopen();
    armed_count.store(0);
    ostime_offset.store(0);
}
}  // namespace detail

}  // namespace n64os
