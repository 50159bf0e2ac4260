// Set-up and teardown on lavapipe under Xvfb with the validation layer on: the graphics API
// choice and its failures, the device report, the threads set-up starts and teardown ends, the
// swap chain's image count, multisampling lowered to what the device has, and a repeated set-up
// that keeps the device.
#include <gtest/gtest.h>

#include <atomic>

#include "prism/application/application.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_library.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/shared_queue_resources.h"
#include "prism/interpreter/workload_queue.h"
#include "forwarding_device.h"

#include <SDL2/SDL.h>

#include <dirent.h>

#include <chrono>
#include <cstring>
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

// Waits until every named count is reached: a thread carries its name only once it has run.
bool threadsReach(const std::map<std::string, int> &expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::map<std::string, int> names = threadNames();
        bool all = true;
        for (const auto &[name, n] : expected) all = all && names.count(name) != 0 && names.at(name) == n;
        if (all) return true;
        if (std::chrono::steady_clock::now() > deadline) {
            for (const auto &[name, n] : expected) ADD_FAILURE() << name << ": " << (names.count(name) ? names.at(name) : 0) << " of " << n;
            return false;
        }
        std::this_thread::yield();
    }
}

// The present thread is left out: a thread the driver starts from it for the swap chain inherits
// its name.
std::map<std::string, int> expectedThreads(uint32_t threadsAvailable) {
    const Application::PoolSizes pools = Application::poolSizes(threadsAvailable);
    return {{"Prism Workload", 1}, {"Prism Idle", 1}, {"Prism Texture", 1},
            {"Prism Shader", int(pools.shaderCompilers)}, {"Prism Stream", int(pools.replacementStreams)}};
}

// Forwards to the real queue and records what set-up asks of the swap chain.
class RecordingQueue : public rhi::RenderCommandQueue {
  public:
    RecordingQueue(std::unique_ptr<rhi::RenderCommandQueue> inner, uint32_t *textureCount, uint32_t *latency)
        : inner(std::move(inner)), textureCount(textureCount), latency(latency) {}
    std::unique_ptr<rhi::RenderCommandList> createCommandList(rhi::RenderCommandListType t) override { return inner->createCommandList(t); }
    std::unique_ptr<rhi::RenderSwapChain> createSwapChain(rhi::RenderWindow w, uint32_t count, rhi::RenderFormat f, uint32_t l) override {
        *textureCount = count;
        *latency = l;
        return inner->createSwapChain(w, count, f, l);
    }
    rhi::RenderCommandStatus executeCommandLists(const rhi::RenderCommandList **lists, uint32_t n, rhi::RenderCommandSemaphore **w, uint32_t wn,
                                                 rhi::RenderCommandSemaphore **s, uint32_t sn, rhi::RenderCommandFence *f) override {
        return inner->executeCommandLists(lists, n, w, wn, s, sn, f);
    }
    rhi::RenderCommandStatus waitForCommandFence(rhi::RenderCommandFence *f) override { return inner->waitForCommandFence(f); }

  private:
    std::unique_ptr<rhi::RenderCommandQueue> inner;
    uint32_t *textureCount, *latency;
};

// The real device, with the sample counts a test chooses and the swap-chain requests recorded.
class RecordingDevice : public prism_test::ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    uint32_t sampleCounts = 0;
    int sampleQueries = 0;
    uint32_t swapChainTextures = 0, swapChainLatency = 0;
    std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType t) override {
        return std::make_unique<RecordingQueue>(inner->createCommandQueue(t), &swapChainTextures, &swapChainLatency);
    }
    uint32_t getSampleCountsSupported(rhi::RenderFormat, rhi::RenderFormat) const override {
        const_cast<RecordingDevice *>(this)->sampleQueries++;
        return sampleCounts;
    }
};

// The real device, refusing the first of the uber shader's pipelines (no depth, dual-source
// blending with a zero alpha destination).
class UberRefusingDevice : public prism_test::ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    std::atomic<int> refused{0};
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &d) override {
        const auto &blend = d.renderTargetBlend[0];
        if (!d.depthEnabled && blend.srcBlend == rhi::RenderBlend::SRC1_ALPHA && blend.dstBlendAlpha == rhi::RenderBlend::ZERO) {
            refused++;
            return nullptr;
        }
        return inner->createGraphicsPipeline(d);
    }
};

