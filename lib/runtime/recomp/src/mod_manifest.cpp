/*
 * Turns the bytes of a mod's mod.json into a ModManifest, or names the error that stopped it.
 * parse_manifest reads the top-level fields in a fixed order and returns at the first failure. The
 * small readers check that a field is present and has the right JSON type, and they report through
 * a ModOpenError plus error_param, which receives the offending key or text where there is one.
 * Dependencies and config options have their own parsers, which fill a list and an id-to-index map
 * side by side. A manifest is complete only when the result is Good.
 */
#include <recomp/mod_manifest.h>

#include <recomp/save.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace recomp::mods {

namespace {

using json = nlohmann::json;

// Field names are split by level: those from config_schema_id_key on apply inside the
// config_schema object or one of its options, so "id" and "description" occur in both groups.
const std::string game_mod_id_key = "game_id";
const std::string mod_id_key = "id";
const std::string display_name_key = "display_name";
const std::string description_key = "description";
const std::string short_description_key = "short_description";
const std::string version_key = "version";
const std::string authors_key = "authors";
const std::string minimum_recomp_version_key = "minimum_recomp_version";
const std::string enabled_by_default_key = "enabled_by_default";
const std::string dependencies_key = "dependencies";
const std::string optional_dependencies_key = "optional_dependencies";
const std::string native_libraries_key = "native_libraries";
const std::string config_schema_key = "config_schema";
const std::string config_schema_id_key = "id";
const std::string config_schema_name_key = "name";
const std::string config_schema_description_key = "description";
const std::string config_schema_type_key = "type";
const std::string config_schema_min_key = "min";
const std::string config_schema_max_key = "max";
const std::string config_schema_step_key = "step";
const std::string config_schema_precision_key = "precision";
const std::string config_schema_percent_key = "percent";
// Used at two levels: for the schema's list of options, and inside an Enum option for its list of
// choices.
const std::string config_schema_options_key = "options";
const std::string config_schema_default_key = "default";

// Matched exactly, so "number" in lower case is rejected. A new type needs an entry here as well
// as a case in parse_manifest_config_schema_option.
const std::unordered_map<std::string, ConfigOptionType> config_option_map = {
    {"Enum", ConfigOptionType::Enum},
    {"Number", ConfigOptionType::Number},
    {"String", ConfigOptionType::String},
};

// An absent optional field overwrites out with the default, so no earlier value survives. A field
// that is present with the wrong type is an error even when it is optional, and out is then left
// as it was.
ModOpenError try_get(std::string& out, const json& object, const std::string& key, bool required,
                     std::string& error_param, const std::string& default_value = {}) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingRequiredField;
        }
        out = default_value;
        return ModOpenError::Good;
    }
    if (!it->is_string()) {
        error_param = key;
        return ModOpenError::IncorrectFieldType;
    }
    out = it->get<std::string>();
    return ModOpenError::Good;
}

// All or nothing: ["a", 1] returns false and leaves out empty rather than holding "a". An empty
// array is valid and gives an empty list.
bool get_to_vec(const json& value, std::vector<std::string>& out) {
    out.clear();
    if (!value.is_array()) return false;
    for (const json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get<std::string>());
    }
    return true;
}

// Unlike try_get, an absent optional field leaves out untouched, so callers pass a list that is
// already empty.
ModOpenError try_get_vec(std::vector<std::string>& out, const json& object, const std::string& key, bool required,
                         std::string& error_param) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingRequiredField;
        }
        return ModOpenError::Good;
    }
    if (!get_to_vec(*it, out)) {
        error_param = key;
        return ModOpenError::IncorrectFieldType;
    }
    return ModOpenError::Good;
}

// The field is required. error_param tells the two kinds of failure apart: it holds the key when
// the field is absent or not a string, and the version text itself when that text does not parse.
// error_code lets the two version fields of the manifest report different errors.
ModOpenError try_get_version(Version& version, const json& object, const std::string& key, std::string& error_param,
                             ModOpenError error_code) {
    std::string text;
    if (ModOpenError e = try_get(text, object, key, true, error_param); e != ModOpenError::Good) return e;
    if (!Version::from_string(text, version)) {
        error_param = text;
        return error_code;
    }
    return ModOpenError::Good;
}

