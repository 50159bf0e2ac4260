// Set-up on a host whose Vulkan loader finds no driver: the loader is pointed at a driver list
// that names nothing before anything in this process opens Vulkan.
#include <gtest/gtest.h>

#include "prism/application/application.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace Prism {
namespace {

TEST(ApplicationWithoutDriver, SetupFailsWithTheTablesMessage) {
    ::setenv("VK_ICD_FILENAMES", "/nonexistent/prism-no-driver.json", 1);
    ::setenv("VK_DRIVER_FILES", "/nonexistent/prism-no-driver.json", 1);
    ::unsetenv("VK_ADD_DRIVER_FILES");
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("Prism no driver", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        Application::Core core;
        core.window = window;
        ApplicationConfiguration config;
        config.detectDataPath = false;
        config.useConfigurationFile = false;
        Application app(core, config);
        ::testing::internal::CaptureStderr();
        const int result = app.setup(0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result == 3 || result == 4) << result;
        EXPECT_NE(err.find(result == 3 ? "Unable to initialize graphics API.\n" : "Unable to find compatible graphics device.\n"), std::string::npos)
            << err;
        EXPECT_EQ(app.device, nullptr);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace Prism
