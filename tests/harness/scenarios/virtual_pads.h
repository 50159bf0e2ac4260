// SDL virtual game controllers for the scenarios that drive the port shell's input.
#ifndef HARNESS_VIRTUAL_PADS_H
#define HARNESS_VIRTUAL_PADS_H

#include <SDL.h>

#include "harness.h"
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

// The runtime reads the controllers through the port shell's input, as the programs do.
inline void use_shell_input(recomp::Configuration& config) {
    config.input_callbacks.poll_input = tezo::input_poll;
    config.input_callbacks.get_input = tezo::input_get;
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
