// JSON files of the mod system (mods.json, mod_config/<id>.json), read and written through the
// backup scheme.
#ifndef RECOMP_MOD_JSON_H
#define RECOMP_MOD_JSON_H

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace recomp::mods {

// The document at `path`, else its backup; nothing when neither reads and parses.
std::optional<nlohmann::json> read_json_with_backup(const std::filesystem::path& path);
// Pretty-printed with four spaces; a present file that no longer parses is kept aside as
// damaged instead of becoming the backup. True when the new file replaced the old one.
bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& document);

}  // namespace recomp::mods

#endif
