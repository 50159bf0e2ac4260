// The renderer's configuration file "prism.json" in its data directory. Used only when the
// application is configured with a data directory and the file switched on.
#include "prism/application/application.h"

#include "prism/common/configuration_json.h"
#include "recomp/file_backup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>
#include <string>

namespace Prism {

namespace {

// Reads one candidate file into `configuration`; a missing file reads nothing and says nothing.
bool readConfigurationFile(const std::filesystem::path &path, UserConfiguration &configuration) {
    const recomp::FileContents file = recomp::read_file(path);
    if (file.status == recomp::ReadStatus::Missing) return false;
    if (file.status != recomp::ReadStatus::Ok) {
        std::fprintf(stderr, "Unable to read the configuration file %s.\n", path.c_str());
        return false;
    }
    std::istringstream stream(std::string(file.data.begin(), file.data.end()));
    return ConfigurationJSON::read(configuration, stream);
}

} // namespace

bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    // The file, else its backup: a file that cannot be read or is damaged stays where it is, and
    // the next save sets it aside instead of making it the backup.
    bool result = readConfigurationFile(userPaths.configPath, userConfig);
    if (!result) {
        UserConfiguration fromBackup = userConfig;
        const std::filesystem::path backup = recomp::backup_path_of(userPaths.configPath);
        if (readConfigurationFile(backup, fromBackup)) {
            std::fprintf(stderr, "Using the configuration's backup %s.\n", backup.c_str());
            userConfig = fromBackup;
            result = true;
        }
    }
    userConfig.validate();
    return result;
}

bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    // Saving runs on the Gfx Thread in the middle of a frame: a data directory that cannot be
    // made ends the save, never the thread.
    try {
        if (!checkDirectoryCreated(userPaths.dataPath)) {
            return false;
        }
    } catch (const std::filesystem::filesystem_error &e) {
        std::fprintf(stderr, "Unable to create the configuration directory: %s\n", e.what());
        return false;
    }
    std::ostringstream stream;
    if (!ConfigurationJSON::write(userConfig, stream)) {
        return false;
    }
    const std::string text = stream.str();
    // Through a temporary file renamed over the old one, the old one kept as the backup unless it
    // is damaged (then it is set aside): a crash leaves the old file or the new.
    const auto intact = [](const std::filesystem::path &path) {
        UserConfiguration scratch;
        return readConfigurationFile(path, scratch);
    };
    if (!recomp::write_file_with_backup(userPaths.configPath, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()), intact)) {
        std::fprintf(stderr, "Unable to save the configuration file %s: %s\n", userPaths.configPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool Application::checkDirectoryCreated(const std::filesystem::path &path) {
    return Prism::checkDirectoryCreated(path);
}

} // namespace Prism
