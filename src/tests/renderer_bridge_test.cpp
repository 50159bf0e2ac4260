// The renderer bridge against a recording application, and against the Vulkan stand-in on a
// real window (Xvfb, lavapipe, validation layer on).
#include "tezo/renderer_bridge.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

#include "tezo/game_program.h"
#include "tezo/vulkan_stand_in.h"

using namespace tezo;
using n64os::renderer::GraphicsApi;

namespace {

struct Recorder {
    int32_t setup_result = 0;
    RendererGraphicsApi api = RendererGraphicsApi::Vulkan;
    int screens = 0, lists = 0, config_updates = 0;
    bool extended = false;
    uint32_t ucode = 0, start = 0, end = 0;
    RendererUserConfiguration seen_at_setup;
    RendererCore core;
};
Recorder* g_rec = nullptr;

class RecordingApp final : public RendererApplication {
public:
    int32_t setup(uint32_t) override {
        g_rec->seen_at_setup = config_;
        return g_rec->setup_result;
    }
    RendererUserConfiguration& userConfig() override { return config_; }
    RendererGraphicsApi activeGraphicsAPI() const override { return g_rec->api; }
    void loadUCodeGBI(uint32_t ucode, uint32_t, bool) override { g_rec->ucode = ucode; }
    void processDisplayLists(uint8_t*, uint32_t start, uint32_t end, bool) override {
        ++g_rec->lists;
        g_rec->start = start, g_rec->end = end;
    }
    void updateScreen() override { ++g_rec->screens; }
    void updateUserConfig(bool) override { ++g_rec->config_updates; }
    void setExtendedRDRAM(bool on) override { g_rec->extended = on; }
    uint32_t getRefreshRate() const override { return 0; }

    RendererUserConfiguration config_;
};

std::unique_ptr<RendererApplication> make_recorder(const RendererCore& core, const RendererAppConfiguration& config) {
    g_rec->core = core;
    EXPECT_EQ(config.app_id, "tezo-recomp");
    EXPECT_FALSE(config.use_configuration_file);
    return std::make_unique<RecordingApp>();
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        g_rec = &rec;
        set_renderer_application_factory(make_recorder);
        set_renderer_scaling(true);
        ::unsetenv("TEZO_GRAPHICS_API");
    }
    void TearDown() override {
        set_renderer_application_factory(nullptr);
        set_renderer_scaling(true);
        ::unsetenv("TEZO_GRAPHICS_API");
        g_rec = nullptr;
    }
    std::unique_ptr<n64os::renderer::RendererContext> create() { return create_prism_render_context(rdram, nullptr, false); }

    Recorder rec;
    uint8_t rdram[16] = {};
};

