/*
 * Pins the driver libraries once per process, then builds a Vulkan interface and a device whose
 * validation messages gather in a list. The callback captures this object, so the object must
 * outlive the interface. The callback and takeMessages share one mutex.
 */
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

bool ValidatedDevice::create(SDL_Window *window, Checks checks) {
    PinDriverLibraries();
    RenderInterfaceOptions options;
    options.validation = true;
    options.synchronisationValidation = checks == Checks::WithSynchronisation;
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
    // The device goes first, since it was made by the interface and depends on it.
    device.reset();
    renderInterface.reset();
}

std::vector<std::string> ValidatedDevice::takeMessages() {
    std::lock_guard lock(mutex);
    return std::move(messages);
}

} // namespace rhi::testing
