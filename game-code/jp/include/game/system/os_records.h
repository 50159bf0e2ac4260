// Console library records that the game code fills or reads directly, in the console's layout.
#ifndef GAME_OS_RECORDS_H
#define GAME_OS_RECORDS_H

#include "game/kit/guest.h"

namespace game {

// Describes console library records in guest memory as sizes and typed byte offsets; the structs
// hold no data themselves. The scheduler's records embed the queue, thread and task layouts, so a
// size changed here would no longer match the fixed offsets that follow them there. The constants
// at the end are the numbers passed to the library's task, event and message calls.
struct OSMesgQueue {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<int32_t> valid_count{0x08};
    static constexpr Field<int32_t> msg_count{0x10};
};
static_assert(fits<OSMesgQueue>(OSMesgQueue::msg_count));

// Only the size matters here: in Scheduler the thread starts at 0x0D0, and 0x0D0 + 0x1B0 = 0x280,
// where clients begins.
struct OSThreadRecord {
    static constexpr uint32_t kSize = 0x1B0;
};

// RSP task record.
struct OSTask {
    // SchedulerTask embeds this at 0x10, so its 64 bytes end at 0x50, exactly where reply_queue
    // starts.
    static constexpr uint32_t kSize = 64;
    static constexpr Field<uint32_t> type{0x00};
    static constexpr Field<uint32_t> flags{0x04};
    static constexpr Field<uint32_t> ucode_boot{0x08};
    static constexpr Field<uint32_t> ucode_boot_size{0x0C};
    static constexpr Field<uint32_t> ucode{0x10};
    static constexpr Field<uint32_t> ucode_size{0x14};
    static constexpr Field<uint32_t> ucode_data{0x18};
    static constexpr Field<uint32_t> ucode_data_size{0x1C};
    static constexpr Field<uint32_t> dram_stack{0x20};
    static constexpr Field<uint32_t> dram_stack_size{0x24};
    static constexpr Field<uint32_t> output_buff{0x28};
    static constexpr Field<uint32_t> output_buff_size{0x2C};
    static constexpr Field<uint32_t> data_ptr{0x30};
    static constexpr Field<uint32_t> data_size{0x34};
    static constexpr Field<uint32_t> yield_data_ptr{0x38};
    static constexpr Field<uint32_t> yield_data_size{0x3C};
};
static_assert(fits<OSTask>(OSTask::yield_data_size));

inline constexpr uint32_t kTaskTypeGraphics = 1;
inline constexpr uint32_t kTaskTypeAudio = 2;

// Controller status record and pad sample.
struct OSContStatus {
    static constexpr uint32_t kSize = 4;
    static constexpr Field<uint16_t> type{0};
    static constexpr Field<uint8_t> status{2};
    static constexpr Field<uint8_t> error{3};
};
static_assert(fits<OSContStatus>(OSContStatus::error));

struct OSContPad {
    // The fields end at byte 5, but 16-bit alignment pads the record to 6, so in an array the
    // third pad starts at byte 12.
    static constexpr uint32_t kSize = 6;
    static constexpr Field<uint16_t> buttons{0};
    // Signed, so deflection to either side of centre keeps its sign.
    static constexpr Field<int8_t> stick_x{2};
    static constexpr Field<int8_t> stick_y{3};
    static constexpr Field<uint8_t> error{4};
};
static_assert(fits<OSContPad>(OSContPad::error));

// Message numbers and events the game registers.
inline constexpr uint32_t kEventSp = 4;
// Event numbers select the interrupt source; the message delivered for it is a separate value,
// such as kMsgSpDone.
inline constexpr uint32_t kEventSi = 5;
inline constexpr uint32_t kEventDp = 9;
inline constexpr uint32_t kEventPreNmi = 14;

// With kNoBlock a send to a full queue or a receive from an empty one returns at once with -1;
// with kBlock the thread waits.
inline constexpr uint32_t kNoBlock = 0;
inline constexpr uint32_t kBlock = 1;

}  // namespace game

#endif
