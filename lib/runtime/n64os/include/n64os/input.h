// The console's serial interface (controllers and rumble), turned into calls of the port's
// input callbacks. Controller operations complete at once; their completion interrupt becomes
// the SI message registered with osSetEventMesg.
#ifndef N64OS_INPUT_H
#define N64OS_INPUT_H

#include <cstdint>

namespace n64os::input {

// What is plugged into a controller port.
struct DeviceInfo {
    int32_t device = 0;     // 0 nothing, 1 standard controller, other values another device
    int32_t accessory = 0;  // 0 none, 1 rumble pak, other values another accessory (2 Controller Pak)
};

inline constexpr int32_t DeviceNone = 0;
inline constexpr int32_t DeviceController = 1;
inline constexpr int32_t AccessoryNone = 0;
inline constexpr int32_t AccessoryRumblePak = 1;
inline constexpr int32_t AccessoryControllerPak = 2;

struct callbacks_t {
    void (*poll_input)() = nullptr;
    bool (*get_input)(int controller, uint16_t* buttons, float* x, float* y) = nullptr;
    void (*set_rumble)(int controller, bool on) = nullptr;
    DeviceInfo (*get_connected_device_info)(int controller) = nullptr;
};

void set_callbacks(const callbacks_t& callbacks);

}  // namespace n64os::input

namespace n64os {

// One entry of the host pad array osContGetReadData fills.
struct ControllerPad {
    uint16_t button = 0;
    int8_t stick_x = 0;
    int8_t stick_y = 0;
    uint8_t err_no = 0;
};

inline constexpr int MAXCONTROLLERS = 4;
inline constexpr uint8_t CONT_NO_RESPONSE_ERROR = 0x8;
inline constexpr uint16_t CONT_TYPE_NORMAL = 0x0005;

// Console error codes of the motor operations.
inline constexpr int32_t PFS_ERR_NOPACK = 1;
inline constexpr int32_t PFS_ERR_CONTRFAIL = 4;
inline constexpr int32_t PFS_ERR_INVALID = 5;
inline constexpr int32_t PFS_ERR_DEVICE = 11;
inline constexpr int32_t PFS_MOTOR_INITIALIZED = 0x8;

// `status` is the guest address of an array of 4-byte controller status records.
int32_t osContInit(uint8_t* rdram, int32_t queue, uint8_t* bit_pattern, int32_t status);
void osContGetQuery(uint8_t* rdram, int32_t status);
int32_t osContStartQuery(uint8_t* rdram, int32_t queue);
int32_t osContStartReadData(uint8_t* rdram, int32_t queue);
// Fills one entry per examined controller of the host array (MAXCONTROLLERS entries).
void osContGetReadData(ControllerPad* pads);
int32_t osContSetCh(uint8_t* rdram, uint8_t channels);
int32_t osContReset(uint8_t* rdram, int32_t queue, int32_t status);
// `pak` is the guest address of the console's Pak file-system record.
int32_t osMotorInit(uint8_t* rdram, int32_t queue, int32_t pak, int32_t channel);
int32_t osMotorStart(uint8_t* rdram, int32_t pak);
int32_t osMotorStop(uint8_t* rdram, int32_t pak);
int32_t osMotorAccess(uint8_t* rdram, int32_t pak, int32_t on);

// Number of controller ports examined.
int32_t get_max_controllers();

// Does nothing (latency is not measured in this system).
void measure_input_latency();

}  // namespace n64os

#endif
