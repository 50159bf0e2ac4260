/*
 * Serves a texture pack's files from a zip archive that is mapped into memory and read through
 * libzip. The constructor maps the file, opens the archive over the mapping and indexes the usable
 * members by name; opened becomes true only when the whole index was built, and create turns
 * anything less into a null pointer. Loads look a name up, check the claimed sizes, read the
 * member's bytes under archiveMutex and decode them outside it. A member whose sizes, data or
 * checksum fail is reported by refuse and not delivered.
 */
#include "prism/texture_cache/file_system_zip.h"

#include <filesystem>

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Prism {

namespace {

// These values are stored in FileSystemZipInfo::compression and choose the size check, the way of
// reading and the decoder.
constexpr uint32_t KindStored = 0, KindDeflate = 1, KindZstd = 2;
constexpr uint64_t MaxDeflateRatio = 1032, MaxZstdRatio = 32768;

// Sizes are held below MaxPackFileSize, so one call of the zlib interface takes them whole. The
// stream must end exactly at the member's size: a short stream would leave bytes unwritten.
bool inflateRaw(const std::vector<uint8_t> &source, uint8_t *destination, uint64_t size) {
    static_assert(MaxPackFileSize <= UINT_MAX);
    z_stream stream{};
    // Negative window bits select raw deflate: zip members carry no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef *>(source.data());
    stream.avail_in = uInt(source.size());
    stream.next_out = destination;
    stream.avail_out = uInt(size);
    // Z_FINISH asks for everything in one call, so any status but Z_STREAM_END means damaged input
    // or a member larger than its stated size.
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return whole;
}

uint32_t crcOf(const uint8_t *bytes, uint64_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // The zlib interface takes a 32-bit length, so larger buffers are fed in pieces, with the
        // running checksum passed along.
        const uInt chunk = uInt(std::min<uint64_t>(size, UINT_MAX));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return uint32_t(crc);
}

} // namespace

MappedFile::MappedFile(const std::filesystem::path &path) { open(path); }

MappedFile::~MappedFile() {
    if (fileData != nullptr) munmap(fileData, fileSize);
    if (fileDescriptor >= 0) ::close(fileDescriptor);
}

bool MappedFile::open(const std::filesystem::path &path) {
    fileDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileDescriptor < 0) {
        fprintf(stderr, "open for %s failed with error %s.\n", path.c_str(), strerror(errno));
        return false;
    }
    // The end offset is the file's size. An empty file gives 0, which mmap rejects, so it fails
    // below.
    const off_t size = lseek(fileDescriptor, 0, SEEK_END);
    if (size < 0) {
        fprintf(stderr, "lseek failed with error %s.\n", strerror(errno));
        ::close(fileDescriptor);
        // Resetting the descriptor keeps the destructor from closing it a second time.
        fileDescriptor = -1;
        return false;
    }
    void *mapping = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fileDescriptor, 0);
    if (mapping == MAP_FAILED) {
        fprintf(stderr, "mmap failed with error %s.\n", strerror(errno));
        ::close(fileDescriptor);
        fileDescriptor = -1;
        return false;
    }
    // Set only once the mapping exists; the destructor unmaps on a non-null fileData.
    fileData = static_cast<uint8_t *>(mapping);
    fileSize = uint64_t(size);
    return true;
}

void FileSystemZipIterator::increment() {
    if (!atEnd()) ++position;
}

bool FileSystemZipIterator::compare(const FileSystemIteratorImplementation *other) const {
    const auto *zip = dynamic_cast<const FileSystemZipIterator *>(other);
    if (zip == nullptr) return false;
    // The shared end object is never given a position, so ended iterators are compared by state
    // alone and position is read only when both are still walking.
    if (atEnd() || zip->atEnd()) return atEnd() == zip->atEnd();
    return position == zip->position;
}

// A constructor cannot return failure, so callers get a null pointer here in place of a half-built
// file system.
std::unique_ptr<FileSystem> FileSystemZip::create(const std::filesystem::path &zipPath, const std::string &basePath) {
    auto fileSystem = std::make_unique<FileSystemZip>(zipPath, basePath);
    if (!fileSystem->isOpen()) return nullptr;
    return fileSystem;
}

