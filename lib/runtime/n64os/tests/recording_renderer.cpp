#include "recording_renderer.h"

#include <fstream>

#include "n64os/messages.h"

namespace n64os::testing {

void RendererRecord::reset() {
    std::lock_guard lock(mutex);
    valid = true;
    setup_result = 0;
    tasks.clear();
    screens.clear();
    configs.clear();
    instant_present_calls = 0;
    shut_down = false;
    destroyed = false;
    created_on.clear();
    hold_screens = false;
    screens_released.notify_all();
}

void RendererRecord::set_hold_screens(bool hold) {
    {
        std::lock_guard lock(mutex);
        hold_screens = hold;
    }
    screens_released.notify_all();
}

size_t RendererRecord::screen_count() {
    std::lock_guard lock(mutex);
    return screens.size();
}

std::vector<std::array<uint32_t, renderer::VI_REGISTER_COUNT>> RendererRecord::screen_list() {
    std::lock_guard lock(mutex);
    return screens;
}

RendererRecord& renderer_record() {
    static RendererRecord record;
    return record;
}

std::string current_thread_name() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

RecordingRenderer::RecordingRenderer() {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    setup_result = r.setup_result;
    chosen_api = renderer::GraphicsApi::Vulkan;
    r.created_on = current_thread_name();
}

RecordingRenderer::~RecordingRenderer() {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    r.destroyed = true;
}

bool RecordingRenderer::valid() {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    return r.valid;
}

bool RecordingRenderer::update_config(const renderer::GraphicsConfig&, const renderer::GraphicsConfig& new_config) {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    r.configs.push_back(new_config);
    return true;
}

void RecordingRenderer::enable_instant_present() {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    ++r.instant_present_calls;
}

void RecordingRenderer::send_dl(const OSTask* task) {
    size_t pending = pending_external_message_count();
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    r.tasks.push_back({*task, pending, current_thread_name(), r.screens.size()});
}

void RecordingRenderer::update_screen() {
    std::array<uint32_t, renderer::VI_REGISTER_COUNT> registers;
    const uint32_t* vi = renderer::get_vi_regs();
    for (size_t i = 0; i < registers.size(); ++i) registers[i] = vi[i];
    RendererRecord& r = renderer_record();
    std::unique_lock lock(r.mutex);
    r.screens.push_back(registers);
    r.screens_released.wait(lock, [&] { return !r.hold_screens; });
}

void RecordingRenderer::shutdown() {
    RendererRecord& r = renderer_record();
    std::lock_guard lock(r.mutex);
    r.shut_down = true;
}

std::unique_ptr<renderer::RendererContext> create_recording_renderer(uint8_t*, SDL_Window*, bool) {
    return std::make_unique<RecordingRenderer>();
}

}  // namespace n64os::testing
