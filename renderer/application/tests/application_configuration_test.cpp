// The configuration file of an application given a data directory with the file switched on:
// the file is read, else its backup; saving replaces it whole through a temporary file (also when
// the writer is killed), keeps the previous file as the backup or, when it is damaged, aside; a
// failed write and a data directory that cannot be made fail the save with a message.
#include <gtest/gtest.h>

#include "kill_trial.h"
#include "prism/application/application.h"
#include "prism/common/configuration_json.h"

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace Prism {
namespace {

namespace fs = std::filesystem;
using tezo::testing::kill_trial_rounds;
using tezo::testing::run_kill_trials;
using tezo::testing::TrialFolder;

std::string written(const UserConfiguration &configuration) {
    std::ostringstream out;
    ConfigurationJSON::write(configuration, out);
    return out.str();
}

std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// No window, no guest memory: nothing here sets the renderer up.
std::unique_ptr<Application> makeApplication(const fs::path &dataPath, bool fileOn) {
    ApplicationConfiguration config;
    config.appId = "tezo-recomp";
    config.appDataPath = dataPath;
    config.detectDataPath = false;
    config.useConfigurationFile = fileOn;
    return std::make_unique<Application>(Application::Core{}, config);
}

// A value loading must keep when it reads nothing.
constexpr int32_t Marker = 144;

TEST(ApplicationConfiguration, LoadReadsTheFileElseItsBackupAndValidates) {
    struct Case {
        const char *name;
        bool fileOn;
        std::optional<std::string> file;
        std::optional<std::string> backup;
        bool directoryInstead;
        bool result;
        // Applied to the settings loading started from; null: the defaults.
        std::function<void(UserConfiguration &)> expected;
        // The start of what loading prints; empty: nothing.
        std::string message;
    };
    const auto unchanged = [](UserConfiguration &c) { c.refreshRateTarget = Marker; };
    const auto fromBackup = [](UserConfiguration &c) { c.refreshRateTarget = 75; };
    const std::string good = R"({"configuration":{"refreshRateTarget":75}})";
    const std::string damaged = R"({"configuration":{"displayBuffering":)";
    const Case cases[] = {
        {"file switched off", false, good, good, false, false, unchanged, ""},
        {"missing file, no backup", true, std::nullopt, std::nullopt, false, false, unchanged, ""},
        {"missing file, backup beside it", true, std::nullopt, good, false, true, fromBackup, "Using the configuration's backup "},
        {"unopenable (a directory)", true, std::nullopt, std::nullopt, true, false, unchanged, "Unable to read the configuration file "},
        {"unopenable (a directory), backup beside it", true, std::nullopt, good, true, true, fromBackup, "Unable to read the configuration file "},
        {"valid, trailing text ignored, clamped", true,
         R"({"configuration":{"refreshRateTarget":5,"developerMode":true,"antialiasing":"MSAA4X","graphicsAPI":"Metal"}} tail)",
         damaged, false, true,
         [](UserConfiguration &c) {
             c.refreshRateTarget = 10;
             c.developerMode = true;
             c.antialiasing = UserConfiguration::Antialiasing::MSAA4X;
         },
         ""},
        {"damaged file", true, damaged, std::nullopt, false, false, nullptr, "JSON parsing error: "},
        {"damaged file, damaged backup", true, damaged, damaged, false, false, nullptr, "JSON parsing error: "},
        {"damaged file, backup beside it", true, damaged, good, false, true, fromBackup, "JSON parsing error: "},
        {"wrong type", true, R"({"configuration":{"resolutionMultiplier":"2"}})", std::nullopt, false, false, nullptr, "JSON parsing error: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrialFolder dir;
        auto app = makeApplication(dir.path, c.fileOn);
        const fs::path file = dir.path / "prism.json";
        if (c.file) writeText(file, *c.file);
        if (c.backup) writeText(file.string() + ".bak", *c.backup);
        if (c.directoryInstead) fs::create_directory(file);
        app->userConfig.refreshRateTarget = Marker;
        testing::internal::CaptureStderr();
        EXPECT_EQ(app->loadConfiguration(), c.result);
        const std::string errors = testing::internal::GetCapturedStderr();
        UserConfiguration expected;
        if (c.expected) c.expected(expected);
        EXPECT_EQ(written(app->userConfig), written(expected));
        if (c.message.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        }
        // Reading changes no file.
        if (c.file) {
            EXPECT_EQ(readText(file), *c.file);
        }
        if (c.backup) {
            EXPECT_EQ(readText(file.string() + ".bak"), *c.backup);
        }
    }
}

TEST(ApplicationConfiguration, SaveReplacesTheFileWholeAndReadsBack) {
    TrialFolder dir;
    const fs::path data = dir.path / "renderer" / "data";
    auto app = makeApplication(data, true);
    // The constructor made the data directory.
    ASSERT_TRUE(fs::is_directory(data));
    const fs::path file = data / "prism.json";
    writeText(file, std::string(4096, ' ') + "{}");

    UserConfiguration &c = app->userConfig;
    c.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    c.resolution = UserConfiguration::Resolution::Manual;
    c.resolutionMultiplier = 3.5;
    c.aspectTarget = 2.25;
    c.displayBuffering = 1;
    c.developerMode = true;
    c.idleWorkActive = false;
    ASSERT_TRUE(app->saveConfiguration());
    EXPECT_EQ(readText(file), written(c));
    // No temporary file left; the previous file is the backup.
    EXPECT_EQ(entries(data), (std::vector<std::string>{"prism.json", "prism.json.bak"}));
    EXPECT_EQ(readText(data / "prism.json.bak"), std::string(4096, ' ') + "{}");

    auto reader = makeApplication(data, true);
    ASSERT_TRUE(reader->loadConfiguration());
    EXPECT_EQ(written(reader->userConfig), written(c));

    // A data directory removed since start is made again.
    fs::remove_all(dir.path / "renderer");
    ASSERT_TRUE(app->saveConfiguration());
    EXPECT_EQ(readText(file), written(c));

    // Switched off: nothing written.
    auto off = makeApplication(dir.path, false);
    EXPECT_FALSE(off->saveConfiguration());
    EXPECT_FALSE(off->loadConfiguration());
    EXPECT_FALSE(fs::exists(dir.path / "prism.json"));
}

// What set-up does (load, and save when loading found nothing usable) keeps a damaged file aside
// and the last good backup; settings read from the backup are not replaced by the defaults.
TEST(ApplicationConfiguration, SetUpKeepsADamagedFileAsideAndTheBackup) {
    const std::string damaged = R"({"configuration":{"refreshRateTarget":)";
    const std::string good = R"({"configuration":{"refreshRateTarget":75}})";
    for (bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "good backup" : "no backup");
        TrialFolder dir;
        const fs::path file = dir.path / "prism.json";
        writeText(file, damaged);
        if (withBackup) writeText(dir.path / "prism.json.bak", good);
        auto app = makeApplication(dir.path, true);
        testing::internal::CaptureStderr();
        if (!app->loadConfiguration()) {
            ASSERT_TRUE(app->saveConfiguration());
        }
        EXPECT_EQ(app->userConfig.refreshRateTarget, withBackup ? 75 : UserConfiguration().refreshRateTarget);
        // A later save (the developer tools asking for one) writes what is set now.
        app->userConfig.refreshRateTarget = 90;
        ASSERT_TRUE(app->saveConfiguration());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Keeping damaged file aside as "), std::string::npos) << errors;
        EXPECT_EQ(readText(dir.path / "prism.json.damaged"), damaged);
        auto reader = makeApplication(dir.path, true);
        ASSERT_TRUE(reader->loadConfiguration());
        EXPECT_EQ(reader->userConfig.refreshRateTarget, 90);
        // The backup is the last good file before this one.
        EXPECT_EQ(readText(dir.path / "prism.json.bak"), withBackup ? good : written(UserConfiguration()));
        EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"prism.json", "prism.json.bak", "prism.json.damaged"}));
    }
}

