/*
 * Checks how the list of mods is ordered, enabled and kept in mods.json. A test writes mod
 * folders, and often a mods.json, into a ModFolder, prepares a ModContext on it and calls scan,
 * which opens the mods and then applies the file. Whatever the scan should find, content types
 * included, has to be in place before that call. Later changes go through enable_mod and
 * set_mod_index, and the results are read back as ids, enabled flags, handler calls or the bytes
 * of the written file.
 */
#include "mod_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace recomp_test;
using recomp::mods::ModContext;
using json = nlohmann::json;

// mod_order holds indices of opened mods; turning them into ids makes the expected lists
// independent of the order in which the folders were opened.
std::vector<std::string> order_ids(const ModContext& c) {
    std::vector<std::string> ids;
    for (size_t index : c.mod_order) ids.push_back(c.get_mod_id(index));
    return ids;
}

// The settings file is applied after the scan, because the ids it lists are matched against the
// mods that were opened. The scan's output is captured and dropped; the capture must be ended
// before another one starts, or GoogleTest aborts.
void scan(ModContext& c, const ModFolder& folder) {
    testing::internal::CaptureStdout();
    c.scan_mod_folder(folder.mods);
    testing::internal::GetCapturedStdout();
    c.load_mods_config();
}

// Mods whose folder names sort in the wanted opening order; the tests do not rely on the
// file system's order for anything but the opened list itself.
void write_mods(const ModFolder& folder, const std::vector<json>& manifests) {
    for (const json& m : manifests) write_folder_mod(folder.mods / m["id"].get<std::string>(), m);
}

size_t position(const ModContext& c, const std::string& id) { return c.get_mod_order_index(id); }

TEST(ModList, WithoutAFileModsEnabledByDefaultAreEnabledInOpeningOrder) {
    ModFolder folder;
    auto off = mod_manifest("off");
    off["enabled_by_default"] = false;
    write_mods(folder, {mod_manifest("first"), off, mod_manifest("third")});
    ModContext c;
    folder.prepare(c);
    scan(c, folder);
    std::vector<std::string> opened;
    for (const auto& m : c.opened_mods) opened.push_back(m.manifest.mod_id);
    // Compared with the opened list itself, so the test holds for whichever order the file system
    // returned.
    EXPECT_EQ(order_ids(c), opened);
    EXPECT_TRUE(c.is_mod_enabled("first"));
    EXPECT_FALSE(c.is_mod_enabled("off"));
    EXPECT_TRUE(c.is_mod_enabled("third"));
    // mod_order_lookup is the inverse of mod_order: if position 0 holds mod 2, entry 2 of the
    // lookup holds 0.
    for (size_t i = 0; i < c.mod_order.size(); ++i) EXPECT_EQ(c.mod_order_lookup[c.mod_order[i]], i);
}

