/*
 * Turns SDL game controllers and the keyboard into N64 button masks and stick values, one set per
 * player slot. input_refresh settles which controller fills which slot, reads all devices into a
 * local Snapshot and then replaces the shared one under g_input_mtx. input_get and
 * input_get_connected_device_info only look at that shared copy, so game threads never touch SDL.
 * The open controllers in g_pads have no lock, so input_refresh and input_close_all both belong on
 * the main thread.
 */
#include "tezo/input.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace tezo {

namespace {

struct PadState {
    bool present = false;
    uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct Snapshot {
    uint16_t keyboard = 0;
    std::array<PadState, kPlayerSlots> pads{};
};

std::mutex g_input_mtx;  // guards g_snapshot
Snapshot g_snapshot;

// Main thread only.
std::array<SDL_GameController*, kPlayerSlots> g_pads{};

// Several SDL buttons may name the same N64 button; the masks are ORed, so holding either one is
// enough. The C buttons have entries in the keyboard table only.
struct ButtonMap {
    SDL_GameControllerButton sdl;
    uint16_t n64;
};
constexpr ButtonMap kGamepadMap[] = {
    {SDL_CONTROLLER_BUTTON_A, kButtonA},
    {SDL_CONTROLLER_BUTTON_B, kButtonB},
    {SDL_CONTROLLER_BUTTON_X, kButtonZ},
    {SDL_CONTROLLER_BUTTON_Y, kButtonB},
    {SDL_CONTROLLER_BUTTON_BACK, kButtonStart},
    {SDL_CONTROLLER_BUTTON_START, kButtonStart},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonRight},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonL},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonR},
};

struct KeyMap {
    SDL_Scancode key;
    uint16_t n64;
};
constexpr KeyMap kKeyboardMap[] = {
    {SDL_SCANCODE_RETURN, kButtonA}, {SDL_SCANCODE_SPACE, kButtonA},
    {SDL_SCANCODE_LSHIFT, kButtonB}, {SDL_SCANCODE_RSHIFT, kButtonB}, {SDL_SCANCODE_Z, kButtonB},
    {SDL_SCANCODE_X, kButtonZ},
    {SDL_SCANCODE_C, kButtonStart}, {SDL_SCANCODE_BACKSPACE, kButtonStart},
    {SDL_SCANCODE_UP, kButtonUp}, {SDL_SCANCODE_W, kButtonUp},
    {SDL_SCANCODE_DOWN, kButtonDown}, {SDL_SCANCODE_S, kButtonDown},
    {SDL_SCANCODE_LEFT, kButtonLeft}, {SDL_SCANCODE_A, kButtonLeft},
    {SDL_SCANCODE_RIGHT, kButtonRight}, {SDL_SCANCODE_D, kButtonRight},
    {SDL_SCANCODE_Q, kButtonL}, {SDL_SCANCODE_E, kButtonR},
    {SDL_SCANCODE_I, kButtonCUp}, {SDL_SCANCODE_K, kButtonCDown},
    {SDL_SCANCODE_J, kButtonCLeft}, {SDL_SCANCODE_L, kButtonCRight},
};

uint16_t gamepad_to_n64(SDL_GameController* pad) {
    uint16_t mask = 0;
    for (const ButtonMap& m : kGamepadMap)
        if (SDL_GameControllerGetButton(pad, m.sdl)) mask |= m.n64;
    return mask;
}

// Compares instance ids, because the device index j shifts when controllers come and go while an
// instance id stays with its device.
bool held_elsewhere(SDL_JoystickID id) {
    for (SDL_GameController* pad : g_pads)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    return false;
}

