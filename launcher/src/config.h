// The launcher's settings record and launcher.ini, the file that keeps it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tezo_launcher {

enum class Variant : int32_t {
    Japanese = 0,
    English = 1,
};

struct Config {
    Variant variant = Variant::Japanese;
    std::filesystem::path jp_rom = "input/tezo.j1.z64";
    std::filesystem::path en_rom = "input/tezo.en.z64";
    std::filesystem::path ips_patch = "patches/Tezoe_v1_z64.ips";
    std::filesystem::path game_jp = "bin/tezo-jp";
    std::filesystem::path game_en = "bin/tezo-en";
    std::filesystem::path config_dir; // empty: the default root of the launch plan
    bool fullscreen = false;
    bool integer_scaling = true;
    int32_t audio_volume = 100;
    std::string graphics_api = "Auto";
    bool skip_launcher = false; // kept in the file; nothing acts on it

    friend bool operator==(const Config&, const Config&) = default;
};

// $HOME/.config/tezo-recomp/launcher.ini, or "tezo-launcher.ini" when HOME is unset or empty.
std::filesystem::path default_config_file();

// Defaults, overlaid with the file's values. A problem is stored in `error` (replacing its text,
// never clearing it); a line without "=" discards the whole file.
Config load_config(const std::filesystem::path& file, std::string* error);

// Writes the thirteen-line file through a temporary file and a rename; the previous file is kept
// as "<file>.bak", or, when it could not be read as settings, moved aside as "<file>.damaged".
// Values containing a line feed are refused.
bool save_config(const std::filesystem::path& file, const Config& config, std::string* error);

// The text form of the file for `config` (no checks).
std::string config_file_text(const Config& config);

// Decimal text read the way the standard string-to-int conversion reads it: leading white space
// and a sign allowed, trailing characters ignored; nullopt without a digit or outside 32 bits.
std::optional<int32_t> parse_int_prefix(const std::string& text);

int32_t clamp_volume(int32_t volume);

} // namespace tezo_launcher
