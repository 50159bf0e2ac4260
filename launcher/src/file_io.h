// File primitives of the launcher: whole-file and prefix reads, exclusive temporary files that
// vanish unless committed, renames that keep what they would replace, file identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tezo_launcher {

namespace fs = std::filesystem;

// Replaces `out` with the whole file. Messages: "cannot open ", "cannot determine size of ",
// "cannot read " followed by the path. A file larger than `max_size` is refused unread.
bool read_file(const fs::path& path, std::vector<uint8_t>& out, std::string* error,
               std::size_t max_size = SIZE_MAX);

// Reads exactly the first `length` bytes; a shorter file fails with "cannot read ".
bool read_file_prefix(const fs::path& path, std::size_t length, std::vector<uint8_t>& out, std::string* error);

// Stores `text` in `*error` when the caller asked for the reason (non-null).
void set_error(std::string* error, std::string text);

// The operating system's text for an errno value.
std::string system_error_text(int error_number);

// A temporary file beside a target, created exclusively (never through an existing name or link)
// and removed again unless it has been renamed into place.
class TempFile {
public:
    // Creates "<target>.tmp.XXXXXX" (`tag` replaces ".tmp"); nullopt with errno set on failure.
    // Files of that pattern left by killed writers (unlocked and untouched for ten minutes) go first.
    static std::optional<TempFile> create(const fs::path& target, const char* tag);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    const fs::path& path() const { return path_; }
    // Each returns false with errno in error_number() on failure.
    bool write(std::span<const uint8_t> bytes);
    bool finish(); // flush to disk and close, both checked
    bool rename_to(const fs::path& target);
    int error_number() const { return errno_; }

private:
    TempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    fs::path path_;
    bool placed_ = false;
    int errno_ = 0;
};

// Moves `file` to the first free name of "<file><suffix>", "<file><suffix>.1", ... without ever
// replacing an existing file. Returns the new name, or nullopt with `error` set.
std::optional<fs::path> move_aside(const fs::path& file, const std::string& suffix, std::string* error);

// Writes a copy of `from` to `to` through a temporary file and a rename.
bool copy_file_replacing(const fs::path& from, const fs::path& to, std::string* error);

// True when both paths exist and name the same file (device and inode, links followed).
bool same_file(const fs::path& a, const fs::path& b);

// Parent folder of `file` created with its ancestors; "cannot create <parent>: <reason>" on failure.
bool create_parent_folder(const fs::path& file, std::string* error);

} // namespace tezo_launcher
