// Built into every program of the sanitizer build. Leaks inside the system libraries that SDL and
// the Vulkan driver load are theirs, not ours; listing them here keeps the leak check on for our
// own code however a program is started.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp\n"
           "leak:libvulkan.so\n"
           "leak:libVkLayer_khronos_validation\n"
           "leak:libLLVM\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libfontconfig\n"
           "leak:libgtk\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libdrm\n"
           "leak:libgallium\n";
}

// The suppressions match a leak by the library its stack names, which the leak check can only do
// while the library is mapped. The Vulkan loader, drivers and layers are unloaded when an instance
// (or SDL's hold on the loader) goes, and what they leave behind is then reported against an
// unknown module. Keep those libraries mapped; every other library closes as usual.
extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (reinterpret_cast<uintptr_t>(handle) != 0 && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
        const char* slash = std::strrchr(map->l_name, '/');
        const char* name = slash != nullptr ? slash + 1 : map->l_name;
        if (std::strncmp(name, "libvulkan", 9) == 0 || std::strncmp(name, "libVkLayer", 10) == 0) return 0;
    }
    return next != nullptr ? next(handle) : -1;
}
