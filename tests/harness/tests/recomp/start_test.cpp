/*
 * Covers how the program starts and stops: each test runs a scenario in a fresh temporary
 * directory, then checks its exit status and the messages it printed. Start-up failures must show
 * their message and end with status 1, while early closing, a stuck game thread and a retry after
 * a mod failure must end with status 0. Where a crash is a particular concern, the signal is
 * checked as well as the status.
 */
#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessStart, MissingOrChangedStoredRomEndsWithStatusOne) {
    for (const char* scenario : {"recomp_rom_missing", "recomp_rom_changed"}) {
        // Made inside the loop so that nothing the first scenario leaves behind can affect the
        // second.
        harness::TempDir dir;
        const harness::RunResult run = harness::run_scenario(scenario, dir.path());
        EXPECT_EQ(run.exit_status, 1) << scenario << "\n" << run.output;
        EXPECT_TRUE(run.contains("Error opening stored ROM! Please restart this program.")) << run.output;
        EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
        // The program has to stop by itself after the message; a run that the harness had to time
        // out does not pass.
        EXPECT_FALSE(run.contains("HARNESS TIMEOUT")) << run.output;
        // The mismatching copy was deleted at start.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "tezo_harness.z64")) << scenario;
    }
}

TEST(HarnessStart, WindowClosedDuringBootShutsDownCleanly) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_quit_during_boot", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // A signal of 0 means the process exited normally and was not killed by a crash during
    // shutdown.
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_FALSE(run.contains("bad optional access")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario recomp_quit_during_boot PASSED")) << run.output;
}

TEST(HarnessPi, TransfersCompleteAndSramReachesTheSaveFile) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_pi", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The status alone would not show that the transfers were reached, so their closing line is
    // required too.
    EXPECT_TRUE(run.contains("[pi] transfers done")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace

namespace {

TEST(HarnessStart, RendererFailureShowsItsMessageAndEndsWithStatusOne) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_renderer_fails", dir.path());
    // The failure has to end in an ordinary exit: a crash after the message was shown would be
    // caught here.
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_TRUE(run.contains("An error has been encountered on startup: Unable to find compatible graphics device."))
        << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

TEST(HarnessStart, GuestMemoryFailureEndsWithStatusOne) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_no_memory", dir.path());
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_TRUE(run.contains("Failed to allocate memory!")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

TEST(HarnessStart, GuestMemoryOutlivesAGameThreadThatDoesNotStop) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_stuck_thread", dir.path());
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // This line comes from the scenario's own thread and the next reports the memory left mapped.
    // Unmapping it while that thread still ran could turn its next access into a fault, which the
    // signal check above would show.
    EXPECT_TRUE(run.contains("[stuck] survived shutdown")) << run.output;
    EXPECT_TRUE(run.contains("guest memory stays mapped")) << run.output;
}

}  // namespace

namespace {

TEST(HarnessStart, ModFailureIsReportedAndEndsWithStatusOne) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_fail", dir.path());
    EXPECT_EQ(run.exit_status, 1) << run.output;
    // One record per failing mod, in the order the folder listed them.
    EXPECT_TRUE(run.contains("Error loading mods:\n\n")) << run.output;
    // The two records are searched for separately, so they pass in either order.
    EXPECT_TRUE(run.contains("broken_mod: Missing dependency (base_lib)\n")) << run.output;
    EXPECT_TRUE(run.contains("other_mod: Wrong dependency version (requires mod \"helper\" 2.0.0, got 1.0.0)\n"))
        << run.output;
    EXPECT_TRUE(run.contains("[start] closing the window")) << run.output;  // it waited for the close
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

TEST(HarnessStart, StartingAgainAfterAModFailureBootsAndEndsWithStatusZero) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_fail_then_retry", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // The error must appear even though the run succeeds: it proves that the first attempt failed
    // and that status 0 belongs to the retry.
    EXPECT_TRUE(run.contains("Error loading mods:")) << run.output;
    EXPECT_TRUE(run.contains("[start] entry ran on the retry")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
