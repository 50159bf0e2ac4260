// Message queues (the game's OSMesgQueue records in guest memory) and the external message queue
// through which host threads reach game threads.
#ifndef N64OS_MESSAGES_H
#define N64OS_MESSAGES_H

#include <cstddef>
#include <cstdint>

namespace n64os {

// Where an external message comes from; also the bit index into the re-queue flags.
enum class EventMessageSource : uint32_t { Timer = 0, SP = 1, SI = 2, AI = 3, VI = 4, PI = 5, DP = 6 };

// Per source: retain messages whose target queue is full and retry them later (true) or drop
// them (false).
struct MessageQueueControl {
    bool requeue_timer = false;
    bool requeue_sp = false;
    bool requeue_si = false;
    bool requeue_ai = false;
    bool requeue_vi = false;
    bool requeue_pi = false;
    bool requeue_dp = false;
};

void set_message_queue_control(const MessageQueueControl& control);

// At most this many retained messages per target queue and source; further ones are dropped
// with a warning.
inline constexpr size_t max_retained_per_queue_and_source = 64;

inline constexpr int32_t OS_MESG_NOBLOCK = 0;
inline constexpr int32_t OS_MESG_BLOCK = 1;

// Console event codes osSetEventMesg accepts.
inline constexpr int32_t OS_EVENT_SP = 4;
inline constexpr int32_t OS_EVENT_SI = 5;
inline constexpr int32_t OS_EVENT_AI = 6;
inline constexpr int32_t OS_EVENT_DP = 9;

void osCreateMesgQueue(uint8_t* rdram, int32_t queue, int32_t messages, int32_t count);
// 0 when placed, -1 when full and not blocking. From a host thread that is not a game thread the
// message is posted externally and 0 returned at once.
int32_t osSendMesg(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags);
int32_t osJamMesg(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags);
// `message_out`: guest address of a 32-bit slot, 0 to discard. 0 when taken, -1 when empty and
// not blocking.
int32_t osRecvMesg(uint8_t* rdram, int32_t queue, int32_t message_out, int32_t flags);
void osSetEventMesg(uint8_t* rdram, int32_t event, int32_t queue, int32_t message);

// Posts a message for delivery by the next game thread that enters the OS; the re-queue flag is
// the source's flag at posting time. Posts nothing for queue 0. Safe from any host thread.
void enqueue_external_message_src(int32_t queue, int32_t message, bool jam, EventMessageSource source);
void enqueue_external_message(int32_t queue, int32_t message, bool jam, bool requeue);

// Delivers every pending external message (game threads only; called on each OS entry).
void dequeue_external_messages(uint8_t* rdram);
// Waits for one new external message (without limit / at most `milliseconds`), delivers it, then
// retries the retained ones. Returns early when the runtime is exiting.
void wait_for_external_message(uint8_t* rdram);
void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds);

// Posts the SI registration's message (controller operations).
void send_si_message();

// Retained messages currently waiting for room (all targets), and messages posted but not yet
// taken by any game thread.
size_t retained_message_count();
size_t pending_external_message_count();

}  // namespace n64os

#endif
