/*
 * Wraps an SDL window, either handed in by the caller or created here and then owned, and offers
 * SDL events to a listener ahead of whatever filter was installed before. The creating setup ends
 * by calling the adopting one, so both leave the same state apart from ownership. Neither installs
 * the event filter: sdlCheckFilterInstallation does that once a listener that wants it and an SDL
 * window are known, and it may be called repeatedly. Teardown puts the earlier filter back before
 * an owned window is destroyed.
 */
#include "prism/gpu/application_window.h"

#include <cstdio>

namespace Prism {

ApplicationWindow::~ApplicationWindow() {
    // The filter holds a pointer to this object, so it has to be withdrawn before the object goes.
    restoreEventFilter();
    if (ownsWindow && sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
    }
}

void ApplicationWindow::setup(SDL_Window *window, Listener *listener_, uint32_t) {
    listener = listener_;
    renderWindow = window;
    sdlWindow = window;
    // Without a window from the caller, a listener that filters messages still needs one to hang
    // on to: SDL numbers windows from 1, so this finds the first one created, if it still exists.
    // Only sdlWindow is filled in; renderWindow stays null.
    if (listener != nullptr && listener->usesWindowMessageFilter() && sdlWindow == nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        sdlWindow = SDL_GetWindowFromID(1);
    }
}

void ApplicationWindow::setup(const char *title, Listener *listener_) {
    if (SDL_VideoInit(nullptr) != 0) {
        std::printf("Failed to init SDL2 video: %s\n", SDL_GetError());
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        std::printf("Failed to get SDL2 desktop display mode: %s\n", SDL_GetError());
        return;
    }
    const int width = 1280, height = 720;
    // Centred on the first display: on a 1920 x 1080 desktop the corner is at (320, 180).
    SDL_Window *window = SDL_CreateWindow(title, (mode.w - width) / 2, (mode.h - height) / 2, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        std::printf("Failed to create SDL2 window: %s\n", SDL_GetError());
        return;
    }
    // Set only once creation has succeeded, so the destructor never destroys a window the caller
    // handed in.
    ownsWindow = true;
    setup(window, listener_, 0);
}

void ApplicationWindow::setFullScreen(bool on) {
    if (on == fullScreen) {
        return;
    }
    SDL_SetWindowFullscreen(renderWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullScreen = on;
}

// On either failure the last stored rate is kept.
void ApplicationWindow::detectRefreshRate() {
    const int display = SDL_GetWindowDisplayIndex(renderWindow);
    if (display < 0) {
        std::fprintf(stderr, "SDL_GetWindowDisplayIndex failed. Error: %s.\n", SDL_GetError());
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fprintf(stderr, "SDL_GetCurrentDisplayMode failed. Error: %s.\n", SDL_GetError());
        return;
    }
    refreshRate.store(mode.refresh_rate, std::memory_order_relaxed);
}

bool ApplicationWindow::detectWindowMoved() {
    // With no window the position stays at INT_MAX, so repeated calls compare equal and report no
    // move.
    int x = INT_MAX, y = INT_MAX;
    if (renderWindow != nullptr) {
        SDL_GetWindowPosition(renderWindow, &x, &y);
    }
    if (x == lastWindowPosition[0] && y == lastWindowPosition[1]) {
        return false;
    }
    lastWindowPosition[0] = x;
    lastWindowPosition[1] = y;
    return true;
}

void ApplicationWindow::sdlCheckFilterInstallation() {
    if (listener == nullptr || eventFilterInstalled || sdlWindow == nullptr || !listener->usesWindowMessageFilter()) {
        return;
    }
    // SDL keeps a single filter, so the one in place is remembered, both to forward events to it
    // and to restore it later.
    if (SDL_GetEventFilter(&previousEventFilter, &previousEventFilterUserData) == SDL_FALSE) {
        previousEventFilter = nullptr;
        previousEventFilterUserData = nullptr;
    }
    SDL_SetEventFilter(&ApplicationWindow::sdlEventFilter, this);
    eventFilterInstalled = true;
}

void ApplicationWindow::restoreEventFilter() {
    if (!eventFilterInstalled) {
        return;
    }
    SDL_EventFilter current = nullptr;
    void *currentUserData = nullptr;
    // Someone installed a filter over ours since: theirs stays.
    if (SDL_GetEventFilter(&current, &currentUserData) == SDL_TRUE && current == &ApplicationWindow::sdlEventFilter && currentUserData == this) {
        SDL_SetEventFilter(previousEventFilter, previousEventFilterUserData);
    }
    eventFilterInstalled = false;
    previousEventFilter = nullptr;
    previousEventFilterUserData = nullptr;
}

// SDL drops an event when its filter returns 0. The listener is asked first and a true answer
// swallows the event; otherwise the earlier filter decides, and with none the event is kept.
int ApplicationWindow::sdlEventFilter(void *userData, SDL_Event *event) {
    auto *window = static_cast<ApplicationWindow *>(userData);
    if (window->listener != nullptr && window->listener->sdlEventFilter(event)) {
        return 0;
    }
    if (window->previousEventFilter != nullptr) {
        return window->previousEventFilter(window->previousEventFilterUserData, event);
    }
    return 1;
}

} // namespace Prism
