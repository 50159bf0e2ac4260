// Set-up and teardown on lavapipe under Xvfb with the validation layer on: the graphics API
// choice and its failures, the device report, the threads set-up starts and teardown ends, the
// swap chain's image count, multisampling lowered to what the device has, and a repeated set-up
// that keeps the device.
#include <gtest/gtest.h>

#include "prism/application/application.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/workload_queue.h"

#include <SDL2/SDL.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Prism {
namespace {

// The names of this process's threads, with their counts.
std::map<std::string, int> threadNames() {
    std::map<std::string, int> names;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) return names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) names[name]++;
    }
    closedir(dir);
    return names;
}

int prismThreadCount() {
    int count = 0;
    for (const auto &[name, n] : threadNames()) {
        if (name.rfind("Prism", 0) == 0) count += n;
    }
    return count;
}

// A joined thread leaves /proc/self/task a moment after its join returns: wait until the count
// settles at `expected` (a generous bound only ends a hung run).
int prismThreadCountSettled(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int count = prismThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        count = prismThreadCount();
    }
    return count;
}

uint8_t guestMemory[1 << 20];
uint32_t miIntr = 0;
uint32_t viRegs[14] = {};

struct ApplicationSetup : ::testing::Test {
    SDL_Window *window = nullptr;
    std::unique_ptr<Application> app;
    std::mutex messagesMutex;
    std::vector<std::string> messages;

    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Prism application test", 40, 30, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        app.reset();
        EXPECT_EQ(prismThreadCountSettled(0), 0) << "a renderer thread outlived its application";
        std::lock_guard lock(messagesMutex);
        for (const std::string &m : messages) ADD_FAILURE() << "validation: " << m;
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Application &make(SDL_Window *hostWindow) {
        Application::Core core;
        core.window = hostWindow;
        core.rdram = guestMemory;
        core.rdramSize = sizeof(guestMemory);
        core.miInterruptRegister = &miIntr;
        for (uint32_t i = 0; i < 14; i++) core.viRegisters[i] = &viRegs[i];
        ApplicationConfiguration config;
        config.appId = "tezo-recomp";
        config.detectDataPath = false;
        config.useConfigurationFile = false;
        app = std::make_unique<Application>(core, config);
        app->interfaceOptions.validation = true;
        app->interfaceOptions.messageCallback = [this](const char *message) {
            std::lock_guard lock(messagesMutex);
            messages.emplace_back(message);
        };
        return *app;
    }
};

TEST_F(ApplicationSetup, AutomaticChoosesVulkanAndStartsEveryThread) {
    Application &a = make(window);
    a.threadsAvailable = 8;
    ::testing::internal::CaptureStdout();
    const int result = a.setup(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(a.activeGraphicsAPI, UserConfiguration::GraphicsAPI::Vulkan);
    const std::string name = a.device->getDescription().name;
    EXPECT_NE(out.find("Device Name: " + name + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Device Vendor: 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("Driver Version: 0x"), std::string::npos) << out;

    const Application::PoolSizes pools = Application::poolSizes(8);
    const std::map<std::string, int> names = threadNames();
    const auto count = [&](const char *n) { return names.count(n) != 0 ? names.at(n) : 0; };
    EXPECT_EQ(count("Prism Workload"), 1);
    EXPECT_EQ(count("Prism Idle"), 1);
    EXPECT_EQ(count("Prism Present"), 1);
    EXPECT_EQ(count("Prism Texture"), 1);
    EXPECT_EQ(count("Prism Shader"), int(pools.shaderCompilers));
    EXPECT_EQ(count("Prism Stream"), int(pools.replacementStreams));
    EXPECT_EQ(count("Prism Buffer"), int(Application::BufferUploaderCount));
    EXPECT_TRUE(a.presentQueue->running());
}

TEST_F(ApplicationSetup, UnavailableGraphicsAPIsFailWithTheirMessages) {
    struct Case {
        int32_t api;
        const char *message;
    };
    for (const Case &c : {Case{0, "D3D12 is not supported on this platform. Please select a different Graphics API.\n"},
                          Case{2, "Metal is not supported on this platform. Please select a different Graphics API.\n"},
                          Case{7, "Unknown Graphics API specified in configuration.\n"}}) {
        Application &a = make(window);
        a.userConfig.graphicsAPI = UserConfiguration::GraphicsAPI(c.api);
        ::testing::internal::CaptureStderr();
        const int result = a.setup(0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 2) << c.api;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(a.device, nullptr);
        app.reset();
    }
}

TEST_F(ApplicationSetup, DisplayBufferingSetsTheSwapChainImageCount) {
    for (int32_t buffering : {0, 1}) {
        Application &a = make(window);
        a.userConfig.displayBuffering = buffering;
        ASSERT_EQ(a.setup(0), 0);
        EXPECT_EQ(a.swapChain->getTextureCount(), Application::swapChainTextureCount(buffering)) << buffering;
        app.reset();
    }
}

TEST_F(ApplicationSetup, UnsupportedMultisamplingIsLoweredAndPublished) {
    Application &a = make(window);
    a.userConfig.antialiasing = UserConfiguration::Antialiasing::MSAA8X;
    ASSERT_EQ(a.setup(0), 0);
    // Set-up asks the device once, for the formats of its own targets.
    const bool hdr = a.shaderLibrary->usesHDR;
    const uint32_t counts = a.device->getSampleCountsSupported(RenderTarget::colorBufferFormat(hdr), RenderTarget::depthBufferFormat());
    const auto expected = (counts & 8) != 0 ? UserConfiguration::Antialiasing::MSAA8X : UserConfiguration::Antialiasing::None;
    EXPECT_EQ(a.userConfig.antialiasing, expected);
    std::lock_guard lock(a.sharedQueueResources->configurationMutex);
    EXPECT_EQ(a.sharedQueueResources->userConfig.antialiasing, expected);
}

TEST_F(ApplicationSetup, RepeatedSetupKeepsTheDeviceAndReplacesTheRest) {
    Application &a = make(window);
    ASSERT_EQ(a.setup(0), 0);
    const rhi::RenderDevice *device = a.device.get();
    const rhi::RenderInterface *renderInterface = a.renderInterface.get();
    const int threads = prismThreadCount();
    ASSERT_EQ(a.setup(0), 0);
    EXPECT_EQ(a.device.get(), device);
    EXPECT_EQ(a.renderInterface.get(), renderInterface);
    EXPECT_EQ(prismThreadCountSettled(threads), threads) << "the old components' threads ended";
    EXPECT_TRUE(a.presentQueue->running());
}

TEST_F(ApplicationSetup, WithoutAHostWindowSetupOpensItsOwn) {
    Application &a = make(nullptr);
    ASSERT_EQ(a.setup(0), 0);
    ASSERT_NE(a.applicationWindow->renderWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(a.applicationWindow->renderWindow), "Prism");
    int w = 0, h = 0;
    SDL_GetWindowSize(a.applicationWindow->renderWindow, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
}

TEST_F(ApplicationSetup, TeardownEndsEveryRendererThread) {
    Application &a = make(window);
    ASSERT_EQ(a.setup(0), 0);
    ASSERT_GT(prismThreadCount(), 0);
    a.end();
    EXPECT_EQ(prismThreadCountSettled(0), 0);
    EXPECT_EQ(a.device, nullptr);
    EXPECT_EQ(a.workloadQueue, nullptr);
    EXPECT_EQ(a.presentQueue, nullptr);
}

} // namespace
} // namespace Prism
