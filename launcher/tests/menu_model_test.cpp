/*
 * Exercises the menu's logic without opening a window: key handling on a MenuModel, the texts
 * shown, line wrapping, font metrics and the cached ROM status. Keys go to main_screen_key, which
 * changes the model in place and returns the action left for the caller to carry out. Wrapping is
 * measured with the font's own text widths. The last tests put files in a temporary folder and
 * follow them through RomStatusCache and rom_status_line, so the status is tested against the
 * disk.
 */
#include "discovery.h"
#include "font.h"
#include "menu.h"
#include "menu_model.h"
#include "rom_status_cache.h"
#include "rom_verify.h"

#include "synthetic_roms.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace tezo_launcher {
namespace {

TEST(LauncherMenuModel, SelectionWrapsBothWays)
{
    MenuModel m;
    main_screen_key(m, SDLK_UP);
    // Eight rows, numbered 0 to 7: Up from the first reaches the last, and Down from there returns
    // to 0.
    EXPECT_EQ(m.selected, 7);
    main_screen_key(m, SDLK_DOWN);
    EXPECT_EQ(m.selected, 0);
}

TEST(LauncherMenuModel, ArrowsChangeTheSelectedSetting)
{
    MenuModel m;
    main_screen_key(m, SDLK_LEFT);
    EXPECT_EQ(m.config.variant, Variant::English);
    main_screen_key(m, SDLK_LEFT);
    EXPECT_EQ(m.config.variant, Variant::Japanese);

    m.selected = 1;
    main_screen_key(m, SDLK_RIGHT);
    EXPECT_TRUE(m.config.fullscreen);
    m.selected = 2;
    main_screen_key(m, SDLK_RIGHT);
    EXPECT_FALSE(m.config.integer_scaling);

    m.selected = 3;
    // The volume moves by 5 and is clamped to 0..100: 98 + 5 = 103 becomes 100, and further down 3
    // - 5 = -2 becomes 0.
    m.config.audio_volume = 98;
    main_screen_key(m, SDLK_RIGHT);
    EXPECT_EQ(m.config.audio_volume, 100);
    m.config.audio_volume = 3;
    main_screen_key(m, SDLK_LEFT);
    EXPECT_EQ(m.config.audio_volume, 0);

    const Config before = m.config;
    for (int row = 5; row < 8; ++row) {
        m.selected = row;
        EXPECT_EQ(main_screen_key(m, SDLK_LEFT), MenuAction::None);
        EXPECT_EQ(main_screen_key(m, SDLK_RIGHT), MenuAction::None);
    }
    EXPECT_EQ(m.config, before);
}

TEST(LauncherMenuModel, GraphicsCycle)
{
    // Right runs Auto, D3D12, Vulkan and back to Auto; Left runs the other way. A name that
    // matches none exactly, even vulkan in lower case, steps as if it were Auto: right gives
    // D3D12, left gives Vulkan.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"Auto", true, "D3D12"}, {"D3D12", true, "Vulkan"}, {"Vulkan", true, "Auto"},
        {"Auto", false, "Vulkan"}, {"Vulkan", false, "D3D12"}, {"D3D12", false, "Auto"},
        {"Metal", true, "D3D12"}, {"vulkan", true, "D3D12"}, {"Metal", false, "Vulkan"},
    };
    for (const auto& [from, right, to] : cases) {
        EXPECT_EQ(step_graphics_api(from, right), to) << from << (right ? " right" : " left");
    }
}

TEST(LauncherMenuModel, KeysNameTheirActions)
{
    MenuModel m;
    EXPECT_EQ(main_screen_key(m, SDLK_ESCAPE), MenuAction::Quit);
    EXPECT_EQ(main_screen_key(m, SDLK_s), MenuAction::Save);
    EXPECT_EQ(main_screen_key(m, SDLK_g), MenuAction::Generate);
    EXPECT_EQ(main_screen_key(m, SDLK_RETURN), MenuAction::Launch);
    EXPECT_EQ(main_screen_key(m, SDLK_x), MenuAction::None);
}

TEST(LauncherMenuModel, Texts)
{
    Config c;
    EXPECT_EQ(menu_row_text(c, 0), "VARIANT: JAPANESE");
    EXPECT_EQ(menu_row_text(c, 1), "FULLSCREEN: OFF");
    EXPECT_EQ(menu_row_text(c, 2), "INTEGER SCALING: ON");
    EXPECT_EQ(menu_row_text(c, 3), "AUDIO VOLUME: 100");
    c.graphics_api = "metal";
    EXPECT_EQ(menu_row_text(c, 4), "GRAPHICS: metal");
    EXPECT_EQ(menu_row_text(c, 7), "S - SAVE / ESC - QUIT");
    EXPECT_EQ(rom_line_text(true, false, false), "JP ROM: OK  EN ROM: GENERATE  GAME: MISSING");
    EXPECT_EQ(rom_line_text(false, true, true), "JP ROM: INVALID  EN ROM: OK  GAME: OK");
}

