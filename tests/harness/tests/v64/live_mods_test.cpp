#include "harness_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessLiveMods, ModsWithMipsCodeHookRaiseEventsAndCallTheirNativeLibrary) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("v64_live_mods", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    // Entry hooks in mod order, return hooks in reverse; the first mod's return hook raises the
    // event the second handles before it logs.
    for (const std::string line : {"[live mods] hook order ABbEa", "[live mods] return hook read 21",
                                   "[live mods] event handled with 22", "[live mods] native library gave 42"})
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

// The offline mods of the mod-loading scenario, their containers renamed without ".offline" and
// no library beside them, compile live and print the same notes.
TEST(HarnessLiveMods, TheOfflineModsLoadedLiveRunTheSame) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("recomp_mods_offline_live", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    for (const std::string line : {"Loading mod x\n", "Loading mod y\n", "[mods] offline mods ran"})
        EXPECT_TRUE(run.contains(line)) << line << "\n" << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
}

}  // namespace