// Keeps the player slots: drops unplugged controllers, fills an empty slot with the first
// game controller not held yet (one per slot per refresh).
void update_slots() {
    for (int s = 0; s < kPlayerSlots; ++s) {
        SDL_GameController*& pad = g_pads[s];
        if (pad) {
            if (!SDL_GameControllerGetAttached(pad)) {
                std::fprintf(stderr, "[TEZO/Input] P%d: disconnected\n", s + 1);
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
            // A slot emptied just above is filled again at the next refresh, not in this one.
            continue;
        }
        const int count = SDL_NumJoysticks();
        for (int j = 0; j < count; ++j) {
            if (!SDL_IsGameController(j) || held_elsewhere(SDL_JoystickGetDeviceInstanceID(j))) continue;
            pad = SDL_GameControllerOpen(j);
            if (pad)
                std::fprintf(stderr, "[TEZO/Input] P%d: opened '%s' (joystick %d)\n", s + 1,
                             SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?", j);
            // Leaves the loop even when opening failed; the slot stays empty and the next refresh
            // tries again.
            break;
        }
    }
}

}  // namespace

// Scales to -1..1, cuts a dead zone of 0.12 and stretches the rest so that output starts at 0
// right at the edge. Raw values up to 3932 give 0; 16384 is 0.5 and gives 0.38 / 0.88, about 0.43;
// -32768 gives -1.
float stick_axis(int16_t value, bool invert) {
    float v = float(value) / 32768.0f;
    if (invert) v = -v;
    const float magnitude = std::fabs(v);
    if (magnitude < 0.12f) return 0.0f;
    return std::copysign((magnitude - 0.12f) / 0.88f, v);
}

uint16_t keyboard_to_n64(const uint8_t* state, int count) {
    uint16_t mask = 0;
    // The test against count keeps a scancode from reading past the end of the caller's array.
    for (const KeyMap& m : kKeyboardMap)
        if (m.key < count && state[m.key]) mask |= m.n64;
    return mask;
}

void input_refresh() {
    update_slots();
    // Filled without the lock, so readers wait only for the final copy and never see half of a
    // refresh.
    Snapshot next;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (keys) next.keyboard = keyboard_to_n64(keys, count);
    for (int s = 0; s < kPlayerSlots; ++s) {
        SDL_GameController* pad = g_pads[s];
        if (!pad) continue;
        PadState& p = next.pads[s];
        p.present = true;
        p.buttons = gamepad_to_n64(pad);
        p.x = stick_axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), false);
        // SDL's vertical axis grows downwards; inverting it makes up positive.
        p.y = stick_axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), true);
    }
    std::lock_guard lock(g_input_mtx);
    g_snapshot = next;
}

void input_close_all() {
    for (SDL_GameController*& pad : g_pads) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    // Blanking the snapshot makes later readers see no controllers and no held keys.
    std::lock_guard lock(g_input_mtx);
    g_snapshot = Snapshot{};
}

// The snapshot is refreshed by the main thread's event pump about every millisecond, so a
// game thread has nothing to pump here.
void input_poll() {}

// Slot 0 combines the keyboard with its controller, if one is present; keys never move the stick.
// A valid slot with no controller still returns true with everything zero, while an invalid index
// returns false and leaves the outputs unwritten.
bool input_get(int controller, uint16_t* buttons, float* x, float* y) {
    if (controller < 0 || controller >= kPlayerSlots) return false;
    std::lock_guard lock(g_input_mtx);
    const PadState& pad = g_snapshot.pads[controller];
    uint16_t mask = pad.present ? pad.buttons : 0;
    if (controller == 0) mask |= g_snapshot.keyboard;
    *buttons = mask;
    *x = pad.present ? pad.x : 0.0f;
    *y = pad.present ? pad.y : 0.0f;
    return true;
}

void input_set_rumble(int, bool) { std::lock_guard lock(g_input_mtx); }

n64os::input::DeviceInfo input_get_connected_device_info(int controller) {
    using namespace n64os::input;
    // The keyboard always plays slot 0, so it counts as connected without a controller.
    if (controller == 0) return {DeviceController, AccessoryControllerPak};
    if (controller < 0 || controller >= kPlayerSlots) return {DeviceNone, AccessoryNone};
    std::lock_guard lock(g_input_mtx);
    if (g_snapshot.pads[controller].present) return {DeviceController, AccessoryControllerPak};
    return {DeviceNone, AccessoryNone};
}

}  // namespace tezo
