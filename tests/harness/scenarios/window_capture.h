// What the scenarios on the port shell's window share: bringing SDL and the game window up,
// reading back what the window shows (ImageMagick's `import` on the window's X id), saving a
// picture in the test output, and closing the window as a window manager does.
#ifndef HARNESS_WINDOW_CAPTURE_H
#define HARNESS_WINDOW_CAPTURE_H

#include <SDL.h>
#include <stb_image_write.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "recomp/runtime.h"
#include "tezo/game_program.h"
#include "tezo_test/x11_window.h"

namespace harness {

// A video mode record for the scenarios that show frames: NTSC, 320 pixels wide, 16-bit pixels
// (the common registers, then both fields).
inline constexpr uint32_t kNtsc320Mode[20] = {2,          0x311E, 320,    0x03E52239, 0x20D,      0xC15,      0x0C150C15,
                                              0x006C02EC, 0x200,  0,      0x280,      0x400,      0x002501FF, 0x000E0204,
                                              2,          0x280,  0x400,  0x002501FF, 0x000E0204, 2};

struct WindowImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<uint8_t, 3> at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

using tezo_test::x11_window_of;

// The window's contents as the X server shows them; false when they could not be read.
inline bool capture_window(unsigned long x11_window, WindowImage& image) {
    const std::string command = "import -silent -window " + std::to_string(x11_window) + " -depth 8 ppm:- 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) data.insert(data.end(), chunk, chunk + n);
    ::pclose(pipe);
    size_t pos = 0;
    auto token = [&] {
        std::string t;
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') ++pos;
            } else if (std::isspace(data[pos])) {
                if (!t.empty()) break;
                ++pos;
            } else {
                t.push_back(static_cast<char>(data[pos++]));
            }
        }
        return t;
    };
    if (token() != "P6") return false;
    image.width = static_cast<uint32_t>(std::atoi(token().c_str()));
    image.height = static_cast<uint32_t>(std::atoi(token().c_str()));
    if (token() != "255") return false;
    ++pos;
    const size_t bytes = size_t{image.width} * image.height * 3;
    if (data.size() < pos + bytes) return false;
    image.rgb.assign(data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + bytes));
    return true;
}

// Where the driver tests keep pictures (HARNESS_OUTPUT_DIR), or nothing when unset.
inline std::filesystem::path output_dir() {
    const char* dir = std::getenv("HARNESS_OUTPUT_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline bool save_png(const std::filesystem::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
                          static_cast<int>(width * 3)) != 0;
}

inline std::array<uint8_t, 3> rgba5551_rgb(uint16_t c) {
    return {static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31), static_cast<uint8_t>(((c >> 6) & 31) * 255 / 31),
            static_cast<uint8_t>(((c >> 1) & 31) * 255 / 31)};
}

inline bool within(const std::array<uint8_t, 3>& got, const std::array<double, 3>& want, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        const double d = got[i] - want[i] * 255.0;
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// The port shell's window and callbacks for a scenario: SDL up and the game window open in
// `prepare`, the shell's callbacks (with the shell's event pump in front of the harness's own) in
// `configure_runtime`, the window closed in `after_shutdown`.
inline SDL_Window*& shell_window() {
    static SDL_Window* window = nullptr;
    return window;
}
inline n64os::gfx_callbacks_t& harness_gfx_callbacks() {
    static n64os::gfx_callbacks_t callbacks{};
    return callbacks;
}
inline void shell_pump(void* data) {
    tezo::tezo_gfx_update_gfx(data);
    harness_gfx_callbacks().update_gfx(data);
}
inline bool open_shell_window(const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    shell_window() = tezo::create_game_window();
    return shell_window() != nullptr && store_rom(dir, rom);
}
inline void use_shell_callbacks(recomp::Configuration& config) {
    harness_gfx_callbacks() = config.gfx_callbacks;
    tezo::fill_shell_callbacks(config, shell_window());
    config.gfx_callbacks.update_gfx = shell_pump;
}
inline int close_shell_window(recomp::StartResult result) {
    if (shell_window()) SDL_DestroyWindow(shell_window());
    shell_window() = nullptr;
    SDL_Quit();
    return failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
}

}  // namespace harness

#endif