// Optional number of an option; absent gives `value` its default of 0.
ModOpenError get_option_number(double& value, const json& option, const std::string& key, std::string& error_param) {
    value = 0.0;
    auto it = option.find(key);
    if (it == option.end()) return ModOpenError::Good;
    if (!it->is_number()) {
        error_param = key;
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    // Integers and fractions are both accepted here, so 1 and 1.0 give the same value.
    value = it->get<double>();
    return ModOpenError::Good;
}

// Precision arrives as any JSON number and is stored in 32 bits: clamp first, then truncate.
int32_t precision_from(const json& value) {
    // Both 32-bit limits are exact as doubles, so a value clamped to them converts back without
    // overflow.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Unsigned must be tested first: the library stores non-negative integers as unsigned, and
    // is_number_integer is true for those too. Here 3000000000 becomes 2147483647, while a value
    // beyond the int64 range would turn negative if it were read as signed below.
    if (value.is_number_unsigned()) return static_cast<int32_t>(std::min<uint64_t>(value.get<uint64_t>(), INT32_MAX));
    if (value.is_number_integer()) {
        // Negative integers arrive here; -3000000000 becomes -2147483648.
        const int64_t v = value.get<int64_t>();
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    const double d = value.get<double>();
    // NaN has no integer value and converting it would be undefined, so it is settled before the
    // cast.
    if (std::isnan(d)) return 0;
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2. A large value such as 1e12 is
    // first held to 2147483647, because casting an out-of-range double is undefined.
    return static_cast<int32_t>(std::trunc(std::clamp(d, lo, hi)));
}

// Works like try_get for the fields of a config option, but returns the config schema error codes,
// so the message can say which part of mod.json is at fault. An absent optional string becomes
// empty.
ModOpenError option_string(std::string& out, const json& option, const std::string& key, bool required,
                           std::string& error_param) {
    auto it = option.find(key);
    if (it == option.end()) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingConfigSchemaField;
        }
        out.clear();
        return ModOpenError::Good;
    }
    if (!it->is_string()) {
        error_param = key;
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    out = it->get<std::string>();
    return ModOpenError::Good;
}

ModOpenError parse_manifest_config_schema_option(const json& option, ModManifest& manifest, std::string& error_param) {
    // An entry that is not an object has no fields at all, so it is reported as lacking its id.
    if (!option.is_object()) {
        error_param = config_schema_id_key;
        return ModOpenError::MissingConfigSchemaField;
    }
    // The option is built in a local and joins the schema only at the end, so a failed option is
    // never added. Options parsed before it stay in the manifest.
    ConfigOption result;
    if (auto e = option_string(result.id, option, config_schema_id_key, true, error_param); e != ModOpenError::Good) return e;
    if (auto e = option_string(result.name, option, config_schema_name_key, true, error_param); e != ModOpenError::Good) return e;
    if (auto e = option_string(result.description, option, config_schema_description_key, false, error_param);
        e != ModOpenError::Good)
        return e;
    std::string type_name;
    if (auto e = option_string(type_name, option, config_schema_type_key, true, error_param); e != ModOpenError::Good) return e;
    auto type_it = config_option_map.find(type_name);
    if (type_it == config_option_map.end()) {
        error_param = config_schema_type_key;
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    result.type = type_it->second;

    switch (result.type) {
        // Absent min, max, step and default become 0, while an absent precision or percent keeps
        // the initial value from ConfigOptionNumber.
        case ConfigOptionType::Number: {
            ConfigOptionNumber number;
            if (auto e = get_option_number(number.min, option, config_schema_min_key, error_param); e != ModOpenError::Good) return e;
            if (auto e = get_option_number(number.max, option, config_schema_max_key, error_param); e != ModOpenError::Good) return e;
            if (auto e = get_option_number(number.step, option, config_schema_step_key, error_param); e != ModOpenError::Good) return e;
            if (auto it = option.find(config_schema_precision_key); it != option.end()) {
                if (!it->is_number()) {
                    error_param = config_schema_precision_key;
                    return ModOpenError::IncorrectConfigSchemaFieldType;
                }
                number.precision = precision_from(*it);
            }
            if (auto it = option.find(config_schema_percent_key); it != option.end()) {
                if (!it->is_boolean()) {
                    error_param = config_schema_percent_key;
                    return ModOpenError::IncorrectConfigSchemaFieldType;
                }
                number.percent = it->get<bool>();
            }
            if (auto e = get_option_number(number.default_value, option, config_schema_default_key, error_param);
                e != ModOpenError::Good)
                return e;
            result.variant = number;
            break;
        }
        case ConfigOptionType::String: {
            ConfigOptionString string;
            if (auto e = option_string(string.default_value, option, config_schema_default_key, false, error_param);
                e != ModOpenError::Good)
                return e;
            result.variant = string;
            break;
        }
        case ConfigOptionType::Enum: {
            ConfigOptionEnum choices;
            // Absent options leave the list of choices empty; only a value that is not an array of
            // strings is an error.
            if (auto it = option.find(config_schema_options_key); it != option.end() && !get_to_vec(*it, choices.options)) {
                error_param = config_schema_options_key;
                return ModOpenError::IncorrectConfigSchemaFieldType;
            }
            // The default is written by name but stored as a position: with options ["Low",
            // "High"], a default of "High" is stored as 1. The options must therefore be read
            // first. A name missing from the list fails, which includes any default given with an
            // empty list.
            if (auto it = option.find(config_schema_default_key); it != option.end()) {
                if (!it->is_string()) {
                    error_param = config_schema_default_key;
                    return ModOpenError::IncorrectConfigSchemaFieldType;
                }
                const std::string name = it->get<std::string>();
                auto found = std::find(choices.options.begin(), choices.options.end(), name);
                if (found == choices.options.end()) {
                    error_param = config_schema_default_key;
                    return ModOpenError::InvalidConfigSchemaDefault;
                }
                choices.default_value = static_cast<uint32_t>(found - choices.options.begin());
            }
            result.variant = choices;
            break;
        }
        // config_option_map has no entry for None, so this case only completes the switch.
        case ConfigOptionType::None: break;
    }

    ConfigSchema& schema = manifest.config_schema;
    // The size before push_back is the position the new option will take, and result.id must be
    // read before result is moved away. When an id repeats, the map keeps the first option's
    // index, though the later option is still appended to the list.
    schema.options_by_id.try_emplace(result.id, schema.options.size());
    schema.options.push_back(std::move(result));
    return ModOpenError::Good;
}

// Called once for required and once for optional dependencies, and both calls append to the same
// list. A bad string stops the loop, with the entries before it already added.
ModOpenError read_dependencies(ModManifest& manifest, const json& object, const std::string& key, bool optional,
                               std::string& error_param) {
    std::vector<std::string> texts;
    if (auto e = try_get_vec(texts, object, key, false, error_param); e != ModOpenError::Good) return e;
    for (const std::string& text : texts) {
        Dependency dependency;
        if (!parse_dependency(text, dependency)) {
            error_param = text;
            return ModOpenError::InvalidDependencyString;
        }
        dependency.optional = optional;
        // The index is taken before the push. Since required dependencies are read first, an id
        // named in both fields has two entries in the list, and the map points to the required
        // one.
        manifest.dependencies_by_id.try_emplace(dependency.mod_id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return ModOpenError::Good;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new error has no text. A value outside
// the enumerators falls through to the numeric message.
std::string error_to_string(ModOpenError error) {
    switch (error) {
        case ModOpenError::Good: return "Good";
        case ModOpenError::DoesNotExist: return "Mod does not exist";
        case ModOpenError::NotAFileOrFolder: return "Mod is not a file or folder";
        case ModOpenError::FileReadError: return "Error reading mod file(s)";
        case ModOpenError::InvalidZip: return "Mod is an invalid zip file";
        case ModOpenError::MissingManifest: return "Mod is missing a mod.json";
        case ModOpenError::ManifestParseFailed: return "Failed to parse mod's mod.json";
        case ModOpenError::InvalidManifestSchema: return "Mod's mod.json has an invalid schema";
        case ModOpenError::IncorrectFieldType: return "Incorrect type for field in mod.json";
        case ModOpenError::MissingConfigSchemaField: return "Missing required field in config schema in mod.json";
        case ModOpenError::IncorrectConfigSchemaFieldType: return "Incorrect type for field in config schema in mod.json";
        case ModOpenError::InvalidConfigSchemaDefault: return "Invalid default for option in config schema in mod.json";
        case ModOpenError::InvalidVersionString: return "Invalid version string in mod.json";
        case ModOpenError::InvalidMinimumRecompVersionString: return "Invalid minimum recomp version string in mod.json";
        case ModOpenError::InvalidDependencyString: return "Invalid dependency string in mod.json";
        case ModOpenError::MissingRequiredField: return "Missing required field in mod.json";
        case ModOpenError::DuplicateMod: return "Duplicate mod found";
        case ModOpenError::DifferentGame: return "Mod is for a different game";
        case ModOpenError::InvalidModId: return "Mod id in mod.json cannot be used as a file name";
    }
    return "Unknown mod opening error: " + std::to_string(static_cast<int32_t>(error));
}

// Accepts "*" and "." as whole ids; otherwise the rule is that of an ASCII identifier. "my_mod2"
// passes, while "2mod" and "my-mod" do not. The empty check must come before id[0] is read.
bool is_valid_dependency_id(std::string_view id) {
    if (id == "*" || id == ".") return true;
    if (id.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(id[0])) return false;
    for (char c : id.substr(1))
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Takes either "id" or "id:version". Without a colon the version becomes 0.0.0. The text is split
// at the first colon and everything after it must parse as a version. dependency is written only
// after all checks pass, so a failure leaves it unchanged.
bool parse_dependency(const std::string& text, Dependency& dependency) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!is_valid_dependency_id(text)) return false;
        dependency.mod_id = text;
        dependency.version = Version{0, 0, 0, {}};
        return true;
    }
    const std::string id = text.substr(0, colon);
    if (!is_valid_dependency_id(id)) return false;
    Version version;
    if (!Version::from_string(text.substr(colon + 1), version)) return false;
    dependency.mod_id = id;
    dependency.version = std::move(version);
    return true;
}

// Applies the rule for save names to mod ids. The cast only changes the character type: the bytes
// are copied as they are, with an explicit length, so the view needs no terminator.
bool is_safe_mod_id(std::string_view id) {
    return is_safe_save_name(std::u8string(reinterpret_cast<const char8_t*>(id.data()), id.size()));
}

// Expects a fresh manifest, because game ids, dependencies, libraries and options are appended to
// what is there. After an error the manifest may be partly filled and should be dropped. The file
// handle and root path set by the caller are not touched.
ModOpenError parse_manifest(ModManifest& manifest, std::span<const uint8_t> bytes, std::string& error_param) {
    // With exceptions off, a syntax error gives a discarded value, which has to be tested before
    // any other use. Comments in mod.json count as syntax errors.
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false,
                                       /*ignore_comments=*/false);
    if (document.is_discarded()) return ModOpenError::ManifestParseFailed;
    // Valid JSON such as [] or 3 parses but cannot hold fields, hence the separate error.
    if (!document.is_object()) return ModOpenError::InvalidManifestSchema;

    std::string game_id;
    if (auto e = try_get(game_id, document, game_mod_id_key, true, error_param); e != ModOpenError::Good) return e;
    manifest.game_ids.push_back(std::move(game_id));
    if (auto e = try_get(manifest.mod_id, document, mod_id_key, true, error_param); e != ModOpenError::Good) return e;
    if (auto e = try_get(manifest.display_name, document, display_name_key, true, error_param); e != ModOpenError::Good)
        return e;
    if (auto e = try_get(manifest.description, document, description_key, false, error_param); e != ModOpenError::Good)
        return e;
    if (auto e = try_get(manifest.short_description, document, short_description_key, false, error_param);
        e != ModOpenError::Good)
        return e;
    if (auto e = try_get_version(manifest.version, document, version_key, error_param, ModOpenError::InvalidVersionString);
        e != ModOpenError::Good)
        return e;
    if (auto e = try_get_vec(manifest.authors, document, authors_key, true, error_param); e != ModOpenError::Good) return e;
    if (auto e = try_get_version(manifest.minimum_recomp_version, document, minimum_recomp_version_key, error_param,
                                 ModOpenError::InvalidMinimumRecompVersionString);
        e != ModOpenError::Good)
        return e;

    // A mod that does not say otherwise is enabled by default.
    manifest.enabled_by_default = true;
    if (auto it = document.find(enabled_by_default_key); it != document.end()) {
        if (!it->is_boolean()) {
            error_param = enabled_by_default_key;
            return ModOpenError::IncorrectFieldType;
        }
        manifest.enabled_by_default = it->get<bool>();
    }

    if (auto e = read_dependencies(manifest, document, dependencies_key, false, error_param); e != ModOpenError::Good) return e;
    if (auto e = read_dependencies(manifest, document, optional_dependencies_key, true, error_param); e != ModOpenError::Good)
        return e;

    if (auto it = document.find(native_libraries_key); it != document.end()) {
        if (!it->is_object()) {
            error_param = native_libraries_key;
            return ModOpenError::IncorrectFieldType;
        }
        // nlohmann keeps object members sorted by name.
        for (const auto& [name, value] : it->items()) {
            NativeLibraryManifest library{name, {}};
            // An empty symbol array is accepted. If any library's value is malformed the whole
            // manifest fails, and error_param names the native_libraries field rather than the
            // library.
            if (!get_to_vec(value, library.symbols)) {
                error_param = native_libraries_key;
                return ModOpenError::IncorrectFieldType;
            }
            manifest.native_libraries.push_back(std::move(library));
        }
    }

    if (auto it = document.find(config_schema_key); it != document.end()) {
        if (!it->is_object()) {
            error_param = config_schema_key;
            return ModOpenError::IncorrectFieldType;
        }
        // Leaving out config_schema is fine and gives a schema without options, but once the
        // object is present it must contain an options array, even an empty one.
        auto options = it->find(config_schema_options_key);
        if (options == it->end()) {
            error_param = config_schema_options_key;
            return ModOpenError::MissingConfigSchemaField;
        }
        if (!options->is_array()) {
            error_param = config_schema_options_key;
            return ModOpenError::IncorrectFieldType;
        }
        for (const json& option : *options)
            if (auto e = parse_manifest_config_schema_option(option, manifest, error_param); e != ModOpenError::Good) return e;
    }
    return ModOpenError::Good;
}

}  // namespace recomp::mods
