/*
 * Runs the launcher's window as one loop that draws a frame, handles the waiting events and sleeps
 * briefly. As long as no ROM is found it shows a help screen that only offers another search;
 * after that the main screen takes over and keys go through main_screen_key, whose answer picks
 * the action. MenuWindow owns the SDL objects, and the font is a single texture of white glyphs
 * that draw_text tints. Results and failures travel through the model's status text, which the
 * next frame shows. Launching closes the window first, so from there the loop cannot be resumed.
 */
#include "menu.h"

#include "discovery.h"
#include "english_rom.h"
#include "font.h"
#include "launch_plan.h"
#include "menu_model.h"
#include "rom_status_cache.h"
#include "rom_verify.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tezo_launcher {

namespace {

struct Colour {
    Uint8 r, g, b;
};

constexpr Colour kBackground{14, 16, 24};
constexpr Colour kTitle{120, 200, 255};
constexpr Colour kDim{150, 160, 175};
constexpr Colour kText{225, 230, 238};
constexpr Colour kSelected{255, 215, 90};
constexpr Colour kButton{32, 38, 54};

// All glyphs stand in one row, so a glyph's index times the cell size is its left edge in the
// texture.
constexpr int kFontTextureWidth = font::kCellSize * font::kGlyphCount; // 2280
constexpr int kNoRomHelpTop = 310;   // below the status line of the no-ROM screen
constexpr int kHelpLineHeight = 28;

// The texture is white, so the colour modulation gives the text its colour. Whole cells are
// copied, but the pen moves only by the glyph's advance: at scale 2 an advance of 10 draws 48 x 48
// pixels and moves x by 20. Neighbouring cells thus overlap, which works because their empty parts
// are transparent.
void draw_text(SDL_Renderer* renderer, SDL_Texture* font_texture, int x, int y, const std::string& text,
               Colour colour, int scale = 1)
{
    SDL_SetTextureColorMod(font_texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(font_texture, 255);
    for (const char ch : text) {
        const auto index = font::glyph_index(ch);
        if (!index) {
            continue; // outside the font: no glyph, no space
        }
        const SDL_Rect from{*index * font::kCellSize, 0, font::kCellSize, font::kCellSize};
        const SDL_Rect to{x, y, font::kCellSize * scale, font::kCellSize * scale};
        SDL_RenderCopy(renderer, font_texture, &from, &to);
        x += font::glyphs()[*index].advance * scale;
    }
}

void clear(SDL_Renderer* renderer)
{
    SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, 255);
    SDL_RenderClear(renderer);
}

// What the no-ROM screen says below its fixed lines: why the configured ROM was refused and
// where the search looks.
struct NoRomHelp {
    std::string reason;
    std::string search;
};

NoRomHelp no_rom_help(const Config& config)
{
    NoRomHelp help;
    // Called for the reason text alone; the verdict is dropped because the search has already
    // failed. run_ui keeps the result between frames, so the ROM is not checked again for each
    // drawing.
    verify_jp_rom(config.jp_rom, &help.reason);
    help.search = rom_search_text(config);
    return help;
}

void render_no_rom(SDL_Renderer* renderer, SDL_Texture* font_texture, const std::string& status,
                   const NoRomHelp& help, int window_width)
{
    clear(renderer);
    draw_text(renderer, font_texture, 40, 120, "ROM NOT DETECTED, PLEASE PLACE THE ROM", kText);
    draw_text(renderer, font_texture, 40, 150, "ON THE SAME FOLDER AS THE EXECUTABLE", kText);
    // Clicks are judged by check_button_hit and not by this rectangle, so a change of place or
    // size must be made in both.
    const SDL_Rect button{40, 205, 220, 40};
    SDL_SetRenderDrawColor(renderer, kButton.r, kButton.g, kButton.b, 255);
    SDL_RenderFillRect(renderer, &button);
    SDL_SetRenderDrawColor(renderer, kTitle.r, kTitle.g, kTitle.b, 255);
    SDL_RenderDrawRect(renderer, &button);
    draw_text(renderer, font_texture, 52, 215, "CHECK FOR ROM", kText);
    // READY would contradict a screen that reports a missing ROM.
    if (!status.empty() && status != "READY") {
        draw_text(renderer, font_texture, 40, 270, status, kDim);
    }
    // Leaves 40 pixels on each side, so a 960 wide window wraps at 880. The lower bound keeps the
    // width at one cell or more when the window is very narrow.
    const int width = std::max(window_width - 80, font::kCellSize);
    int y = kNoRomHelpTop;
    for (const std::string& line : wrap_text(help.reason, width)) {
        draw_text(renderer, font_texture, 40, y, line, kText);
        y += kHelpLineHeight;
    }
    // Half a line separates the two texts. A reason of two lines takes y 310 and 338, and the
    // search text starts at 366 + 14 = 380.
    y += kHelpLineHeight / 2;
    for (const std::string& line : wrap_text(help.search, width)) {
        draw_text(renderer, font_texture, 40, y, line, kDim);
        y += kHelpLineHeight;
    }
    SDL_RenderPresent(renderer);
}

constexpr const char* kNoDisplayAdvice =
    "No display found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display, or use --dry-run "
    "to print the launch plan without one.\n";

// Returns false in every case so that a caller can report and leave in one statement. Call it
// right after the failing SDL call, before another one can replace the error text.
bool fail_setup(const char* what)
{
    std::fprintf(stderr, "%s%s\n", what, SDL_GetError());
    return false;
}

bool build_font_texture(MenuWindow& ui)
{
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA8888);
    if (format == nullptr) {
        return fail_setup("SDL_AllocFormat failed: ");
    }
    // Starts fully transparent, one 32-bit pixel per texel of the strip.
    std::vector<Uint32> pixels(static_cast<std::size_t>(kFontTextureWidth) * font::kCellSize, 0);
    for (int g = 0; g < font::kGlyphCount; ++g) {
        for (int y = 0; y < font::kCellSize; ++y) {
            for (int x = 0; x < font::kCellSize; ++x) {
                const Uint8 alpha = font::glyphs()[g].coverage[y * font::kCellSize + x];
                // Coverage becomes the alpha of a white pixel. For glyph 1, row 2, column 3 the
                // source index is 2 * 24 + 3 = 51 and the target index is 2 * 2280 + 24 + 3 =
                // 4587.
                pixels[static_cast<std::size_t>(y) * kFontTextureWidth + g * font::kCellSize + x] =
                    SDL_MapRGBA(format, 255, 255, 255, alpha);
            }
        }
    }
    SDL_FreeFormat(format);
    // The surface uses the vector's memory without copying it, so `pixels` must live until the
    // surface is freed. The row length is given in bytes: 2280 * 4 = 9120.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kFontTextureWidth, font::kCellSize, 32,
                                                              kFontTextureWidth * 4, SDL_PIXELFORMAT_RGBA8888);
    if (surface == nullptr) {
        return fail_setup("SDL_CreateRGBSurfaceWithFormatFrom failed: ");
    }
    // The texture has its own copy of the pixels, so surface and vector can go afterwards.
    ui.font = SDL_CreateTextureFromSurface(ui.renderer, surface);
    SDL_FreeSurface(surface);
    if (ui.font == nullptr) {
        return fail_setup("SDL_CreateTextureFromSurface failed: ");
    }
    // Without blending, the transparent part of each cell would paint over the background and the
    // glyph before it.
    SDL_SetTextureBlendMode(ui.font, SDL_BLENDMODE_BLEND);
    return true;
}

} // namespace

