// The renderer's view of the SDL window it draws to: the host's window or one of its own, the
// display's refresh rate, window moves, fullscreen, and the process-wide SDL event filter that
// hands events to a listener first when the listener asks for them.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace Prism {

struct ApplicationWindow {
    struct Listener {
        virtual ~Listener() = default;
        virtual bool usesWindowMessageFilter() = 0;
        // True when the listener consumed the event.
        virtual bool sdlEventFilter(SDL_Event *event) = 0;
    };

    SDL_Window *renderWindow = nullptr;
    Listener *listener = nullptr;
    // Written by the present thread, read by the Gfx Thread after every screen update.
    std::atomic<int> refreshRate{0};
    bool fullScreen = false;
    int lastWindowPosition[2] = {INT_MAX, INT_MAX};
    SDL_Window *sdlWindow = nullptr;
    SDL_EventFilter previousEventFilter = nullptr;
    void *previousEventFilterUserData = nullptr;
    bool eventFilterInstalled = false;
    // A window created here is destroyed here.
    bool ownsWindow = false;

    ApplicationWindow() = default;
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow &) = delete;
    ApplicationWindow &operator=(const ApplicationWindow &) = delete;

    // Wraps the host's window; threadId has no meaning on this platform.
    void setup(SDL_Window *window, Listener *listener, uint32_t threadId);
    // Creates the renderer's own 1280 x 720 window, centred on display 0.
    void setup(const char *title, Listener *listener);
    void setFullScreen(bool on);
    void makeResizable() {}
    void detectRefreshRate();
    int getRefreshRate() const { return refreshRate.load(std::memory_order_relaxed); }
    bool detectWindowMoved();
    void sdlCheckFilterInstallation();
    // Puts back the filter that was installed before this window's, so SDL never calls into a
    // window that is gone. Called at teardown (and by the destructor).
    void restoreEventFilter();
    static int sdlEventFilter(void *userData, SDL_Event *event);
};

} // namespace Prism
