// The application without a device: set-up's sizing rules, the video-interface masks, the
// display-list entry around a debugger pause and a pending save, configuration publishing, and a
// constructor that touches no file with the port's settings.
#include <gtest/gtest.h>

#include "prism/application/application.h"
#include "prism/interpreter/shared_queue_resources.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <mutex>
#include <vector>

namespace Prism {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationSizing, PoolSizesFollowTheHostThreads) {
    struct Case {
        uint32_t threads;
        Application::PoolSizes expected;
    };
    // One and two threads still get one worker of each kind, since a pool of 0 would never do its
    // work. With 8 threads, 8 / 4 gives the 2 replacement streams.
    for (const Case &c : {Case{1, {1, 1, 1}}, Case{2, {1, 1, 1}}, Case{8, {4, 6, 2}}}) {
        const Application::PoolSizes got = Application::poolSizes(c.threads);
        EXPECT_EQ(got.shaderCompilers, c.expected.shaderCompilers) << c.threads;
        EXPECT_EQ(got.uberPipelineBuilders, c.expected.uberPipelineBuilders) << c.threads;
        EXPECT_EQ(got.replacementStreams, c.expected.replacementStreams) << c.threads;
    }
    // The standard library reports 0 threads when it cannot tell the number; that has to become 1,
    // while a real count passes through unchanged.
    EXPECT_EQ(Application::threadsAvailableFor(0), 1u);
    EXPECT_EQ(Application::threadsAvailableFor(12), 12u);
}

TEST(ApplicationSizing, ReplacementPoolIsTwoThirdsOfDeviceMemoryButAtLeast512MiB) {
    constexpr uint64_t MiB = 1024ull * 1024;
    struct Case {
        uint64_t deviceMemory, expected;
    };
    // The cases sit around the limit. 0x30000000 bytes is 768 MiB again, the first size that takes
    // the two-thirds branch, and it gives exactly 512 MiB. One byte more doubles to 0x60000002,
    // whose third rounds down to the same 512 MiB. 12 GiB lies well above the floor and gives 8
    // GiB, while 0 and 512 MiB fall back to it.
    for (const Case &c : {Case{768 * MiB, 512 * MiB}, Case{512 * MiB, 512 * MiB}, Case{12 * 1024 * MiB, 8 * 1024 * MiB},
                          Case{0, 512 * MiB}, Case{0x30000000, 512 * MiB}, Case{0x30000001, (2ull * 0x30000001) / 3}}) {
        EXPECT_EQ(Application::replacementPoolMaxSize(c.deviceMemory), c.expected) << c.deviceMemory;
    }
}

TEST(ApplicationSizing, DisplayBufferingPicksTheSwapChainImageCount) {
    EXPECT_EQ(Application::swapChainTextureCount(0), 2u);
    EXPECT_EQ(Application::swapChainTextureCount(1), 3u);
}

TEST(ApplicationCore, DecodeVIMasksTheAddressWidthAndLineRegisters) {
    std::array<uint32_t, 14> regs;
    // Each register gets a different value with its high bits set, so both a swapped index and an
    // unwanted mask show up in the comparisons.
    for (uint32_t i = 0; i < regs.size(); i++) regs[i] = 0xFFFFF000u | (i + 1);
    regs[1] = 0xAB123456;
    // The origin keeps its low 24 bits, so the 0xAB on top must vanish. The width 0x1140 must lose
    // bit 12 and leave 0x140, and the line registers cut 0x7FF down to ten bits, 0x3FF.
    regs[2] = 0x1140;
    regs[3] = regs[4] = regs[6] = 0x7FF;
    Application::Core core;
    for (uint32_t i = 0; i < regs.size(); i++) core.viRegisters[i] = &regs[i];
    const VI vi = core.decodeVI();
    EXPECT_EQ(vi.origin, 0x123456u);
    EXPECT_EQ(vi.width, 0x140u);
    EXPECT_EQ(vi.vIntr, 0x3FFu);
    EXPECT_EQ(vi.vCurrent, 0x3FFu);
    EXPECT_EQ(vi.vSync, 0x3FFu);
    // The two arrays run in parallel: entry n of the first must equal the register whose index is
    // entry n of the second. The five indices left out are the masked registers checked above.
    const uint32_t unmasked[] = {vi.status, vi.burst, vi.hSync, vi.leap, vi.hStart, vi.vStart, vi.vBurst, vi.xScale, vi.yScale};
    const uint32_t indices[] = {0, 5, 7, 8, 9, 10, 11, 12, 13};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(unmasked[i], regs[indices[i]]) << "register " << indices[i];
}

