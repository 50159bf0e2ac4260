/*
 * Replaces files in steps, so that an interrupted or failed save leaves the old contents or a
 * backup to read. A writer resolves a symbolic link to its target, writes a temporary file beside
 * it, flushes that, refreshes the backup and only then renames the temporary file over the target.
 * Stream users call open_output_file_with_backup, close the stream and then call a finalize
 * function, while write_file_with_backup does all of this for bytes in memory. The readers turn to
 * the backup when the main file cannot be used.
 */
#include <recomp/file_backup.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recomp {
namespace {

// Appends to the whole name: "save.bin" with ".bak" becomes "save.bin.bak", where replacing the
// extension would lose ".bin".
std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

// A read-only descriptor is enough, because fsync flushes the file itself and not just what this
// descriptor wrote. Data written through a stream that is already closed is covered too.
bool fsync_path(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes the renames of a commit durable.
void fsync_parent(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    // A bare file name has an empty parent path, which open would refuse; such a file lives in the
    // working directory.
    if (dir.empty()) dir = ".";
    fsync_path(dir, O_RDONLY | O_DIRECTORY);
}

// A write may take fewer bytes than asked: if 6 of 10 go out, the next call starts at byte 6 with
// 4 left. An interrupted call is repeated, and empty data succeeds without any call.
bool write_all(int fd, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Replaces the backup with the current P without a moment where neither exists: a hard link
// (or, where links are not possible, a flushed copy) renamed over the old backup.
bool refresh_backup(const std::filesystem::path& path, const char* backup_suffix) {
    const std::filesystem::path backup = with_suffix(path, backup_suffix);
    const std::filesystem::path staging = with_suffix(backup, ".new");
    ::unlink(staging.c_str());
    // link fails if the new name exists, hence the unlink above for a staging file left by an
    // interrupted run. The link shares the old contents, and the later rename over P moves only a
    // name, so the backup keeps them.
    if (::link(path.c_str(), staging.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::copy_file(path, staging, std::filesystem::copy_options::overwrite_existing, ec);
        // Unlike a link, a copy is new data and must reach the disk before it takes the old
        // backup's place.
        if (ec || !fsync_path(staging, O_RDONLY)) {
            ::unlink(staging.c_str());
            return false;
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0) {
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

// A rename onto a link would replace the link with a plain file. Resolving it first keeps the link
// and puts the temporary file in the target's own directory, where a rename is atomic. If
// resolving fails, the path is used as given.
std::filesystem::path write_target_of(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target;
}

std::filesystem::path temp_path_of(const std::filesystem::path& path) { return with_suffix(path, ".temp"); }
std::filesystem::path backup_path_of(const std::filesystem::path& path) { return with_suffix(path, ".bak"); }
std::filesystem::path damaged_path_of(const std::filesystem::path& path) {
    // Never over an earlier damaged file: each one is the user's to inspect.
    std::filesystem::path aside = with_suffix(path, ".damaged");
    std::error_code ec;
    // Each round tests the name built by the one before: with ".damaged" and ".damaged-2" present,
    // the result is ".damaged-3".
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n)
        aside = with_suffix(path, (".damaged-" + std::to_string(n)).c_str());
    return aside;
}

// The target stays untouched until the finalize call. The stream must be closed before that, or
// bytes still in its buffer miss the commit.
std::ofstream open_output_file_with_backup(const std::filesystem::path& link, std::ios::openmode mode) {
    return std::ofstream(temp_path_of(write_target_of(link)), mode | std::ios::out | std::ios::trunc);
}

namespace {

// Commits P + ".temp" into P (through a link, into its target); a present P that `is_damaged`
// refuses is moved aside instead of becoming the backup.
template <typename DamageCheck>
bool commit_temp_file(const std::filesystem::path& link, DamageCheck is_damaged) {
    const std::filesystem::path path = write_target_of(link);
    const std::filesystem::path temp = temp_path_of(path);
    // The contents must be on disk before the rename makes them P. A missing temporary file also
    // ends the commit here, before the backup changes.
    if (!fsync_path(temp, O_RDONLY)) return false;

    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status)) {
        // The file type is tested first, so the caller's check never runs on a directory or a
        // device.
        const bool damaged = !std::filesystem::is_regular_file(status) || is_damaged(path);
        if (damaged) {
            // Keep the damaged file for inspection; the backup stays the last good contents.
            const std::filesystem::path aside = damaged_path_of(path);
            std::fprintf(stderr, "Keeping damaged file aside as %s\n", aside.c_str());
            // From here to the final rename there is no P, and readers depend on the backup.
            if (::rename(path.c_str(), aside.c_str()) != 0) return false;
        } else if (!refresh_backup(path, ".bak")) {
            // Without a fresh backup the commit stops while P still holds its old contents.
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) return false;
    fsync_parent(path);
    return true;
}

}  // namespace

bool finalize_output_file_with_backup(const std::filesystem::path& path, std::optional<uintmax_t> expected_size) {
    return commit_temp_file(path, [&](const std::filesystem::path& target) {
        // With no expected size nothing counts as damaged; with one, a size that cannot be read
        // does.
        if (!expected_size) return false;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(target, ec);
        return ec || size != *expected_size;
    });
}

bool finalize_output_file_with_backup(const std::filesystem::path& path, const FileCheck& is_intact) {
    // An empty check accepts whatever is there, so the present file then becomes the backup.
    return commit_temp_file(path, [&](const std::filesystem::path& target) { return is_intact && !is_intact(target); });
}

std::ifstream open_input_file_with_backup(const std::filesystem::path& path, std::ios::openmode mode) {
    std::ifstream in(path, mode | std::ios::in);
    // Only a failed open leads to the backup; the contents are not examined here.
    if (in.good()) return in;
    return open_input_backup_file(path, mode);
}

std::ifstream open_input_backup_file(const std::filesystem::path& path, std::ios::openmode mode) {
    return std::ifstream(backup_path_of(path), mode | std::ios::in);
}

namespace {

// Writes P + ".temp" whole and has `commit` put it in place; the temporary file never stays.
template <typename Commit>
bool write_temp_and_commit(const std::filesystem::path& link, std::span<const uint8_t> data, Commit commit) {
    const std::filesystem::path path = write_target_of(link);
    const std::filesystem::path temp = temp_path_of(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    // close stands to the left of && so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = commit(path);
    if (!ok) {
        // unlink may overwrite errno, and the caller should see the cause of the original failure.
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace

bool write_file_with_backup(const std::filesystem::path& link, std::span<const uint8_t> data,
                            std::optional<uintmax_t> expected_size) {
    // The path handed over is already resolved, so the finalize call arrives at the same temporary
    // name.
    return write_temp_and_commit(link, data, [&](const std::filesystem::path& path) {
        return finalize_output_file_with_backup(path, expected_size);
    });
}

bool write_file_with_backup(const std::filesystem::path& link, std::span<const uint8_t> data, const FileCheck& is_intact) {
    return write_temp_and_commit(link, data, [&](const std::filesystem::path& path) {
        return finalize_output_file_with_backup(path, is_intact);
    });
}

// Takes its own suffixes and makes no damage check: a P that exists becomes the backup whatever it
// contains.
bool write_file_with_backup(const std::filesystem::path& link, std::span<const uint8_t> data, const char* temp_suffix,
                            const char* backup_suffix) {
    const std::filesystem::path path = write_target_of(link);
    const std::filesystem::path temp = with_suffix(path, temp_suffix);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    std::error_code ec;
    if (ok && std::filesystem::exists(path, ec)) ok = refresh_backup(path, backup_suffix);
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    fsync_parent(path);
    return true;
}

// Any status but Ok moves on to the backup. An empty file that reads well gives an empty vector,
// while nullopt means that neither file was usable.
std::optional<std::vector<uint8_t>> read_file_with_backup(const std::filesystem::path& path,
                                                          std::optional<uintmax_t> expected_size) {
    for (const std::filesystem::path& candidate : {path, backup_path_of(path)}) {
        FileContents file = read_file(candidate, expected_size);
        if (file.status == ReadStatus::WrongSize)
            std::fprintf(stderr, "Ignoring %s: %ju bytes where %ju are expected\n", candidate.c_str(), file.size,
                         *expected_size);
        if (file.status != ReadStatus::Ok) continue;
        return std::move(file.data);
    }
    return std::nullopt;
}

FileContents read_file(const std::filesystem::path& path, std::optional<uintmax_t> expected_size) {
    FileContents out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // An absent file is told apart from one that exists but cannot be opened, since callers
        // may treat the two differently.
        out.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Error;
        return out;
    }
    struct stat st {};
    // A directory can also be opened for reading, but its st_size is not a length of contents.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.status = ReadStatus::Error;
        return out;
    }
    out.size = static_cast<uintmax_t>(st.st_size);
    if (expected_size && out.size != *expected_size) {
        ::close(fd);
        out.status = ReadStatus::WrongSize;
        return out;
    }
    try {
        out.data.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        out.status = ReadStatus::Error;
        return out;
    }
    size_t done = 0;
    while (done < out.data.size()) {
        const ssize_t n = ::read(fd, out.data.data() + done, out.data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // error, or the file shrank under us: not a whole read
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != out.data.size()) {
        out.data.clear();
        out.status = ReadStatus::Error;
        return out;
    }
    out.status = ReadStatus::Ok;
    return out;
}

// Staged like the other writers but without a backup: once the rename succeeds, the previous
// contents are gone.
bool write_file(const std::filesystem::path& link, std::span<const uint8_t> data) {
    const std::filesystem::path path = write_target_of(link);
    const std::filesystem::path temp = temp_path_of(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace recomp
