/*
 * Follows configuration values from a mod's schema into a ModContext, out to one JSON file per mod
 * and back in. The tests share the schema of configured_mod(), and scan() opens the mods and then
 * loads their stored values. A value that is set can be read back at once but reaches the disk
 * later, so tests either wait for the files or end the context and look at what is missing. The
 * last two give the reader and the writer values that do not fit the schema.
 */
#include "mod_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace recomp_test;
using recomp::mods::ConfigValue;
using recomp::mods::ModContext;
using json = nlohmann::json;

// Offers an Enum, a Number and a String option. An Enum's default is written as the name of a
// choice but read back as its index, so "off" comes out as uint32_t 0.
json configured_mod(const std::string& id) {
    json m = mod_manifest(id);
    m["config_schema"] = {
        {"options",
         {{{"id", "mode"}, {"name", "Mode"}, {"type", "Enum"}, {"options", {"off", "on"}}, {"default", "off"}},
          {{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}, {"min", 0}, {"max", 10}, {"default", 2.5}},
          {{"id", "name"}, {"name", "Name"}, {"type", "String"}, {"default", "hero"}},
          // A repeated id: the first option decides its type.
          {{"id", "mode"}, {"name", "Again"}, {"type", "String"}}}}};
    return m;
}

// Stored values are loaded after the scan, because they are matched to the mods it opened. The
// scan's progress lines are captured to keep them out of the test output.
void scan(ModContext& c, const ModFolder& folder) {
    testing::internal::CaptureStdout();
    c.scan_mod_folder(folder.mods);
    testing::internal::GetCapturedStdout();
    c.load_mods_config();
}

TEST(ModConfig, ValuesAreCheckedAgainstTheSchemaAndDefaultsFillTheRest) {
    ModFolder folder;
    write_folder_mod(folder.mods / "cfg", configured_mod("cfg"));
    ModContext c;
    folder.prepare(c);
    scan(c, folder);

    // No configuration file exists yet, so the schema's defaults answer.
    EXPECT_EQ(c.get_mod_config_value("cfg", "mode"), ConfigValue(uint32_t{0}));
    EXPECT_EQ(c.get_mod_config_value("cfg", "speed"), ConfigValue(2.5));
    EXPECT_EQ(c.get_mod_config_value("cfg", "name"), ConfigValue(std::string("hero")));
    // An unknown option, an unknown mod and an index past the opened mods all give the empty
    // value, not an error.
    EXPECT_EQ(c.get_mod_config_value("cfg", "unknown"), ConfigValue());
    EXPECT_EQ(c.get_mod_config_value("nobody", "mode"), ConfigValue());
    EXPECT_EQ(c.get_mod_config_value(size_t{9}, "mode"), ConfigValue());

    c.set_mod_config_value("cfg", "speed", 99.0);  // stored unchanged, not clamped
    c.set_mod_config_value("cfg", "mode", uint32_t{2});  // index past the choices: refused
    c.set_mod_config_value("cfg", "mode", std::string("on"));  // wrong alternative: refused
    c.set_mod_config_value("cfg", "name", std::string("zed"));
    EXPECT_EQ(c.get_mod_config_value("cfg", "speed"), ConfigValue(99.0));
    // After both refusals the old value, here the default, is still in place.
    EXPECT_EQ(c.get_mod_config_value("cfg", "mode"), ConfigValue(uint32_t{0}));
    EXPECT_EQ(c.get_mod_config_value("cfg", "name"), ConfigValue(std::string("zed")));
}

TEST(ModConfig, SettledChangesAreWrittenOncePerModAndReadBackByANewContext) {
    ModFolder folder;
    write_folder_mod(folder.mods / "one", configured_mod("one"));
    write_folder_mod(folder.mods / "two", configured_mod("two"));
    const auto one_file = folder.config / "one.json";
    const auto two_file = folder.config / "two.json";
    {
        ModContext c;
        folder.prepare(c);
        scan(c, folder);
        c.set_mod_config_value("one", "mode", uint32_t{1});
        c.set_mod_config_value("two", "speed", 4.0);
        c.set_mod_config_value("one", "name", std::string("ann"));
        // Files appear some time after the values are set. Both must be seen before the block
        // ends, because requests still pending when the context ends are dropped.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(one_file) && std::filesystem::exists(two_file); }));
    }
    // Setting values never writes mods.json.
    EXPECT_FALSE(std::filesystem::exists(folder.dir.path() / "mods.json"));
    const json one = json::parse(read_bytes(one_file));
    EXPECT_EQ(one["mod_id"], "one");
    EXPECT_EQ(one["mod_version"], "1.0.0");
    // Holds the values that were set and no defaults, so speed is absent. The Enum index 1 is
    // written as its choice, "on".
    EXPECT_EQ(one["storage"], (json{{"mode", "on"}, {"name", "ann"}}));

    ModContext again;
    folder.prepare(again);
    scan(again, folder);
    // The stored "on" is turned back into index 1 through the schema.
    EXPECT_EQ(again.get_mod_config_value("one", "mode"), ConfigValue(uint32_t{1}));
    EXPECT_EQ(again.get_mod_config_value("one", "name"), ConfigValue(std::string("ann")));
    EXPECT_EQ(again.get_mod_config_value("two", "speed"), ConfigValue(4.0));
}

