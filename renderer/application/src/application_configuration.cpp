// The renderer's configuration file "prism.json" in its data directory. Used only when the
// application is configured with a data directory and the file switched on.
#include "prism/application/application.h"

#include "prism/common/configuration_json.h"
#include "recomp/file_backup.h"

#include <cstdio>
#include <span>
#include <sstream>
#include <string>

namespace Prism {

bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    // Only the file itself: a missing file loads nothing.
    const recomp::FileContents file = recomp::read_file(userPaths.configPath);
    if (file.status != recomp::ReadStatus::Ok) {
        return false;
    }
    std::istringstream stream(std::string(file.data.begin(), file.data.end()));
    const bool result = ConfigurationJSON::read(userConfig, stream);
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
    // Through a temporary file renamed over the old one: a crash leaves the old file or the new.
    return recomp::write_file(userPaths.configPath, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

bool Application::checkDirectoryCreated(const std::filesystem::path &path) {
    return Prism::checkDirectoryCreated(path);
}

} // namespace Prism
