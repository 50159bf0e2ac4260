// Controller Pak image files: controller_pak_<channel>.bin in the configuration folder.
//
// Writes go to a sibling ".temp" file that is flushed to disk and renamed over the image, with
// the previous image kept as ".bak"; a failed write leaves the old file as it was. Reads fall
// back to the backup; a file that is short, unreadable or whose layout cannot be trusted is
// moved aside (".damaged", ".damaged-2", ...), never overwritten.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tezo/pak/pak_image.h"

namespace tezo::pak {

std::filesystem::path pak_file_path(const std::filesystem::path& folder, int channel);

struct LoadedPak {
    enum class Source { File, Backup, Fresh };
    PakImage image;
    Source source = Source::Fresh;
    // The file does not hold this image yet (fresh or restored image): write it at once.
    bool needs_write = true;
    // Lines for the user (damaged file kept aside, restored from the backup).
    std::vector<std::string> messages;
};

LoadedPak load_pak_file(const std::filesystem::path& file);

// Writes the whole image through the backup scheme. False with a reason on failure.
bool save_pak_file(const std::filesystem::path& file, const PakImage& image, std::string& error);

}  // namespace tezo::pak
