// One texture pack to load: a folder, or a zip pack file with the folder inside it that holds the pack.
#pragma once

#include <filesystem>
#include <string>

namespace Prism {

struct ReplacementDirectory {
    std::filesystem::path path;
    // Inside a zip pack: the folder whose contents form the pack (empty for the zip's root).
    std::string zipBasePath;
};

} // namespace Prism
