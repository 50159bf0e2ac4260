// Mods built by the tests: manifests, zip and folder containers in a temporary mods folder.
#ifndef RECOMP_MOD_TEST_UTIL_H
#define RECOMP_MOD_TEST_UTIL_H

#include "test_util.h"

#include <recomp/mods.h>

#include <nlohmann/json.hpp>
#include <tezo_test/zip_writer.h>

#include <chrono>
#include <thread>

namespace recomp_test {

// The display name differs from the id, as in "m0!" for "m0", so a mix-up of the two shows. The
// inner braces around "tester" make a one-element JSON array.
inline nlohmann::json mod_manifest(const std::string& id, const std::string& game = "tezo") {
    return nlohmann::json{{"game_id", game},           {"id", id},
                          {"display_name", id + "!"},  {"version", "1.0.0"},
                          {"authors", {"tester"}},     {"minimum_recomp_version", "0.1.0"}};
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
    write_bytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

inline void write_zip_members(const std::filesystem::path& p, const std::vector<tezo_test::ZipMember>& members) {
    write_bytes(p, tezo_test::make_zip(members));
}

// The extra members are taken by value, so putting mod.json in front of them leaves the caller's
// list alone.
inline void write_zip_mod(const std::filesystem::path& p, const nlohmann::json& manifest,
                          std::vector<tezo_test::ZipMember> extra = {}) {
    extra.insert(extra.begin(), tezo_test::ZipMember{"mod.json", manifest.dump(), {}});
    write_zip_members(p, extra);
}

inline void write_folder_mod(const std::filesystem::path& dir, const nlohmann::json& manifest) {
    std::filesystem::create_directories(dir);
    write_text(dir / "mod.json", manifest.dump());
}

// A context with the game registered and its folders under a temporary directory.
struct ModFolder {
    // Declared first because the two paths below are initialised from it, and members are
    // initialised in declaration order.
    TempDir dir;
    std::filesystem::path mods = dir.path() / "mods";
    std::filesystem::path config = dir.path() / "mod_config";
    ModFolder() {
        std::filesystem::create_directories(mods);
        std::filesystem::create_directories(config);
    }
    // Does not scan, so a test can still add mods afterwards. The game registered is the default
    // one of mod_manifest.
    void prepare(recomp::mods::ModContext& context) const {
        context.register_game("tezo");
        context.set_mods_config_path(dir.path() / "mods.json");
        context.set_mod_config_directory(config);
    }
};

// Waits for a condition the code under test brings about on another thread.
template <typename Pred>
bool eventually(Pred pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The deadline is looked at only after the condition has failed, so one that already holds
        // succeeds even with a limit of zero. The predicate runs on the calling thread.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace recomp_test

#endif
