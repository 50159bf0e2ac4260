/*
 * Each test runs one named harness scenario in a temporary directory of its own and judges it only
 * by the exit status and the captured output. The first two expect working mods and status 0,
 * while the third runs a single scenario once per table row and expects a refusal with status 1.
 * Streaming the output into the checks prints the run's whole log when one fails.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(HarnessModLoading, OfflineModReplacesAFunctionAndASecondModHandlesItsEvent) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_offline", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The newline is part of the match, so a longer id that starts with x, such as x_again, would
    // not satisfy it.
    EXPECT_TRUE(run.contains("Loading mod x\n")) << run.output;
    EXPECT_TRUE(run.contains("Loading mod y\n")) << run.output;
    EXPECT_TRUE(run.contains("[mods] offline mods ran")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

TEST(HarnessModLoading, RomPatchModChangesWhatTheCartridgeReads) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_rom_patch", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[mods] patched ROM read back")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

// Each refused load shows its message and ends the run with status 1 once the window closes.
// Where two mods collide, which one is named first follows the mods folder's listing order.
TEST(HarnessModLoading, RefusedLoadsShowWhyAndEndWithStatusOne) {
    struct Case {
        const char* name;
        std::vector<std::string> one_of;  // the records the box holds
    };
    // A row with two strings lists alternatives, either of which passes. The "dependencies" row
    // has no comma between its literals, so they join into one string and both records must appear
    // in that order.
    const Case cases[] = {
        {"newer_project", {"newer: Mod requires a newer version of this project (99.0.0)\n"}},
        {"dependencies",
         {"needs: Missing dependency (absent)\n"
          "needs: Wrong dependency version (requires mod \"helper\" 2.0.0, got 1.0.0)\n"}},
        {"two_rom_patches",
         {"patch_b: ROM patch mod conflict (conflicts with patch_a)\n",
          "patch_a: ROM patch mod conflict (conflicts with patch_b)\n"}},
        {"two_replacements",
         {"x_again: Failed to load mod code (Conflicts with other mod:x)\n",
          "x: Failed to load mod code (Conflicts with other mod:x_again)\n"}},
        {"missing_native_export",
         {"x: Failed to load mod code (Failed to find native export:x_helper:x_helper_absent)\n"}},
        {"native_api_version", {"x: Failed to load mod code (Mod DLL has an unsupported API version:x_helper.so:2)\n"}},
        {"library_outside_the_mods_folder", {"x: Failed to load mod code (Failed to load mod library:../x_helper.so)\n"}},
        {"sections_do_not_fit", {"big: Failed to load mod code (Failed to parse mod symbol file)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::TempDir dir;
        // The options are filled by position: the environment comes first, and it carries the
        // row's name to the scenario, which is the same for every row.
        const harness::RunResult run =
            harness::run_scenario("recomp_mods_refused", dir.path(), {{{"TEZO_HARNESS_CASE", c.name}}, {}, {}});
        EXPECT_EQ(run.exit_status, 1) << run.output;
        const std::string box = "Error loading mods:\n\n";
        const size_t at = run.output.find(box);
        // This must stop the test: with npos, adding the 21 characters of the heading would wrap
        // round to offset 20 and compare unrelated text.
        ASSERT_NE(at, std::string::npos) << run.output;
        // The record has to start right after the heading, so an expected record that comes later
        // in the box does not count. Text after the record is not compared.
        const bool found = std::any_of(c.one_of.begin(), c.one_of.end(), [&](const std::string& record) {
            return run.output.compare(at + box.size(), record.size(), record) == 0;
        });
        EXPECT_TRUE(found) << run.output;
        EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    }
}

}  // namespace