// Keeps the Vulkan driver and layers mapped after the instance goes, so leak reports inside them
// name their library (and the system suppressions apply) instead of an unknown module.
void keep_vulkan_libraries_loaded() {
    for (const char* lib : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so", "libVkLayer_MESA_device_select.so"})
        dlopen(lib, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

// Only a set-up that answered 0 makes a valid renderer; an unknown failure code is a failure.
TEST_F(Bridge, SetupResults) {
    struct Case {
        int32_t raw;
        bool valid;
        int32_t reported;
    } cases[] = {{0, true, 0}, {2, false, 2}, {3, false, 3}, {4, false, 4}, {1, false, 1}, {7, false, 3}, {-1, false, 3}};
    for (const Case& c : cases) {
        rec.setup_result = c.raw;
        auto ctx = create();
        EXPECT_EQ(ctx->valid(), c.valid) << c.raw;
        EXPECT_EQ(ctx->get_setup_result(), c.reported) << c.raw;
        EXPECT_EQ(rec.extended, c.valid) << c.raw;
        rec.extended = false;
    }
}

TEST_F(Bridge, ChosenApiAndEnvironment) {
    struct ApiCase {
        RendererGraphicsApi app;
        GraphicsApi runtime;
    } apis[] = {{RendererGraphicsApi::D3D12, GraphicsApi::D3D12},
                {RendererGraphicsApi::Vulkan, GraphicsApi::Vulkan},
                {RendererGraphicsApi::Metal, GraphicsApi::Metal},
                {RendererGraphicsApi::Automatic, GraphicsApi::Auto}};
    for (const ApiCase& c : apis) {
        rec.api = c.app;
        EXPECT_EQ(create()->get_chosen_api(), c.runtime);
    }
    struct EnvCase {
        const char* value;
        RendererGraphicsApi expected;
    } envs[] = {{"vulkan", RendererGraphicsApi::Vulkan}, {"Vulkan", RendererGraphicsApi::Vulkan},
                {"VULKAN", RendererGraphicsApi::Automatic}, {"Auto", RendererGraphicsApi::Automatic},
                {"d3d12", RendererGraphicsApi::D3D12},   {"Metal", RendererGraphicsApi::Metal}};
    for (const EnvCase& c : envs) {
        ::setenv("TEZO_GRAPHICS_API", c.value, 1);
        create();
        EXPECT_EQ(rec.seen_at_setup.graphicsAPI, c.expected) << c.value;
    }
}

TEST_F(Bridge, DisplayListsAndScreens) {
    rec.setup_result = 3;
    auto failed = create();
    OSTask task{};
    task.type = 1;
    task.ucode = 0x80123000;
    task.data_ptr = 0x80189B08;
    task.data_size = 0x100;
    failed->send_dl(&task);
    failed->update_screen();
    EXPECT_EQ(rec.lists, 0);
    EXPECT_EQ(rec.screens, 0);

    rec.setup_result = 0;
    auto ctx = create();
    ctx->send_dl(&task);
    EXPECT_EQ(rec.lists, 1);
    EXPECT_EQ(rec.ucode, 0x80123000u);
    EXPECT_EQ(rec.start, 0x189B08u);
    EXPECT_EQ(rec.end, 0x189C08u);
    ctx->update_screen();
    EXPECT_EQ(rec.screens, 1);
    EXPECT_EQ(rec.core.rdram, rdram);
    EXPECT_NE(rec.core.vi_regs[0], nullptr);
    EXPECT_EQ(rec.core.vi_regs[13], rec.core.vi_regs[0] + 13);
    EXPECT_EQ(ctx->get_display_framerate(), 60u);
    ctx->shutdown();
    ctx->update_screen();
    EXPECT_EQ(rec.screens, 1);
}

// F9 only records a request; the context applies it on its own (Gfx) thread at the next update.
TEST_F(Bridge, ScalingIsAppliedOnTheGfxThread) {
    EXPECT_TRUE(toggle_renderer_scaling());  // no renderer yet: nothing changes
    EXPECT_TRUE(renderer_scaling_requested());

    set_renderer_scaling(false);  // TEZO_INTEGER_SCALING=0 before the renderer exists
    auto ctx = create();
    auto* bridge = static_cast<PrismRendererContext*>(ctx.get());
    EXPECT_FALSE(bridge->integer_scaling());
    EXPECT_EQ(rec.config_updates, 1);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(toggle_renderer_scaling());
    EXPECT_FALSE(bridge->integer_scaling());  // not applied from the main thread
    std::thread gfx([&] { ctx->update_screen(); });
    gfx.join();
    EXPECT_TRUE(bridge->integer_scaling());
    EXPECT_EQ(rec.config_updates, 2);
    EXPECT_FALSE(toggle_renderer_scaling());
    ctx->update_screen();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Scaling: INTEGER"), std::string::npos);
    EXPECT_NE(err.find("Scaling: STRETCH"), std::string::npos);

    // After the renderer is gone, F9 touches nothing (it used to reach the freed context).
    ctx->shutdown();
    ctx.reset();
    EXPECT_FALSE(toggle_renderer_scaling());
    EXPECT_FALSE(toggle_renderer_scaling());
}

// The stand-in on a real window: clear and present, resize, shut down, with no validation error.
TEST(VulkanStandIn, PresentsOnTheWindowWithoutValidationErrors) {
    ::setenv("TEZO_VULKAN_VALIDATION", "1", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = create_game_window();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Falvane - Recompiled");
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    SDL_GetWindowMinimumSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    testing::internal::CaptureStderr();
    {
        uint8_t rdram[16] = {};
        auto ctx = create_prism_render_context(rdram, window, false);
        keep_vulkan_libraries_loaded();
        ASSERT_TRUE(ctx->valid());
        EXPECT_EQ(ctx->get_chosen_api(), GraphicsApi::Vulkan);
        for (int i = 0; i < 5; ++i) ctx->update_screen();
        SDL_SetWindowSize(window, 800, 500);
        SDL_PumpEvents();
        for (int i = 0; i < 5; ++i) ctx->update_screen();
        ctx->shutdown();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::fputs(err.c_str(), stderr);
    EXPECT_NE(err.find("first frame presented"), std::string::npos);
    EXPECT_EQ(err.find("Vulkan validation error"), std::string::npos);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ::unsetenv("TEZO_VULKAN_VALIDATION");
}

TEST(VulkanStandIn, RefusesAnotherGraphicsApi) {
    ::setenv("TEZO_GRAPHICS_API", "d3d12", 1);
    uint8_t rdram[16] = {};
    auto ctx = create_prism_render_context(rdram, nullptr, false);
    EXPECT_FALSE(ctx->valid());
    EXPECT_EQ(ctx->get_setup_result(), n64os::renderer::SetupApiNotSupported);
    EXPECT_EQ(ctx->get_chosen_api(), GraphicsApi::D3D12);  // named in the runtime's message
    ::unsetenv("TEZO_GRAPHICS_API");
}
