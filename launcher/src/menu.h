// The launcher's SDL menu: check the ROMs, pick the variant and settings, make the English ROM,
// save, and start the game.
#pragma once

#include "config.h"
#include "rom_status_cache.h"

#include <SDL.h>
#include <filesystem>
#include <string>

namespace tezo_launcher {

// Runs the menu until the user quits (0), SDL cannot be set up (1) or a launch fails (its status).
// Edits its own copy of the settings.
int run_ui(const std::filesystem::path& config_file, Config config);

// The menu's window, renderer and font texture; released in reverse order, then SDL itself.
struct MenuWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* font = nullptr;
    bool sdl_up = false;

    MenuWindow() = default;
    MenuWindow(const MenuWindow&) = delete;
    MenuWindow& operator=(const MenuWindow&) = delete;
    ~MenuWindow() { close(); }

    // Sets up SDL video, the window, the renderer and the font; prints the failing step and
    // SDL's reason to stderr and returns false on failure.
    bool open();
    void close();
};

// The main screen's ROM line: the verdicts on both ROMs (remembered while the files stay the same)
// and whether the launch would find the selected variant's game program.
std::string rom_status_line(const Config& config, RomStatusCache& roms);

// Draws and presents one frame of the main screen.
void render_ui(SDL_Renderer* renderer, SDL_Texture* font_texture, const Config& config, int selected,
               const std::string& status, int window_height, RomStatusCache& roms);

} // namespace tezo_launcher
