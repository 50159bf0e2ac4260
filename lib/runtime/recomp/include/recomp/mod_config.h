// The mod configuration store: option values kept per opened mod, checked against the mod's
// schema, and the files that persist them (mod_config/<mod id>.json) and the mod list (mods.json).
#ifndef RECOMP_MOD_CONFIG_H
#define RECOMP_MOD_CONFIG_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <recomp/game.h>
#include <recomp/mod_manifest.h>

namespace recomp::mods {

// none, an Enum index, a Number, a String.
using ConfigValue = std::variant<std::monostate, uint32_t, double, std::string>;
using ConfigStorage = std::unordered_map<std::string, ConfigValue>;

// Messages of the mod configuration thread.
struct ModConfigQueueSaveMod {
    std::string mod_id;
};
struct ModConfigQueueSave {};
struct ModConfigQueueEnd {};
using ModConfigQueueEntry = std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd>;

// Reads a mod's configuration file (or its backup) into `storage`; false when neither is a
// file of this mod.
bool parse_mod_config_storage(const std::filesystem::path& path, const std::string& expected_mod_id,
                              ConfigStorage& storage, const ConfigSchema& schema);
// Writes a mod's configuration file through the backup scheme; true when it replaced the old one.
bool save_mod_config_storage(const std::filesystem::path& path, const std::string& mod_id, const Version& mod_version,
                             const ConfigStorage& storage, const ConfigSchema& schema);

// mods.json: the ids the user enabled and the mod order.
bool parse_mods_config(const std::filesystem::path& path, std::unordered_set<std::string>& enabled_mods,
                       std::vector<std::string>& mod_order);
bool save_mods_config(const std::filesystem::path& path, const std::unordered_set<std::string>& enabled_mods,
                      const std::vector<std::string>& mod_order);

}  // namespace recomp::mods

#endif
