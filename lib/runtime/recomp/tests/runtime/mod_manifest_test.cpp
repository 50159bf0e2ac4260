#include <recomp/mod_manifest.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <functional>

namespace {

using recomp::mods::ConfigOptionEnum;
using recomp::mods::ConfigOptionNumber;
using recomp::mods::ConfigOptionType;
using recomp::mods::ModManifest;
using recomp::mods::ModOpenError;
using json = nlohmann::json;

json valid_manifest() {
    return json{{"game_id", "tezo"},
                {"id", "good_mod"},
                {"display_name", "Good Mod"},
                {"version", "1.2.3"},
                {"authors", json::array({"someone"})},
                {"minimum_recomp_version", "0.1.0"}};
}

ModOpenError parse_text(const std::string& text, ModManifest& manifest, std::string& param) {
    return recomp::mods::parse_manifest(manifest, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                        param);
}

struct Case {
    const char* what;
    std::function<void(json&)> edit;
    ModOpenError error;
    const char* param;
};

TEST(ModManifest, EachKeyAndTypeGivesItsErrorAndParameter) {
    auto option = [](json o) { return [o](json& m) { m["config_schema"] = json{{"options", json::array({o})}}; }; };
    const json number{{"id", "n"}, {"name", "N"}, {"type", "Number"}};
    const Case cases[] = {
        {"valid", [](json&) {}, ModOpenError::Good, ""},
        {"no game id, other keys wrong too", [](json& m) { m.erase("game_id"); m["id"] = 5; }, ModOpenError::MissingRequiredField, "game_id"},
        {"game id a number", [](json& m) { m["game_id"] = 1; }, ModOpenError::IncorrectFieldType, "game_id"},
        {"no id", [](json& m) { m.erase("id"); }, ModOpenError::MissingRequiredField, "id"},
        {"display name null", [](json& m) { m["display_name"] = nullptr; }, ModOpenError::IncorrectFieldType, "display_name"},
        {"description a list", [](json& m) { m["description"] = json::array(); }, ModOpenError::IncorrectFieldType, "description"},
        {"short description a number", [](json& m) { m["short_description"] = 3; }, ModOpenError::IncorrectFieldType, "short_description"},
        {"no version", [](json& m) { m.erase("version"); }, ModOpenError::MissingRequiredField, "version"},
        {"version of two numbers", [](json& m) { m["version"] = "1.2"; }, ModOpenError::InvalidVersionString, "1.2"},
        {"authors holding a number", [](json& m) { m["authors"] = json::array({"a", 1}); }, ModOpenError::IncorrectFieldType, "authors"},
        {"authors missing", [](json& m) { m.erase("authors"); }, ModOpenError::MissingRequiredField, "authors"},
        {"minimum version of two numbers", [](json& m) { m["minimum_recomp_version"] = "2.0"; }, ModOpenError::InvalidMinimumRecompVersionString, "2.0"},
        {"enabled_by_default a string", [](json& m) { m["enabled_by_default"] = "true"; }, ModOpenError::IncorrectFieldType, "enabled_by_default"},
        {"dependency with a hyphen", [](json& m) { m["dependencies"] = {"bad-id"}; }, ModOpenError::InvalidDependencyString, "bad-id"},
        {"dependency starting with a digit", [](json& m) { m["dependencies"] = {"1abc:1.0.0"}; }, ModOpenError::InvalidDependencyString, "1abc:1.0.0"},
        {"dependency ending in a colon", [](json& m) { m["dependencies"] = {"lib:"}; }, ModOpenError::InvalidDependencyString, "lib:"},
        {"empty dependency", [](json& m) { m["optional_dependencies"] = {""}; }, ModOpenError::InvalidDependencyString, ""},
        {"dependencies not a list", [](json& m) { m["dependencies"] = "lib"; }, ModOpenError::IncorrectFieldType, "dependencies"},
        {"native libraries a list", [](json& m) { m["native_libraries"] = json::array(); }, ModOpenError::IncorrectFieldType, "native_libraries"},
        {"native library symbols not strings", [](json& m) { m["native_libraries"] = {{"lib", {1}}}; }, ModOpenError::IncorrectFieldType, "native_libraries"},
        {"config schema not an object", [](json& m) { m["config_schema"] = 1; }, ModOpenError::IncorrectFieldType, "config_schema"},
        {"config schema without options", [](json& m) { m["config_schema"] = json::object(); }, ModOpenError::MissingConfigSchemaField, "options"},
        {"options not a list", [](json& m) { m["config_schema"] = {{"options", 1}}; }, ModOpenError::IncorrectFieldType, "options"},
        {"option not an object", [](json& m) { m["config_schema"] = {{"options", {1}}}; }, ModOpenError::MissingConfigSchemaField, "id"},
        {"option without type", option({{"id", "a"}, {"name", "A"}}), ModOpenError::MissingConfigSchemaField, "type"},
        {"type in other case", option({{"id", "a"}, {"name", "A"}, {"type", "number"}}), ModOpenError::IncorrectConfigSchemaFieldType, "type"},
        {"name a number", option({{"id", "a"}, {"name", 1}, {"type", "String"}}), ModOpenError::IncorrectConfigSchemaFieldType, "name"},
        {"min a string", option({{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"min", "0"}}), ModOpenError::IncorrectConfigSchemaFieldType, "min"},
        {"percent a number", option({{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"percent", 1}}), ModOpenError::IncorrectConfigSchemaFieldType, "percent"},
        {"precision a string", option({{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"precision", "2"}}), ModOpenError::IncorrectConfigSchemaFieldType, "precision"},
        {"string default a number", option({{"id", "s"}, {"name", "S"}, {"type", "String"}, {"default", 2}}), ModOpenError::IncorrectConfigSchemaFieldType, "default"},
        {"enum choices not strings", option({{"id", "e"}, {"name", "E"}, {"type", "Enum"}, {"options", {1}}}), ModOpenError::IncorrectConfigSchemaFieldType, "options"},
        {"enum default not a choice", option({{"id", "e"}, {"name", "E"}, {"type", "Enum"}, {"options", {"a"}}, {"default", "b"}}), ModOpenError::InvalidConfigSchemaDefault, "default"},
        {"number option accepted", option(number), ModOpenError::Good, ""},
    };
    for (const Case& c : cases) {
        json document = valid_manifest();
        c.edit(document);
        ModManifest manifest;
        std::string param = "untouched";
        const ModOpenError error = parse_text(document.dump(), manifest, param);
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error == ModOpenError::Good)
            EXPECT_EQ(param, "untouched") << c.what;
        else
            EXPECT_EQ(param, c.param) << c.what;
    }
}

