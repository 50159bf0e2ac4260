#include "n64os/messages.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "blocking_queue.h"
#include "events_internal.h"
#include "guest_records.h"
#include "lifecycle_internal.h"
#include "n64os/lifecycle.h"
#include "n64os/threads.h"
#include "thread_start.h"

namespace n64os {

namespace {

namespace mq = guest::mesg_queue;

// Source index of messages posted with an explicit re-queue flag.
constexpr uint32_t no_source = 7;

struct QueuedMessage {
    int32_t queue = 0;
    int32_t message = 0;
    bool jam = false;
    bool requeue = false;
    uint32_t source = no_source;
    bool thread_start = false;  // `queue` is a thread record to start
};

// Never destroyed: the clock threads may still push while another thread ends the process.
detail::BlockingQueue<QueuedMessage>& external_messages = *new detail::BlockingQueue<QueuedMessage>;
std::atomic<uint64_t> requeue_enabled{0};

// Messages whose target queue was full, kept aside in arrival order until they fit. Only game
// threads touch them (the entry thread may run beside the first game thread, hence the lock).
struct Retained {
    std::mutex mutex;
    std::deque<QueuedMessage> messages;
    std::atomic<size_t> size{0};  // messages.size(), readable without the lock
    std::map<std::pair<int32_t, uint32_t>, size_t> counts;
    std::map<std::pair<int32_t, uint32_t>, uint64_t> dropped;
};
Retained& retained() {
    static Retained& r = *new Retained;
    return r;
}

const char* source_name(uint32_t source) {
    static const char* names[] = {"Timer", "SP", "SI", "AI", "VI", "PI", "DP", "external"};
    return names[source < 8 ? source : 7];
}

bool queue_full(const uint8_t* rdram, int32_t queue) {
    return guest::load_s32(rdram, guest::field(queue, mq::valid_count)) >= guest::load_s32(rdram, guest::field(queue, mq::message_count));
}

// Index into the message array, kept in range even for a damaged record.
uint32_t wrap_index(int64_t index, int32_t capacity) {
    int64_t m = index % capacity;
    return static_cast<uint32_t>(m < 0 ? m + capacity : m);
}

int32_t message_slot(const uint8_t* rdram, int32_t queue, uint32_t index) {
    return guest::offset_address(guest::load_s32(rdram, guest::field(queue, mq::messages)), static_cast<int32_t>(index * 4));
}

bool do_send(uint8_t* rdram, int32_t queue, int32_t message, bool jam, bool block) {
    while (queue_full(rdram, queue)) {
        if (!block) return false;
        thread_queue_insert(rdram, guest::field(queue, mq::waiting_senders), this_thread());
        run_next_thread_and_wait(rdram);
    }
    int32_t capacity = guest::load_s32(rdram, guest::field(queue, mq::message_count));
    int32_t first = guest::load_s32(rdram, guest::field(queue, mq::first));
    int32_t count = guest::load_s32(rdram, guest::field(queue, mq::valid_count));
    // A damaged record (no room, yet a negative count says it is not full) takes nothing.
    if (capacity <= 0) return false;
    if (jam) {
        uint32_t new_first = wrap_index(int64_t{first} + capacity - 1, capacity);
        guest::store_s32(rdram, message_slot(rdram, queue, new_first), message);
        guest::store_s32(rdram, guest::field(queue, mq::first), static_cast<int32_t>(new_first));
    } else {
        uint32_t index = wrap_index(int64_t{first} + count, capacity);
        guest::store_s32(rdram, message_slot(rdram, queue, index), message);
    }
    guest::store_s32(rdram, guest::field(queue, mq::valid_count), count + 1);
    if (!thread_queue_empty(rdram, guest::field(queue, mq::waiting_receivers)))
        schedule_running_thread(rdram, thread_queue_pop(rdram, guest::field(queue, mq::waiting_receivers)));
    return true;
}

bool do_recv(uint8_t* rdram, int32_t queue, int32_t message_out, bool block) {
    while (guest::load_s32(rdram, guest::field(queue, mq::valid_count)) <= 0) {
        if (!block) return false;
        thread_queue_insert(rdram, guest::field(queue, mq::waiting_receivers), this_thread());
        run_next_thread_and_wait(rdram);
    }
    int32_t capacity = guest::load_s32(rdram, guest::field(queue, mq::message_count));
    int32_t first = guest::load_s32(rdram, guest::field(queue, mq::first));
    int32_t count = guest::load_s32(rdram, guest::field(queue, mq::valid_count));
    if (capacity <= 0) {
        // A damaged record claims messages it cannot hold.
        guest::store_s32(rdram, guest::field(queue, mq::valid_count), 0);
        return false;
    }
    uint32_t index = wrap_index(first, capacity);
    if (message_out != 0)
        guest::store_s32(rdram, message_out, guest::load_s32(rdram, message_slot(rdram, queue, index)));
    guest::store_s32(rdram, guest::field(queue, mq::valid_count), count - 1);
    guest::store_s32(rdram, guest::field(queue, mq::first), static_cast<int32_t>(wrap_index(int64_t{index} + 1, capacity)));
    if (!thread_queue_empty(rdram, guest::field(queue, mq::waiting_senders)))
        schedule_running_thread(rdram, thread_queue_pop(rdram, guest::field(queue, mq::waiting_senders)));
    return true;
}

// Keeps a message whose target is full for a later delivery, within the per-queue-and-source
// bound. Caller holds the retained lock.
void retain_locked(Retained& r, const QueuedMessage& m) {
    auto key = std::make_pair(m.queue, m.source);
    size_t& count = r.counts[key];
    if (count >= max_retained_per_queue_and_source) {
        uint64_t n = ++r.dropped[key];
        // One line for the first drop and then every hundredth, so a runaway source stays visible
        // without flooding the log.
        if (n == 1 || n % 100 == 0) {
            std::fprintf(stderr,
                         "[WARN] Dropped %s message 0x%08X for full queue 0x%08X: %zu messages already wait for "
                         "it (%llu dropped)\n",
                         source_name(m.source), static_cast<uint32_t>(m.message), static_cast<uint32_t>(m.queue),
                         count, static_cast<unsigned long long>(n));
        }
        return;
    }
    ++count;
    r.messages.push_back(m);
    r.size.store(r.messages.size());
}

// Delivers one external message; a full target retains it (re-queue flag) or drops it.
void deliver_locked(Retained& r, uint8_t* rdram, const QueuedMessage& m) {
    if (m.thread_start) return detail::start_posted_thread(rdram, m.queue);
    if (do_send(rdram, m.queue, m.message, m.jam, false)) return;
    if (m.requeue) retain_locked(r, m);
}

// Retries the retained messages in order; true when at least one was delivered.
bool retry_retained_locked(Retained& r, uint8_t* rdram) {
    bool delivered = false;
    for (auto it = r.messages.begin(); it != r.messages.end();) {
        if (do_send(rdram, it->queue, it->message, it->jam, false)) {
            auto key = std::make_pair(it->queue, it->source);
            if (--r.counts[key] == 0) r.counts.erase(key);
            it = r.messages.erase(it);
            r.size.store(r.messages.size());
            delivered = true;
        } else {
            ++it;
        }
    }
    return delivered;
}

void post(const QueuedMessage& m) {
    if (m.queue == 0) return;
    external_messages.push(m);
}

void enter_os() {
    if (exit_requested() && is_game_thread()) throw thread_terminated();
}

}  // namespace

void set_message_queue_control(const MessageQueueControl& control) {
    const bool flags[] = {control.requeue_timer, control.requeue_sp, control.requeue_si, control.requeue_ai,
                          control.requeue_vi,    control.requeue_pi, control.requeue_dp};
    uint64_t bits = 0;
    for (unsigned i = 0; i < 7; ++i)
        if (flags[i]) bits |= uint64_t{1} << i;
    requeue_enabled.store(bits);
}

void enqueue_external_message_src(int32_t queue, int32_t message, bool jam, EventMessageSource source) {
    uint32_t index = static_cast<uint32_t>(source);
    bool requeue = (requeue_enabled.load() >> index) & 1u;
    post({queue, message, jam, requeue, index});
}

void enqueue_external_message(int32_t queue, int32_t message, bool jam, bool requeue) {
    post({queue, message, jam, requeue, no_source});
}

void dequeue_external_messages(uint8_t* rdram) {
    Retained& r = retained();
    // Nothing pending (the common case): no lock taken. A message posted meanwhile is delivered
    // at the next OS call, as one posted just after the delivery would be.
    if (r.size.load() == 0 && external_messages.probably_empty()) return;
    std::lock_guard lock(r.mutex);
    retry_retained_locked(r, rdram);
    while (auto m = external_messages.try_pop()) deliver_locked(r, rdram, *m);
}

namespace {
void wait_for_external(uint8_t* rdram, bool timed, uint32_t milliseconds) {
    Retained& r = retained();
    {
        std::lock_guard lock(r.mutex);
        // Something waiting aside fits now: that is the event the caller waits for.
        if (retry_retained_locked(r, rdram)) return;
    }
    auto m = timed ? external_messages.wait_pop_for(std::chrono::milliseconds(milliseconds))
                   : external_messages.wait_pop();
    if (!m) return;
    std::lock_guard lock(r.mutex);
    // Older retained messages first, so one source's messages keep their order.
    retry_retained_locked(r, rdram);
    deliver_locked(r, rdram, *m);
}
}  // namespace

void wait_for_external_message(uint8_t* rdram) { wait_for_external(rdram, false, 0); }

void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds) {
    wait_for_external(rdram, true, milliseconds);
}