// A temporary directory that is HOME and the working directory while the test runs.
struct ScratchHome {
    fs::path dir, oldCwd;
    std::string oldHome;
    ScratchHome() {
        // Process id and test name keep tests running side by side out of each other's directory.
        dir = fs::temp_directory_path() / ("prism-app-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a directory of the same name behind; the test must
        // start with an empty one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (const char *h = std::getenv("HOME")) oldHome = h;
        ::setenv("HOME", dir.c_str(), 1);
        oldCwd = fs::current_path();
        fs::current_path(dir);
    }
    ~ScratchHome() {
        // The working directory is moved back before the scratch directory is deleted, so the
        // process is not left standing in a removed one.
        fs::current_path(oldCwd);
        ::setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(dir);
    }
    bool empty() const { return fs::is_empty(dir); }
};

// With both the path detection and the configuration file off, the application has no reason to
// look for or create a data directory.
ApplicationConfiguration portConfiguration() {
    ApplicationConfiguration config;
    config.appId = "tezo-recomp";
    config.detectDataPath = false;
    config.useConfigurationFile = false;
    return config;
}

TEST(ApplicationCore, ThePortsConfigurationTouchesNoFile) {
    ScratchHome home;
    {
        // The inner scope ends the application before the directory is examined, so files written
        // by its destructor would be noticed too.
        Application app(Application::Core{}, portConfiguration());
        EXPECT_TRUE(app.userPaths.isEmpty());
        EXPECT_FALSE(app.loadConfiguration());
        EXPECT_FALSE(app.saveConfiguration());
        EXPECT_GE(app.threadsAvailable, 1u);
    }
    EXPECT_TRUE(home.empty());
}

// An application with a State and interpreter but no device, as far as the display-list entry
// needs them; interrupts are recorded in the order they are raised.
struct EntryFixture : ::testing::Test {
    // The interrupt callback takes no arguments and cannot reach the fixture object, so what it
    // records is static. Static data outlives a test, which is why SetUp clears it.
    static inline std::vector<uint32_t> raised;
    static inline uint32_t miIntr = 0;
    // Stores the whole register at each call, not just the new bit, so the list shows how the
    // pending interrupts build up.
    static void recordInterrupt() { raised.push_back(miIntr); }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(1 << 20);
    std::unique_ptr<ScratchHome> home;
    std::unique_ptr<Application> app;

    void SetUp() override {
        raised.clear();
        miIntr = 0;
        home = std::make_unique<ScratchHome>();
        Application::Core core;
        core.rdram = rdram.data();
        core.rdramSize = uint32_t(rdram.size());
        core.miInterruptRegister = &miIntr;
        core.checkInterrupts = recordInterrupt;
        ApplicationConfiguration config = portConfiguration();
        // The data directory lies inside the scratch home, so the configuration file that the save
        // test needs disappears with it.
        config.appDataPath = home->dir / "data";
        config.useConfigurationFile = true;
        app = std::make_unique<Application>(core, config);
        // Follows the order of the real set-up: the State is made first and then handed to the
        // interpreter. The queues and the device stay null.
        app->interpreter = std::make_unique<Interpreter>();
        app->state = std::make_unique<State>(core.rdram, core.rdramSize, core.miInterruptRegister, core.checkInterrupts);
        app->interpreter->setup(app->state.get());
        app->sharedQueueResources = std::make_unique<SharedQueueResources>();
    }
    void TearDown() override {
        // The application goes first, while its data directory still exists; resetting the home
        // then deletes that directory.
        app.reset();
        home.reset();
    }

