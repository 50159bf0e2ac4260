// The renderer bridge on the renderer's own application, on the game window (Xvfb, lavapipe,
// validation layer on).
#include "tezo/renderer_bridge.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's live heap bytes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#if defined(__SANITIZE_ADDRESS__)
// Empties the address sanitizer's quarantine of freed blocks.
extern "C" void __sanitizer_purge_allocator();
#endif

#include "guest_fixture.h"
#include "losing_device.h"
#include "prism/application/application.h"
#include "prism/gpu/render_worker.h"
#include "scripted_frame.h"
#include "tezo/game_program.h"

using namespace tezo;
using n64os::renderer::GraphicsApi;
using Prism::UserConfiguration;

namespace {

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One game window and guest memory for the whole program: every context is made on them.
class Bridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("TEZO_VULKAN_VALIDATION", "1", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = create_game_window();
        ASSERT_NE(window, nullptr);
        memory = new test::GuestMemory;
    }
    static void TearDownTestSuite() {
        delete memory;
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ::unsetenv("TEZO_VULKAN_VALIDATION");
    }
    void SetUp() override {
        set_renderer_scaling(true);
        ::unsetenv("TEZO_GRAPHICS_API");
    }
    void TearDown() override {
        set_renderer_scaling(true);
        ::unsetenv("TEZO_GRAPHICS_API");
    }
    std::unique_ptr<n64os::renderer::RendererContext> create() {
        return create_prism_render_context(memory->rdram, window, false);
    }
    static PrismRendererContext& bridge(const std::unique_ptr<n64os::renderer::RendererContext>& ctx) {
        return static_cast<PrismRendererContext&>(*ctx);
    }

    // A graphics task whose list only syncs and ends, read in the game's encoding.
    static OSTask sync_only_task() {
        recomp::guest::store_u32(memory->rdram, 0x80001000u, 0xE9000000u);
        recomp::guest::store_u32(memory->rdram, 0x80001004u, 0u);
        recomp::guest::store_u32(memory->rdram, 0x80001008u, 0xB8000000u);
        recomp::guest::store_u32(memory->rdram, 0x8000100Cu, 0u);
        OSTask task{};
        task.type = 1;
        task.ucode = 0x80002000u;
        task.ucode_data = 0x80003000u;
        task.data_ptr = 0x80001000u;
        task.data_size = 16;
        return task;
    }

    static SDL_Window* window;
    static test::GuestMemory* memory;
};
SDL_Window* Bridge::window = nullptr;
test::GuestMemory* Bridge::memory = nullptr;

}  // namespace

TEST(BridgeSetupResult, OnlyZeroIsSuccessAndUnknownCodesCountAsInitialisationFailures) {
    struct Case {
        int32_t raw, reported;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {7, 3}, {-1, 3}};
    for (const Case& c : cases) EXPECT_EQ(setup_result_for(c.raw), c.reported) << c.raw;
}

// Another graphics API fails before any device is made; the runtime names the API it tried.
TEST_F(Bridge, RefusedGraphicsApiLeavesTheContextInvalid) {
    ::setenv("TEZO_GRAPHICS_API", "d3d12", 1);
    testing::internal::CaptureStderr();
    auto ctx = create();
    OSTask task{};
    task.data_ptr = 0x80001000u;
    ctx->send_dl(&task);
    ctx->update_screen();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ctx->valid());
    EXPECT_EQ(ctx->get_setup_result(), n64os::renderer::SetupApiNotSupported);
    EXPECT_EQ(ctx->get_chosen_api(), GraphicsApi::D3D12);
    EXPECT_NE(err.find("[TEZO/Prism] Application setup FAILED (result=2, api=0)"), std::string::npos) << err;
    EXPECT_NE(err.find("send_dl #1: SKIPPED (not initialized)"), std::string::npos) << err;
    EXPECT_EQ(bridge(ctx).display_lists(), 1u);
    EXPECT_EQ(bridge(ctx).screens(), 1u);
    EXPECT_EQ(ctx->get_display_framerate(), 60u);
}

// The environment's API word, as the application receives it before its set-up.
TEST_F(Bridge, GraphicsApiFromTheEnvironment) {
    struct Case {
        const char* value;
        UserConfiguration::GraphicsAPI configured;
    } cases[] = {{"vulkan", UserConfiguration::GraphicsAPI::Vulkan},
                 {"VULKAN", UserConfiguration::GraphicsAPI::Automatic},
                 {"Auto", UserConfiguration::GraphicsAPI::Automatic}};
    for (const Case& c : cases) {
        ::setenv("TEZO_GRAPHICS_API", c.value, 1);
        auto ctx = create();
        ASSERT_TRUE(ctx->valid()) << c.value;
        EXPECT_EQ(bridge(ctx).application()->userConfig.graphicsAPI, c.configured) << c.value;
        EXPECT_EQ(ctx->get_chosen_api(), GraphicsApi::Vulkan) << c.value;
        EXPECT_EQ(ctx->get_setup_result(), n64os::renderer::SetupSuccess);
    }
}

