// The settings a game program reads from its environment (the launcher passes them this way).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tezo {

// Unset or empty: `fallback`; exactly "1", "true", "yes": true; "0", "false", "no": false;
// anything else: `fallback`.
bool env_flag(const char* name, bool fallback);

// TEZO_AUDIO_VOLUME: unset or empty 100; a base-10 integer (leading blanks and a sign allowed,
// nothing after it, fits in 32 bits) clamped to 0..100; anything else 100.
int32_t parse_volume(const char* text);

// TEZO_CONFIG_DIR when set and not empty, else $HOME/.config/tezo-recomp; nothing when neither
// is usable.
std::optional<std::filesystem::path> config_directory();

}  // namespace tezo
