/*
 * Adapts the runtime's renderer interface to a Prism::Application. The constructor fills a core
 * with pointers to guest memory, the window and register cells, sets the application up and marks
 * the context ready only if that succeeds; otherwise the context exists but skips its work. After
 * that, send_dl and update_screen apply a pending scaling request and then forward to the
 * application. The requested mode, the ready flag and the frame count are process-wide atomics,
 * because threads other than the one that owns the context use them.
 */
#include "tezo/renderer_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "n64os/error_handling.h"
#include "prism/application/application.h"
#include "prism/gpu/render_worker.h"
#include "prism/interpreter/present_queue.h"
#include "prism/interpreter/state.h"
#include "rsp/audio_microcode.h"

namespace tezo {

namespace {

using GraphicsAPI = Prism::UserConfiguration::GraphicsAPI;

// The requested mode. The context's integer_scaling_ is the applied one, and the two may differ
// until the next task or screen update.
std::atomic<bool> g_requested_integer{true};
// True from the end of a successful set-up until shutdown or destruction.
std::atomic<bool> g_renderer_ready{false};
std::atomic<uint64_t> g_frames_presented{0};
std::atomic<tezo::RendererReadyHook> g_ready_hook{nullptr};

uint8_t g_dummy_imem[4096];

void tezo_check_interrupts() {}

// TEZO_VULKAN_VALIDATION (tests, CI): the Khronos validation layer on, every message it reports
// printed; a clean run prints none.
bool validation_requested() {
    // Only unset, empty and exactly "0" count as off; a text such as "false" turns validation on.
    const char* v = std::getenv("TEZO_VULKAN_VALIDATION");
    return v && *v && std::strcmp(v, "0") != 0;
}

void report_validation(const char* message) {
    std::fprintf(stderr, "[TEZO/Prism] Vulkan validation error: %s\n", message);
}

// Runs on the renderer's present thread.
void count_present(uint64_t drawn, uint32_t width, uint32_t height) {
    // Counts over the whole process: a new context does not reset it.
    g_frames_presented.fetch_add(1);
    if (drawn == 1) std::fprintf(stderr, "[TEZO/Prism] first frame presented (%ux%u)\n", width, height);
}

// Written before the handler is installed, read only by it.
std::string g_device_name;

// A lost device cannot draw another frame: the run ends as it does when the renderer cannot be set
// up (the message shown, status 1), from whichever renderer thread met the loss, so that no thread
// is left waiting for work the device will never finish.
void end_on_device_lost() {
    const std::string text = "The graphics device \"" + g_device_name + "\" was lost; the game cannot continue.";
    n64os::error_handling::message_box(text.c_str());
    n64os::error_handling::quick_exit(__FILE__, __LINE__, "end_on_device_lost", 1);
}

// Knows two spellings of each name; any other text, such as "VULKAN", keeps the fallback, which
// the constructor takes from the application's own default.
GraphicsAPI api_from_environment(GraphicsAPI fallback) {
    const char* v = std::getenv("TEZO_GRAPHICS_API");
    if (!v) return fallback;
    if (!std::strcmp(v, "d3d12") || !std::strcmp(v, "D3D12")) return GraphicsAPI::D3D12;
    if (!std::strcmp(v, "vulkan") || !std::strcmp(v, "Vulkan")) return GraphicsAPI::Vulkan;
    if (!std::strcmp(v, "metal") || !std::strcmp(v, "Metal")) return GraphicsAPI::Metal;
    return fallback;
}

// Resolution and aspect ratio change as a pair. This only edits the structure;
// apply_scaling_request follows it with updateUserConfig.
void write_scaling(Prism::UserConfiguration& config, bool integer) {
    using Prism::UserConfiguration;
    config.resolution = integer ? UserConfiguration::Resolution::WindowIntegerScale : UserConfiguration::Resolution::Original;
    config.aspectRatio = integer ? UserConfiguration::AspectRatio::Original : UserConfiguration::AspectRatio::Expand;
}

}  // namespace

uint8_t* renderer_dmem() { return dmem; }

bool toggle_renderer_scaling() {
    if (!g_renderer_ready) return g_requested_integer;
    const bool next = !g_requested_integer;
    g_requested_integer = next;
    return next;
}

// Unlike the toggle, this needs no ready renderer: a mode set early is picked up by the
// constructor through apply_scaling_request.
void set_renderer_scaling(bool integer) { g_requested_integer = integer; }
bool renderer_scaling_requested() { return g_requested_integer; }
uint64_t renderer_frames_presented() { return g_frames_presented.load(); }

void set_renderer_ready_hook(RendererReadyHook hook) { g_ready_hook.store(hook); }

PrismRendererContext::PrismRendererContext(uint8_t* rdram, SDL_Window* window, bool developer_mode)
    : rdram_(rdram), window_(window) {
    std::fprintf(stderr, "[TEZO/Prism] Creating Prism Application (rdram=%p, window=%p)\n", static_cast<void*>(rdram),
                 static_cast<void*>(window));
    // Installed before setup, so that the first image shown is already counted.
    Prism::SetPresentObserver(count_present);
    Prism::Application::Core core;
    core.window = window_;
    core.auxiliaryBlock = aux_;
    core.rdram = rdram;
    core.dmem = dmem;
    core.imem = g_dummy_imem;
    // The core gets addresses inside this object: regs_[0] for MI, and regs_[1] to regs_[8] for
    // dpRegisters[0] to [7]. These arrays and aux_ are declared before app_, so they are still
    // there while app_ is destroyed.
    core.miInterruptRegister = &regs_[0];
    for (int i = 0; i < 8; ++i) core.dpRegisters[i] = &regs_[1 + i];
    // The VI cells are the runtime's own, 14 consecutive 32-bit registers, unlike the MI and DP
    // cells kept here.
    if (uint32_t* vi = n64os::renderer::get_vi_regs()) {
        for (int i = 0; i < 14; ++i) core.viRegisters[i] = vi + i;
    } else {
        std::fprintf(stderr, "[TEZO/Prism] WARNING: get_vi_regs() returned null — VI won't work\n");
    }
    core.checkInterrupts = tezo_check_interrupts;

    Prism::ApplicationConfiguration config;
    config.appId = "tezo-recomp";
    config.appDataPath.clear();
    config.detectDataPath = false;
    config.useConfigurationFile = false;

    app_ = std::make_unique<Prism::Application>(core, config);
    // The API, developer mode and validation options have to be set before setup, which creates
    // the device from them.
    app_->userConfig.graphicsAPI = api_from_environment(app_->userConfig.graphicsAPI);
    // Off in the shipped programs' graphics configuration; the inspector (F1) needs it.
    app_->userConfig.developerMode = developer_mode;
    if (validation_requested()) {
        app_->interfaceOptions.validation = true;
        app_->interfaceOptions.messageCallback = report_validation;
        std::fprintf(stderr, "[TEZO/Prism] Vulkan validation layer enabled\n");
    }
    raw_setup_result_ = app_->setup(0);
    if (raw_setup_result_ != 0) {
        std::fprintf(stderr, "[TEZO/Prism] Application setup FAILED (result=%d, api=%d)\n", int(raw_setup_result_),
                     int(app_->activeGraphicsAPI));
        // app_ is kept, so get_chosen_api can still tell which API was tried.
        return;
    }
    g_device_name = app_->device->getDescription().name;
    Prism::setDeviceLostHandler(end_on_device_lost);
    if (RendererReadyHook hook = g_ready_hook.load()) hook(*app_);
    app_->state->setExtendedRDRAM(true);
    valid_ = true;
    ready_ = true;
    // ready_ has to be true by now, or this call would return without doing anything. Passing
    // false leaves out the message, as nobody has just switched modes.
    apply_scaling_request(false);
    // Set last: from here on the main thread's toggle can change the requested mode.
    g_renderer_ready = true;
    std::fprintf(stderr, "[TEZO/Prism] Application setup successful\n");
    const Prism::Application::SetupTimes& t = app_->setupTimes;
    std::fprintf(stderr,
                 "[TEZO/Prism] Setup steps (ms): configuration %.1f, window %.1f, device %.1f, workers %.1f, swap chain %.1f, "
                 "raster shader cache %.1f, shader library %.1f, components %.1f, uber pipelines %.1f\n",
                 t.configuration, t.window, t.device, t.workers, t.swapChain, t.rasterShaderCache, t.shaderLibrary, t.components,
                 t.uberPipelines);
}

// After shutdown() both steps have no further effect, since app_ is already empty.
PrismRendererContext::~PrismRendererContext() {
    std::fprintf(stderr, "[TEZO/Prism] ~RendererContext (DLs=%lu, screens=%lu)\n",
                 static_cast<unsigned long>(display_lists_.load()), static_cast<unsigned long>(screens_.load()));
    g_renderer_ready = false;
    app_.reset();
}

bool PrismRendererContext::valid() { return valid_; }

// For example, 3 stays 3, while 5 and -1 (the value held before setup has run) both become
// SetupApiFailed.
int32_t setup_result_for(int32_t renderer_result) {
    if (renderer_result == 0) return n64os::renderer::SetupSuccess;
    if (renderer_result >= 1 && renderer_result <= 4) return renderer_result;
    return n64os::renderer::SetupApiFailed;
}

int32_t PrismRendererContext::get_setup_result() const { return setup_result_for(raw_setup_result_); }

n64os::renderer::GraphicsApi PrismRendererContext::get_chosen_api() const {
    using n64os::renderer::GraphicsApi;
    // app_ is empty after shutdown, when no API is active any more.
    if (!app_) return GraphicsApi::Auto;
    switch (app_->activeGraphicsAPI) {
        case GraphicsAPI::D3D12: return GraphicsApi::D3D12;
        case GraphicsAPI::Vulkan: return GraphicsApi::Vulkan;
        case GraphicsAPI::Metal: return GraphicsApi::Metal;
        default: return GraphicsApi::Auto;
    }
}

bool PrismRendererContext::update_config(const n64os::renderer::GraphicsConfig&,
                                         const n64os::renderer::GraphicsConfig&) {
    return true;
}

void PrismRendererContext::enable_instant_present() {}

// Brings the applied mode in line with the requested one. The request is read once into a local,
// so a toggle that arrives midway waits for the next call instead of leaving the two modes mixed.
void PrismRendererContext::apply_scaling_request(bool announce) {
    const bool integer = g_requested_integer;
    if (!ready_ || !app_ || integer == integer_scaling_) return;
    integer_scaling_ = integer;
    write_scaling(app_->userConfig, integer);
    if (announce)
        std::fprintf(stderr, integer ? "[TEZO/Prism] Scaling: INTEGER (4:3, black borders if needed)\n"
                                     : "[TEZO/Prism] Scaling: STRETCH (fill window, may distort)\n");
    app_->updateUserConfig(false);
}

void PrismRendererContext::send_dl(const OSTask* task) {
    // Counted before the ready test, so display_lists() includes skipped tasks. The number also
    // limits the log to the first three.
    const uint64_t n = ++display_lists_;
    if (!ready_ || !app_) {
        if (n <= 3) std::fprintf(stderr, "[TEZO/Prism] send_dl #%lu: SKIPPED (not initialized)\n", static_cast<unsigned long>(n));
        return;
    }
    // Done before the list is processed, so that one list is drawn entirely in one mode.
    apply_scaling_request(true);
    // data_ptr is a KSEG0 address; removing its base gives an offset into rdram_. With data_ptr
    // 0x80123450 and size 0x100, start is 0x00123450 and end is 0x00123550, one past the last
    // byte.
    const uint32_t start = task->data_ptr - 0x80000000u;
    const uint32_t size = task->data_size;
    const uint32_t end = start + size;
    if (n <= 3)
        std::fprintf(stderr, "[TEZO/Prism] send_dl #%lu: type=%u start=0x%08X end=0x%08X size=%u\n",
                     static_cast<unsigned long>(n), task->type, start, end, size);
    // The microcode determines how the list's commands are decoded, so it is loaded before the
    // list is processed.
    app_->interpreter->loadUCodeGBI(task->ucode, task->ucode_data, true);
    app_->processDisplayLists(rdram_, start, end, true);
}

void PrismRendererContext::update_screen() {
    const uint64_t n = ++screens_;
    if (!ready_ || !app_) return;
    apply_scaling_request(true);
    // Logs the first three updates and then every sixtieth.
    if (n <= 3 || n % 60 == 0) std::fprintf(stderr, "[TEZO/Prism] update_screen #%lu\n", static_cast<unsigned long>(n));
    app_->updateScreen();
}

void PrismRendererContext::shutdown() {
    std::fprintf(stderr, "[TEZO/Prism] shutdown\n");
    g_renderer_ready = false;
    // Cleared along with app_, so a later send_dl or update_screen returns early instead of using
    // a destroyed application.
    ready_ = false;
    app_.reset();
}

// Gives 60 when the application or its window is gone, or when the window reports no positive
// rate.
uint32_t PrismRendererContext::get_display_framerate() const {
    const int rate = app_ && app_->applicationWindow ? app_->applicationWindow->getRefreshRate() : 0;
    return rate > 0 ? uint32_t(rate) : 60;
}

float PrismRendererContext::get_resolution_scale() const { return 1.0f; }

std::unique_ptr<n64os::renderer::RendererContext> create_prism_render_context(uint8_t* rdram, SDL_Window* window,
                                                                              bool developer_mode) {
    return std::make_unique<PrismRendererContext>(rdram, window, developer_mode);
}

}  // namespace tezo