// The real device reporting custom sample locations (so an antialiasing change rebuilds the
// raster shaders; the rhi leaves the locations out on a device without the extension) and, once
// `refuse` is set, refusing every raster pipeline: the uber set and the specialised ones alike.
class RasterRefusingDevice : public prism_test::ForwardingDevice {
  public:
    explicit RasterRefusingDevice(rhi::RenderDevice *inner) : ForwardingDevice(inner), capabilities(inner->getCapabilities()) {
        capabilities.sampleLocations = true;
    }
    std::atomic<bool> refuse{false};
    std::atomic<int> refused{0};
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &d) override {
        // Only raster pipelines take vertex buffers.
        if (refuse && d.inputSlotsCount != 0) {
            refused++;
            return nullptr;
        }
        return inner->createGraphicsPipeline(d);
    }
    const rhi::RenderDeviceCapabilities &getCapabilities() const override { return capabilities; }

  private:
    rhi::RenderDeviceCapabilities capabilities;
};

// The real device, refusing every pipeline of the shader library's that draws (they take no
// vertex buffers); the raster pipelines are built as usual.
class LibraryRefusingDevice : public prism_test::ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    std::atomic<int> refused{0};
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &d) override {
        if (d.inputSlotsCount == 0) {
            refused++;
            return nullptr;
        }
        return inner->createGraphicsPipeline(d);
    }
};

class ForwardingInterface : public rhi::RenderInterface {
  public:
    explicit ForwardingInterface(rhi::RenderInterface *inner) : inner(inner) {}
    std::unique_ptr<rhi::RenderDevice> createDevice(const std::string &name) override { return inner->createDevice(name); }
    const rhi::RenderInterfaceCapabilities &getCapabilities() const override { return inner->getCapabilities(); }

  private:
    rhi::RenderInterface *inner;
};

uint8_t guestMemory[1 << 20];
uint32_t miIntr = 0;
uint32_t viRegs[14] = {};

struct ApplicationSetup : ::testing::Test {
    SDL_Window *window = nullptr;
    std::unique_ptr<Application> app;
    std::mutex messagesMutex;
    std::vector<std::string> messages;
    std::unique_ptr<rhi::RenderInterface> realInterface;
    std::unique_ptr<rhi::RenderDevice> realDevice;
    RecordingDevice *recorder = nullptr;

    rhi::RenderInterfaceOptions validationOptions() {
        rhi::RenderInterfaceOptions options;
        options.validation = true;
        options.messageCallback = [this](const char *message) {
            std::lock_guard lock(messagesMutex);
            messages.emplace_back(message);
        };
        return options;
    }

    // An application on a device the test made: set-up reuses a device it finds.
    Application &makeRecorded(uint32_t sampleCounts) {
        Application &a = make(window);
        realInterface = rhi::CreateVulkanInterface(window, validationOptions());
        EXPECT_NE(realInterface, nullptr);
        realDevice = realInterface->createDevice();
        EXPECT_NE(realDevice, nullptr);
        auto device = std::make_unique<RecordingDevice>(realDevice.get());
        device->sampleCounts = sampleCounts;
        recorder = device.get();
        a.device = std::move(device);
        a.renderInterface = std::make_unique<ForwardingInterface>(realInterface.get());
        return a;
    }

    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests run under Xvfb (xvfb-run)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Prism application test", 40, 30, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        app.reset();
        realDevice.reset();
        realInterface.reset();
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
        app->interfaceOptions = validationOptions();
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

    EXPECT_TRUE(threadsReach(expectedThreads(8)));
    const std::map<std::string, int> names = threadNames();
    EXPECT_NE(names.count("Prism Present"), 0u);
    ASSERT_NE(names.count("Prism Buffer"), 0u);
    EXPECT_GE(names.at("Prism Buffer"), int(Application::BufferUploaderCount));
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

// A device that cannot build the uber pipelines would draw nothing: set-up ends with result 3
// and its message, after the cache's own report of the failed build, given once.
TEST_F(ApplicationSetup, RefusedUberPipelinesEndSetupWithItsResult) {
    Application &a = make(window);
    realInterface = rhi::CreateVulkanInterface(window, validationOptions());
    ASSERT_NE(realInterface, nullptr);
    realDevice = realInterface->createDevice();
    ASSERT_NE(realDevice, nullptr);
    auto device = std::make_unique<UberRefusingDevice>(realDevice.get());
    UberRefusingDevice *refusing = device.get();
    a.device = std::move(device);
    a.renderInterface = std::make_unique<ForwardingInterface>(realInterface.get());
    ::testing::internal::CaptureStderr();
    const int result = a.setup(0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 3);
    EXPECT_GE(refusing->refused.load(), 1);
    EXPECT_NE(err.find("Unable to create the raster pipelines.\n"), std::string::npos) << err;
    const std::string cacheLine = "Unable to create the uber raster pipelines.\n";
    const size_t first = err.find(cacheLine);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(cacheLine, first + 1), std::string::npos) << "reported once: " << err;
}

