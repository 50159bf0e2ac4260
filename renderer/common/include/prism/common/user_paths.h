#pragma once

#include <filesystem>

namespace Prism {

// Where the renderer keeps its files. Empty (no data directory) switches every file use off.
struct UserPaths {
    std::filesystem::path dataPath;
    std::filesystem::path gamesPath;
    std::filesystem::path configPath;
    std::filesystem::path imguiPath;
    std::filesystem::path logPath;

    // Default data directory for an application id under the user's home; empty without a home.
    static std::filesystem::path detectDataPath(const std::filesystem::path &appId);
    void setupPaths(const std::filesystem::path &dataPath);
    bool isEmpty() const { return dataPath.empty(); }
};

// True when the directory exists afterwards; creates missing parents. Filesystem errors
// (an existing non-directory, no permission) are thrown to the caller.
bool checkDirectoryCreated(const std::filesystem::path &path);

} // namespace Prism
