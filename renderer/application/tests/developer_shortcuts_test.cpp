// Developer mode on a set-up application in an SDL window (Xvfb, lavapipe): the event filter is
// installed at the first retrace after developer mode is turned on and chains to the filter that
// was there before; F1 opens and closes the inspector, F3 flips showing the guest-memory image, F4
// flips texture replacements, with keys arriving on an input thread while the Gfx Thread retraces;
// the earlier filter is back once the application is gone.
#include <gtest/gtest.h>

#include "kill_trial.h"
#include "prism/application/application.h"
#include "prism/common/configuration_json.h"
#include "prism/interpreter/present_queue.h"
#include "prism/texture_cache/texture_cache.h"

#include <SDL2/SDL.h>

#include <fstream>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Prism {
namespace {

// The filter the program had installed before the renderer's: it answers as told and records
// the key events it was asked about.
struct EarlierFilter {
    // SDL keeps an event on 1 and drops it on 0. Atomic because the input thread changes it while
    // other threads may be delivering events.
    std::atomic<int> answer{1};
    std::mutex mutex;
    // Only key events land here. Other events SDL passes through are answered but not recorded, so
    // they cannot upset the exact one-entry test in earlierSaw.
    std::vector<std::pair<uint32_t, SDL_Scancode>> keys;

    static int call(void *userData, SDL_Event *event) {
        auto *self = static_cast<EarlierFilter *>(userData);
        if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
            std::lock_guard lock(self->mutex);
            self->keys.emplace_back(event->type, event->key.keysym.scancode);
        }
        return self->answer;
    }
};

struct DeveloperShortcuts : ::testing::Test {
    tezo::testing::TrialFolder dir;
    SDL_Window *window = nullptr;
    // 8 MiB of guest memory (8 << 20 = 8388608 bytes). The core gets raw pointers into this vector
    // and the registers below, so none may be resized or moved while the application lives.
    std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20);
    uint32_t mi = 0;
    std::array<uint32_t, 8> dp{};
    std::array<uint32_t, 14> vi{};
    std::unique_ptr<Application> app;
    EarlierFilter earlier;
    std::mutex messagesMutex;
    std::vector<std::string> messages;

    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Prism developer shortcuts test", 20, 20, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        Application::Core core;
        core.window = window;
        core.rdram = rdram.data();
        core.rdramSize = uint32_t(rdram.size());
        core.miInterruptRegister = &mi;
        for (size_t i = 0; i < dp.size(); i++) core.dpRegisters[i] = &dp[i];
        for (size_t i = 0; i < vi.size(); i++) core.viRegisters[i] = &vi[i];
        core.checkInterrupts = [] {};
        ApplicationConfiguration config;
        config.appId = "tezo-recomp";
        config.appDataPath = dir.path;
        config.detectDataPath = false;
        config.useConfigurationFile = true;
        app = std::make_unique<Application>(core, config);
        app->interfaceOptions.validation = true;
        // Set before setup so that messages raised during setup are caught too. They may come from
        // other threads, hence the lock, and TearDown turns each into a test failure.
        app->interfaceOptions.messageCallback = [this](const char *message) {
            std::lock_guard lock(messagesMutex);
            messages.emplace_back(message);
        };
        // Must precede setup and the first retrace, so that this is the filter the application
        // finds, chains to and later puts back.
        SDL_SetEventFilter(&EarlierFilter::call, &earlier);
        ASSERT_EQ(app->setup(0), 0);
    }
    void TearDown() override {
        // Goes first: messages raised while the application is destroyed still reach the list read
        // next, and its window must outlive it. When the test body has already reset it, this does
        // nothing.
        app.reset();
        for (const std::string &m : messages) ADD_FAILURE() << "validation: " << m;
        // The earlier filter's user data points into this fixture, so SDL must let go of it before
        // the fixture dies.
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // 1 when SDL queued the event, 0 when a filter dropped it.
    int push(uint32_t type, SDL_Scancode key, uint8_t repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.repeat = repeat;
        {
            // The lock ends before SDL_PushEvent, which runs the filter on the calling thread:
            // EarlierFilter::call takes the same non-recursive mutex and would deadlock.
            std::lock_guard lock(earlier.mutex);
            earlier.keys.clear();
        }
        return SDL_PushEvent(&event);
    }
    bool earlierSaw(uint32_t type, SDL_Scancode key) {
        // Speaks of the latest push only, since push clears the list. The size test also fails a
        // key that was passed on twice.
        std::lock_guard lock(earlier.mutex);
        return earlier.keys.size() == 1 && earlier.keys[0] == std::make_pair(type, key);
    }
    bool ourFilterInstalled() {
        SDL_EventFilter filter = nullptr;
        void *userData = nullptr;
        // The user data is compared as well, so the same function installed for a different window
        // object does not count.
        return SDL_GetEventFilter(&filter, &userData) == SDL_TRUE && filter == &ApplicationWindow::sdlEventFilter &&
               userData == app->applicationWindow.get();
    }
};

