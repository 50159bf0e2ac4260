/*
 * Answers the game's controller and motor calls by asking the host's callbacks and writing the
 * results into guest records or the caller's pads. Reads come in pairs: a start call posts the SI
 * message, and the matching get call then fetches the data. One atomic port count, set by the
 * init, channel and reset calls, bounds the port loops. Motor calls depend on a status flag that a
 * successful osMotorInit leaves in the guest record.
 */
#include "n64os/input.h"

#include <algorithm>
#include <atomic>

#include "guest_records.h"
#include "lifecycle_internal.h"
#include "n64os/messages.h"

namespace n64os {

namespace {

namespace pfs = guest::pfs_record;

// A null member means the host lacks that service; each use tests for it first.
input::callbacks_t input_callbacks{};
std::atomic<int32_t> max_controllers{4};

// Controller status record (4 bytes): type (u16), status (u8), error (u8).
void detect_controllers(uint8_t* rdram, int32_t status, uint8_t* bit_pattern) {
    for (int32_t i = 0; i < max_controllers.load(); ++i) {
        const uint32_t record = guest::field(status, 4 * i);
        if (input_callbacks.get_connected_device_info == nullptr) {
            // Only the error byte is written for an absent port; type and status keep their old
            // contents, so a reader must check the error first.
            guest::store_u8(rdram, record + 3, CONT_NO_RESPONSE_ERROR);
            continue;
        }
        input::DeviceInfo info = input_callbacks.get_connected_device_info(i);
        if (info.device == input::DeviceNone) {
            guest::store_u8(rdram, record + 3, CONT_NO_RESPONSE_ERROR);
            continue;
        }
        guest::store_u8(rdram, record + 3, 0);
        guest::store_u8(rdram, record + 2, info.accessory != input::AccessoryNone ? 1 : 0);
        guest::store_u16(rdram, record, info.device == input::DeviceController ? CONT_TYPE_NORMAL : 0);
        // Bits are only added, so the caller clears the pattern beforehand. Devices on ports 0 and
        // 2 give 1 | 4 = 5.
        if (bit_pattern != nullptr) *bit_pattern = static_cast<uint8_t>(*bit_pattern | (1u << i));
    }
}

// 127 x the axis value, truncated toward zero, kept inside the signed 8-bit range.
int8_t stick_value(float axis) {
    float scaled = 127.0f * axis;
    // The negated comparisons also catch NaN, which returns -128 here; casting NaN or an
    // out-of-range float to an integer would be undefined. An axis of 0.5 gives 63.5 and so 63;
    // -1.5 gives -190.5 and so -128.
    if (!(scaled > -128.0f)) return -128;
    if (!(scaled < 127.0f)) return 127;
    return static_cast<int8_t>(static_cast<int32_t>(scaled));
}

int32_t motor_access(uint8_t* rdram, int32_t pak, bool on) {
    int32_t status = guest::load_s32(rdram, guest::field(pak, pfs::status));
    if ((status & PFS_MOTOR_INITIALIZED) == 0) return PFS_ERR_INVALID;
    // Without a rumble callback the call still reports success.
    if (input_callbacks.set_rumble != nullptr) input_callbacks.set_rumble(guest::load_s32(rdram, guest::field(pak, pfs::channel)), on);
    return 0;
}

}  // namespace

namespace input {
void set_callbacks(const callbacks_t& callbacks) { input_callbacks = callbacks; }
}  // namespace input

int32_t osContInit(uint8_t* rdram, int32_t, uint8_t* bit_pattern, int32_t status) {
    // Stored before the detection, whose loop reads this count.
    max_controllers.store(MAXCONTROLLERS);
    if (bit_pattern != nullptr) *bit_pattern = 0;
    detect_controllers(rdram, status, bit_pattern);
    return 0;
}

void osContGetQuery(uint8_t* rdram, int32_t status) { detect_controllers(rdram, status, nullptr); }

int32_t osContStartQuery(uint8_t*, int32_t) {
    send_si_message();
    return 0;
}

int32_t osContStartReadData(uint8_t*, int32_t) {
    // Polled before the message goes out, so a game woken by it reads fresh input.
    if (input_callbacks.poll_input != nullptr) input_callbacks.poll_input();
    send_si_message();
    return 0;
}

// Pads past the port count stay untouched, and a port that fails keeps its old buttons and stick:
// only its err_no changes.
void osContGetReadData(ControllerPad* pads) {
    for (int32_t i = 0; i < max_controllers.load() && i < MAXCONTROLLERS; ++i) {
        if (input_callbacks.get_input == nullptr) {
            pads[i].err_no = CONT_NO_RESPONSE_ERROR;
            continue;
        }
        uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (input_callbacks.get_input(i, &buttons, &x, &y)) {
            pads[i].button = buttons;
            pads[i].stick_x = stick_value(x);
            pads[i].stick_y = stick_value(y);
            pads[i].err_no = 0;
        } else {
            pads[i].err_no = CONT_NO_RESPONSE_ERROR;
        }
    }
}

int32_t osContSetCh(uint8_t*, uint8_t channels) {
    // Zero channels is accepted and makes the port loops do nothing.
    max_controllers.store(std::min<int32_t>(channels, MAXCONTROLLERS));
    return 0;
}

int32_t osContReset(uint8_t*, int32_t, int32_t) { return 0; }

int32_t osMotorInit(uint8_t* rdram, int32_t queue, int32_t pak, int32_t channel) {
    guest::store_s32(rdram, guest::field(pak, pfs::queue), queue);
    guest::store_s32(rdram, guest::field(pak, pfs::channel), channel);
    guest::store_u8(rdram, guest::field(pak, pfs::activebank), 0xFF);
    // Cleared before the checks, so after any failure below motor_access refuses the record, even
    // if an earlier init had succeeded.
    guest::store_s32(rdram, guest::field(pak, pfs::status), 0);
    if (input_callbacks.get_connected_device_info == nullptr) return PFS_ERR_CONTRFAIL;
    input::DeviceInfo info = input_callbacks.get_connected_device_info(channel);
    if (info.device != input::DeviceController) return PFS_ERR_CONTRFAIL;
    if (info.accessory == input::AccessoryNone) return PFS_ERR_NOPACK;
    if (info.accessory != input::AccessoryRumblePak) return PFS_ERR_DEVICE;
    guest::store_s32(rdram, guest::field(pak, pfs::status), PFS_MOTOR_INITIALIZED);
    return 0;
}

int32_t osMotorStart(uint8_t* rdram, int32_t pak) { return motor_access(rdram, pak, true); }
int32_t osMotorStop(uint8_t* rdram, int32_t pak) { return motor_access(rdram, pak, false); }
int32_t osMotorAccess(uint8_t* rdram, int32_t pak, int32_t on) { return motor_access(rdram, pak, on != 0); }

int32_t get_max_controllers() { return max_controllers.load(); }

void measure_input_latency() {}

// The registered callbacks survive the reset.
void detail::reset_audio_input() { max_controllers.store(MAXCONTROLLERS); }

}  // namespace n64os