// Tasks reach the application (the first three logged), screen updates too (logged at 1, 2, 3
// and every 60th); after shutdown both only count.
TEST_F(Bridge, TasksAndScreenUpdatesOnTheApplication) {
    OSTask task = sync_only_task();

    testing::internal::CaptureStderr();
    auto ctx = create();
    ASSERT_TRUE(ctx->valid());
    auto* app = bridge(ctx).application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->appConfig.appId, "tezo-recomp");
    EXPECT_FALSE(app->appConfig.useConfigurationFile);
    EXPECT_EQ(app->core.rdram, memory->rdram);
    EXPECT_EQ(app->core.viRegisters[13], app->core.viRegisters[0] + 13);
    const uint64_t lists_before = app->state->displayListCount;
    for (int i = 0; i < 4; ++i) ctx->send_dl(&task);
    EXPECT_EQ(app->state->displayListCount - lists_before, 4u);
    for (int i = 0; i < 120; ++i) ctx->update_screen();
    EXPECT_GT(ctx->get_display_framerate(), 0u);
    ctx->shutdown();
    EXPECT_EQ(bridge(ctx).application(), nullptr);
    ctx->send_dl(&task);
    ctx->update_screen();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("send_dl #1: type=1 start=0x00001000 end=0x00001010 size=16"), std::string::npos) << err;
    EXPECT_NE(err.find("send_dl #3:"), std::string::npos);
    EXPECT_EQ(err.find("send_dl #4:"), std::string::npos);
    EXPECT_EQ(err.find("send_dl #5:"), std::string::npos);  // after shutdown: counted only
    for (const char* logged : {"update_screen #1\n", "update_screen #2\n", "update_screen #3\n", "update_screen #60\n",
                               "update_screen #120\n"})
        EXPECT_EQ(count_of(err, logged), 1u) << logged;
    EXPECT_EQ(count_of(err, "update_screen #"), 5u);
    EXPECT_NE(err.find("[TEZO/Prism] shutdown"), std::string::npos);
    EXPECT_EQ(bridge(ctx).display_lists(), 5u);
    EXPECT_EQ(bridge(ctx).screens(), 121u);
    EXPECT_EQ(err.find("Vulkan validation error"), std::string::npos) << err;
}

// F9 only records a request; the context applies it on its own (Gfx) thread at the next update.
// TEZO_INTEGER_SCALING=0 gives stretch from the first frame.
TEST_F(Bridge, ScalingIsAppliedOnTheGfxThread) {
    EXPECT_TRUE(toggle_renderer_scaling());  // no renderer yet: nothing changes
    EXPECT_TRUE(renderer_scaling_requested());

    set_renderer_scaling(false);
    auto ctx = create();
    ASSERT_TRUE(ctx->valid());
    auto& config = bridge(ctx).application()->userConfig;
    EXPECT_FALSE(bridge(ctx).integer_scaling());
    EXPECT_EQ(config.resolution, UserConfiguration::Resolution::Original);
    EXPECT_EQ(config.aspectRatio, UserConfiguration::AspectRatio::Expand);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(toggle_renderer_scaling());
    EXPECT_FALSE(bridge(ctx).integer_scaling());  // not applied from the main thread
    std::thread gfx([&] { ctx->update_screen(); });
    gfx.join();
    EXPECT_TRUE(bridge(ctx).integer_scaling());
    EXPECT_EQ(config.resolution, UserConfiguration::Resolution::WindowIntegerScale);
    EXPECT_EQ(config.aspectRatio, UserConfiguration::AspectRatio::Original);
    EXPECT_FALSE(toggle_renderer_scaling());
    ctx->update_screen();
    EXPECT_EQ(config.resolution, UserConfiguration::Resolution::Original);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Scaling: INTEGER (4:3, black borders if needed)"), std::string::npos);
    EXPECT_NE(err.find("Scaling: STRETCH (fill window, may distort)"), std::string::npos);

    // After the renderer is gone, F9 touches nothing.
    ctx->shutdown();
    ctx.reset();
    EXPECT_FALSE(toggle_renderer_scaling());
    EXPECT_FALSE(toggle_renderer_scaling());
}