TEST_F(DeveloperShortcuts, FilterChainedWhileDeveloperModeIsOnAndRestoredAtTeardown) {
    // A first run writes the settings as they stand.
    {
        std::ifstream in(dir.path / "prism.json");
        UserConfiguration saved;
        // A missing or empty file fails to parse, so this also proves that setup wrote one.
        ASSERT_TRUE(ConfigurationJSON::read(saved, in));
        EXPECT_FALSE(saved.developerMode);
    }

    app->updateScreen();
    EXPECT_FALSE(ourFilterInstalled()) << "developer mode off: F1 to F4 stay the program's";
    // The 1 is the earlier filter's default answer, and the guest-memory view staying off shows
    // that F3 did not reach the application.
    EXPECT_EQ(push(SDL_KEYDOWN, SDL_SCANCODE_F3), 1);
    EXPECT_FALSE(app->presentQueue->presentFromRAM.load());
    testing::internal::CaptureStdout();
    // Called directly, past the filter, to show that the shortcut itself refuses while developer
    // mode is off.
    app->processDeveloperShortcut(Application::DeveloperShortcut::ToggleInspector);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_FALSE(app->inspectorOpened);

    app->userConfig.developerMode = true;
    // Changing the setting installs nothing by itself; updateScreen acts on it.
    EXPECT_FALSE(ourFilterInstalled());
    app->updateScreen();
    ASSERT_TRUE(ourFilterInstalled()) << "installed at the next retrace";

    struct Key {
        const char *name;
        uint32_t type;
        SDL_Scancode key;
        // Non-zero: the key-down SDL repeats while the key is held.
        uint8_t repeat;
        int earlierAnswer;
        // Whether the application consumed it; otherwise the earlier filter's answer decides.
        bool consumed;
        // The state expected after the key, not the change it makes. Rows build on each other and
        // cannot be reordered: from false, true, false, F3 gives true, true, false, F4 then gives
        // true, false, false, and the last row is back at the start.
        bool presentFromRAM, replacementsEnabled, inspector;
    };
    const Key keys[] = {
        {"F3 flips the guest-memory view on", SDL_KEYDOWN, SDL_SCANCODE_F3, 0, 1, true, true, true, false},
        {"F4 turns replacements off", SDL_KEYDOWN, SDL_SCANCODE_F4, 0, 1, true, true, false, false},
        {"F4 held: its repeats are taken and leave replacements off", SDL_KEYDOWN, SDL_SCANCODE_F4, 1, 1, true, true, false, false},
        {"F4 held longer", SDL_KEYDOWN, SDL_SCANCODE_F4, 1, 1, true, true, false, false},
        {"F1 opens the inspector", SDL_KEYDOWN, SDL_SCANCODE_F1, 0, 1, true, true, false, true},
        {"F1 held: its repeat is taken and leaves the inspector open", SDL_KEYDOWN, SDL_SCANCODE_F1, 1, 1, true, true, false, true},
        {"F3 held: its repeat leaves the guest-memory view on", SDL_KEYDOWN, SDL_SCANCODE_F3, 1, 1, true, true, false, true},
        {"F2 is taken and does nothing", SDL_KEYDOWN, SDL_SCANCODE_F2, 0, 1, true, true, false, true},
        {"a key-up goes to the earlier filter, kept", SDL_KEYUP, SDL_SCANCODE_F3, 0, 1, false, true, false, true},
        {"another key, dropped by the earlier filter", SDL_KEYDOWN, SDL_SCANCODE_A, 0, 0, false, true, false, true},
        {"another key, kept by the earlier filter", SDL_KEYDOWN, SDL_SCANCODE_A, 0, 1, false, true, false, true},
        {"F1 again closes it", SDL_KEYDOWN, SDL_SCANCODE_F1, 0, 0, true, true, false, false},
        {"F3 again", SDL_KEYDOWN, SDL_SCANCODE_F3, 0, 1, true, false, false, false},
        {"F4 again", SDL_KEYDOWN, SDL_SCANCODE_F4, 0, 1, true, false, true, false},
    };
    // Keys arrive on an input thread while the Gfx Thread keeps retracing.
    std::atomic<bool> done{false};
    // Only EXPECT checks belong in here: a failing ASSERT would return from the lambda before
    // `done` is set, and the retrace loop below would never end.
    std::thread input([&] {
        for (const Key &k : keys) {
            SCOPED_TRACE(k.name);
            earlier.answer = k.earlierAnswer;
            EXPECT_EQ(push(k.type, k.key, k.repeat), k.consumed ? 0 : k.earlierAnswer);
            // A 0 from push is ambiguous: F4 taken by the application and A dropped by the earlier
            // filter both give it. Whether the earlier filter saw the key tells them apart.
            EXPECT_EQ(earlierSaw(k.type, k.key), !k.consumed);
            // Read straight after the push with no wait for a retrace, so a shortcut has to take
            // effect before SDL_PushEvent returns.
            EXPECT_EQ(app->presentQueue->presentFromRAM.load(), k.presentFromRAM);
            EXPECT_EQ(app->textureCache->replacementsEnabled(), k.replacementsEnabled);
            // Held to the end of the iteration so the inspector cannot go away between the null
            // test and iniPath, and released before the next push, which may open or close it.
            std::lock_guard lock(app->presentQueue->inspectorMutex);
            EXPECT_EQ(app->presentQueue->inspector != nullptr, k.inspector);
            if (k.inspector && app->presentQueue->inspector != nullptr) {
                EXPECT_EQ(app->presentQueue->inspector->iniPath(), dir.path / "prism-imgui.ini");
            }
        }
        done = true;
    });
    while (!done.load()) app->updateScreen();
    // The thread uses the application and the locals by reference, so it must end before either
    // goes away.
    input.join();
    // Still true although a later F1 closed the inspector: it records that one was opened, not
    // that one is open.
    EXPECT_TRUE(app->inspectorOpened) << "raised when the inspector opened";

    // Destroyed here rather than in TearDown, which clears the filter before anything could check
    // that the earlier one came back.
    app.reset();
    SDL_EventFilter filter = nullptr;
    void *userData = nullptr;
    ASSERT_EQ(SDL_GetEventFilter(&filter, &userData), SDL_TRUE);
    EXPECT_EQ(filter, &EarlierFilter::call);
    EXPECT_EQ(userData, &earlier);
}

} // namespace
} // namespace Prism
