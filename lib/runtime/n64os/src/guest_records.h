// Layouts of the console records the emulation reads and writes in guest memory, and typed
// accessors over the checked guest-memory helpers. No host struct is laid over guest memory.
#ifndef N64OS_GUEST_RECORDS_H
#define N64OS_GUEST_RECORDS_H

#include <cstdint>

#include "recomp/guest_memory.h"

namespace n64os::guest {

using namespace recomp::guest;

inline uint32_t addr(int32_t a) { return static_cast<uint32_t>(a); }

// The address of a field of a guest record. Formed in 32-bit unsigned arithmetic: a record near
// the top of the address space wraps (and the checked access then refuses it) instead of
// overflowing.
inline uint32_t field(int32_t record, int32_t offset) { return static_cast<uint32_t>(record) + static_cast<uint32_t>(offset); }
// Guest address `a` moved by `delta` bytes, with the same wrapping.
inline int32_t offset_address(int32_t a, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(delta));
}

inline int32_t load_s32(const uint8_t* rdram, uint32_t a) { return static_cast<int32_t>(load_u32(rdram, a)); }
inline void store_s32(uint8_t* rdram, uint32_t a, int32_t v) { store_u32(rdram, a, static_cast<uint32_t>(v)); }

// OSThread.
namespace thread_record {
inline constexpr int32_t next = 0x00;
inline constexpr int32_t priority = 0x04;
inline constexpr int32_t queue = 0x08;
inline constexpr int32_t state = 0x10;  // u16
inline constexpr int32_t id = 0x14;
// The console's saved-register area; holds the host handle (index and generation) of the
// thread's host state in its first word, the second word stays 0.
inline constexpr int32_t context = 0x20;
inline constexpr int32_t stack_pointer = 0x28;
}  // namespace thread_record

// OSMesgQueue.
namespace mesg_queue {
inline constexpr int32_t waiting_receivers = 0x00;
inline constexpr int32_t waiting_senders = 0x04;
inline constexpr int32_t valid_count = 0x08;
inline constexpr int32_t first = 0x0C;
inline constexpr int32_t message_count = 0x10;
inline constexpr int32_t messages = 0x14;
}  // namespace mesg_queue

// OSTimer.
namespace timer_record {
inline constexpr int32_t interval = 0x08;  // doubleword
inline constexpr int32_t value = 0x10;     // doubleword
inline constexpr int32_t queue = 0x18;
inline constexpr int32_t message = 0x1C;
}  // namespace timer_record

// OSViMode (80 bytes): type, common registers, two field-register sets.
namespace vi_mode {
inline constexpr int32_t type = 0x00;
inline constexpr int32_t control = 0x04;
inline constexpr int32_t width = 0x08;
inline constexpr int32_t burst = 0x0C;
inline constexpr int32_t v_sync = 0x10;
inline constexpr int32_t h_sync = 0x14;
inline constexpr int32_t leap = 0x18;
inline constexpr int32_t h_start = 0x1C;
inline constexpr int32_t x_scale = 0x20;
inline constexpr int32_t v_current = 0x24;
inline constexpr int32_t field0 = 0x28;
inline constexpr int32_t field1 = 0x3C;
// Within a field-register set.
inline constexpr int32_t origin = 0x00;
inline constexpr int32_t y_scale = 0x04;
inline constexpr int32_t v_start = 0x08;
inline constexpr int32_t v_burst = 0x0C;
inline constexpr int32_t v_intr = 0x10;
inline constexpr uint32_t size = 80;
}  // namespace vi_mode

// OSPfs, the fields the motor operations use.
namespace pfs_record {
inline constexpr int32_t status = 0x00;
inline constexpr int32_t queue = 0x04;
inline constexpr int32_t channel = 0x08;
inline constexpr int32_t activebank = 0x65;  // byte
}  // namespace pfs_record

}  // namespace n64os::guest

#endif
