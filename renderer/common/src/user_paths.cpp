/*
 * Finds the per-user data directory and derives the paths inside it. Detecting and setting up
 * paths creates nothing on disk; checkDirectoryCreated is the step that does.
 */
#include "prism/common/user_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Prism {

namespace {

const std::filesystem::path GamesDirectory = "games";
const std::filesystem::path ConfigurationFile = "prism.json";
const std::filesystem::path ImGuiFile = "prism-imgui.ini";
const std::filesystem::path LogFile = "prism.log";

// The password database is read only when HOME is unset; a HOME set to nothing gives an empty
// path.
std::filesystem::path homeDirectory() {
    if (const char *home = std::getenv("HOME"); home != nullptr) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr) {
        return {};
    }
    return result->pw_dir;
}

} // namespace

std::filesystem::path UserPaths::detectDataPath(const std::filesystem::path &appId) {
    const std::filesystem::path home = homeDirectory();
    if (home.empty()) {
        return {};
    }
    const std::string name = "." + appId.string();
    std::error_code ec;
    // With the error_code overload, a failed lookup counts as absent instead of throwing.
    if (std::filesystem::exists(home / ".config", ec)) {
        return home / ".config" / name;
    }
    return home / name;
}

void UserPaths::setupPaths(const std::filesystem::path &path) {
    dataPath = path;
    // An empty path empties dataPath alone; the derived paths keep their earlier values.
    if (path.empty()) {
        return;
    }
    gamesPath = path / GamesDirectory;
    configPath = path / ConfigurationFile;
    imguiPath = path / ImGuiFile;
    logPath = path / LogFile;
}

bool checkDirectoryCreated(const std::filesystem::path &path) {
    if (std::filesystem::is_directory(path)) {
        return true;
    }
    std::filesystem::create_directories(path);
    return std::filesystem::is_directory(path);
}

} // namespace Prism
