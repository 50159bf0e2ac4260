/*
 * Pins down how a configuration is repaired and how its settings are turned into values for
 * rendering. A table puts one bad or borderline value at a time into a default configuration,
 * validates it and checks the field that was changed. A second test shows that validation leaves
 * the checked defaults alone, then covers the sample counts and the choice of graphics API.
 */
#include "prism/common/user_configuration.h"

#include <gtest/gtest.h>

#include <functional>

namespace Prism {
namespace {

using UC = UserConfiguration;

TEST(UserConfigurationTest, ValidateClampsEachFieldIntoItsRange) {
    struct Case {
        const char *name;
        // Writes a single field; enum fields are cast from raw integers so that values outside the
        // named ones can be tried too.
        std::function<void(UC &)> set;
        std::function<bool(const UC &)> expect;
    };
    // Numbers move to the nearer bound: a refresh target of 5 becomes 10 and 5000 becomes 1000.
    // The graphics API has no nearest value, so an unusable one falls back to Automatic. The lower
    // aspect bound is the float 0.1 widened to double, hence the long literal in an exact
    // comparison.
    const Case cases[] = {
        {"refresh target 5", [](UC &c) { c.refreshRateTarget = 5; }, [](const UC &c) { return c.refreshRateTarget == 10; }},
        {"refresh target 5000", [](UC &c) { c.refreshRateTarget = 5000; }, [](const UC &c) { return c.refreshRateTarget == 1000; }},
        {"downsample 0", [](UC &c) { c.downsampleMultiplier = 0; }, [](const UC &c) { return c.downsampleMultiplier == 1; }},
        {"downsample 99", [](UC &c) { c.downsampleMultiplier = 99; }, [](const UC &c) { return c.downsampleMultiplier == 32; }},
        {"multiplier -1", [](UC &c) { c.resolutionMultiplier = -1; }, [](const UC &c) { return c.resolutionMultiplier == 0.0; }},
        {"multiplier 0 stays", [](UC &c) { c.resolutionMultiplier = 0; }, [](const UC &c) { return c.resolutionMultiplier == 0.0; }},
        {"multiplier 40", [](UC &c) { c.resolutionMultiplier = 40; }, [](const UC &c) { return c.resolutionMultiplier == 32.0; }},
        {"aspect 0", [](UC &c) { c.aspectTarget = 0; }, [](const UC &c) { return c.aspectTarget == 0.10000000149011612; }},
        {"ext aspect 1000", [](UC &c) { c.extAspectTarget = 1000; }, [](const UC &c) { return c.extAspectTarget == 100.0; }},
        {"metal", [](UC &c) { c.graphicsAPI = UC::GraphicsAPI(2); }, [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::Automatic; }},
        {"d3d12", [](UC &c) { c.graphicsAPI = UC::GraphicsAPI(0); }, [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::Automatic; }},
        {"api -1", [](UC &c) { c.graphicsAPI = UC::GraphicsAPI(-1); }, [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::Automatic; }},
        {"api 9", [](UC &c) { c.graphicsAPI = UC::GraphicsAPI(9); }, [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::Automatic; }},
        {"vulkan stays", [](UC &c) { c.graphicsAPI = UC::GraphicsAPI::Vulkan; }, [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::Vulkan; }},
        {"antialiasing 7", [](UC &c) { c.antialiasing = UC::Antialiasing(7); }, [](const UC &c) { return c.antialiasing == UC::Antialiasing::MSAA8X; }},
        {"filtering -3", [](UC &c) { c.filtering = UC::Filtering(-3); }, [](const UC &c) { return c.filtering == UC::Filtering::Nearest; }},
        {"buffering 5", [](UC &c) { c.displayBuffering = 5; }, [](const UC &c) { return c.displayBuffering == 1; }},
    };
    for (const Case &test : cases) {
        // A fresh object for each case keeps one case's value from leaking into the next.
        UC config;
        test.set(config);
        config.validate();
        EXPECT_TRUE(test.expect(config)) << test.name;
    }
}

TEST(UserConfigurationTest, DefaultsSurviveValidationAndSampleCountsFollowTheSetting) {
    UC config;
    config.validate();
    // This is 16/9 rounded to float and widened to double, so a default computed in double
    // precision would fail the exact comparison.
    EXPECT_EQ(config.aspectTarget, 1.7777777910232544);
    EXPECT_EQ(config.resolution, UC::Resolution::WindowIntegerScale);
    EXPECT_EQ(config.filtering, UC::Filtering::AntiAliasedPixelScaling);
    EXPECT_TRUE(config.idleWorkActive);
    EXPECT_FALSE(config.developerMode);

    // Settings 0 to 3 give two to the power of the setting, so 3 gives 8 samples. Anything else
    // counts as 1. Validation is not run again here: it would turn 7 into MSAA8X, while the
    // unvalidated 7 yields 1.
    const std::pair<int32_t, uint32_t> samples[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 1}, {-1, 1}};
    for (auto [setting, count] : samples) {
        config.antialiasing = UC::Antialiasing(setting);
        EXPECT_EQ(config.msaaSampleCount(), count) << setting;
    }
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::Automatic), UC::GraphicsAPI::Vulkan);
    // Resolving replaces Automatic but hands an explicit choice back unchanged, so it does not
    // stand in for the support check.
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::D3D12), UC::GraphicsAPI::D3D12);
    EXPECT_TRUE(UC::isGraphicsAPISupported(UC::GraphicsAPI::Automatic));
    EXPECT_FALSE(UC::isGraphicsAPISupported(UC::GraphicsAPI::Metal));
}

} // namespace
} // namespace Prism