FileSystemZip::FileSystemZip(const std::filesystem::path &zipPath_, const std::string &basePath_)
    : endImplementation(std::make_shared<FileSystemZipIterator>()), zipPath(zipPath_) {
    // The added slash makes the prefix match whole folder names: base "pack" accepts pack/a.dds
    // but not pack2/a.dds.
    if (!basePath_.empty()) basePath = basePath_ + "/";
    if (!mappedFile.open(zipPath)) return;
    zip_error_t error;
    zip_error_init(&error);
    // Over the mapping itself: the zip library reads from it without a copy.
    zip_source_t *source = zip_source_buffer_create(mappedFile.data(), mappedFile.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return;
    }
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        return;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A member that cannot be described fails the whole pack, since opened stays false.
        // Members that are merely unsupported are skipped further down.
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0) return;
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        if ((stat.valid & needed) != needed) return;
        std::string name = stat.name;
        // Names ending in a slash are folders. Both slashes are tested because backslashes are
        // converted only afterwards.
        if (name.empty() || name.back() == '/' || name.back() == '\\') continue;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) continue;
        for (char &c : name) {
            if (c == '\\') c = '/';
        }
        if (!basePath.empty()) {
            if (name.compare(0, basePath.size(), basePath) != 0) continue;
            // With base "pack", pack/sub/x.dds is indexed as sub/x.dds. Folder names were dropped
            // above, so something is always left of the name.
            name.erase(0, basePath.size());
        }
        FileSystemZipInfo info;
        if (stat.comp_method == ZIP_CM_STORE) {
            info.compression = KindStored;
        } else if (stat.comp_method == ZIP_CM_DEFLATE) {
            info.compression = KindDeflate;
        } else if (stat.comp_method == 93) {
            // Method 93 is zstd in the zip format; its members are decompressed in loadMember.
            info.compression = KindZstd;
        } else {
            continue;
        }
        info.index = zip_uint64_t(i);
        info.compressedSize = stat.comp_size;
        info.uncompressedSize = stat.size;
        info.crc = stat.crc;
        // When two members end up with the same name, the later one replaces the earlier.
        entries[name] = info;
    }
    opened = true;
}

FileSystemZip::~FileSystemZip() {
    // Discarding closes the archive without writing. It runs in the destructor body, before
    // mappedFile is destroyed, because the archive still reads from the mapping.
    if (archive != nullptr) zip_discard(archive);
}

FileSystemIterator FileSystemZip::begin() const {
    auto iterator = std::make_shared<FileSystemZipIterator>();
    iterator->position = entries.begin();
    iterator->last = entries.end();
    iterator->walking = true;
    return FileSystemIterator{iterator};
}

FileSystemIterator FileSystemZip::end() const { return FileSystemIterator{endImplementation}; }

bool FileSystemZip::load(const std::string &name, uint8_t *destination, uint64_t size) const {
    const auto found = entries.find(name);
    // The buffer may be larger than the member; only uncompressedSize bytes are meant to be
    // filled.
    if (found == entries.end() || size < found->second.uncompressedSize) return false;
    return loadMember(found->second, destination) || refuse(name);
}

bool FileSystemZip::load(const std::string &name, std::vector<uint8_t> &bytes) const {
    const auto found = entries.find(name);
    // An unknown or empty member fails quietly; the warning is kept for members whose contents do
    // not hold.
    if (found == entries.end() || found->second.uncompressedSize == 0) return false;
    // A member claiming 50 MiB over 7 compressed bytes must not cost 50 MiB before it is refused.
    if (!sizesHold(found->second)) return refuse(name);
    bytes.resize(found->second.uncompressedSize);
    return loadMember(found->second, bytes.data()) || refuse(name);
}

bool FileSystemZip::refuse(const std::string &name) const {
    fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack %s, file %s: the member's sizes, data or checksum do not hold; it is refused.\n",
            zipPath.c_str(), name.c_str());
    // The constant result lets callers write "loaded || refuse(name)".
    return false;
}

