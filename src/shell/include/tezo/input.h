// Input: up to four SDL game controllers in player slots P1-P4 plus the keyboard on the first
// controller, as the console controller's button mask and analogue stick.
//
// SDL is touched on the main thread only: its event pump calls input_refresh(), which keeps the
// player slots (controllers plugged in or out) and takes a snapshot of every slot under the
// input lock. The runtime's callbacks run on game threads and read that snapshot.
#pragma once

#include <cstdint>

#include "n64os/input.h"

namespace tezo {

// Console controller button bits.
enum N64Button : uint16_t {
    kButtonA = 0x8000,
    kButtonB = 0x4000,
    kButtonZ = 0x2000,
    kButtonStart = 0x1000,
    kButtonUp = 0x0800,
    kButtonDown = 0x0400,
    kButtonLeft = 0x0200,
    kButtonRight = 0x0100,
    kButtonL = 0x0020,
    kButtonR = 0x0010,
    kButtonCUp = 0x0008,
    kButtonCDown = 0x0004,
    kButtonCLeft = 0x0002,
    kButtonCRight = 0x0001,
};

inline constexpr int kPlayerSlots = 4;

// Main thread, after SDL's events were pumped: keeps the slots and refreshes the snapshot.
void input_refresh();
// Main thread, at shutdown: closes every opened controller.
void input_close_all();

// Entries of the runtime's input callbacks (any thread).
void input_poll();
bool input_get(int controller, uint16_t* buttons, float* x, float* y);
void input_set_rumble(int controller, bool on);
n64os::input::DeviceInfo input_get_connected_device_info(int controller);

// Conversions, exposed for their tests.
uint16_t keyboard_to_n64(const uint8_t* scancode_state, int scancode_count);
// One stick axis as SDL reports it; `invert` for y (SDL's down is positive, the console's up).
float stick_axis(int16_t value, bool invert);

}  // namespace tezo