size_t retained_message_count() {
    Retained& r = retained();
    std::lock_guard lock(r.mutex);
    return r.messages.size();
}

size_t pending_external_message_count() { return external_messages.size(); }

void osCreateMesgQueue(uint8_t* rdram, int32_t queue, int32_t messages, int32_t count) {
    guest::store_s32(rdram, guest::field(queue, mq::waiting_receivers), 0);
    guest::store_s32(rdram, guest::field(queue, mq::waiting_senders), 0);
    guest::store_s32(rdram, guest::field(queue, mq::valid_count), 0);
    guest::store_s32(rdram, guest::field(queue, mq::first), 0);
    guest::store_s32(rdram, guest::field(queue, mq::message_count), count);
    guest::store_s32(rdram, guest::field(queue, mq::messages), messages);
}

namespace {
int32_t send_or_jam(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags, bool jam) {
    if (!is_game_thread()) {
        post({queue, message, jam, false, no_source});
        return 0;
    }
    enter_os();
    dequeue_external_messages(rdram);
    bool placed = do_send(rdram, queue, message, jam, flags == OS_MESG_BLOCK);
    check_running_queue(rdram);
    return placed ? 0 : -1;
}
}  // namespace

int32_t osSendMesg(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags) {
    return send_or_jam(rdram, queue, message, flags, false);
}