bool FileSystemZip::sizesHold(const FileSystemZipInfo &info) const {
    // Sizes come from the zip: the compressed bytes lie inside the file, no deflate stream expands
    // more than 1032 times and no zstd frame more than 32768 times (a 4-byte block of one repeated
    // byte stands for at most 128 KiB), so neither sizes a buffer beyond what the file can hold.
    if (info.uncompressedSize > MaxPackFileSize || info.compressedSize > mappedFile.size()) return false;
    switch (info.compression) {
    case KindStored:
        return info.compressedSize == info.uncompressedSize;
    case KindDeflate:
        // Dividing the claimed size avoids an overflowing product. For 7 compressed bytes, 7000 /
        // 1032 = 6 passes, while 50 MiB / 1032 = 50803 is refused.
        return info.uncompressedSize / MaxDeflateRatio <= info.compressedSize;
    case KindZstd:
        return info.uncompressedSize / MaxZstdRatio <= info.compressedSize;
    default:
        return true;
    }
}

bool FileSystemZip::loadMember(const FileSystemZipInfo &info, uint8_t *destination) const {
    if (!sizesHold(info)) return false;
    std::vector<uint8_t> raw;
    {
        // The single archive handle must not be used by two threads at once. The lock ends with
        // this block, so decompression of different members can run in parallel.
        std::lock_guard lock(archiveMutex);
        // A stored member is read through the library's checksum; the others raw, decoded below.
        zip_file_t *file = zip_fopen_index(archive, info.index, info.compression == KindStored ? 0 : ZIP_FL_COMPRESSED);
        if (file == nullptr) return false;
        // A stored member goes straight to the destination; a compressed one goes to raw first,
        // where wanted counts compressed bytes.
        uint8_t *target = destination;
        uint64_t wanted = info.uncompressedSize;
        if (info.compression != KindStored) {
            raw.resize(info.compressedSize);
            target = raw.data();
            wanted = info.compressedSize;
        }
        uint64_t done = 0;
        bool ok = true;
        // Read to the member's end: the library checks a stored member's checksum only there.
        while (true) {
            uint8_t spare;
            // Once all wanted bytes are in, one more byte is asked for into spare. A return of 0
            // is the proper end, a negative one a failed check, and a real byte means the member
            // is longer than stated.
            uint8_t *at = done < wanted ? target + done : &spare;
            const zip_uint64_t chunk = done < wanted ? wanted - done : 1;
            const zip_int64_t n = zip_fread(file, at, chunk);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (done >= wanted) {
                ok = false; // more bytes than the member's size
                break;
            }
            done += uint64_t(n);
        }
        zip_fclose(file);
        if (!ok || done != wanted) return false;
    }
    switch (info.compression) {
    case KindStored:
        return true;
    case KindDeflate:
        if (!inflateRaw(raw, destination, info.uncompressedSize)) return false;
        break;
    case KindZstd: {
        const size_t result = ZSTD_decompress(destination, info.uncompressedSize, raw.data(), raw.size());
        // The return value is either an error code or the number of bytes written, and a short
        // result would leave part of the destination unwritten.
        if (ZSTD_isError(result) || result != info.uncompressedSize) return false;
        break;
    }
    default:
        return false;
    }
    // Raw reads bypass the library's checksum, so the decoded bytes are checked here against the
    // one recorded in the index.
    return crcOf(destination, info.uncompressedSize) == info.crc;
}

uint64_t FileSystemZip::getSize(const std::string &name) const {
    const auto found = entries.find(name);
    return found == entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string &name) const { return entries.count(name) != 0; }

// Entries are names, not disk paths: the canonical form is the lexical one, and a name that leads
// out of the root (absolute, or up past it) has none, as in a directory pack.
std::string FileSystemZip::makeCanonical(const std::string &name) const {
    const std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
    // sub/../a.dds becomes a.dds, while ../a.dds and /a.dds give an empty name. Whether such a
    // member exists is not asked here.
    if (normal.is_absolute() || normal.has_root_path() || (!normal.empty() && *normal.begin() == "..")) return {};
    return normal.generic_string();
}

} // namespace Prism