TEST(ModManifest, DocumentsThatAreNotOneObject) {
    const std::pair<const char*, ModOpenError> cases[] = {
        {"{\"id\": \"a\" /* comment */}", ModOpenError::ManifestParseFailed},
        {"{} {}", ModOpenError::ManifestParseFailed},
        {"not json", ModOpenError::ManifestParseFailed},
        {"", ModOpenError::ManifestParseFailed},
        {"[1, 2]", ModOpenError::InvalidManifestSchema},
        {"\"text\"", ModOpenError::InvalidManifestSchema},
    };
    for (const auto& [text, expected] : cases) {
        ModManifest manifest;
        std::string param = "untouched";
        EXPECT_EQ(parse_text(text, manifest, param), expected) << text;
        EXPECT_EQ(param, "untouched") << text;
    }
}

TEST(ModManifest, FieldsAreReadAsTheFileGivesThem) {
    json document = valid_manifest();
    document["dependencies"] = {"base_lib:1.0.2", "*"};
    document["optional_dependencies"] = {"base_lib", "."};
    document["native_libraries"] = {{"zeta", {"z1"}}, {"alpha", {"a1", "a2"}}};
    document["config_schema"] = {
        {"options",
         {{{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}, {"min", 5}, {"max", 1}, {"precision", 2.7}, {"default", 3}},
          {{"id", "huge"}, {"name", "Huge"}, {"type", "Number"}, {"precision", 1e300}},
          {{"id", "tiny"}, {"name", "Tiny"}, {"type", "Number"}, {"precision", -1e300}},
          {{"id", "mode"}, {"name", "Mode"}, {"type", "Enum"}, {"options", {"off", "on"}}, {"default", "on"}},
          {{"id", "empty"}, {"name", "Empty"}, {"type", "Enum"}},
          {{"id", "speed"}, {"name", "Again"}, {"type", "String"}, {"default", "x"}}}}};
    ModManifest manifest;
    std::string param;
    ASSERT_EQ(parse_text(document.dump(), manifest, param), ModOpenError::Good) << param;

    EXPECT_EQ(manifest.game_ids, std::vector<std::string>{"tezo"});
    EXPECT_TRUE(manifest.enabled_by_default);
    EXPECT_EQ(manifest.version.to_string(), "1.2.3");
    ASSERT_EQ(manifest.dependencies.size(), 4u);
    EXPECT_EQ(manifest.dependencies[0].version.to_string(), "1.0.2");
    EXPECT_EQ(manifest.dependencies[1].mod_id, "*");
    EXPECT_EQ(manifest.dependencies[1].version.to_string(), "0.0.0");
    EXPECT_TRUE(manifest.dependencies[2].optional);
    EXPECT_EQ(manifest.dependencies_by_id.at("base_lib"), 0u);  // the required one

    ASSERT_EQ(manifest.native_libraries.size(), 2u);
    EXPECT_EQ(manifest.native_libraries[0].name, "alpha");
    EXPECT_EQ(manifest.native_libraries[1].symbols, std::vector<std::string>{"z1"});

    const auto& options = manifest.config_schema.options;
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(manifest.config_schema.options_by_id.at("speed"), 0u);  // the first of a repeated id
    const auto& speed = std::get<ConfigOptionNumber>(options[0].variant);
    EXPECT_EQ(speed.precision, 2);
    EXPECT_EQ(speed.min, 5.0);
    EXPECT_EQ(speed.default_value, 3.0);
    // Precision beyond 32 bits saturates instead of converting out of range.
    EXPECT_EQ(std::get<ConfigOptionNumber>(options[1].variant).precision, INT_MAX);
    EXPECT_EQ(std::get<ConfigOptionNumber>(options[2].variant).precision, INT_MIN);
    EXPECT_EQ(std::get<ConfigOptionEnum>(options[3].variant).default_value, 1u);
    EXPECT_TRUE(std::get<ConfigOptionEnum>(options[4].variant).options.empty());
    EXPECT_EQ(options[5].type, ConfigOptionType::String);
}

TEST(ModManifest, DependencyAndModIdRules) {
    for (const char* ok : {"a", "_x9", "Mod_2", "*", "."}) EXPECT_TRUE(recomp::mods::is_valid_dependency_id(ok)) << ok;
    for (const char* bad : {"", "9a", "a-b", "a.b", "**", "\xc3\xa9t\xc3\xa9"}) EXPECT_FALSE(recomp::mods::is_valid_dependency_id(bad)) << bad;
    // Ids that name files: anything but separators, NUL and the dot names.
    for (const char* ok : {"good_mod", "with-hyphen", "dots.in.name", "\xc3\xa9t\xc3\xa9"}) EXPECT_TRUE(recomp::mods::is_safe_mod_id(ok)) << ok;
    for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"), std::string("..\\x"),
                            std::string("nul\0x", 5)})
        EXPECT_FALSE(recomp::mods::is_safe_mod_id(bad)) << bad;
}

}  // namespace
