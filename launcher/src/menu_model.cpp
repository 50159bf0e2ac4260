#include "menu_model.h"

#include <string>

namespace tezo_launcher {

std::string step_graphics_api(const std::string& current, bool forward)
{
    static const char* const kCycle[] = {"Auto", "D3D12", "Vulkan"};
    int index = 0;
    for (int i = 0; i < 3; ++i) {
        if (current == kCycle[i]) {
            index = i;
        }
    }
    return kCycle[(index + (forward ? 1 : 2)) % 3];
}

MenuAction main_screen_key(MenuModel& model, SDL_Keycode key)
{
    Config& c = model.config;
    switch (key) {
    case SDLK_ESCAPE:
        return MenuAction::Quit;
    case SDLK_DOWN:
        model.selected = (model.selected + 1) % kMenuRows;
        return MenuAction::None;
    case SDLK_UP:
        model.selected = (model.selected + kMenuRows - 1) % kMenuRows;
        return MenuAction::None;
    case SDLK_LEFT:
    case SDLK_RIGHT: {
        const bool right = key == SDLK_RIGHT;
        switch (model.selected) {
        case 0:
            c.variant = c.variant == Variant::English ? Variant::Japanese : Variant::English;
            break;
        case 1:
            c.fullscreen = !c.fullscreen;
            break;
        case 2:
            c.integer_scaling = !c.integer_scaling;
            break;
        case 3: {
            const int64_t volume = int64_t{c.audio_volume} + (right ? 5 : -5);
            c.audio_volume = volume < 0 ? 0 : (volume > 100 ? 100 : static_cast<int32_t>(volume));
            break;
        }
        case 4:
            c.graphics_api = step_graphics_api(c.graphics_api, right);
            break;
        default:
            break;
        }
        return MenuAction::None;
    }
    case SDLK_s:
        return MenuAction::Save;
    case SDLK_g:
        return MenuAction::Generate;
    case SDLK_RETURN:
        return MenuAction::Launch;
    default:
        return MenuAction::None;
    }
}

std::string menu_row_text(const Config& c, int row)
{
    const auto on_off = [](bool b) { return std::string(b ? "ON" : "OFF"); };
    switch (row) {
    case 0:
        return std::string("VARIANT: ") + (c.variant == Variant::English ? "ENGLISH" : "JAPANESE");
    case 1:
        return "FULLSCREEN: " + on_off(c.fullscreen);
    case 2:
        return "INTEGER SCALING: " + on_off(c.integer_scaling);
    case 3:
        return "AUDIO VOLUME: " + std::to_string(c.audio_volume);
    case 4:
        return "GRAPHICS: " + c.graphics_api;
    case 5:
        return "ENTER - LAUNCH";
    case 6:
        return "G - GENERATE EN ROM";
    case 7:
        return "S - SAVE / ESC - QUIT";
    default:
        return {};
    }
}

std::string rom_line_text(bool jp_ok, bool en_ok, bool game_ok)
{
    return std::string("JP ROM: ") + (jp_ok ? "OK" : "INVALID") + "  EN ROM: " + (en_ok ? "OK" : "GENERATE") +
           "  GAME: " + (game_ok ? "OK" : "MISSING");
}

bool check_button_hit(int x, int y)
{
    return x >= 40 && x < 260 && y >= 205 && y < 245;
}

} // namespace tezo_launcher