int32_t osJamMesg(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags) {
    return send_or_jam(rdram, queue, message, flags, true);
}

int32_t osRecvMesg(uint8_t* rdram, int32_t queue, int32_t message_out, int32_t flags) {
    enter_os();
    dequeue_external_messages(rdram);
    bool taken = do_recv(rdram, queue, message_out, flags == OS_MESG_BLOCK);
    check_running_queue(rdram);
    return taken ? 0 : -1;
}

void osSetEventMesg(uint8_t*, int32_t event, int32_t queue, int32_t message) {
    EventMessageSource source;
    switch (event) {
        case OS_EVENT_SP: source = EventMessageSource::SP; break;
        case OS_EVENT_SI: source = EventMessageSource::SI; break;
        case OS_EVENT_AI: source = EventMessageSource::AI; break;
        case OS_EVENT_DP: source = EventMessageSource::DP; break;
        default: return;
    }
    std::lock_guard lock(detail::event_message_mutex());
    detail::event_registration(source) = {queue, message};
}

void send_si_message() {
    std::lock_guard lock(detail::event_message_mutex());
    detail::post_registered_locked(EventMessageSource::SI);
}

void detail::post_thread_start(int32_t thread) {
    QueuedMessage m;
    m.queue = thread;
    m.thread_start = true;
    post(m);
}

void detail::wake_messages_for_exit() { external_messages.close(); }

void detail::reset_messages() {
    external_messages.clear();
    external_messages.reopen();
    Retained& r = retained();
    std::lock_guard lock(r.mutex);
    r.messages.clear();
    r.size.store(0);
    r.counts.clear();
    r.dropped.clear();
    requeue_enabled.store(0);
}

}  // namespace n64os
