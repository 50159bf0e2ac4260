#include "harness_driver.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(HarnessBoot, BootsTheGeneratedRomAndShutsDownCleanly) {
    harness::TempDir dir;
    const harness::RunResult run = harness::run_scenario("boot", dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(run.contains("[boot] entry ran")) << run.output;
    EXPECT_TRUE(run.contains("[harness] scenario boot PASSED")) << run.output;
    EXPECT_FALSE(run.contains("HARNESS FAIL")) << run.output;
    // The stored copy was verified and kept.
    std::ifstream in(dir.path() / "tezo_harness.z64", std::ios::binary);
    const std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(stored.empty());
    // The registered hash is the generated image's XXH3, and the stored copy is that image.
    harness::RunOptions options;
    options.args = {"--rom-hash", "boot"};
    const harness::RunResult hash_run = harness::run_scenario("boot", dir.path(), options);
    char expected[32];
    std::snprintf(expected, sizeof(expected), "0x%016llX",
                  static_cast<unsigned long long>(XXH3_64bits(stored.data(), stored.size())));
    EXPECT_TRUE(hash_run.contains(expected)) << hash_run.output << " vs " << expected;
    // The image carries the game's title in its header.
    EXPECT_EQ(std::string(stored.begin() + 0x20, stored.begin() + 0x27), "Falvane");
}

}  // namespace
