/*
 * Checks that the scenario registry keeps the function registered under a name and refuses a
 * second one.
 */
#include "scenario_registry.h"

#include <gtest/gtest.h>

namespace {

harness::Scenario first() { return {}; }
harness::Scenario second() { return {}; }

TEST(ScenarioRegistryDeathTest, ASecondScenarioOfTheSameNameEndsTheProgram) {
    ASSERT_TRUE(harness::register_scenario("registry_test_once", first));
    EXPECT_EQ(harness::scenarios().at("registry_test_once"), &first);
    // The statement runs in a child process, so the exit does not end the tests.
    EXPECT_EXIT(harness::register_scenario("registry_test_once", second), ::testing::ExitedWithCode(2),
                "two scenarios are named \"registry_test_once\"");
}

}  // namespace
