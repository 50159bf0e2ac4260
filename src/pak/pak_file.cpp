#include "tezo/pak/pak_file.h"

#include <recomp/file_backup.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

namespace tezo::pak {

namespace fs = std::filesystem;

namespace {

// The image a file holds, or the reason it holds none. A longer file is read up to the image size.
std::optional<PakImage> read_image(const fs::path& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return std::nullopt;
    }
    PakImage image;
    in.read(reinterpret_cast<char*>(image.bytes().data()), kImageSize);
    if (in.gcount() != kImageSize) {
        why = "holds " + std::to_string(in.gcount()) + " of " + std::to_string(kImageSize) + " bytes";
        return std::nullopt;
    }
    if (auto bad = image.check_layout()) {
        why = *bad;
        return std::nullopt;
    }
    return image;
}

// Moves a damaged file to the first free ".damaged" name so that no later write replaces it.
void set_aside(const fs::path& file, const std::string& why, LoadedPak& result) {
    std::error_code ec;
    const fs::path aside = recomp::damaged_path_of(file);
    fs::rename(file, aside, ec);
    if (ec) {
        // It cannot be moved: leave it in place and keep the fresh image in memory only until a
        // write succeeds, which will then replace it (the user is told so).
        result.messages.push_back("[TEZO/PFS] " + file.string() + " is damaged (" + why +
                                  ") and could not be moved aside: " + ec.message());
    } else {
        result.messages.push_back("[TEZO/PFS] " + file.string() + " is damaged (" + why + "); kept as " +
                                  aside.string());
    }
}

}  // namespace

fs::path pak_file_path(const fs::path& folder, int channel) {
    return folder / ("controller_pak_" + std::to_string(channel) + ".bin");
}

LoadedPak load_pak_file(const fs::path& file) {
    LoadedPak result;
    std::error_code ec;
    std::string why;
    if (fs::exists(file, ec)) {
        if (auto image = read_image(file, why)) {
            result.image = *image;
            result.source = LoadedPak::Source::File;
            result.needs_write = false;
            return result;
        }
        set_aside(file, why, result);
    }
    const fs::path backup = recomp::backup_path_of(file);
    if (fs::exists(backup, ec)) {
        if (auto image = read_image(backup, why)) {
            result.image = *image;
            result.source = LoadedPak::Source::Backup;
            result.messages.push_back("[TEZO/PFS] restored " + file.string() + " from " + backup.string());
            return result;
        }
        // Left in place, the first save's backup refresh would replace it.
        set_aside(backup, why, result);
    }
    result.image.format();
    result.source = LoadedPak::Source::Fresh;
    return result;
}

bool save_pak_file(const fs::path& file, const PakImage& image, std::string& error) {
    errno = 0;
    if (recomp::write_file_with_backup(file, image.bytes(), kImageSize)) return true;
    error = "cannot write " + file.string() + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

}  // namespace tezo::pak