TEST(LauncherMenuModel, CheckButtonBounds)
{
    // The button spans x 40 to 259 and y 205 to 244. Its far edges are exclusive: 40 + 220 = 260
    // and 205 + 40 = 245 already miss.
    EXPECT_TRUE(check_button_hit(40, 205));
    EXPECT_TRUE(check_button_hit(259, 244));
    EXPECT_FALSE(check_button_hit(260, 220));
    EXPECT_FALSE(check_button_hit(100, 245));
    EXPECT_FALSE(check_button_hit(39, 220));
}

// Lines stay inside the width, break at blanks where they can, and lose nothing but the blanks
// they break at.
TEST(LauncherMenuModel, WrapKeepsLinesInsideTheWidth)
{
    const std::string reason = "Japanese ROM missing or wrong size: /home/someone/a/rather/long/folder/name/that/"
                               "goes/on/and/on/tezo.j1.z64 (no such file)";
    const std::string two = "Japanese ROM CIC mismatch: 01234567 89abcdef (expected 00000000 ffffffff)\n"
                            "The file is a byte-swapped (.v64) dump.";
    const struct {
        std::string text;
        int width;
    } cases[] = {{reason, 880}, {reason, 300}, {two, 880}, {two, 200}, {"", 880}, {"WWWW", 1}};
    // The last two are the extremes: an empty text must still give a line, and at width 1 no glyph
    // fits, so a line may hold a single character that is too wide. That is why the width check
    // below skips lines of one character.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.width));
        const std::vector<std::string> lines = wrap_text(c.text, c.width);
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (const std::string& line : lines) {
            if (line.size() > 1) {
                EXPECT_LE(font::text_width(line), c.width) << line;
            }
            joined += line;
        }
        std::string without_breaks;
        for (const char ch : c.text) {
            if (ch != ' ' && ch != '\n') {
                without_breaks += ch;
            }
        }
        // Blanks go from both sides before comparing, since wrapping drops those it breaks at and
        // may keep the rest; any other lost, doubled or reordered character shows up here.
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        EXPECT_EQ(joined, without_breaks);
    }
    // A line feed always breaks; a short text stays whole; a blank is where a line breaks.
    EXPECT_EQ(wrap_text(two, 4000).size(), 2u);
    EXPECT_EQ(wrap_text("ROM STILL NOT DETECTED", 880), std::vector<std::string>{"ROM STILL NOT DETECTED"});
    const int word = font::text_width("alpha");
    // The width has room for alpha and the first letter of beta, so a wrapper that simply filled
    // each line would give "alpha b"; the break has to go back to the blank.
    EXPECT_EQ(wrap_text("alpha beta", word + font::text_width(" b")), (std::vector<std::string>{"alpha", "beta"}));
}

