/*
 * Runs the game through harness scenarios and checks how start-up treats the mods folder, using
 * the exit status, the output and the folders left on disk. Unusable mods are reported while the
 * boot goes on, but folders that cannot be created end the run with status 1.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

TEST(HarnessMods, StartUpScansTheModsFolderAndTheGameStillBoots) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_scan", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const std::string line : {"Opening mod zipped", "Opening mod folder_mod", "Opening mod off", "Skipping non-mod readme.txt",
                                   "[mods] game booted with mods scanned"})
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    // The error lines name each file by its full path, so the expected text is built from this
    // run's temporary directory.
    const std::string mods = (dir.path() / "mods").string();
    EXPECT_TRUE(run.contains("Error opening mod " + mods + "/broken.nrm: Mod is an invalid zip file ()")) << run.output;
    EXPECT_TRUE(run.contains("Error opening mod " + mods + "/evil.nrm: Mod id in mod.json cannot be used as a file name (..)"))
        << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

TEST(HarnessMods, StartUpMakesTheModsFoldersOrStopsWithAMessage) {
    harness::TempDir fresh;
    const harness::RunResult boot = harness::run_scenario("boot", fresh.path());
    EXPECT_EQ(boot.exit_status, 0) << boot.output;
    EXPECT_TRUE(std::filesystem::is_directory(fresh.path() / "mods"));
    EXPECT_TRUE(std::filesystem::is_directory(fresh.path() / "mod_config"));

    // The first run leaves both folders in its directory, so the blocked run needs a separate one.
    harness::TempDir blocked;
    const harness::RunResult run = harness::run_scenario("recomp_mods_folder_blocked", blocked.path());
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_TRUE(run.contains("Failed to create the mods folders in the configuration folder!")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
