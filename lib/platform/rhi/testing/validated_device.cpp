#include "rhi_testing/validated_device.h"

#include <dlfcn.h>

namespace rhi::testing {

void PinDriverLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char *name : {"libvulkan_lvp.so", "libLLVM-15.so.1", "libVkLayer_khronos_validation.so"}) {
            dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
        }
    });
}

bool ValidatedDevice::create(SDL_Window *window) {
    PinDriverLibraries();
    RenderInterfaceOptions options;
    options.validation = true;
    options.messageCallback = [this](const char *m) {
        std::lock_guard lock(mutex);
        messages.emplace_back(m);
    };
    renderInterface = CreateVulkanInterface(window, options);
    if (!renderInterface) return false;
    device = renderInterface->createDevice();
    return device != nullptr;
}

void ValidatedDevice::destroy() {
    device.reset();
    renderInterface.reset();
}

std::vector<std::string> ValidatedDevice::takeMessages() {
    std::lock_guard lock(mutex);
    return std::move(messages);
}

} // namespace rhi::testing

// Leaks inside the Vulkan driver, the validation layer and the window system's libraries that
// GPU tests load; they hold for every test binary that links this support, whatever the
// environment's suppression file says.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libvulkan_lvp\n"
           "leak:libvulkan.so\n"
           "leak:libVkLayer_khronos_validation\n"
           "leak:libLLVM\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
