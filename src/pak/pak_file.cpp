#include "tezo/pak/pak_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace tezo::pak {

namespace fs = std::filesystem;

namespace {

fs::path with_suffix(const fs::path& file, const char* suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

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

fs::path free_damaged_name(const fs::path& file) {
    fs::path aside = with_suffix(file, ".damaged");
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n)
        aside = with_suffix(file, (".damaged-" + std::to_string(n)).c_str());
    return aside;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

fs::path default_pak_folder() {
    const char* dir = std::getenv("TEZO_CONFIG_DIR");
    if (dir && *dir) return fs::path(dir);
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".config" / "tezo-recomp";
}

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
        const fs::path aside = free_damaged_name(file);
        fs::rename(file, aside, ec);
        if (ec) {
            // It cannot be moved: leave it in place and keep the fresh image in memory only until a
            // write succeeds, which will then replace it (the user is told so).
            result.messages.push_back("[TEZO/PFS] " + file.string() + " is damaged (" + why +
                                      ") and could not be moved aside: " + ec.message());
        } else {
            result.messages.push_back("[TEZO/PFS] " + file.string() + " is damaged (" + why +
                                      "); kept as " + aside.string());
        }
    }
    const fs::path backup = with_suffix(file, ".bak");
    if (fs::exists(backup, ec)) {
        if (auto image = read_image(backup, why)) {
            result.image = *image;
            result.source = LoadedPak::Source::Backup;
            result.messages.push_back("[TEZO/PFS] restored " + file.string() + " from " + backup.string());
            return result;
        }
    }
    result.image.format();
    result.source = LoadedPak::Source::Fresh;
    return result;
}

bool save_pak_file(const fs::path& file, const PakImage& image, std::string& error) {
    const fs::path temp = with_suffix(file, ".temp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("cannot create ") + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, image.bytes().data(), kImageSize) && ::fdatasync(fd) == 0;
    int saved_errno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok) {
        error = std::string("cannot write ") + temp.string() + ": " + std::strerror(saved_errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Keep the previous image as the backup: a hard link costs no copy; copy where links fail.
    std::error_code ec;
    if (fs::exists(file, ec)) {
        const fs::path backup = with_suffix(file, ".bak");
        ::unlink(backup.c_str());
        if (::link(file.c_str(), backup.c_str()) != 0)
            fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = std::string("cannot replace ") + file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace tezo::pak