// Each member is reset once released, so closing twice is harmless: run_ui closes before a launch
// and the destructor calls this again. It also handles a window that was only partly opened. The
// texture goes before its renderer and the renderer before its window.
void MenuWindow::close()
{
    if (font != nullptr) {
        SDL_DestroyTexture(font);
        font = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdl_up) {
        SDL_Quit();
        sdl_up = false;
    }
}

// On failure the parts already made stay in the object and are released by close, which the
// destructor calls.
bool MenuWindow::open()
{
    // A real display only: SDL would otherwise fall back to its off-screen driver and run an
    // invisible menu. SDL_VIDEODRIVER in the environment still wins (tests name theirs).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail_setup("SDL_Init failed: ");
        std::fputs(kNoDisplayAdvice, stderr);
        return false;
    }
    // Set only after SDL_Init succeeded, so close calls SDL_Quit only when there is something to
    // shut down.
    sdl_up = true;
    // SDL reads this hint when a texture is created, so it must be set before the font texture is
    // built. It smooths the title, which is drawn at scale 2.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The accelerated renderers draw through OpenGL: a window made without the flag would be
    // destroyed and made again by SDL_CreateRenderer, a second X window of the same name.
    window = SDL_CreateWindow("TEZO Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 600,
                                 SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return fail_setup("SDL_CreateWindow failed: ");
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        return fail_setup("SDL_CreateRenderer failed: ");
    }
    return build_font_texture(*this);
}

// Called for every frame of the main screen, so the ROM verdicts go through the cache. The program
// search is not cached: a program added or removed while the menu is open shows in the next frame.
std::string rom_status_line(const Config& config, RomStatusCache& roms)
{
    const bool jp_ok = roms.verified(config.jp_rom, verify_jp_rom);
    const bool en_ok = roms.verified(config.en_rom, verify_en_rom);
    // The same search the launch makes, so "OK" means the launch will find a program.
    const bool game_ok = resolve_game_program(
                             config.variant == Variant::English ? config.game_en : config.game_jp, config.variant)
                             .has_value();
    return rom_line_text(jp_ok, en_ok, game_ok);
}

