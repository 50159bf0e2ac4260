/*
 * Makes one chosen fsync or close fail on demand, so tests can reach the error paths of file
 * writing. The __wrap_ functions follow the linker's --wrap naming: they ask should_fail, then
 * either report the armed error or pass the call to the __real_ function. All of them share one
 * Fault record.
 */
#include "write_faults.h"

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);

namespace launcher_test {

namespace {

struct Fault {
    bool armed = false;
    WriteFaultAt at = WriteFaultAt::Close;
    std::string marker;
    int error_number = 0;
    int hits = 0;
};

Fault& fault()
{
    static Fault f;
    return f;
}

// Whether this call is the armed fault: the descriptor names a file whose path has the marker.
bool should_fail(WriteFaultAt at, int fd)
{
    Fault& f = fault();
    if (!f.armed || f.at != at) {
        return false;
    }
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    return std::string(target, static_cast<std::size_t>(n)).find(f.marker) != std::string::npos;
}

int fail(int error_number)
{
    Fault& f = fault();
    // Disarming here makes a fault fire once; later calls go through until it is armed again.
    f.armed = false;
    ++f.hits;
    errno = error_number;
    return -1;
}

} // namespace

void arm_write_fault(WriteFaultAt at, std::string path_marker, int error_number)
{
    // Replaces the whole record, so arming also resets the hit count, while disarming keeps it.
    fault() = Fault{true, at, std::move(path_marker), error_number, 0};
}

void disarm_write_faults()
{
    fault().armed = false;
}

int write_faults_hit()
{
    return fault().hits;
}

} // namespace launcher_test

extern "C" int __wrap_fsync(int fd)
{
    using namespace launcher_test;
    if (should_fail(WriteFaultAt::Fsync, fd)) {
        return fail(fault().error_number);
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_close(int fd)
{
    using namespace launcher_test;
    if (should_fail(WriteFaultAt::Close, fd)) {
        const int error_number = fault().error_number;
        // The descriptor is really closed so that it does not leak. This comes before fail,
        // because the real close could overwrite errno.
        __real_close(fd);
        return fail(error_number);
    }
    return __real_close(fd);
}
