/*
 * Changes the menu's settings from key codes and words what the menu shows, with no window or
 * drawing call. main_screen_key edits the model in place and hands back an action for work it does
 * not do itself. Its row numbers must agree with those of menu_row_text, since model.selected is
 * what ties a drawn row to the setting Left and Right change. The wrapping code measures with
 * font::text_width, so its line breaks follow the menu's font. rom_search_text reads the
 * environment and the launcher's own folder at each call.
 */
#include "menu_model.h"

#include "discovery.h"
#include "font.h"

#include <cstdlib>
#include <string>

namespace tezo_launcher {

std::string step_graphics_api(const std::string& current, bool forward)
{
    static const char* const kCycle[] = {"Auto", "D3D12", "Vulkan"};
    // Text that matches no entry leaves 0 here, so from "Foo" Right gives "D3D12" and Left gives
    // "Vulkan".
    int index = 0;
    for (int i = 0; i < 3; ++i) {
        if (current == kCycle[i]) {
            index = i;
        }
    }
    // Adding 2 is a step back modulo 3 without a negative index: from "Auto", (0 + 2) % 3 = 2,
    // "Vulkan".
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
        // kMenuRows is added first because % keeps the sign of a negative number: from row 0, (0 +
        // 8 - 1) % 8 = 7, the last row.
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
            // The sum is taken in 64 bits, so a stored volume at the edge of int32_t cannot
            // overflow before it is clamped: 98 + 5 = 103 becomes 100, 3 - 5 = -2 becomes 0.
            const int64_t volume = int64_t{c.audio_volume} + (right ? 5 : -5);
            c.audio_volume = volume < 0 ? 0 : (volume > 100 ? 100 : static_cast<int32_t>(volume));
            break;
        }
        case 4:
            c.graphics_api = step_graphics_api(c.graphics_api, right);
            break;
        // Rows 5 to 7 hold key hints and no setting, so Left and Right do nothing there.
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

// The right and bottom edges are outside: x runs from 40 to 259 and y from 205 to 244, a button of
// 220 by 40.
bool check_button_hit(int x, int y)
{
    return x >= 40 && x < 260 && y >= 205 && y < 245;
}

namespace {

// Breaks one paragraph (no line feeds) into lines no wider than `width`.
void wrap_paragraph(const std::string& text, int width, std::vector<std::string>& lines)
{
    // Text taken but not yet pushed; it stays empty until a first word is placed, which is why a
    // joining blank is added only when it holds something.
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        const std::size_t end = blank == std::string::npos ? text.size() : blank;
        std::string word = text.substr(at, end - at);
        at = end == text.size() ? end : end + 1;

        // Two blanks in a row give an empty word, which adds a blank to a started line; at the
        // start of a line it adds nothing.
        const std::string joined = line.empty() ? word : line + " " + word;
        if (font::text_width(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
        // A word wider than a whole line is cut where the line is full; at least one character a
        // line, so even a width below one glyph ends.
        while (font::text_width(word) > width) {
            std::size_t fit = 1;
            // Tries one character more each time. If four characters fill a line, a word of ten
            // gives pieces of 4 and 4, and the last 2 start the next line, where further words can
            // join them.
            while (fit < word.size() && font::text_width(std::string_view(word).substr(0, fit + 1)) <= width) {
                ++fit;
            }
            lines.push_back(word.substr(0, fit));
            word.erase(0, fit);
        }
        line = word;
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
}

// Replaces "." with the full working folder, so that the message names a place the user can find;
// if that folder cannot be read, "." stays.
std::string shown_folder(const std::filesystem::path& folder)
{
    if (folder == ".") {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        return ec ? std::string(".") : cwd.string();
    }
    return folder.string();
}

} // namespace

std::vector<std::string> wrap_text(const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t feed = text.find('\n', at);
        wrap_paragraph(text.substr(at, feed == std::string::npos ? std::string::npos : feed - at), width, lines);
        if (feed == std::string::npos) {
            return lines;
        }
        at = feed + 1;
    }
}

std::string rom_search_text(const Config& config)
{
    // The folders in the order the search takes them.
    std::vector<std::pair<std::string, std::filesystem::path>> places;
    // A variable set to nothing counts as unset, so the message names no empty folder.
    if (const char* variable = std::getenv("TEZO_LAUNCH_DIR"); variable != nullptr && variable[0] != '\0') {
        places.emplace_back("TEZO_LAUNCH_DIR", variable);
    }
    if (const std::filesystem::path own = current_exe_dir(); !own.empty()) {
        places.emplace_back("beside the launcher", own);
        places.emplace_back("its parent folder", own.parent_path());
    }
    places.emplace_back("the working folder", ".");
    std::string text = "The launcher looks for tezo.j1.z64, or any .z64, .n64 or .v64 file, in ";
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Nothing before the first place, " and " before the last, ", " between the others: four
        // places read "A, B, C and D". With one place the first test wins, so no " and " appears.
        text += i == 0 ? "" : i + 1 == places.size() ? " and " : ", ";
        text += places[i].first + " (" + shown_folder(places[i].second) + ")";
    }
    return text + ", and at the configured path " + config.jp_rom.string() +
           " (by default input/tezo.j1.z64 under the working folder; --jp-rom sets it).";
}

} // namespace tezo_launcher
