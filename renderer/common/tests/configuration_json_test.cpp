/*
 * Checks how ConfigurationJSON reads and writes a UserConfiguration, using string streams in place
 * of files. readText feeds a text to a record that was moved off its defaults and collects the
 * result, the record and whatever went to stderr. The tables of accepted and rejected texts both
 * go through it, and the last test writes a record, checks the text and reads it back.
 */
#include "prism/common/configuration_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace Prism {
namespace {

using UC = UserConfiguration;

struct ReadResult {
    bool ok;
    UC config;
    std::string err;
};

// Stderr is captured only around the read. The capture has to be ended by GetCapturedStderr before
// the next one starts, since GoogleTest allows one at a time.
ReadResult readText(const std::string &text) {
    UC config;
    config.developerMode = true; // shows whether a read replaced the whole record
    config.refreshRateTarget = 333;
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool ok = ConfigurationJSON::read(config, in);
    return {ok, config, testing::internal::GetCapturedStderr()};
}

TEST(ConfigurationJSONTest, ReadsWhatTheFileHolds) {
    struct Case {
        const char *name;
        const char *text;
        std::function<bool(const UC &)> expect;
    };
    // The expected values are those of the read alone, without validate. A refreshRateTarget of
    // 1e300 therefore stops at INT32_MAX here, where validate would bring it down to 1000.
    const Case cases[] = {
        {"an empty object is all defaults", "{}", [](const UC &c) { return !c.developerMode && c.refreshRateTarget == 60; }},
        {"missing keys keep defaults", R"({"configuration": {"refreshRateTarget": 90}})",
         [](const UC &c) { return c.refreshRateTarget == 90 && !c.developerMode && c.idleWorkActive; }},
        {"text after the value is ignored", R"({"configuration": {"filtering": "Linear"}} trailing {oops)",
         [](const UC &c) { return c.filtering == UC::Filtering::Linear; }},
        {"lower-case name reads as the first member", R"({"configuration": {"graphicsAPI": "vulkan"}})",
         [](const UC &c) { return c.graphicsAPI == UC::GraphicsAPI::D3D12; }},
        {"a number for an enumeration reads as the first member", R"({"configuration": {"antialiasing": 2}})",
         [](const UC &c) { return c.antialiasing == UC::Antialiasing::None; }},
        {"a fraction truncates", R"({"configuration": {"displayBuffering": 1.9}})", [](const UC &c) { return c.displayBuffering == 1; }},
        {"a huge number clamps before validation", R"({"configuration": {"refreshRateTarget": 1e300, "downsampleMultiplier": -1e300}})",
         [](const UC &c) { return c.refreshRateTarget == INT32_MAX && c.downsampleMultiplier == INT32_MIN; }},
        {"a huge integer clamps", R"({"configuration": {"refreshRateTarget": 99999999999999999999}})",
         [](const UC &c) { return c.refreshRateTarget == INT32_MAX; }},
        {"an integer into a double", R"({"configuration": {"resolutionMultiplier": 3, "aspectTarget": 1.5}})",
         [](const UC &c) { return c.resolutionMultiplier == 3.0 && c.aspectTarget == 1.5; }},
        {"every enumeration by name",
         R"({"configuration": {"resolution": "Manual", "aspectRatio": "Expand", "extAspectRatio": "Manual", "upscale2D": "All",
            "refreshRate": "Display", "internalColorFormat": "High", "hardwareResolve": "Disabled", "graphicsAPI": "Vulkan",
            "developerMode": true, "threePointFiltering": false, "idleWorkActive": false}})",
         [](const UC &c) {
             // Names match with their exact case, unlike the lower-case row above, which falls
             // back to the first member.
             return c.resolution == UC::Resolution::Manual && c.aspectRatio == UC::AspectRatio::Expand &&
                    c.extAspectRatio == UC::AspectRatio::Manual && c.upscale2D == UC::Upscale2D::All &&
                    c.refreshRate == UC::RefreshRate::Display && c.internalColorFormat == UC::InternalColorFormat::High &&
                    c.hardwareResolve == UC::HardwareResolve::Disabled && c.graphicsAPI == UC::GraphicsAPI::Vulkan &&
                    c.developerMode && !c.threePointFiltering && !c.idleWorkActive;
         }},
    };
    // The lenient rows must also stay silent: an unknown name or a clamped number gives no message
    // and still counts as success.
    for (const Case &test : cases) {
        const ReadResult r = readText(test.text);
        EXPECT_TRUE(r.ok) << test.name << ": " << r.err;
        EXPECT_TRUE(test.expect(r.config)) << test.name;
        EXPECT_EQ(r.err, "") << test.name;
    }
}