TEST(ModConfig, RequestsPendingWhenTheThreadEndsAreNotWritten) {
    ModFolder folder;
    write_folder_mod(folder.mods / "cfg", configured_mod("cfg"));
    {
        // A write delay no slow machine can outlast before the context ends.
        ModContext c{std::chrono::hours{24 * 365}};
        folder.prepare(c);
        scan(c, folder);
        // Leaves two requests pending, one for the mod's own file and one for mods.json, so both
        // kinds are shown to be dropped.
        c.set_mod_config_value("cfg", "speed", 1.0);
        c.enable_mod("cfg", false, true);
    }  // the end message follows at once
    EXPECT_FALSE(std::filesystem::exists(folder.config / "cfg.json"));
    EXPECT_FALSE(std::filesystem::exists(folder.dir.path() / "mods.json"));
}

TEST(ModConfig, TheReaderTakesOnlyValuesThatFitTheFirstOptionOfAnId) {
    ModFolder folder;
    write_folder_mod(folder.mods / "cfg", configured_mod("cfg"));
    // Written before the scan, which is when it is read. "ON" differs from the choice in case, 5
    // is no string and "other" has no option; each is passed over by itself, while the speed
    // beside them is still taken.
    write_text(folder.config / "cfg.json",
               json{{"mod_id", "cfg"}, {"storage", {{"mode", "ON"}, {"speed", 3}, {"name", 5}, {"other", "x"}}}}.dump());
    write_folder_mod(folder.mods / "foreign_file", configured_mod("foreign_file"));
    // The file's name fits the mod but its mod_id does not, so the whole file is ignored,
    // including a speed that would be valid.
    write_text(folder.config / "foreign_file.json", json{{"mod_id", "cfg"}, {"storage", {{"speed", 7.0}}}}.dump());
    ModContext c;
    folder.prepare(c);
    scan(c, folder);
    EXPECT_EQ(c.get_mod_config_value("cfg", "mode"), ConfigValue(uint32_t{0}));  // "ON" is no choice
    EXPECT_EQ(c.get_mod_config_value("cfg", "speed"), ConfigValue(3.0));         // integer read as double
    EXPECT_EQ(c.get_mod_config_value("cfg", "name"), ConfigValue(std::string("hero")));
    EXPECT_EQ(c.get_mod_config_value("foreign_file", "speed"), ConfigValue(2.5));  // another mod's file
}

TEST(ModConfig, TheWriterSkipsValuesThatDoNotFitTheirOption) {
    ModFolder folder;
    recomp::mods::ModManifest manifest;
    std::string param;
    // Kept in a named string because the span passed to parse_manifest() points into it.
    const std::string text = configured_mod("cfg").dump();
    // Calls the parser directly, since the writer needs just the schema and no context.
    ASSERT_EQ(recomp::mods::parse_manifest(manifest, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                           param),
              recomp::mods::ModOpenError::Good);
    // The second "mode" option in the schema is a String, yet this value is still refused: the
    // first option of an id sets the type. "orphan" has no option at all.
    recomp::mods::ConfigStorage storage{{"mode", std::string("on")},  // a String value for the Enum option
                                        {"speed", uint32_t{3}},       // not a double
                                        {"name", std::string("ok")},
                                        {"orphan", 1.0}};
    const auto path = folder.config / "cfg.json";
    // Skipped values do not make the save fail; it returns true and writes the rest.
    ASSERT_TRUE(recomp::mods::save_mod_config_storage(path, "cfg", recomp::Version{1, 0, 0, {}}, storage,
                                                      manifest.config_schema));
    EXPECT_EQ(json::parse(read_bytes(path))["storage"], (json{{"name", "ok"}}));
    // The right type this time, but with two choices the valid indexes are 0 and 1.
    storage["mode"] = uint32_t{7};  // an index past the choices
    ASSERT_TRUE(recomp::mods::save_mod_config_storage(path, "cfg", recomp::Version{1, 0, 0, {}}, storage,
                                                      manifest.config_schema));
    EXPECT_EQ(json::parse(read_bytes(path))["storage"], (json{{"name", "ok"}}));
}

}  // namespace
