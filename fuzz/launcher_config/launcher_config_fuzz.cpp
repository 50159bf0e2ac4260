// launcher.ini as the launcher reads it; whatever it reads must save and read back unchanged.
#include <cstdio>
#include <fstream>

#include "config.h"
#include "fuzz_support.h"

using namespace tezo_launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = tezo::fuzz::scratch_dir() / "launcher.ini";
    {
        // The inner block closes the stream, so the bytes are flushed before load_config opens the
        // file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    // An error here is no failure, since the input may be malformed; the volume must still land in
    // 0 to 100.
    const Config config = load_config(file, &error);
    if (config.audio_volume < 0 || config.audio_volume > 100) std::abort();

    const auto copy = tezo::fuzz::scratch_dir() / "copy.ini";
    std::string save_error;
    // A refused save ends the run quietly; a save reported as done must reread equal and without
    // an error.
    if (save_config(copy, config, &save_error)) {
        std::string reread_error;
        if (!(load_config(copy, &reread_error) == config) || !reread_error.empty()) {
            std::fprintf(stderr, "settings changed on the way through the file: %s\n", reread_error.c_str());
            std::abort();
        }
    }
    return 0;
}
