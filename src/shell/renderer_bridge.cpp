#include "tezo/renderer_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rsp/audio_microcode.h"
#include "tezo/vulkan_stand_in.h"

namespace tezo {

namespace {

std::atomic<RendererApplicationFactory> g_factory{nullptr};
std::atomic<bool> g_requested_integer{true};
std::atomic<bool> g_renderer_ready{false};

uint8_t g_dummy_imem[4096];

void tezo_check_interrupts() {}

RendererGraphicsApi api_from_environment(RendererGraphicsApi fallback) {
    const char* v = std::getenv("TEZO_GRAPHICS_API");
    if (!v) return fallback;
    if (!std::strcmp(v, "d3d12") || !std::strcmp(v, "D3D12")) return RendererGraphicsApi::D3D12;
    if (!std::strcmp(v, "vulkan") || !std::strcmp(v, "Vulkan")) return RendererGraphicsApi::Vulkan;
    if (!std::strcmp(v, "metal") || !std::strcmp(v, "Metal")) return RendererGraphicsApi::Metal;
    return fallback;
}

void write_scaling(RendererUserConfiguration& config, bool integer) {
    config.resolution = integer ? RendererResolution::WindowIntegerScale : RendererResolution::Original;
    config.aspectRatio = integer ? RendererAspectRatio::Original : RendererAspectRatio::Expand;
}

}  // namespace

uint8_t* renderer_dmem() { return dmem; }

void set_renderer_application_factory(RendererApplicationFactory factory) { g_factory = factory; }

bool toggle_renderer_scaling() {
    if (!g_renderer_ready) return g_requested_integer;
    const bool next = !g_requested_integer;
    g_requested_integer = next;
    return next;
}

void set_renderer_scaling(bool integer) { g_requested_integer = integer; }
bool renderer_scaling_requested() { return g_requested_integer; }

PrismRendererContext::PrismRendererContext(uint8_t* rdram, SDL_Window* window, bool,
                                           RendererApplicationFactory factory)
    : rdram_(rdram), window_(window) {
    std::fprintf(stderr, "[TEZO/Prism] Creating Prism Application (rdram=%p, window=%p)\n", static_cast<void*>(rdram),
                 static_cast<void*>(window));
    RendererCore core;
    core.window = window;
    core.aux_block = aux_;
    core.rdram = rdram;
    core.dmem = dmem;
    core.imem = g_dummy_imem;
    core.mi_intr_reg = &regs_[0];
    for (int i = 0; i < 8; ++i) core.dp_regs[i] = &regs_[1 + i];
    if (uint32_t* vi = n64os::renderer::get_vi_regs()) {
        for (int i = 0; i < 14; ++i) core.vi_regs[i] = vi + i;
    } else {
        std::fprintf(stderr, "[TEZO/Prism] WARNING: get_vi_regs() returned null — VI won't work\n");
    }
    core.check_interrupts = tezo_check_interrupts;

    RendererAppConfiguration config;
    config.app_id = "tezo-recomp";
    config.app_data_path.clear();
    config.detect_data_path = false;
    config.use_configuration_file = false;

    app_ = (factory ? factory : create_vulkan_stand_in)(core, config);
    RendererUserConfiguration& user = app_->userConfig();
    user.graphicsAPI = api_from_environment(user.graphicsAPI);
    raw_setup_result_ = app_->setup(0);
    if (raw_setup_result_ != 0) {
        std::fprintf(stderr, "[TEZO/Prism] Application setup FAILED (result=%d, api=%d)\n", int(raw_setup_result_),
                     int(app_->activeGraphicsAPI()));
        return;
    }
    app_->setExtendedRDRAM(true);
    valid_ = true;
    ready_ = true;
    apply_scaling_request(false);
    g_renderer_ready = true;
    std::fprintf(stderr, "[TEZO/Prism] Application setup successful\n");
}

PrismRendererContext::~PrismRendererContext() {
    std::fprintf(stderr, "[TEZO/Prism] ~RendererContext (DLs=%lu, screens=%lu)\n",
                 static_cast<unsigned long>(display_lists_.load()), static_cast<unsigned long>(screens_.load()));
    g_renderer_ready = false;
    app_.reset();
}

bool PrismRendererContext::valid() { return valid_; }

// Only a set-up that answered 0 is a success; an unknown failure code is reported as "failed to
// initialise" rather than as success.
int32_t PrismRendererContext::get_setup_result() const {
    if (raw_setup_result_ == 0) return n64os::renderer::SetupSuccess;
    if (raw_setup_result_ >= 1 && raw_setup_result_ <= 4) return raw_setup_result_;
    return n64os::renderer::SetupApiFailed;
}

n64os::renderer::GraphicsApi PrismRendererContext::get_chosen_api() const {
    using n64os::renderer::GraphicsApi;
    if (!app_) return GraphicsApi::Auto;
    switch (app_->activeGraphicsAPI()) {
        case RendererGraphicsApi::D3D12: return GraphicsApi::D3D12;
        case RendererGraphicsApi::Vulkan: return GraphicsApi::Vulkan;
        case RendererGraphicsApi::Metal: return GraphicsApi::Metal;
        default: return GraphicsApi::Auto;
    }
}

bool PrismRendererContext::update_config(const n64os::renderer::GraphicsConfig&,
                                         const n64os::renderer::GraphicsConfig&) {
    return true;
}

void PrismRendererContext::enable_instant_present() {}

void PrismRendererContext::apply_scaling_request(bool announce) {
    const bool integer = g_requested_integer;
    if (!ready_ || !app_ || integer == integer_scaling_) return;
    integer_scaling_ = integer;
    write_scaling(app_->userConfig(), integer);
    if (announce)
        std::fprintf(stderr, integer ? "[TEZO/Prism] Scaling: INTEGER (4:3, black borders if needed)\n"
                                     : "[TEZO/Prism] Scaling: STRETCH (fill window, may distort)\n");
    app_->updateUserConfig(false);
}

void PrismRendererContext::send_dl(const OSTask* task) {
    const uint64_t n = ++display_lists_;
    if (!ready_ || !app_) {
        if (n <= 3) std::fprintf(stderr, "[TEZO/Prism] send_dl #%lu: SKIPPED (not initialized)\n", static_cast<unsigned long>(n));
        return;
    }
    apply_scaling_request(true);
    const uint32_t start = task->data_ptr - 0x80000000u;
    const uint32_t size = task->data_size;
    const uint32_t end = start + size;
    if (n <= 3)
        std::fprintf(stderr, "[TEZO/Prism] send_dl #%lu: type=%u start=0x%08X end=0x%08X size=%u\n",
                     static_cast<unsigned long>(n), task->type, start, end, size);
    app_->loadUCodeGBI(task->ucode, task->ucode_data, true);
    app_->processDisplayLists(rdram_, start, end, true);
}

void PrismRendererContext::update_screen() {
    const uint64_t n = ++screens_;
    if (!ready_ || !app_) return;
    apply_scaling_request(true);
    if (n <= 3 || n % 60 == 0) std::fprintf(stderr, "[TEZO/Prism] update_screen #%lu\n", static_cast<unsigned long>(n));
    app_->updateScreen();
}

void PrismRendererContext::shutdown() {
    std::fprintf(stderr, "[TEZO/Prism] shutdown\n");
    g_renderer_ready = false;
    ready_ = false;
    app_.reset();
}

uint32_t PrismRendererContext::get_display_framerate() const {
    const uint32_t rate = app_ ? app_->getRefreshRate() : 0;
    return rate != 0 ? rate : 60;
}

float PrismRendererContext::get_resolution_scale() const { return 1.0f; }

std::unique_ptr<n64os::renderer::RendererContext> create_prism_render_context(uint8_t* rdram, SDL_Window* window,
                                                                              bool developer_mode) {
    return std::make_unique<PrismRendererContext>(rdram, window, developer_mode, g_factory.load());
}

}  // namespace tezo
