// Leaks inside system libraries that SDL and the Vulkan driver load (the same list as
// tests/lsan.supp), built into the shell's test programs so their leak check holds whether or
// not the run's LSAN_OPTIONS reach them.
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
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libdrm\n"
           "leak:libgallium\n";
}