    // An end-of-list (the fallback table is F3D) at guest offset 0x1000.
    uint32_t endOfList() {
        const uint32_t address = 0x1000;
        const uint32_t words[2] = {0xB8000000u, 0};
        std::memcpy(rdram.data() + address, words, sizeof(words));
        return address;
    }
    void setValidated(bool validated) {
        // Plays the part of the render thread, under the same mutex that set-up uses for this
        // flag.
        std::lock_guard lock(app->sharedQueueResources->configurationMutex);
        app->sharedQueueResources->userConfigValidated = validated;
    }
};

TEST_F(EntryFixture, DebuggerPauseRaisesDPThenSPAndInterpretsNothing) {
    app->state->debuggerInspector.paused = true;
    const uint32_t lists = uint32_t(app->state->displayListCount);
    app->processDisplayLists(rdram.data(), endOfList(), 0, true);
    // 0x20 is the DP bit and 0x01 the SP bit. The second entry is 0x21 because the DP bit is still
    // pending when SP is raised, so the values prove the order as well.
    EXPECT_EQ(raised, (std::vector<uint32_t>{0x20, 0x21}));
    EXPECT_EQ(app->state->displayListCount, lists);

    raised.clear();
    // The register keeps its bits between calls; without this the SP bit from the first half would
    // show up in the second.
    miIntr = 0;
    app->processDisplayLists(rdram.data(), endOfList(), 0, false);
    EXPECT_EQ(raised, (std::vector<uint32_t>{0x20})) << "raw RDP mode raises no SP interrupt";
}

TEST_F(EntryFixture, HLEListRaisesSPWhenDone) {
    app->processDisplayLists(rdram.data(), endOfList(), 0, true);
    EXPECT_EQ(app->state->displayListCount, 1u);
    ASSERT_FALSE(raised.empty());
    // Only the last interrupt is checked, and only for its SP bit, so other interrupts may come
    // before it or still be pending.
    EXPECT_EQ(raised.back() & 0x01, 0x01u);
}

TEST_F(EntryFixture, SaveRequestWaitsUntilTheRenderThreadValidated) {
    const fs::path file = app->userPaths.configPath;
    ASSERT_FALSE(file.empty());
    // Starts from no file at all, so that its existence later proves a save took place.
    fs::remove(file);
    app->state->saveConfigurationRequested = true;
    setValidated(false);
    app->processDisplayLists(rdram.data(), endOfList(), 0, true);
    // While the settings are not validated the request must stay set instead of being dropped, or
    // the later call would have nothing to honour.
    EXPECT_TRUE(app->state->saveConfigurationRequested);
    EXPECT_FALSE(fs::exists(file));

    setValidated(true);
    app->state->debuggerInspector.paused = true;
    app->processDisplayLists(rdram.data(), endOfList(), 0, true);
    EXPECT_FALSE(app->state->saveConfigurationRequested);
    EXPECT_TRUE(fs::exists(file)) << "a paused frame still honours the request";
}

TEST_F(EntryFixture, ConfigurationUpdatesPublishWholeRecords) {
    app->userConfig.resolution = UserConfiguration::Resolution::Original;
    // Two updates run with nothing consuming them in between. The second must carry the resolution
    // from the first as well as the new aspect ratio, because the whole record is copied each
    // time.
    app->updateUserConfig(false);
    app->userConfig.aspectRatio = UserConfiguration::AspectRatio::Expand;
    app->updateUserConfig(true);
    SharedQueueResources &shared = *app->sharedQueueResources;
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_TRUE(shared.newUserConfig);
        EXPECT_TRUE(shared.discardFramebuffers);
        EXPECT_FALSE(shared.userConfigValidated);
        EXPECT_EQ(shared.userConfig.resolution, UserConfiguration::Resolution::Original);
        EXPECT_EQ(shared.userConfig.aspectRatio, UserConfiguration::AspectRatio::Expand);
    }
    // A later update without a discard keeps the one still pending.
    app->updateUserConfig(false);
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_TRUE(shared.discardFramebuffers);
    }

    // Inverting the current values makes the test independent of the defaults; a fixed value could
    // equal the default and pass without anything being published.
    app->emulatorConfig.framebuffer.copyWithGPU = !app->emulatorConfig.framebuffer.copyWithGPU;
    app->enhancementConfig.f3dex.forceBranch = !app->enhancementConfig.f3dex.forceBranch;
    app->updateEmulatorConfig();
    app->updateEnhancementConfig();
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_EQ(shared.emulatorConfig.framebuffer.copyWithGPU, app->emulatorConfig.framebuffer.copyWithGPU);
    EXPECT_EQ(shared.enhancementConfig.f3dex.forceBranch, app->enhancementConfig.f3dex.forceBranch);
}

} // namespace
} // namespace Prism
