// The renderer's window: wrapping the host's window or making its own, window moves, fullscreen
// switches, refresh-rate failures, and the event filter that lets a listener see events first.
#include <gtest/gtest.h>

#include "prism/gpu/application_window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace {

struct TestListener : Prism::ApplicationWindow::Listener {
    bool wantsMessages = false;
    // Events of this user code are consumed.
    int32_t consumedCode = 1;
    int seen = 0;
    bool usesWindowMessageFilter() override { return wantsMessages; }
    bool sdlEventFilter(SDL_Event *event) override {
        seen++;
        return event->type == SDL_USEREVENT && event->user.code == consumedCode;
    }
};

// An earlier filter of the host: keeps events of even user codes.
int earlierFilterCalls = 0;
int earlierFilter(void *userData, SDL_Event *event) {
    earlierFilterCalls++;
    EXPECT_EQ(userData, &earlierFilterCalls);
    return event->type == SDL_USEREVENT && event->user.code % 2 == 0 ? 1 : 0;
}

struct HostWindow : ::testing::Test {
    SDL_Window *window = nullptr;
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window = SDL_CreateWindow("Prism window test", 40, 30, 160, 120, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    static int push(int32_t code) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        return SDL_PushEvent(&event);
    }
};

TEST_F(HostWindow, MovesFullscreenAndRefreshRateFailures) {
    TestListener listener;
    Prism::ApplicationWindow appWindow;
    appWindow.setup(window, &listener, 0);
    EXPECT_EQ(appWindow.renderWindow, window);
    EXPECT_EQ(appWindow.sdlWindow, window);

    EXPECT_TRUE(appWindow.detectWindowMoved()) << "the first call reports a move";
    EXPECT_FALSE(appWindow.detectWindowMoved());

    // A second request for the state set last reaches SDL no more: the window, switched back by
    // someone else meanwhile, stays windowed.
    appWindow.setFullScreen(true);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    SDL_SetWindowFullscreen(window, 0);
    appWindow.setFullScreen(true);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    appWindow.setFullScreen(false);
    appWindow.setFullScreen(true);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    appWindow.setFullScreen(false);

    // A failed query keeps the rate known before.
    appWindow.refreshRate = 75;
    appWindow.renderWindow = nullptr;
    appWindow.detectRefreshRate();
    EXPECT_EQ(appWindow.getRefreshRate(), 75);
}

TEST_F(HostWindow, EventFilterOnlyWhenAskedAndChainedToTheEarlierOne) {
    SDL_SetEventFilter(earlierFilter, &earlierFilterCalls);
    TestListener listener;
    {
        Prism::ApplicationWindow appWindow;
        appWindow.setup(window, &listener, 0);
        // Developer mode off: nothing is installed, however often it is checked.
        appWindow.sdlCheckFilterInstallation();
        appWindow.sdlCheckFilterInstallation();
        EXPECT_FALSE(appWindow.eventFilterInstalled);
        SDL_EventFilter current = nullptr;
        void *currentData = nullptr;
        ASSERT_TRUE(SDL_GetEventFilter(&current, &currentData));
        EXPECT_EQ(current, &earlierFilter);

        // Turned on later: installed at the next check, in front of the earlier filter.
        listener.wantsMessages = true;
        appWindow.sdlCheckFilterInstallation();
        ASSERT_TRUE(SDL_GetEventFilter(&current, &currentData));
        EXPECT_EQ(current, &Prism::ApplicationWindow::sdlEventFilter);
        EXPECT_EQ(currentData, &appWindow);

        const struct {
            int32_t code;
            int kept, earlierCalls;
        } cases[] = {{1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
        for (const auto &c : cases) {
            earlierFilterCalls = 0;
            EXPECT_EQ(push(c.code), c.kept) << "user code " << c.code;
            EXPECT_EQ(earlierFilterCalls, c.earlierCalls) << "user code " << c.code;
        }
        EXPECT_EQ(listener.seen, 3);
        // Leaving: the earlier filter is back, so SDL never calls into a window that is gone.
    }
    SDL_EventFilter current = nullptr;
    void *currentData = nullptr;
    ASSERT_TRUE(SDL_GetEventFilter(&current, &currentData));
    EXPECT_EQ(current, &earlierFilter);
    EXPECT_EQ(currentData, &earlierFilterCalls);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(OwnWindow, CentredOnTheDesktop) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
    TestListener listener;
    {
        Prism::ApplicationWindow appWindow;
        appWindow.setup("Prism own window", &listener);
        ASSERT_NE(appWindow.renderWindow, nullptr);
        EXPECT_EQ(appWindow.sdlWindow, appWindow.renderWindow);
        EXPECT_EQ(appWindow.listener, &listener);
        SDL_DisplayMode desktop;
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(appWindow.renderWindow, &x, &y);
        SDL_GetWindowSize(appWindow.renderWindow, &w, &h);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(x, (desktop.w - 1280) / 2);
        EXPECT_EQ(y, (desktop.h - 720) / 2);
    }
    SDL_VideoQuit();
}

} // namespace
