// A texture pack stored as one zip file (".rtz"): the file is mapped whole, its central directory
// read once into an index of member names, and members decoded on demand (stored, deflate, zstd).
// Loads read the member's raw bytes under a lock (the zip library is not thread-safe) and
// decode them outside it, so several threads inflate at once.
#pragma once

#include "prism/texture_cache/file_system.h"

#include <mutex>
#include <unordered_map>

typedef struct zip zip_t;

namespace Prism {

// A read-only mapping of one whole file.
struct MappedFile {
    int fileDescriptor = -1;
    uint8_t *fileData = nullptr;
    uint64_t fileSize = 0;

    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool open(const std::filesystem::path &path);
    bool isOpen() const { return fileData != nullptr; }
    const uint8_t *data() const { return fileData; }
    uint64_t size() const { return fileSize; }
};

struct FileSystemZipInfo {
    uint64_t index = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc = 0;
    // 0 stored, 1 deflate, 2 zstd.
    uint32_t compression = 0;
};

struct FileSystemZipIterator : FileSystemIteratorImplementation {
    std::unordered_map<std::string, FileSystemZipInfo>::const_iterator position, last;
    // False for the end iterator, which stands at no entry; a walk at the index's end stands there too.
    bool walking = false;

    bool atEnd() const { return !walking || position == last; }

    const std::string &value() override { return position->first; }
    void increment() override;
    bool compare(const FileSystemIteratorImplementation *other) const override;
};

struct FileSystemZip : FileSystem {
    std::unordered_map<std::string, FileSystemZipInfo> entries;
    std::shared_ptr<FileSystemZipIterator> endImplementation;
    std::filesystem::path zipPath;
    MappedFile mappedFile;
    std::string basePath;
    zip_t *archive = nullptr;
    mutable std::mutex archiveMutex;
    bool opened = false;

    // Null when the file cannot be mapped or is no zip; the warning names the file.
    static std::unique_ptr<FileSystem> create(const std::filesystem::path &zipPath, const std::string &basePath);
    FileSystemZip(const std::filesystem::path &zipPath, const std::string &basePath);
    ~FileSystemZip() override;
    bool isOpen() const { return opened; }

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    // Writes exactly the member's uncompressed size; false for a smaller destination, a member
    // whose sizes or checksum do not hold, or data the zip does not hold whole.
    bool load(const std::string &name, uint8_t *destination, uint64_t size) const override;
    // Checks the member's sizes before sizing the buffer from them.
    bool load(const std::string &name, std::vector<uint8_t> &bytes) const override;
    uint64_t getSize(const std::string &name) const override;
    bool exists(const std::string &name) const override;
    std::string makeCanonical(const std::string &name) const override;

  private:
    bool sizesHold(const FileSystemZipInfo &info) const;
    bool refuse(const std::string &name) const;
    bool loadMember(const FileSystemZipInfo &info, uint8_t *destination) const;
};

} // namespace Prism
