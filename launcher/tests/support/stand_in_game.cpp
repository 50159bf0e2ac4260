// Stands in for tezo-jp / tezo-en: records its arguments, working directory and the launcher's
// eight variables to the file named by TEZO_STAND_IN_RECORD, then exits 0.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* record = std::getenv("TEZO_STAND_IN_RECORD");
    if (record == nullptr) {
        return 3;
    }
    std::FILE* out = std::fopen(record, "w");
    if (out == nullptr) {
        return 4;
    }
    std::fprintf(out, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) {
        std::fprintf(out, "argv%d=%s\n", i, argv[i]);
    }
    static const char* const kNames[] = {"TEZO_LAUNCHER",   "TEZO_VARIANT",         "TEZO_ROM",
                                         "TEZO_CONFIG_DIR", "TEZO_FULLSCREEN",      "TEZO_INTEGER_SCALING",
                                         "TEZO_AUDIO_VOLUME", "TEZO_GRAPHICS_API"};
    for (const char* name : kNames) {
        const char* value = std::getenv(name);
        std::fprintf(out, "%s=%s\n", name, value != nullptr ? value : "<unset>");
    }
    char cwd[4096];
    std::fprintf(out, "cwd=%s\n", getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
    return std::fclose(out) == 0 ? 0 : 5;
}