// One frame of the main screen.
void render_ui(SDL_Renderer* renderer, SDL_Texture* font_texture, const Config& config, int selected,
               const std::string& status, int window_height, RomStatusCache& roms)
{
    clear(renderer);
    draw_text(renderer, font_texture, 40, 30, "FALVANE LAUNCHER", kTitle, 2);
    draw_text(renderer, font_texture, 40, 86, rom_status_line(config, roms), kDim);

    // Rows are 44 pixels apart from y 140, so row 3 stands at 272.
    for (int row = 0; row < kMenuRows; ++row) {
        draw_text(renderer, font_texture, 60, 140 + 44 * row, menu_row_text(config, row),
                  row == selected ? kSelected : kText);
    }
    draw_text(renderer, font_texture, 40, window_height - 70, "UP/DOWN SELECT  LEFT/RIGHT CHANGE", kDim);
    if (!status.empty()) {
        // One line here: a message's second line follows its first.
        std::string line = status;
        // A newline has no glyph and takes no space, so without this the words on either side
        // would run together.
        for (char& c : line) {
            c = c == '\n' ? ' ' : c;
        }
        draw_text(renderer, font_texture, 40, window_height - 45, line, kText);
    }
    SDL_RenderPresent(renderer);
}

int run_ui(const std::filesystem::path& config_file, Config config)
{
    MenuWindow ui;
    if (!ui.open()) {
        return 1;
    }

    MenuModel model;
    model.config = std::move(config);
    // Decides which screen comes first. The help text is worked out only when the search failed.
    bool found = discover_roms(model.config);
    discover_patch(model.config);
    NoRomHelp help = found ? NoRomHelp{} : no_rom_help(model.config);
    // Lives outside the loop so that verdicts carry over from frame to frame.
    RomStatusCache roms;

    bool running = true;
    while (running) {
        int width = 0, height = 0;
        // Read again for each frame because the window can be resized.
        SDL_GetWindowSize(ui.window, &width, &height);
        if (found) {
            render_ui(ui.renderer, ui.font, model.config, model.selected, model.status, height, roms);
        } else {
            render_no_rom(ui.renderer, ui.font, model.status, help, width);
        }

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Tested before the screens part ways, so closing the window works on both.
            if (event.type == SDL_QUIT) {
                running = false;
                continue;
            }
            // Other input is dropped here and never reaches the main screen's keys.
            if (!found) {
                const bool clicked = event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT &&
                                     check_button_hit(event.button.x, event.button.y);
                const bool pressed = event.type == SDL_KEYDOWN &&
                                     (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_SPACE);
                if (clicked || pressed) {
                    // Once this succeeds `found` stays true for the rest of the run, and events
                    // still waiting in the queue already go to the main screen.
                    found = discover_roms(model.config);
                    model.status = found ? "ROM READY" : "ROM STILL NOT DETECTED";
                    if (!found) {
                        // Refreshed so that the reason shown matches the search just made.
                        help = no_rom_help(model.config);
                    }
                }
                continue;
            }
            if (event.type != SDL_KEYDOWN) {
                continue;
            }
            switch (main_screen_key(model, event.key.keysym.sym)) {
            case MenuAction::Quit:
                running = false;
                break;
            case MenuAction::Save: {
                std::string error;
                model.status = save_config(config_file, model.config, &error) ? "CONFIG SAVED" : error;
                break;
            }
            case MenuAction::Generate: {
                std::string error;
                model.status = ensure_en_rom(model.config, true, &error) ? "EN ROM READY" : error;
                break;
            }
            case MenuAction::Launch: {
                std::string error;
                const LaunchPlan plan = make_plan(model.config, true, &error);
                // The error text, not the plan, tells whether the launch can go ahead. On failure
                // the menu stays open and shows it.
                if (!error.empty()) {
                    model.status = error;
                    break;
                }
                // A successful exec runs no destructors, so the window and SDL must be shut down
                // by hand before it.
                ui.close();
                const int status = launch(plan, &error);
                // Only a failed launch gets here. The window is gone by now, so the reason goes to
                // stderr and the menu ends with the launch status.
                std::fprintf(stderr, "%s\n", error.c_str());
                return status;
            }
            case MenuAction::None:
                break;
            }
            // Leaves the remaining events unhandled once a key has asked to quit.
            if (!running) {
                break;
            }
        }
        if (running) {
            // Limits the loop to about 60 frames a second so that an idle menu does not keep a
            // processor busy.
            SDL_Delay(16);
        }
    }
    return 0;
}

} // namespace tezo_launcher
