/*
 * Does the launcher's disk work on raw POSIX descriptors, where locks, exclusive creation and
 * errno are at hand. Replacing a file takes a fixed path through TempFile: create beside the
 * target, write, finish, then rename_to; an object destroyed before the rename deletes its file. A
 * lock held from creation to close lets a later create tell a live temporary file from a leftover.
 * Failures come back as false or nullopt, with a text through set_error or an errno value kept in
 * the object.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tezo_launcher {

namespace {

// Owns one descriptor.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// One read may deliver fewer bytes than asked, so the loop goes on from `done` until the buffer is
// full. A length of 0 succeeds without reading.
bool read_exactly(int fd, uint8_t* data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 means end of file, so a file shorter than `length` is a failure and not a short
        // result.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void set_error(std::string* error, std::string text)
{
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string system_error_text(int error_number)
{
    // Copied into a string because a later strerror call may overwrite the text it returned.
    return std::strerror(error_number);
}

bool read_file(const fs::path& path, std::vector<uint8_t>& out, std::string* error, std::size_t max_size)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        set_error(error, "cannot open " + path.string());
        return false;
    }
    struct stat st {};
    // Asks the open descriptor and not the path, so the size belongs to the file being read even
    // if the name is replaced meanwhile.
    if (::fstat(fd.fd, &st) != 0 || st.st_size < 0) {
        set_error(error, "cannot determine size of " + path.string());
        return false;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > max_size) {
        set_error(error, "cannot read " + path.string() + ": file too large");
        return false;
    }
    // If the read then fails, `out` keeps this size with incomplete contents, so only the return
    // value tells whether it may be used.
    out.resize(static_cast<std::size_t>(size));
    if (!read_exactly(fd.fd, out.data(), out.size())) {
        set_error(error, "cannot read " + path.string());
        return false;
    }
    return true;
}

bool read_file_prefix(const fs::path& path, std::size_t length, std::vector<uint8_t>& out, std::string* error)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        set_error(error, "cannot open " + path.string());
        return false;
    }
    out.resize(length);
    if (!read_exactly(fd.fd, out.data(), length)) {
        set_error(error, "cannot read " + path.string());
        return false;
    }
    return true;
}

namespace {

// A temporary file nobody has written for this long and whose lock nobody holds was left by a
// writer that was killed.
constexpr time_t kAbandonedAfterSeconds = 600;

// Removes what killed writers of `target` left, so each killed write does not leave a copy behind.
// A live writer holds the lock on its file from creation until it closes it, just before the
// rename; the age check covers the moment between creating the file and locking it.
void remove_abandoned_temps(const fs::path& target, const char* tag)
{
    // A bare file name has an empty parent path, which cannot be listed; its folder is the working
    // directory.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For target "game.bin" and tag ".tmp" the prefix is "game.bin.tmp.", 13 characters. Only
    // names of 19 characters pass below, the prefix plus the six that mkostemp fills in.
    const std::string prefix = target.filename().string() + tag + ".";
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // lstat does not follow links, so a symbolic link with a matching name is left alone. A
        // file last written 599 seconds ago is skipped too; at 600 it goes on to the lock test.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            ::time(nullptr) - st.st_mtime < kAbandonedAfterSeconds) {
            continue;
        }
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // The system drops a lock when its holder dies, so getting it means no writer is left.
        // Without LOCK_NB this would wait for a live writer to finish.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(it->path().c_str());
        }
        ::close(fd);
    }
}

} // namespace

std::optional<TempFile> TempFile::create(const fs::path& target, const char* tag)
{
    // Same folder as the target, so the later rename stays within one directory.
    std::string pattern = target.string() + tag + ".XXXXXX";
    remove_abandoned_temps(target, tag);
    // mkostemp writes the chosen name over the six X in place, so `pattern` is the real path
    // afterwards. It comes after the cleanup, so errno on failure is its own.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Held until the file is closed: tells a live writer's file from an abandoned one.
    ::flock(fd, LOCK_EX);
    // mkostemp makes the file 0600; a ROM or settings file gets the usual umask-derived mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return TempFile(fd, fs::path(pattern));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), placed_(other.placed_), errno_(other.errno_)
{
    // create returns its object through an optional, which moves it. Without these two resets the
    // emptied source would close the descriptor and delete the new file when destroyed.
    other.fd_ = -1;
    other.placed_ = true; // the moved-from object owns nothing on disk any more
}

TempFile::~TempFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!placed_) {
        ::unlink(path_.c_str());
    }
}

bool TempFile::write(std::span<const uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported in its place.
            errno_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Call once, after the last write and before rename_to, so the contents are on disk before the
// target name points to them. Closing also gives up the lock. The first error is the one kept: a
// close that fails after a failed fsync does not overwrite it.
bool TempFile::finish()
{
    bool ok = true;
    if (::fsync(fd_) != 0) {
        errno_ = errno;
        ok = false;
    }
    // Some file systems report a failed write only here.
    if (::close(fd_) != 0 && ok) {
        errno_ = errno;
        ok = false;
    }
    // Cleared even after a failed close, so the destructor does not close a number that may by
    // then belong to another file.
    fd_ = -1;
    return ok;
}

bool TempFile::rename_to(const fs::path& target)
{
    // rename replaces an existing target in one step. On failure `placed_` stays false and the
    // destructor removes the temporary file.
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        errno_ = errno;
        return false;
    }
    placed_ = true;
    return true;
}

std::optional<fs::path> move_aside(const fs::path& file, const std::string& suffix, std::string* error)
{
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = file.string() + suffix + (n == 0 ? std::string() : "." + std::to_string(n));
        // The test for a free name and the move are one step, so a file created in between cannot
        // be overwritten. With suffix ".bak", "a.bin" becomes "a.bin.bak", or "a.bin.bak.1" if
        // that is taken, up to ".999".
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // File system without no-replace renames: a hard link is just as exclusive.
            if (::link(file.c_str(), aside.c_str()) == 0) {
                ::unlink(file.c_str());
                return aside;
            }
            if (errno == EEXIST) {
                continue;
            }
        }
        set_error(error, "cannot move " + file.string() + " aside: " + system_error_text(errno));
        return std::nullopt;
    }
    set_error(error, "cannot move " + file.string() + " aside: too many kept copies");
    return std::nullopt;
}

bool copy_file_replacing(const fs::path& from, const fs::path& to, std::string* error)
{
    std::vector<uint8_t> bytes;
    // The source is read in full before anything is created, so an unreadable source leaves the
    // target as it was.
    if (!read_file(from, bytes, error)) {
        return false;
    }
    auto temp = TempFile::create(to, ".tmp");
    if (!temp) {
        set_error(error, "cannot write " + to.string() + ": " + system_error_text(errno));
        return false;
    }
    // Evaluation stops at the first step that fails, so error_number() belongs to that step.
    if (!temp->write(bytes) || !temp->finish() || !temp->rename_to(to)) {
        set_error(error, "cannot write " + to.string() + ": " + system_error_text(temp->error_number()));
        return false;
    }
    return true;
}

bool same_file(const fs::path& a, const fs::path& b)
{
    struct stat sa {}, sb {};
    // A path that cannot be examined gives false, even when `a` and `b` are equal.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool create_parent_folder(const fs::path& file, std::string* error)
{
    const fs::path parent = file.parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code ec;
    // Folders that already exist are not an error.
    fs::create_directories(parent, ec);
    if (ec) {
        set_error(error, "cannot create " + parent.string() + ": " + ec.message());
        return false;
    }
    return true;
}

} // namespace tezo_launcher