TEST(ModList, TheFileOrdersListedModsAfterNewOnes) {
    ModFolder folder;
    auto c_manifest = mod_manifest("c");
    write_mods(folder, {mod_manifest("a"), mod_manifest("b"), c_manifest});
    // "c" is missing from the file and "gone" has no folder. New mods go to the front and ids
    // without a mod are skipped, so b, gone, a becomes c, b, a.
    write_text(folder.dir.path() / "mods.json",
               json{{"mod_order", {"b", "gone", "a"}}, {"enabled_mods", {"a", "gone"}}}.dump());
    ModContext c;
    folder.prepare(c);
    scan(c, folder);
    EXPECT_EQ(order_ids(c), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(c.is_mod_enabled("a"));
    EXPECT_FALSE(c.is_mod_enabled("b"));  // listed in the order but not enabled
    EXPECT_TRUE(c.is_mod_enabled("c"));   // new, enabled by default
    EXPECT_FALSE(c.is_mod_enabled("gone"));
}

TEST(ModList, ABadFileFallsBackToItsBackupAndABadOrderCountsEveryModAsNew) {
    ModFolder folder;
    auto off = mod_manifest("b");
    off["enabled_by_default"] = false;
    write_mods(folder, {mod_manifest("a"), off});
    write_text(folder.dir.path() / "mods.json", "{ broken");
    write_text(folder.dir.path() / "mods.json.bak", json{{"mod_order", {"b", "a"}}, {"enabled_mods", {"b"}}}.dump());
    {
        // The inner scope ends the first context before mods.json is written again below, so one
        // context at a time works on the file.
        ModContext c;
        folder.prepare(c);
        scan(c, folder);
        EXPECT_EQ(order_ids(c), (std::vector<std::string>{"b", "a"}));
        EXPECT_TRUE(c.is_mod_enabled("b"));
        EXPECT_FALSE(c.is_mod_enabled("a"));
    }
    // This file parses, so the backup is not consulted; it would have enabled b and not a. One
    // entry of the wrong type discards its whole list: the 3 makes both mods new, and the 1 drops
    // the "b" beside it.
    write_text(folder.dir.path() / "mods.json", json{{"mod_order", {"b", 3, "a"}}, {"enabled_mods", {"b", 1}}}.dump());
    ModContext c;
    folder.prepare(c);
    scan(c, folder);
    EXPECT_TRUE(c.is_mod_enabled("a"));   // treated as new, enabled by default
    EXPECT_FALSE(c.is_mod_enabled("b"));  // the enabled list held a number: ignored
}

TEST(ModList, EnablingWalksRequiredDependenciesOnly) {
    ModFolder folder;
    auto a = mod_manifest("a");
    // The chain is a to b to c, with "missing" required by b but present in no folder, and d
    // optional for a.
    a["dependencies"] = {"b"};
    a["optional_dependencies"] = {"d"};
    a["enabled_by_default"] = false;
    auto b = mod_manifest("b");
    b["dependencies"] = {"c", "missing"};
    b["enabled_by_default"] = false;
    auto cm = mod_manifest("c");
    cm["enabled_by_default"] = false;
    auto d = mod_manifest("d");
    d["enabled_by_default"] = false;
    write_mods(folder, {a, b, cm, d});
    ModContext c;
    folder.prepare(c);
    scan(c, folder);

    // Enabling a marks its required mods, direct and indirect, as auto-enabled, which is kept
    // apart from being enabled by the user: b is auto-enabled while is_mod_enabled still says no.
    // An id without a mod is marked as well.
    c.enable_mod("a", true, false);
    EXPECT_TRUE(c.is_mod_enabled("a"));
    EXPECT_FALSE(c.is_mod_enabled("b"));
    for (const char* id : {"b", "c", "missing"}) EXPECT_TRUE(c.is_mod_auto_enabled(id)) << id;
    EXPECT_FALSE(c.is_mod_auto_enabled("d"));
    c.enable_mod("nobody", true, false);
    EXPECT_FALSE(c.is_mod_enabled("nobody"));

    // No enabled mod needs b, c or "missing" any longer, so the automatic set empties.
    c.enable_mod("a", false, false);
    EXPECT_TRUE(c.auto_enabled_mods.empty());
}

// Content handlers run while mods are loaded, for toggleable mods of the loaded game only.
std::vector<std::string> handler_calls;
// The sign tells the two handlers apart in one shared record: "+a" for a enabled, "-a" for a
// disabled.
void on_enabled(ModContext&, const recomp::mods::ModHandle& mod) { handler_calls.push_back("+" + mod.manifest.mod_id); }
void on_disabled(ModContext&, const recomp::mods::ModHandle& mod) { handler_calls.push_back("-" + mod.manifest.mod_id); }
void on_reordered(ModContext&) { handler_calls.push_back("order"); }

TEST(ModList, WhileLoadedOnlyToggleableModsChangeAndTheirHandlersRun) {
    ModFolder folder;
    auto a = mod_manifest("a");
    a["dependencies"] = {"b"};
    a["enabled_by_default"] = false;
    auto b = mod_manifest("b");
    b["enabled_by_default"] = false;
    auto code = mod_manifest("code");
    code["enabled_by_default"] = false;
    write_mods(folder, {a, b, code});
    // toggle.txt ties a and b to the content type registered below, while the symbol file makes
    // "code" a mod with code.
    for (const char* id : {"a", "b"}) write_text(folder.mods / id / "toggle.txt", "");
    write_text(folder.mods / "code" / "mod_syms.bin", "");
    ModContext c;
    folder.prepare(c);
    c.register_content_type({"toggle.txt", true, on_enabled, on_disabled, on_reordered});
    scan(c, folder);
    // Puts the context in the loaded state without loading anything, which is enough for the
    // toggling rules to apply.
    c.loaded_game_index = 0;
    handler_calls.clear();

    c.enable_mod("code", true, false);  // code cannot change while loaded
    EXPECT_FALSE(c.is_mod_enabled("code"));
    // The handlers run for a first and then for b, which a pulls in as a dependency; disabling a
    // repeats that order.
    c.enable_mod("a", true, false);
    EXPECT_EQ(handler_calls, (std::vector<std::string>{"+a", "+b"}));
    c.enable_mod("a", false, false);
    EXPECT_EQ(handler_calls, (std::vector<std::string>{"+a", "+b", "-a", "-b"}));
    c.set_mod_index("", "b", 0);
    // Checks the last entry, so the test does not depend on how many calls a move makes.
    EXPECT_EQ(handler_calls.back(), "order");
}

TEST(ModList, MovingAModKeepsTheOthersInTheirOrder) {
    ModFolder folder;
    const std::vector<std::string> ids{"m0", "m1", "m2", "m3"};
    for (const auto& id : ids) write_folder_mod(folder.mods / id, mod_manifest(id));
    write_text(folder.dir.path() / "mods.json", json{{"mod_order", ids}, {"enabled_mods", ids}}.dump());
    ModContext c;
    folder.prepare(c);
    // A second registered game, so that the refusal below can be for the wrong game and not just
    // for an unknown one.
    c.register_game("other");
    scan(c, folder);
    ASSERT_EQ(order_ids(c), ids);

    // The index counts positions after the mod has been taken out: without m0 the list is m1, m2,
    // m3, and inserting at 2 puts m0 between m2 and m3.
    c.set_mod_index("", "m0", 2);
    EXPECT_EQ(order_ids(c), (std::vector<std::string>{"m1", "m2", "m0", "m3"}));
    c.set_mod_index("tezo", "m3", 0);
    EXPECT_EQ(order_ids(c), (std::vector<std::string>{"m3", "m1", "m2", "m0"}));
    // An index past the end places the mod last.
    c.set_mod_index("", "m1", 99);
    EXPECT_EQ(order_ids(c), (std::vector<std::string>{"m3", "m2", "m0", "m1"}));
    EXPECT_EQ(position(c, "m1"), 3u);
    // A game that is not the mod's, or no registered game at all, is refused: the order keeps one
    // entry per mod.
    c.set_mod_index("other", "m1", 0);
    c.set_mod_index("unknown_game", "m1", 0);
    c.set_mod_index("", "nobody", 0);
    EXPECT_EQ(order_ids(c), (std::vector<std::string>{"m3", "m2", "m0", "m1"}));
}

TEST(ModList, ChangesReachTheFileOnceTheyHaveSettled) {
    ModFolder folder;
    write_mods(folder, {mod_manifest("a"), mod_manifest("b")});
    const auto path = folder.dir.path() / "mods.json";
    {
        ModContext c;
        folder.prepare(c);
        scan(c, folder);
        c.enable_mod("a", false, true);
        // Moving a to the front fixes the expected order a, b, whichever folder was opened first.
        c.set_mod_index("", "a", 0);
        // Waits inside the scope, so the file has to appear while the context is alive and not
        // through its destructor.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(path); }));
    }
    const json written = json::parse(read_bytes(path));
    EXPECT_EQ(written["enabled_mods"], json({"b"}));
    EXPECT_EQ(written["mod_order"], json({"a", "b"}));
    // Keys in lexical order, four-space indentation, no final newline.
    const auto bytes = read_bytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // rfind with position 0 matches at the start of the text or not at all, which makes this a
    // prefix check.
    EXPECT_EQ(text.rfind("{\n    \"enabled_mods\": [\n        \"b\"\n    ],\n    \"mod_order\": [", 0), 0u) << text;
    EXPECT_NE(text.back(), '\n');
}

TEST(ModList, AFileThatNoLongerParsesIsKeptAsideInsteadOfBecomingTheBackup) {
    ModFolder folder;
    const auto path = folder.dir.path() / "mods.json";
    write_text(path, "{ damaged");
    write_text(path.string() + ".bak", json{{"mod_order", json::array()}, {"enabled_mods", json::array()}}.dump());
    // The arguments are the path, the enabled ids and the order. Had the unreadable file been
    // copied over the backup as usual, the last good settings would be lost; it goes to ".damaged"
    // and the backup keeps its empty lists.
    ASSERT_TRUE(recomp::mods::save_mods_config(path, {}, {"x"}));
    EXPECT_EQ(json::parse(read_bytes(path))["mod_order"], json({"x"}));
    EXPECT_EQ(json::parse(read_bytes(path.string() + ".bak"))["mod_order"], json::array());
    const auto damaged = read_bytes(path.string() + ".damaged");
    EXPECT_EQ(std::string(damaged.begin(), damaged.end()), "{ damaged");
    // A good file becomes the backup as usual.
    ASSERT_TRUE(recomp::mods::save_mods_config(path, {"y"}, {}));
    EXPECT_EQ(json::parse(read_bytes(path.string() + ".bak"))["mod_order"], json({"x"}));
    EXPECT_EQ(json::parse(read_bytes(path))["enabled_mods"], json({"y"}));
}

}  // namespace
