// Mod containers: zip archives (through libzip, on disk or in memory) and plain folders. Members
// are read whole, by exact name; nothing a container names ever becomes a path.
#include <recomp/mod_manifest.h>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <system_error>

namespace recomp::mods {

struct ZipModFileHandle::Archive {
    zip_t* zip = nullptr;
    // libzip archives are not safe to read from two threads at once.
    std::mutex mutex;
    ~Archive() {
        if (zip != nullptr) zip_discard(zip);
    }
};

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error)
    : archive_(std::make_unique<Archive>()) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ModOpenError::FileReadError;
        return;
    }
    int zip_error = 0;
    // On success the archive owns the descriptor.
    archive_->zip = zip_fdopen(fd, ZIP_RDONLY, &zip_error);
    if (archive_->zip == nullptr) {
        ::close(fd);
        error = ModOpenError::InvalidZip;
        return;
    }
    error = ModOpenError::Good;
}

ZipModFileHandle::ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error)
    : archive_(std::make_unique<Archive>()) {
    zip_error_t zip_error;
    zip_error_init(&zip_error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zip_error);
    if (source != nullptr) {
        archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &zip_error);
        if (archive_->zip == nullptr) zip_source_free(source);
    }
    zip_error_fini(&zip_error);
    error = archive_->zip != nullptr ? ModOpenError::Good : ModOpenError::InvalidZip;
}

ZipModFileHandle::~ZipModFileHandle() = default;

bool ZipModFileHandle::file_exists(const std::string& name) const {
    if (archive_->zip == nullptr) return false;
    std::lock_guard lock(archive_->mutex);
    return zip_name_locate(archive_->zip, name.c_str(), 0) >= 0;
}

std::vector<uint8_t> ZipModFileHandle::read_file(const std::string& name, bool& exists) const {
    exists = false;
    if (archive_->zip == nullptr) return {};
    std::lock_guard lock(archive_->mutex);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_->zip, name.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) return {};
    if (stat.size > max_mod_file_size) return {};
    zip_file_t* file = zip_fopen(archive_->zip, name.c_str(), 0);
    if (file == nullptr) return {};
    // The declared size only caps the read: the buffer grows with the bytes that arrive, so a
    // member claiming 64 MiB over a few stored bytes costs those bytes, not 64 MiB. Reading on
    // to the end lets libzip check the CRC and shows a member longer than declared.
    constexpr uint64_t chunk = 64 * 1024;
    std::vector<uint8_t> data;
    bool ok = true;
    while (ok) {
        const size_t done = data.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, stat.size + 1 - done));
        data.resize(done + want);
        const zip_int64_t n = zip_fread(file, data.data() + done, want);
        data.resize(done + static_cast<size_t>(std::max<zip_int64_t>(n, 0)));
        if (n == 0) break;
        ok = n > 0 && data.size() <= stat.size;
    }
    ok = ok && data.size() == stat.size;
    zip_fclose(file);
    if (!ok) return {};
    exists = true;
    return data;
}

LooseModFileHandle::LooseModFileHandle(std::filesystem::path root, ModOpenError& error) : root_path_(std::move(root)) {
    error = ModOpenError::Good;
}

bool LooseModFileHandle::file_exists(const std::string& name) const {
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(root_path_ / name, ec);
    return regular && !ec;
}

std::vector<uint8_t> LooseModFileHandle::read_file(const std::string& name, bool& exists) const {
    exists = false;
    const std::filesystem::path path = root_path_ / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return {};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > max_mod_file_size) return {};
    std::vector<uint8_t> data(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) return {};
    exists = true;
    return data;
}

}  // namespace recomp::mods