// The search text names every folder the search takes and the configured path.
TEST(LauncherMenuModel, SearchTextNamesTheFoldersAndTheConfiguredPath)
{
    Config config;
    config.jp_rom = "somewhere/my.z64";
    std::string text = rom_search_text(config);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_NE(text.find("tezo.j1.z64, or any .z64, .n64 or .v64 file"), std::string::npos) << text;
    EXPECT_NE(text.find("beside the launcher (" + current_exe_dir().string() + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("its parent folder (" + current_exe_dir().parent_path().string() + ")"), std::string::npos);
    EXPECT_NE(text.find("the working folder (" + cwd + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("the configured path somewhere/my.z64"), std::string::npos) << text;
    EXPECT_NE(text.find("--jp-rom"), std::string::npos) << text;
    // Holds only while TEZO_LAUNCH_DIR is unset in the environment the test starts with.
    EXPECT_EQ(text.find("TEZO_LAUNCH_DIR"), std::string::npos) << text;

    ::setenv("TEZO_LAUNCH_DIR", "/drop/here", 1);
    text = rom_search_text(config);
    ::unsetenv("TEZO_LAUNCH_DIR");
    EXPECT_NE(text.find("in TEZO_LAUNCH_DIR (/drop/here), beside the launcher"), std::string::npos) << text;
}

TEST(LauncherMenuFont, ProportionalGlyphs)
{
    // The table starts at the blank, code 32, and the index is not checked here, so this takes
    // printable ASCII only.
    const auto advance = [](char c) { return font::glyphs()[c - 32].advance; };
    EXPECT_EQ(advance(' '), 7);
    EXPECT_EQ(advance('!'), 6);
    EXPECT_EQ(advance('A'), 13);
    EXPECT_EQ(advance('a'), 11);
    EXPECT_EQ(advance('W'), 17);
    for (char d = '0'; d <= '9'; ++d) {
        EXPECT_EQ(advance(d), 11) << d;
    }
    std::set<int> partial;
    for (int i = 0; i < font::kGlyphCount; ++i) {
        EXPECT_GE(font::glyphs()[i].advance, 4);
        EXPECT_LE(font::glyphs()[i].advance, 17);
        int ink = 0;
        for (uint8_t v : font::glyphs()[i].coverage) {
            ink += v != 0;
            // Coverage runs from 0, no ink, to 255, full ink; values between are softened edges.
            // The set counts a glyph once however many such pixels it has.
            if (v != 0 && v != 255) {
                partial.insert(i);
            }
        }
        EXPECT_EQ(ink == 0, i == 0) << "glyph " << char(32 + i);
    }
    EXPECT_GT(partial.size(), 80u); // edges are anti-aliased
}

TEST(LauncherMenuFont, BytesOutsideTheFontTakeNoSpace)
{
    EXPECT_EQ(font::glyph_index(' '), 0);
    EXPECT_EQ(font::glyph_index('~'), 94);
    // The byte \xc3 is negative where char is signed, so an index taken by plain subtraction would
    // fall before the table.
    for (const char c : {'\n', '\x1f', '\x7f', '\xc3', '\0'}) {
        EXPECT_EQ(font::glyph_index(c), std::nullopt) << int(static_cast<unsigned char>(c));
    }
    // The length is given explicitly, so the view does not depend on a terminator. Only A and W
    // count, 13 + 17 = 30; the three bytes between add nothing.
    EXPECT_EQ(font::text_width(std::string_view("A\x01\x7f\xe9W", 5)), 13 + 17);
}

// The menu's ROM line re-reads a ROM only when the file changes on disk.
TEST(LauncherRomStatusCache, VerifiesOncePerVersionOfTheFile)
{
    launcher_test::TempDir dir;
    const auto rom = dir / "tezo.j1.z64";
    launcher_test::write_bytes(rom, launcher_test::japanese_image());
    RomStatusCache cache;
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(cache.verified(rom, verify_jp_rom));
    }
    EXPECT_EQ(cache.verifications(), 1u);

    launcher_test::Bytes changed = launcher_test::japanese_image();
    // One flipped bit leaves the size alone, so a cache that compared sizes only would keep the
    // old verdict.
    changed[0x2000] ^= 1;
    launcher_test::write_bytes(rom, changed); // same size, new contents
    EXPECT_FALSE(cache.verified(rom, verify_jp_rom));
    std::filesystem::remove(rom);
    EXPECT_FALSE(cache.verified(rom, verify_jp_rom));
    launcher_test::write_bytes(rom, launcher_test::japanese_image());
    EXPECT_TRUE(cache.verified(rom, verify_jp_rom));
    EXPECT_FALSE(cache.verified(rom, verify_en_rom)); // each verifier has its own verdict
    // One for the first hundred frames, then one each for the changed file, the missing file, the
    // restored file and the second verifier: 1 + 4 = 5.
    EXPECT_EQ(cache.verifications(), 5u);
}

// The ROM line says "GAME: OK" only for a program the launch would start: a folder or a plain
// file under the program's name is "MISSING".
TEST(LauncherMenuRomLine, GameStatusComesFromTheLaunchSearch)
{
    namespace fs = std::filesystem;
    launcher_test::TempDir dir;
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    launcher_test::write_bytes("tezo.j1.z64", launcher_test::japanese_image());
    Config config;
    config.jp_rom = "tezo.j1.z64";
    config.en_rom = "none.z64";
    config.game_jp = "games/tezo-jp";
    RomStatusCache roms;

    fs::create_directories("games/tezo-jp");
    const std::string folder = rom_status_line(config, roms);
    fs::remove("games/tezo-jp");
    launcher_test::write_text("games/tezo-jp", "not a program");
    const std::string data_file = rom_status_line(config, roms);
    ::chmod("games/tezo-jp", 0755);
    const std::string program = rom_status_line(config, roms);
    config.variant = Variant::English; // no tezo-en anywhere
    const std::string english = rom_status_line(config, roms);
    // The lines are collected first and compared after the working folder is restored, which must
    // also happen before dir is destroyed.
    fs::current_path(old_cwd);

    EXPECT_EQ(folder, "JP ROM: OK  EN ROM: GENERATE  GAME: MISSING");
    EXPECT_EQ(data_file, "JP ROM: OK  EN ROM: GENERATE  GAME: MISSING");
    EXPECT_EQ(program, "JP ROM: OK  EN ROM: GENERATE  GAME: OK");
    EXPECT_EQ(english, "JP ROM: OK  EN ROM: GENERATE  GAME: MISSING");
}

} // namespace
} // namespace tezo_launcher
