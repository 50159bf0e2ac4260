// SDL virtual game controllers for the scenarios that drive the port shell's input.
#ifndef HARNESS_VIRTUAL_PADS_H
#define HARNESS_VIRTUAL_PADS_H

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "harness.h"
#include "n64os/lifecycle.h"
#include "recomp/runtime.h"
#include "tezo/input.h"

namespace harness {

inline SDL_Joystick* plug_virtual_pad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}

// Closes and detaches a pad a scenario plugged in (never any other: a real pad cannot be
// detached).
inline void unplug_virtual_pad(SDL_Joystick*& pad) {
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

// A tap: one press of a virtual pad's buttons that exactly one of the game's reads of pad 0
// sees. A pad's state reaches the game late and unevenly (the scenario's pump sets it on the
// main thread, the shell's snapshot takes it, the game reads the snapshot once a frame), and a
// press the game reads in more than one frame may repeat once the frames are slow (the game's
// repeat timer counts retraces), while one let go too early is never read. So the read that
// sees the press lets go of its key and waits until the shell reports the release; no game
// thread runs meanwhile, so the game's next read sees the release.
//
// A stick tap is the same for the stick's x axis: one deflection to one side that exactly one read
// sees, then the stick back in the middle before the next read. The game moves by a deflection for
// the frames that take the read's sample, each by its frame step: one read is one bounded step.
struct PadTap {
    std::atomic<std::atomic<bool>*> key{nullptr};
    std::atomic<uint16_t> buttons{0};
    std::atomic<int> stick_side{0};  // for a stick tap: 1 right, -1 left; 0 for a tap of buttons
    std::atomic<uint32_t> taken{0};  // taps read so far
};

inline PadTap& pad_tap() {
    static PadTap tap;
    return tap;
}

// Starts a tap of the shell's `buttons` (tezo::kButton*), which the scenario's pump sets while
// `key` is true; returns the number pad_taps_taken() reaches once the game has read it.
inline uint32_t tap_pad(std::atomic<bool>& key, uint16_t buttons) {
    PadTap& t = pad_tap();
    const uint32_t after = t.taken.load() + 1;
    t.buttons.store(buttons);
    t.stick_side.store(0);
    t.key.store(&key);
    key.store(true);
    return after;
}

// Starts a tap of the stick's x axis to `side` (1 right, -1 left), which the scenario's pump sets
// while `key` is true; returns the number pad_taps_taken() reaches once the game has read it.
inline uint32_t tap_stick_x(std::atomic<bool>& key, int side) {
    PadTap& t = pad_tap();
    const uint32_t after = t.taken.load() + 1;
    t.buttons.store(0);
    t.stick_side.store(side < 0 ? -1 : 1);
    t.key.store(&key);
    key.store(true);
    return after;
}

inline uint32_t pad_taps_taken() { return pad_tap().taken.load(); }

inline bool shell_pad_buttons_up(uint16_t buttons) {
    uint16_t now = 0;
    float x = 0.0f, y = 0.0f;
    return !tezo::input_get(0, &now, &x, &y) || (now & buttons) == 0;
}

inline bool shell_stick_x_centred() {
    uint16_t buttons = 0;
    float x = 0.0f, y = 0.0f;
    return !tezo::input_get(0, &buttons, &x, &y) || x == 0.0f;
}

inline bool tapped_input_get(int controller, uint16_t* buttons, float* x, float* y) {
    const bool ok = tezo::input_get(controller, buttons, x, y);
    PadTap& t = pad_tap();
    std::atomic<bool>* key = t.key.load();
    const uint16_t wanted = t.buttons.load();
    const int side = t.stick_side.load();
    if (!ok || controller != 0 || key == nullptr) return ok;
    const bool seen = side == 0 ? (*buttons & wanted) == wanted : side > 0 ? *x > 0.0f : *x < 0.0f;
    if (!seen) return ok;
    key->store(false);
    const auto released = [&] { return side == 0 ? shell_pad_buttons_up(wanted) : shell_stick_x_centred(); };
    while (!released() && !n64os::exit_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.key.store(nullptr);
    t.taken.fetch_add(1);
    return ok;
}

// The runtime reads the controllers through the port shell's input, as the programs do.
inline void use_shell_input(recomp::Configuration& config) {
    config.input_callbacks.poll_input = tezo::input_poll;
    config.input_callbacks.get_input = tapped_input_get;
    config.input_callbacks.set_rumble = tezo::input_set_rumble;
    config.input_callbacks.get_connected_device_info = tezo::input_get_connected_device_info;
}

// A scenario driven by one virtual pad named `name`, held in `pad`: plugged in before the run
// (beside the stored ROM), unplugged after it; the run passes when no check failed.
inline void drive_with_virtual_pad(Scenario& s, const char* name, SDL_Joystick*& pad) {
    s.prepare = [name, &pad](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        // SDL drops a pad's presses while the program has windows and none of them has the input
        // focus; other tests' windows share the test display and may hold it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return false;
        pad = plug_virtual_pad(name);
        return pad != nullptr && store_rom(dir, rom);
    };
    s.after_shutdown = [&pad](recomp::StartResult result) {
        tezo::input_close_all();
        unplug_virtual_pad(pad);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
    };
}

}  // namespace harness

#endif
