// SDL virtual game controllers for the scenarios that drive the port shell's input.
#ifndef HARNESS_VIRTUAL_PADS_H
#define HARNESS_VIRTUAL_PADS_H

#include <SDL.h>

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

}  // namespace harness

#endif
