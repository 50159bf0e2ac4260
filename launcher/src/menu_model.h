// What the menu shows and how its keys change the settings, apart from any window.
#pragma once

#include "config.h"

#include <SDL_keycode.h>
#include <string>
#include <vector>

namespace tezo_launcher {

inline constexpr int kMenuRows = 8;

enum class MenuAction {
    None,
    Quit,
    Save,
    Generate,
    Launch,
};

struct MenuModel {
    Config config; // the menu's own copy
    int selected = 0;
    std::string status = "READY";
};

// A key-down on the main screen: moves the selection or changes a setting, or names the action
// the menu must take.
MenuAction main_screen_key(MenuModel& model, SDL_Keycode key);

// Text of row 0..7 of the main screen.
std::string menu_row_text(const Config& config, int row);

// "JP ROM: OK  EN ROM: GENERATE  GAME: MISSING" and the like.
std::string rom_line_text(bool jp_ok, bool en_ok, bool game_ok);

// "Auto" -> "D3D12" -> "Vulkan" -> "Auto" (Right), the other way for Left; unknown text is "Auto".
std::string step_graphics_api(const std::string& current, bool forward);

// The text broken into lines of at most `width` pixels of the menu's font: at line feeds, at
// blanks, and inside a word (a long path) only where the word alone is wider than a line.
std::vector<std::string> wrap_text(const std::string& text, int width);

// Where the search looks for the Japanese ROM and which configured path it tries, in words.
std::string rom_search_text(const Config& config);

// The no-ROM screen's "CHECK FOR ROM" button.
bool check_button_hit(int x, int y);

} // namespace tezo_launcher
