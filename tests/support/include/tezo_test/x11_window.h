// The X11 id of an SDL window, for tools that act on it by id (xdotool, ImageMagick's import).
// Include it after gtest: the X11 headers SDL_syswm.h pulls in define macros (Bool, None, Status)
// that gtest's own names would collide with.
#ifndef TEZO_TEST_X11_WINDOW_H
#define TEZO_TEST_X11_WINDOW_H

#include <SDL.h>
#include <SDL_syswm.h>

namespace tezo_test {

// 0 when there is no window or it is not on X11.
inline unsigned long x11_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace tezo_test

#endif
