// Built into every test program of the sanitizer build. Leaks inside the system libraries that
// SDL and the Vulkan driver load are theirs, not ours; listing them here keeps the leak check on
// for our own code however a test program is started.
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