// A device lost under the running renderer ends the program as a failed set-up does: one line
// naming the device, status 1, whichever renderer thread meets the loss first, and no thread
// left waiting on it.
TEST_F(Bridge, LostDeviceEndsTheProgramWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OSTask task = sync_only_task();
    auto run_until_lost = [&] {
        auto ctx = create();
        if (!ctx->valid()) return;
        Prism::Application* app = bridge(ctx).application();
        // Every queue of the application is lost at its second submission after set-up.
        prism_test::LosingDevice losing(app->device.get(), 1);
        for (Prism::RenderWorker* worker : {app->framebufferGraphicsWorker.get(), app->textureDirectWorker.get(), app->textureCopyWorker.get(),
                                            app->workloadGraphicsWorker.get(), app->presentGraphicsWorker.get()})
            worker->commandQueue = losing.wrap(std::move(worker->commandQueue));
        // Bounded: a program the loss did not end returns, and the death test reports it.
        for (int i = 0; i < 2000; ++i) {
            ctx->send_dl(&task);
            ctx->update_screen();
        }
        ctx->shutdown();
    };
    EXPECT_EXIT(run_until_lost(), testing::ExitedWithCode(1),
                "\nThe graphics device \"[^\"\n]+\" was lost; the game cannot continue\\.\n");
}

namespace {

// Under the address sanitizer, its quarantine emptied and free pages given back: it counts a freed
// block by the size asked for, and the software driver's per-frame 192-byte blocks aligned to
// 4 KiB each hold a 10 KiB chunk, so a full quarantine holds about 13 GB.
void purge_freed_memory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
}

// What the process holds: resident memory and the allocator's live bytes. Under the address
// sanitizer the resident memory of its size-class heap and of that heap's shadow is left out
// (freed blocks keep their pages resident) and its live bytes are counted there.
struct Held {
    int64_t resident = 0, live_heap = 0;
    bool resident_known = true;
};
Held held() {
    purge_freed_memory();
    Held h;
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t kHeapStart = 0x600000000000ull, kHeapEnd = 0x640000000000ull;
    constexpr uint64_t kShadowStart = 0x7fff8000ull, kShadowEnd = 0x10007fff8000ull;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool in_heap = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0, kb = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
            in_heap = (start >= kHeapStart && start < kHeapEnd) || (start >= kShadowStart && start < kShadowEnd);
        } else if (!in_heap && std::sscanf(line.c_str(), "Rss: %llu kB", &kb) == 1) {
            h.resident += static_cast<int64_t>(kb * 1024);
        }
    }
    h.live_heap = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__SANITIZE_THREAD__)
    // The thread sanitizer's allocator and shadow keep the pages of freed blocks resident: only
    // its live bytes tell what the process holds on to.
    h.resident_known = false;
    h.live_heap = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    h.resident = static_cast<int64_t>(resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
    h.live_heap = static_cast<int64_t>(mallinfo2().uordblks);
#endif
    return h;
}

}  // namespace

// The scripted frame sent as the game sends it, over and over through the renderer's application:
// after warm-up resident memory and the live heap stay flat; a frame left behind would cost about
// a megabyte. (10,000 frames take about 11 minutes under the sanitizers on this machine.)
TEST_F(Bridge, ScriptedFramesHoldMemoryFlat) {
    recomp_context rc;
    recomp_context_init(&rc);
    scripted_frame::ScriptedFrame_Build(memory->rdram, &rc);
    OSTask task{};
    task.type = 1;
    task.ucode = 0x80190000u;
    task.ucode_data = 0x80191000u;
    task.data_ptr = scripted_frame::kList;
    task.data_size = static_cast<uint32_t>(rc.r2) - scripted_frame::kList;
    auto ctx = create();
    ASSERT_TRUE(ctx->valid());
    constexpr int kWarmup = 300, kFrames = 1000;
    Held before;
    for (int i = 0; i < kFrames; ++i) {
        if (i == kWarmup) before = held();
        // Keeps the sanitizer's quarantine from growing to gigabytes on a shared machine.
        if (i % 250 == 0) purge_freed_memory();
        ctx->send_dl(&task);
        ctx->update_screen();
    }
    const Held after = held();
    ctx->shutdown();
    const int measured = kFrames - kWarmup;
    constexpr int64_t kNoisePerFrame = 4096;
    if (after.resident_known) {
        EXPECT_LT(after.resident - before.resident, measured * kNoisePerFrame)
            << "resident memory grew by " << (after.resident - before.resident) / measured << " bytes a frame";
    }
    EXPECT_LT(after.live_heap - before.live_heap, measured * kNoisePerFrame)
        << "the live heap grew by " << (after.live_heap - before.live_heap) / measured << " bytes a frame";
}
