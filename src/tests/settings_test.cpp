/*
 * Checks how settings text becomes values: the volume, on/off flags, the configuration directory
 * and the exit status of a run. Tests that depend on the environment change it through a scoped
 * guard, so nothing they set reaches the next case.
 */
#include "tezo/settings.h"

#include "recomp/runtime.h"
#include "tezo/game_program.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tezo;

namespace {

// Sets (or with null unsets) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned; the
        // flag tells a variable that was set but empty from one that was unset.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

// Numbers are clamped to 0 to 100, so 150 gives 100 and -5 gives 0. Text that is not wholly a
// number, or does not fit 32 bits, gives the default 100, which is why -99999999999 yields 100 and
// not 0.
TEST(Settings, VolumeParsing) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {nullptr, 100}, {"", 100},    {"50", 50},   {"150", 100},          {"-5", 0},   {"50%", 100},
        {"abc", 100},   {" 42", 42},  {"42 ", 100}, {"+7", 7},             {"0", 0},    {"99999999999", 100},
        {"-99999999999", 100},        {"2147483648", 100},                 {"0x10", 100},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_volume(c.text), c.expected) << (c.text ? c.text : "(unset)");
}

// Unrecognised words return the fallback, so "maybe" appears with both. Matching is
// case-sensitive: "YES" with a false fallback stays false.
TEST(Settings, Flags) {
    struct Case {
        const char* value;
        bool fallback;
        bool expected;
    } cases[] = {
        {nullptr, true, true}, {"", false, false},     {"1", false, true},     {"true", false, true},
        {"yes", false, true},  {"0", true, false},     {"false", true, false}, {"no", true, false},
        {"maybe", false, false}, {"maybe", true, true}, {"YES", false, false},  {"on", true, true},
    };
    for (const Case& c : cases) {
        EnvVar v("TEZO_TEST_FLAG", c.value);
        EXPECT_EQ(env_flag("TEZO_TEST_FLAG", c.fallback), c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(Settings, ConfigDirectory) {
    {
        EnvVar dir("TEZO_CONFIG_DIR", "/some/dir");
        EnvVar home("HOME", "/home/u");
        EXPECT_EQ(config_directory(), std::filesystem::path("/some/dir"));
    }
    {
        // An empty override counts as unset, so the path is built from HOME.
        EnvVar dir("TEZO_CONFIG_DIR", "");
        EnvVar home("HOME", "/home/u");
        EXPECT_EQ(config_directory(), std::filesystem::path("/home/u/.config/tezo-recomp"));
    }
    {
        EnvVar dir("TEZO_CONFIG_DIR", nullptr);
        EnvVar home("HOME", nullptr);
        EXPECT_FALSE(config_directory());
    }
}

// A run that never booted the game is a failed start, whatever the runtime did before it returned.
TEST(Settings, ExitStatusOfARun) {
    using recomp::StartResult;
    EXPECT_EQ(exit_status_for(StartResult::Ok), 0);
    for (StartResult r : {StartResult::MemoryUnavailable, StartResult::RomUnavailable, StartResult::ModsFailed})
        EXPECT_EQ(exit_status_for(r), 1) << int(r);
}
