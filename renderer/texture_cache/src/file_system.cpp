/*
 * Serves a texture pack's files from a directory on disk. Lookups by name and the directory walk
 * both pass through nameInside, which resolves links and yields a name relative to the root, or an
 * empty string that callers take as refusal. The walk stands on a file whose name is already
 * resolved and cached, or at the end. The sized load of the base class asks getSize first and then
 * hands the buffer to the derived class's load.
 */
#include "prism/texture_cache/file_system.h"

#include <fstream>

namespace Prism {

namespace fs = std::filesystem;

namespace {

// The name `path` resolves to (links followed) relative to the root, or empty when it leads out
// of the root or cannot be resolved: a pack's links never reach the user's other files.
std::string nameInside(const fs::path &path, const fs::path &rootPath) {
    std::error_code error;
    // canonical needs an existing path, so a missing file also ends up with an empty name.
    const fs::path canonical = fs::canonical(path, error);
    if (error) return {};
    // The root is resolved too; if it were itself reached through a link, the resolved files would
    // all seem to lie outside it.
    const fs::path root = fs::canonical(rootPath, error);
    if (error) return {};
    const fs::path relative = canonical.lexically_relative(root);
    // With root /packs/a, /packs/a/sub/x.dds gives sub/x.dds, while /packs/b/x.dds gives
    // ../b/x.dds and is refused. Comparing the first path element keeps a file named "..x" valid.
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.string();
}

} // namespace

bool FileSystem::load(const std::string &name, std::vector<uint8_t> &bytes) const {
    const uint64_t size = getSize(name);
    // Size 0 stands for missing, refused and empty files alike. The cap is tested before the
    // resize, so an oversized file costs no memory.
    if (size == 0 || size > MaxPackFileSize) return false;
    bytes.resize(size);
    return load(name, bytes.data(), size);
}

const std::string &FileSystemDirectoryIterator::value() {
    if (!cachedValueValid) {
        cachedValue = nameInside(directoryIterator->path(), rootPath);
        cachedValueValid = true;
    }
    return cachedValue;
}

// Stays on the current entry if it qualifies, so it must run after construction and after each
// step, never instead of a step.
void FileSystemDirectoryIterator::skipToFile() {
    static const fs::recursive_directory_iterator endIterator;
    while (directoryIterator != endIterator) {
        fs::file_type type = directoryIterator->symlink_status().type();
        // Only links and unknown types are followed for their target's type; a link to a regular
        // file is then judged by where it leads.
        if (type == fs::file_type::unknown || type == fs::file_type::symlink) type = directoryIterator->status().type();
        if (type == fs::file_type::regular) {
            // The cache may still hold the previous entry's name, and value() must resolve this
            // one.
            cachedValueValid = false;
            if (!value().empty()) return;
        }
        ++directoryIterator;
    }
}

void FileSystemDirectoryIterator::increment() {
    cachedValueValid = false;
    ++directoryIterator;
    skipToFile();
}

bool FileSystemDirectoryIterator::compare(const FileSystemIteratorImplementation *other) const {
    const auto *directory = dynamic_cast<const FileSystemDirectoryIterator *>(other);
    return directory != nullptr && directoryIterator == directory->directoryIterator;
}

// A default-constructed recursive iterator is the end value, so one shared object serves all calls
// of end().
FileSystemDirectory::FileSystemDirectory(const fs::path &rootPath_) : rootPath(rootPath_), endImplementation(std::make_shared<FileSystemDirectoryIterator>()) {}

FileSystemIterator FileSystemDirectory::begin() const {
    auto iterator = std::make_shared<FileSystemDirectoryIterator>();
    iterator->rootPath = rootPath;
    iterator->directoryIterator = fs::recursive_directory_iterator(rootPath);
    iterator->skipToFile();
    return FileSystemIterator{iterator};
}

FileSystemIterator FileSystemDirectory::end() const { return FileSystemIterator{endImplementation}; }

bool FileSystemDirectory::load(const std::string &name, uint8_t *destination, uint64_t size) const {
    if (nameInside(rootPath / name, rootPath).empty()) return false;
    std::ifstream file(rootPath / name, std::ios::binary);
    if (!file.is_open()) return false;
    file.read(reinterpret_cast<char *>(destination), std::streamsize(size));
    // A file shorter than size fails with the destination partly written; a longer one succeeds
    // with its first size bytes.
    return uint64_t(file.gcount()) == size;
}

uint64_t FileSystemDirectory::getSize(const std::string &name) const {
    if (nameInside(rootPath / name, rootPath).empty()) return 0;
    std::error_code error;
    const uintmax_t size = fs::file_size(rootPath / name, error);
    return error ? 0 : uint64_t(size);
}

bool FileSystemDirectory::exists(const std::string &name) const {
    if (name.empty()) return false;
    // A status that cannot be read (no permission on a folder on the way) answers false too.
    return !nameInside(rootPath / name, rootPath).empty();
}

std::string FileSystemDirectory::makeCanonical(const std::string &name) const { return nameInside(rootPath / name, rootPath); }

} // namespace Prism
