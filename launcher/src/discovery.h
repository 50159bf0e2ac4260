// Finding the user's ROM dumps and the English patch next to the launcher, in the working
// directory or in the folders named by TEZO_LAUNCH_DIR / TEZO_PATCH_DIR.
#pragma once

#include "config.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tezo_launcher {

inline constexpr const char* kPatchFileName = "Tezoe_v1_z64.ips";

// Folder of the running launcher executable, or an empty path when it cannot be told. A path the
// system hands back cut short is reported in `error` (when given) and never used.
std::filesystem::path current_exe_dir(std::string* error = nullptr);

// Target of the symbolic link read into a buffer of `capacity` bytes. nullopt when the link cannot
// be read; a target that fills the whole buffer may have been cut short: nullopt and `error` set.
std::optional<std::string> read_link_target(const std::filesystem::path& link, std::size_t capacity,
                                            std::string* error);

// The folders searched, in order: the variable's value (set and not empty), the launcher's own
// folder and its parent (when known), then ".".
std::vector<std::filesystem::path> search_folders(const char* variable);

// Leaves a field that names a valid ROM of its release alone, otherwise takes the first valid file
// of the search. True when at least one of jp_rom / en_rom is valid afterwards.
bool discover_roms(Config& config);

// True when ips_patch names a regular file afterwards (contents not examined).
bool discover_patch(Config& config);

} // namespace tezo_launcher
