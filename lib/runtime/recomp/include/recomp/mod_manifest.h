// A mod's manifest ("mod.json"), the reader of its container (a zip archive or a folder) and the
// errors opening a mod can end in.
#ifndef RECOMP_MOD_MANIFEST_H
#define RECOMP_MOD_MANIFEST_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <recomp/game.h>

namespace recomp::mods {

enum class ModOpenError : int32_t {
    Good = 0,
    DoesNotExist,
    NotAFileOrFolder,
    FileReadError,
    InvalidZip,
    MissingManifest,
    ManifestParseFailed,
    InvalidManifestSchema,
    IncorrectFieldType,
    MissingConfigSchemaField,
    IncorrectConfigSchemaFieldType,
    InvalidConfigSchemaDefault,
    InvalidVersionString,
    InvalidMinimumRecompVersionString,
    InvalidDependencyString,
    MissingRequiredField,
    DuplicateMod,
    DifferentGame,
    // The id cannot name a file: empty, "." or "..", or holding a separator or NUL.
    InvalidModId,
};
std::string error_to_string(ModOpenError error);

// Files larger than this inside a container count as unreadable.
inline constexpr uint64_t max_mod_file_size = 256ull * 1024 * 1024;

// Reads the members of one container, by exact name relative to its root.
class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    virtual std::vector<uint8_t> read_file(const std::string& name, bool& exists) const = 0;
    virtual bool file_exists(const std::string& name) const = 0;
};

// A zip archive, on disk or in memory (the bytes are not copied and must outlive the handle).
class ZipModFileHandle final : public ModFileHandle {
public:
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error);
    ~ZipModFileHandle() override;
    ZipModFileHandle(const ZipModFileHandle&) = delete;
    ZipModFileHandle& operator=(const ZipModFileHandle&) = delete;
    std::vector<uint8_t> read_file(const std::string& name, bool& exists) const override;
    bool file_exists(const std::string& name) const override;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

// A plain folder.
class LooseModFileHandle final : public ModFileHandle {
public:
    LooseModFileHandle(std::filesystem::path root, ModOpenError& error);
    std::vector<uint8_t> read_file(const std::string& name, bool& exists) const override;
    bool file_exists(const std::string& name) const override;

private:
    std::filesystem::path root_path_;
};

struct Dependency {
    std::string mod_id;
    Version version;
    bool optional = false;
};

struct NativeLibraryManifest {
    std::string name;
    std::vector<std::string> symbols;
};

enum class ConfigOptionType : uint32_t { None = 0, Enum = 1, Number = 2, String = 3 };

struct ConfigOptionEnum {
    std::vector<std::string> options;
    uint32_t default_value = 0;
};

struct ConfigOptionNumber {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    int32_t precision = 0;
    bool percent = false;
    double default_value = 0.0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    ConfigOptionType type = ConfigOptionType::None;
    std::variant<ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString> variant;
};

struct ConfigSchema {
    std::vector<ConfigOption> options;
    std::unordered_map<std::string, size_t> options_by_id;  // first option of an id
};

struct ModManifest {
    std::filesystem::path mod_root_path;
    std::vector<std::string> game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;  // required first, then optional, each in file order
    std::unordered_map<std::string, size_t> dependencies_by_id;
    ConfigSchema config_schema;
    Version minimum_recomp_version{-1, -1, -1, {}};
    Version version{-1, -1, -1, {}};
    bool enabled_by_default = false;
    std::vector<NativeLibraryManifest> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle;
};

// Fills `manifest` from the bytes of "mod.json". On an error `error_param` names the key (or the
// text) concerned; the manifest may then be partly filled and is to be discarded.
ModOpenError parse_manifest(ModManifest& manifest, std::span<const uint8_t> bytes, std::string& error_param);

// A mod id of ASCII letters, digits and '_' not starting with a digit, or exactly "*" or ".".
bool is_valid_dependency_id(std::string_view id);
// "id" or "id:version".
bool parse_dependency(const std::string& text, Dependency& dependency);
// Whether a mod id can name its configuration file: not empty, ".", "..", no separator, no NUL.
bool is_safe_mod_id(std::string_view id);

}  // namespace recomp::mods

#endif
