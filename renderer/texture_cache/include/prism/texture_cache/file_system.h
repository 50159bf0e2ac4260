// Read-only file tree of a texture pack: walked by relative path, files loaded whole. A pack
// stored as a directory is a FileSystemDirectory; zip packs implement the same interface.
// After construction nothing changes, so several threads may load from one file system at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Prism {

// Largest file a pack may hand over: above a 16384 x 16384 RGBA8 DDS file with its mips
// (about 1.4 GB). Larger sizes are refused before any buffer is made for them.
inline constexpr uint64_t MaxPackFileSize = 1536ull << 20;

struct FileSystemIteratorImplementation {
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's path relative to the root, '/' separated; valid until increment.
    virtual const std::string &value() = 0;
    virtual void increment() = 0;
    virtual bool compare(const FileSystemIteratorImplementation *other) const = 0;
};

// Copies share one position: advancing one advances all.
struct FileSystemIterator {
    std::shared_ptr<FileSystemIteratorImplementation> implementation;

    const std::string &operator*() const { return implementation->value(); }
    FileSystemIterator &operator++() {
        implementation->increment();
        return *this;
    }
    bool operator==(const FileSystemIterator &other) const { return implementation->compare(other.implementation.get()); }
    bool operator!=(const FileSystemIterator &other) const { return !(*this == other); }
};

struct FileSystem {
    virtual ~FileSystem() = default;
    virtual FileSystemIterator begin() const = 0;
    virtual FileSystemIterator end() const = 0;
    // Reads exactly size bytes from the start of the file; false when the file is shorter or unreadable.
    virtual bool load(const std::string &name, uint8_t *destination, uint64_t size) const = 0;
    // 0 when the size cannot be determined.
    virtual uint64_t getSize(const std::string &name) const = 0;
    virtual bool exists(const std::string &name) const = 0;
    // The canonical form relative to the root; empty on failure.
    virtual std::string makeCanonical(const std::string &name) const = 0;

    // The whole file into bytes (resized to its size); false for empty, unreadable or files
    // above MaxPackFileSize, which leave bytes untouched.
    virtual bool load(const std::string &name, std::vector<uint8_t> &bytes) const;
};

struct FileSystemDirectoryIterator : FileSystemIteratorImplementation {
    std::filesystem::recursive_directory_iterator directoryIterator;
    std::filesystem::path rootPath;
    std::string cachedValue;
    bool cachedValueValid = false;

    const std::string &value() override;
    void increment() override;
    bool compare(const FileSystemIteratorImplementation *other) const override;
    // Moves on until a regular file (links to one included) or the end.
    void skipToFile();
};

struct FileSystemDirectory : FileSystem {
    std::filesystem::path rootPath;
    std::shared_ptr<FileSystemDirectoryIterator> endImplementation;

    explicit FileSystemDirectory(const std::filesystem::path &rootPath);
    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    bool load(const std::string &name, uint8_t *destination, uint64_t size) const override;
    uint64_t getSize(const std::string &name) const override;
    bool exists(const std::string &name) const override;
    std::string makeCanonical(const std::string &name) const override;
    using FileSystem::load;
};

} // namespace Prism