TEST(ConfigurationJSONTest, ErrorsResetToDefaultsWithOneMessage) {
    // In order: no input, an unfinished object, a root that is not an object, a configuration that
    // is not an object, and fields of the wrong type. Strings are not converted to numbers, nor
    // numbers to booleans, although an enumeration tolerates a number.
    const char *texts[] = {
        "",
        "{",
        "[1, 2]",
        R"({"configuration": 5})",
        R"({"configuration": {"resolutionMultiplier": "2"}})",
        R"({"configuration": {"developerMode": 1}})",
        R"({"configuration": {"refreshRateTarget": "60"}})",
    };
    for (const char *text : texts) {
        const ReadResult r = readText(text);
        EXPECT_FALSE(r.ok) << text;
        // readText started with true and 333, so false and 60 prove that a failed read resets the
        // record instead of leaving the caller's values or a half-read mix.
        EXPECT_FALSE(r.config.developerMode) << text;
        EXPECT_EQ(r.config.refreshRateTarget, 60) << text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.err.rfind("JSON parsing error: ", 0), 0u) << text << ": " << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    }
}

TEST(ConfigurationJSONTest, WrittenFileHasItsShapeAndReadsBack) {
    UC config;
    config.graphicsAPI = UC::GraphicsAPI::Vulkan;
    config.refreshRate = UC::RefreshRate::Manual;
    config.refreshRateTarget = 144;
    config.resolutionMultiplier = 2.5;
    config.developerMode = true;
    std::ostringstream out;
    ASSERT_TRUE(ConfigurationJSON::write(config, out));
    const std::string text = out.str();
    // Keys come out in alphabetical order with four spaces per level, so antialiasing is the first
    // entry and upscale2D the last.
    EXPECT_EQ(text.rfind("{\n    \"configuration\": {\n        \"antialiasing\": \"None\",\n", 0), 0u) << text;
    EXPECT_NE(text.find("        \"upscale2D\": \"ScaledOnly\"\n    }\n}\n"), std::string::npos) << text;
    // These are the digits of 16/9 rounded to float and then widened to double; computed as a
    // double it would begin 1.77777777777.
    EXPECT_NE(text.find("\"aspectTarget\": 1.7777777910232544"), std::string::npos) << text;

    UC back;
    std::istringstream in(text);
    ASSERT_TRUE(ConfigurationJSON::read(back, in));
    EXPECT_EQ(back.graphicsAPI, UC::GraphicsAPI::Vulkan);
    EXPECT_EQ(back.refreshRate, UC::RefreshRate::Manual);
    EXPECT_EQ(back.refreshRateTarget, 144);
    EXPECT_EQ(back.resolutionMultiplier, 2.5);
    EXPECT_TRUE(back.developerMode);
    // Exact equality is intended: the writer has to print enough digits to restore the same
    // double.
    EXPECT_EQ(back.aspectTarget, config.aspectTarget);

    // A value outside its table writes the table's first name.
    config.filtering = UC::Filtering(9);
    // A new stream is used because out still holds the first text, in which filtering could
    // already read Nearest.
    std::ostringstream odd;
    ASSERT_TRUE(ConfigurationJSON::write(config, odd));
    EXPECT_NE(odd.str().find("\"filtering\": \"Nearest\""), std::string::npos);
}

} // namespace
} // namespace Prism
