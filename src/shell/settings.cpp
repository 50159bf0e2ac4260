/*
 * Turns environment text into a flag, a volume and a directory path, treating an empty value
 * exactly like an unset one.
 */
#include "tezo/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tezo {

bool env_flag(const char* name, bool fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    if (!std::strcmp(v, "1") || !std::strcmp(v, "true") || !std::strcmp(v, "yes")) return true;
    if (!std::strcmp(v, "0") || !std::strcmp(v, "false") || !std::strcmp(v, "no")) return false;
    return fallback;
}

int32_t parse_volume(const char* text) {
    if (!text || !*text) return 100;
    // strtol leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejected text gives 100 before the clamp is reached: "-5" becomes 0, but "-3000000000"
    // becomes 100, as does "50%".
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 100;
    if (value < 0) return 0;
    if (value > 100) return 100;
    return int32_t(value);
}

std::optional<std::filesystem::path> config_directory() {
    const char* dir = std::getenv("TEZO_CONFIG_DIR");
    if (dir && *dir) return std::filesystem::path(dir);
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "tezo-recomp";
    return std::nullopt;
}

}  // namespace tezo