// The uber pipelines are already being built when the shader library fails: set-up still ends
// with result 3 and its messages, and the builders are joined before the library and the device
// go (the fixture checks that no renderer thread outlives the application and that the
// validation layer saw nothing).
TEST_F(ApplicationSetup, RefusedLibraryPipelineEndsSetupWithItsResult) {
    Application &a = make(window);
    realInterface = rhi::CreateVulkanInterface(window, validationOptions());
    ASSERT_NE(realInterface, nullptr);
    realDevice = realInterface->createDevice();
    ASSERT_NE(realDevice, nullptr);
    auto device = std::make_unique<LibraryRefusingDevice>(realDevice.get());
    LibraryRefusingDevice *refusing = device.get();
    a.device = std::move(device);
    a.renderInterface = std::make_unique<ForwardingInterface>(realInterface.get());
    ::testing::internal::CaptureStderr();
    const int result = a.setup(0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 3);
    EXPECT_GE(refusing->refused.load(), 1);
    EXPECT_NE(err.find("Unable to create the graphics pipeline of compose.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Unable to initialize graphics API.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("uber raster"), std::string::npos) << err;
    ASSERT_NE(a.shaderLibrary, nullptr);
    EXPECT_FALSE(a.shaderLibrary->compose.built());
    EXPECT_FALSE(a.shaderLibrary->bicubicScaling.built());
    EXPECT_EQ(a.workloadQueue, nullptr);
}

// A raw RDP frame into a 320-wide RGBA16 image: a 1-cycle rectangle of primitive red, which only
// a raster pipeline draws, then a full sync.
constexpr uint32_t FrameList = 0x1000, ColorImage = 0x40000, FrameWidth = 320, FrameHeight = 240;

uint32_t writeRasterFrame() {
    std::memset(guestMemory, 0, sizeof(guestMemory));
    const auto point = [](uint32_t x, uint32_t y) { return (x * 4) << 12 | (y * 4); };
    const uint32_t words[] = {
        0xFF000000u | 2u << 19 | (FrameWidth - 1), ColorImage,
        0xED000000u, point(FrameWidth, FrameHeight),
        0xEF000000u, 0u, // 1-cycle, no depth, no blending
        // (0 - 0) * 0 + primitive, colour and alpha.
        0xFC000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
        15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 3u << 15 | 7u << 12 | 3u << 9 | 3u << 6 | 7u << 3 | 3u,
        0xFA000000u, 0xFF0000FFu,
        0xF6000000u | point(80, 80), point(40, 40),
        0xE9000000u, 0u,
    };
    std::memcpy(guestMemory + FrameList, words, sizeof(words));
    return FrameList + sizeof(words);
}

// Without raster pipelines after an antialiasing change, the change and each later full sync
// (its frame written to guest memory or left to the render thread) go on without a crash, a hang
// or a validation message (the fixture fails on one); the cache reports the failed build once.
TEST_F(ApplicationSetup, RefusedRasterPipelinesAfterAnAntialiasingChangeReportOnce) {
    Application &a = make(window);
    realInterface = rhi::CreateVulkanInterface(window, validationOptions());
    ASSERT_NE(realInterface, nullptr);
    realDevice = realInterface->createDevice();
    ASSERT_NE(realDevice, nullptr);
    auto device = std::make_unique<RasterRefusingDevice>(realDevice.get());
    RasterRefusingDevice *refusing = device.get();
    a.device = std::move(device);
    a.renderInterface = std::make_unique<ForwardingInterface>(realInterface.get());
    ASSERT_EQ(a.setup(0), 0);
    const auto drawFrame = [&](bool toRAM) {
        a.emulatorConfig.framebuffer.renderToRAM = toRAM;
        a.updateEmulatorConfig();
        a.workloadQueue->ubershadersOnly = !toRAM;
        a.processDisplayLists(guestMemory, FrameList, writeRasterFrame(), false);
        a.workloadQueue->waitForWorkloadId(a.state->workloadId);
    };
    drawFrame(true);

    refusing->refuse = true;
    ::testing::internal::CaptureStderr();
    a.updateMultisampling();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(refusing->refused.load(), 1);
    const std::string cacheLine = "Unable to create the uber raster pipelines.\n";
    const size_t first = err.find(cacheLine);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(cacheLine, first + 1), std::string::npos) << "reported once: " << err;

    for (bool toRAM : {true, false, true}) {
        ::testing::internal::CaptureStderr();
        drawFrame(toRAM);
        err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find(cacheLine), std::string::npos) << "reported again in a full sync: " << err;
    }
}

