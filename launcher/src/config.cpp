/*
 * Reads the launcher settings into a Config and writes them back as key=value text. load_config
 * first gathers the lines into a map and only then overlays the defaults, so a malformed line
 * cannot leave settings half applied. save_config puts the complete new text in a temporary file,
 * then backs up or moves aside the old file, and renames last. The two directions share a
 * contract: the keys and spellings config_file_text writes have to be ones load_config accepts,
 * and config_text_well_formed has to agree with load_config on what a malformed line is.
 */
#include "config.h"

#include "file_io.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <sys/stat.h>

namespace tezo_launcher {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim_trailing(std::string text)
{
    while (!text.empty() && is_blank(text.back())) {
        text.pop_back();
    }
    return text;
}

// Blanks inside the text stay: "  a b " becomes "a b". For text made of blanks alone, start
// reaches text.size(), where substr is still valid and yields "".
std::string trim(std::string text)
{
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start])) {
        ++start;
    }
    return trim_trailing(text.substr(start));
}

// The marker counts only as the first character of the line, so a value such as "a#b" keeps its
// "#".
bool is_comment_or_empty(const std::string& line)
{
    return line.empty() || line[0] == '#' || line[0] == ';';
}

// Matching is exact and case-sensitive: "on" is true, while "On" stores an error and yields the
// fallback. Empty text yields the fallback silently, which is how a key absent from the file
// arrives here.
bool parse_bool(const std::string& text, bool fallback, std::string* error, const char* key)
{
    if (text.empty()) {
        return fallback;
    }
    if (text == "1" || text == "on" || text == "yes" || text == "true") {
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        return false;
    }
    set_error(error, std::string("invalid ") + key + ": " + text);
    return fallback;
}

// A key that is present with an empty value counts as found, so "jp_rom=" gives an empty path
// rather than the default.
std::string get_or(const std::map<std::string, std::string>& values, const std::string& key,
                   const std::string& fallback)
{
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

// Whether the file at `file` would be read as a whole (no line without "=").
bool config_text_well_formed(const std::string& text)
{
    std::size_t start = 0;
    // The bound is <= because a final line feed leaves one more, empty line. With "a=1\n" (size 4)
    // the second pass starts at 4, sees an empty line, sets start to 5 and ends. Empty text
    // therefore counts as well formed.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (!is_comment_or_empty(line) && line.find('=') == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// These tokens are read back by load_config, so a new spelling here needs a matching branch there.
const char* variant_text(Variant variant)
{
    return variant == Variant::English ? "en" : "jp";
}

} // namespace

std::optional<int32_t> parse_int_prefix(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE from an
    // earlier call would reject good text.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // end == begin means no digit was consumed. Parsing in 64 bits lets the range test see the
    // real value: "3000000000" converts without ERANGE and is then refused for exceeding
    // INT32_MAX.
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

int32_t clamp_volume(int32_t volume)
{
    return volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

std::filesystem::path default_config_file()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "tezo-recomp" / "launcher.ini";
    }
    return "tezo-launcher.ini";
}

Config load_config(const std::filesystem::path& file, std::string* error)
{
    Config config;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened, as on a first run, gives the defaults and leaves error
    // untouched.
    if (!in) {
        return config;
    }
    std::map<std::string, std::string> values;
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (is_comment_or_empty(line)) {
            continue;
        }
        // The split is at the first "=", so later ones belong to the value: "ips_patch=a=b" gives
        // the value "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            set_error(error, file.string() + ":" + std::to_string(line_number) + ": expected key=value");
            return Config{};
        }
        std::string key = trim_trailing(line.substr(0, eq));
        if (key.empty()) {
            continue;
        }
        // Assignment rather than insertion makes the last of several lines with the same key win.
        // Unknown keys land in the map too and are never looked up.
        values[key] = trim(line.substr(eq + 1));
    }

    if (const auto it = values.find("variant"); it != values.end()) {
        const std::string& v = it->second;
        if (v == "en" || v == "EN" || v == "English") {
            config.variant = Variant::English;
        } else if (v == "jp" || v == "JP" || v == "Japanese") {
            config.variant = Variant::Japanese;
        } else {
            // An unknown variant keeps the default, and the other keys in the file still apply.
            set_error(error, "invalid variant: " + v);
        }
    }
    config.jp_rom = get_or(values, "jp_rom", config.jp_rom.string());
    config.en_rom = get_or(values, "en_rom", config.en_rom.string());
    config.ips_patch = get_or(values, "ips_patch", config.ips_patch.string());
    config.game_jp = get_or(values, "game_jp", config.game_jp.string());
    config.game_en = get_or(values, "game_en", config.game_en.string());
    config.config_dir = get_or(values, "config_dir", config.config_dir.string());
    // The fallbacks passed for the three flags repeat the defaults in Config; changing a default
    // there means changing it here as well.
    config.fullscreen = parse_bool(get_or(values, "fullscreen", ""), false, error, "fullscreen");
    config.integer_scaling = parse_bool(get_or(values, "integer_scaling", ""), true, error, "integer_scaling");
    config.skip_launcher = parse_bool(get_or(values, "skip_launcher", ""), false, error, "skip_launcher");
    if (const auto it = values.find("audio_volume"); it != values.end()) {
        // Trailing text is tolerated and the number is then clamped: "80%" gives 80 and "250"
        // gives 100, while "loud" has no digits and takes the error branch.
        if (const auto volume = parse_int_prefix(it->second)) {
            config.audio_volume = clamp_volume(*volume);
        } else {
            set_error(error, "invalid audio_volume: " + it->second);
            config.audio_volume = 100;
        }
    }
    if (const auto it = values.find("graphics_api"); it != values.end()) {
        static const char* const accepted[] = {"Auto", "auto", "D3D12", "d3d12", "Vulkan", "vulkan", "Metal", "metal"};
        bool ok = false;
        for (const char* a : accepted) {
            ok = ok || it->second == a;
        }
        if (ok) {
            // The spelling is stored as read, so "vulkan" and "Vulkan" stay distinct values and a
            // later save writes back the same one.
            config.graphics_api = it->second;
        } else {
            set_error(error, "invalid graphics_api: " + it->second);
        }
    }
    return config;
}

