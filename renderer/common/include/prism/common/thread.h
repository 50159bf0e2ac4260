#pragma once

#include <cstdint>
#include <string>

namespace Prism {

struct Thread {
    // Levels callers pass; this platform does not change thread priorities.
    enum class Priority { Lowest = 0, Low = 1, Normal = 2, High = 3, Highest = 4 };

    // Names the calling thread (the platform keeps at most 15 characters); failures are ignored.
    static void setCurrentThreadName(const std::string &name);
    static void setCurrentThreadPriority(Priority priority);
    // One sleep of the given length, resumed after signal interruptions; 0 returns at once.
    static void sleepMilliseconds(uint32_t milliseconds);
};

} // namespace Prism
