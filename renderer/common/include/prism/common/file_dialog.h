#pragma once

// Open, save and folder choosers for the developer interface. `isOpen` is true exactly while a
// chooser is open, so the event filter leaves the interface (whose mutex the chooser's thread
// holds) alone meanwhile. A cancelled or failed chooser gives an empty path.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "filedialog/filedialog.h"

namespace Prism {

struct FileFilter {
    std::string description;
    // Comma-separated extensions without dots, such as "rtz" or "dds,png".
    std::string extensions;
};

struct FileDialog {
    static inline std::atomic<bool> isOpen{false};

    static void initialize();
    static void finish();
    static std::filesystem::path getDirectoryPath();
    static std::filesystem::path getOpenFilename(const std::vector<FileFilter> &filters);
    static std::filesystem::path getSaveFilename(const std::vector<FileFilter> &filters);
};

// The layer's filter items; they point into `filters`, valid while it is alive and unchanged.
std::vector<filedialog::Filter> convertFilters(const std::vector<FileFilter> &filters);

} // namespace Prism