// Field order is fixed, so equal settings always give identical text. Values are written
// unescaped, which is why save_config checks them for line feeds first.
std::string config_file_text(const Config& config)
{
    std::string text = "# TEZO launcher configuration\n";
    text += std::string("variant=") + variant_text(config.variant) + "\n";
    text += "jp_rom=" + config.jp_rom.string() + "\n";
    text += "en_rom=" + config.en_rom.string() + "\n";
    text += "ips_patch=" + config.ips_patch.string() + "\n";
    text += "game_jp=" + config.game_jp.string() + "\n";
    text += "game_en=" + config.game_en.string() + "\n";
    text += "config_dir=" + config.config_dir.string() + "\n";
    text += std::string("fullscreen=") + (config.fullscreen ? "1" : "0") + "\n";
    text += std::string("integer_scaling=") + (config.integer_scaling ? "1" : "0") + "\n";
    text += "audio_volume=" + std::to_string(config.audio_volume) + "\n";
    text += "graphics_api=" + config.graphics_api + "\n";
    text += std::string("skip_launcher=") + (config.skip_launcher ? "1" : "0") + "\n";
    return text;
}

bool save_config(const std::filesystem::path& config_file, const Config& config, std::string* error)
{
    // A line feed inside a value would start another key when the file is read back.
    const std::pair<const char*, std::string> values[] = {
        {"jp_rom", config.jp_rom.string()},       {"en_rom", config.en_rom.string()},
        {"ips_patch", config.ips_patch.string()}, {"game_jp", config.game_jp.string()},
        {"game_en", config.game_en.string()},     {"config_dir", config.config_dir.string()},
        {"graphics_api", config.graphics_api},
    };
    // This runs before the disk is touched, so a refused value leaves the existing file as it was.
    // The settings not listed are numbers, flags or fixed tokens and cannot hold a line feed.
    for (const auto& [key, value] : values) {
        if (value.find('\n') != std::string::npos) {
            set_error(error, std::string("value of ") + key + " contains a line feed");
            return false;
        }
    }

    // A settings file kept as a link (dotfiles kept elsewhere) stays a link: its target is replaced.
    std::filesystem::path file = config_file;
    std::error_code link_ec;
    if (std::filesystem::is_symlink(config_file, link_ec)) {
        file = std::filesystem::weakly_canonical(config_file, link_ec);
        if (link_ec) {
            file = config_file;
        }
    }
    if (!create_parent_folder(file, error)) {
        return false;
    }
    auto temp = TempFile::create(file, ".temp");
    if (!temp) {
        set_error(error, "cannot write " + file.string());
        return false;
    }
    const std::string text = config_file_text(config);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // finish() has to succeed before the old file is handled below; a failure up to this point
    // leaves the previous settings in place.
    if (!temp->write(bytes) || !temp->finish()) {
        set_error(error, "cannot write " + file.string() + ": " + system_error_text(temp->error_number()));
        return false;
    }

    // Keep what the user had: a file that reads back whole becomes the backup; one that would be
    // read as defaults (a malformed line) is moved aside under a name that is never reused.
    struct stat st {};
    // With no regular file at the path there is nothing to keep, and the code goes straight to the
    // rename.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<uint8_t> previous;
        // The limit is 16 MiB. A previous file that cannot be read stops the save, since it could
        // be neither judged nor backed up.
        if (!read_file(file, previous, error, 16u << 20)) {
            return false;
        }
        const std::string previous_text(previous.begin(), previous.end());
        if (config_text_well_formed(previous_text)) {
            // The backup is a copy, so the settings file stays in place under its own name until
            // the rename below replaces it.
            if (!copy_file_replacing(file, file.string() + ".bak", error)) {
                return false;
            }
        } else if (!move_aside(file, ".damaged", error)) {
            return false;
        }
    }
    if (!temp->rename_to(file)) {
        set_error(error, "cannot replace " + file.string() + ": " + system_error_text(temp->error_number()));
        return false;
    }
    return true;
}

} // namespace tezo_launcher