TEST_F(ApplicationSetup, DisplayBufferingSetsTheSwapChainImageCount) {
    for (int32_t buffering : {0, 1}) {
        Application &a = makeRecorded(1);
        a.userConfig.displayBuffering = buffering;
        ASSERT_EQ(a.setup(0), 0);
        EXPECT_EQ(recorder->swapChainTextures, buffering == 1 ? 3u : 2u) << buffering;
        EXPECT_EQ(recorder->swapChainLatency, a.device->getCapabilities().presentWait ? 2u : 0u);
        EXPECT_GE(a.swapChain->getTextureCount(), recorder->swapChainTextures);
        app.reset();
        realDevice.reset();
        realInterface.reset();
    }
}

TEST_F(ApplicationSetup, MultisamplingTheDeviceLacksIsLoweredAndPublished) {
    struct Case {
        uint32_t sampleCounts;
        UserConfiguration::Antialiasing expected;
    };
    for (const Case &c : {Case{1 | 2 | 4, UserConfiguration::Antialiasing::None}, Case{1 | 2 | 4 | 8, UserConfiguration::Antialiasing::MSAA8X}}) {
        Application &a = makeRecorded(c.sampleCounts);
        a.userConfig.antialiasing = UserConfiguration::Antialiasing::MSAA8X;
        ASSERT_EQ(a.setup(0), 0);
        EXPECT_EQ(recorder->sampleQueries, 1) << "one query serves both formats";
        EXPECT_EQ(a.userConfig.antialiasing, c.expected);
        {
            std::lock_guard lock(a.sharedQueueResources->configurationMutex);
            EXPECT_EQ(a.sharedQueueResources->userConfig.antialiasing, c.expected);
        }
        app.reset();
        realDevice.reset();
        realInterface.reset();
    }
}

TEST_F(ApplicationSetup, LavapipeWithoutEightSamplesRunsWithout) {
    Application &a = make(window);
    a.userConfig.antialiasing = UserConfiguration::Antialiasing::MSAA8X;
    ASSERT_EQ(a.setup(0), 0);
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
    ASSERT_TRUE(threadsReach(expectedThreads(a.threadsAvailable)));
    ASSERT_EQ(a.setup(0), 0);
    EXPECT_EQ(a.device.get(), device);
    EXPECT_EQ(a.renderInterface.get(), renderInterface);
    EXPECT_TRUE(threadsReach(expectedThreads(a.threadsAvailable))) << "the old components' threads ended";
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

// The present thread holds a request for a workload that never comes: teardown must end it
// before the workload queue it waits on is freed.
TEST_F(ApplicationSetup, TeardownWhileThePresentThreadWaitsForAWorkload) {
    Application &a = make(window);
    ASSERT_EQ(a.setup(0), 0);
    PresentQueue &queue = *a.presentQueue;
    Present &present = queue.current();
    present = Present{};
    present.presentId = 1;
    present.workloadId = 1000;
    queue.advanceToNextPresent();
    const auto taken = [&] {
        std::lock_guard lock(queue.cursors.mutex);
        return queue.cursors.read == queue.cursors.write;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!taken() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(taken()) << "the present thread never took the request";
    a.end();
    EXPECT_EQ(prismThreadCountSettled(0), 0);
}

} // namespace
} // namespace Prism
