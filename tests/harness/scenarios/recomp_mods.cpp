// Mod discovery at start-up: the runtime creates the mods and mod_config folders, opens what the
// mods folder holds, reports the mods that fail to open, applies mods.json, and the game boots.
#include "harness.h"

#include <recomp/mods.h>

#include <nlohmann/json.hpp>
#include <tezo_test/zip_writer.h>

#include <fstream>

namespace {

// Fills a mods folder with good, disabled, damaged and unrelated entries, boots the game, and
// checks from the guest entry which mods the runtime accepted. A second scenario puts a plain file
// where the mods folder belongs and expects the start to be refused before the entry runs. Files
// are written in the prepare step, so they are in place when the runtime scans.
nlohmann::json manifest(const std::string& id) {
    return {{"game_id", "tezo"}, {"id", id}, {"display_name", id}, {"version", "1.0.0"},
            {"authors", {"harness"}}, {"minimum_recomp_version", "0.1.0"}};
}

void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

void write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void mods_entry(uint8_t*, recomp_context*) {
    HARNESS_CHECK(recomp::mods::is_mod_enabled("zipped_mod"), "the zip mod is enabled by default");
    HARNESS_CHECK(recomp::mods::is_mod_enabled("folder_mod"), "the folder mod is enabled by default");
    HARNESS_CHECK(!recomp::mods::is_mod_enabled("switched_off"), "mods.json keeps a mod disabled");
    // The three are zipped_mod, folder_mod and switched_off: a disabled mod still counts as
    // opened, while the broken archive, the text file and the mod with the id ".." don't.
    HARNESS_CHECK(recomp::mods::get_all_mod_details("tezo").size() == 3, "three mods opened");
    HARNESS_CHECK(std::filesystem::is_directory(harness::config_dir() / "mod_config"), "mod_config created");
    harness::note("[mods] game booted with mods scanned");
    harness::finish();
}

void never_runs(uint8_t*, recomp_context*) { harness::fail("the game booted without its mods folder"); }

}  // namespace

HARNESS_SCENARIO(recomp_mods_scan) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, mods_entry}};
    s.configure_game = [](recomp::GameEntry& game) { game.mod_game_id = "tezo"; };
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        const auto mods = dir / "mods";
        // Also creates the mods folder itself, which the later writes need.
        std::filesystem::create_directories(mods / "folder_mod");
        write(mods / "zipped.nrm", tezo_test::make_zip({{"mod.json", manifest("zipped_mod").dump(), {}}}));
        write(mods / "folder_mod" / "mod.json", manifest("folder_mod").dump());
        write(mods / "off.nrm", tezo_test::make_zip({{"mod.json", manifest("switched_off").dump(), {}}}));
        write(mods / "broken.nrm", std::string("not a zip"));
        write(mods / "readme.txt", std::string("notes"));
        // The archive and manifest are well formed, but the id would name the parent folder if
        // used in a path.
        write(mods / "evil.nrm", tezo_test::make_zip({{"mod.json", manifest("..").dump(), {}}}));
        // switched_off is known from the order list yet absent from the enabled list, so it stays
        // off. The other mods appear in neither list and get the default, enabled.
        write(dir / "mods.json", nlohmann::json{{"mod_order", {"switched_off"}}, {"enabled_mods", nlohmann::json::array()}}.dump());
        return harness::store_rom(dir, rom);
    };
    return s;
}

// The mods folder cannot be made (a file stands in its place): start-up stops with a message.
HARNESS_SCENARIO(recomp_mods_folder_blocked) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        // A file with this name keeps a folder from being created there.
        write(dir / "mods", std::string("a file, not a folder"));
        return harness::store_rom(dir, rom);
    };
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(result == recomp::StartResult::ModsUnavailable, "start reports the mods folders");
        // The refused start is the expected end, so the status is 1.
        return 1;
    };
    return s;
}