TEST(ApplicationConfiguration, AFailedWriteIsReportedAndLeavesTheFile) {
    TrialFolder dir;
    auto app = makeApplication(dir.path, true);
    const fs::path file = dir.path / "prism.json";
    ASSERT_TRUE(app->saveConfiguration());
    const std::string before = readText(file);
    // The temporary file cannot be made.
    fs::create_directory(dir.path / "prism.json.temp");
    app->userConfig.refreshRateTarget = 90;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app->saveConfiguration());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Unable to save the configuration file " + file.string() + ": ", 0), 0u) << errors;
    EXPECT_EQ(readText(file), before);
}

TEST(ApplicationConfiguration, DataDirectoryThatCannotBeMadeFailsTheSave) {
    TrialFolder dir;
    const fs::path data = dir.path / "data";
    auto app = makeApplication(data, true);
    // A file took the directory's place.
    fs::remove_all(data);
    writeText(data, "not a directory");
    testing::internal::CaptureStderr();
    bool saved = true;
    EXPECT_NO_THROW(saved = app->saveConfiguration());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(errors.find("configuration directory"), std::string::npos) << errors;
    EXPECT_EQ(readText(data), "not a directory");
}

// The writer killed at random moments: the file is always the old settings or the new, whole.
TEST(KillTrial, ConfigurationFileIsTheOldOrTheNewWhole) {
    TrialFolder dir;
    auto app = makeApplication(dir.path, true);
    const fs::path file = dir.path / "prism.json";
    const UserConfiguration first;
    UserConfiguration second;
    second.resolution = UserConfiguration::Resolution::Manual;
    second.resolutionMultiplier = 4.0;
    second.filtering = UserConfiguration::Filtering::Linear;
    second.refreshRateTarget = 240;
    second.developerMode = true;
    const std::string firstText = written(first), secondText = written(second);
    ASSERT_TRUE(app->saveConfiguration());

    run_kill_trials(kill_trial_rounds(), 19,
        [&](uint64_t n) {
            app->userConfig = n & 1 ? first : second;
            app->saveConfiguration();
        },
        [&](int round) {
            const std::string found = readText(file);
            EXPECT_TRUE(found == firstText || found == secondText) << "round " << round << ": " << found;
            auto reader = makeApplication(dir.path, true);
            EXPECT_TRUE(reader->loadConfiguration()) << "round " << round;
        });
}

} // namespace
} // namespace Prism
