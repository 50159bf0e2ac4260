#include "prism/common/thread.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace Prism {

void Thread::setCurrentThreadName(const std::string &name) {
    // The platform refuses names over 15 characters; keep the prefix rather than no name.
    const std::string shortName = name.substr(0, 15);
    (void)pthread_setname_np(pthread_self(), shortName.c_str());
}

void Thread::setCurrentThreadPriority(Priority) {}

void Thread::sleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds == 0) {
        return;
    }
    timespec request{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0) {
        if (errno != EINTR) {
            return;
        }
        request = remaining;
    }
}

} // namespace Prism
