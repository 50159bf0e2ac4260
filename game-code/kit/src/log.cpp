#include "game/kit/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The runtime's fatal-error report (stderr, then the port's message box when one is registered).
// Weak: programs without the runtime (most game-code tests) print the message themselves.
namespace n64os::error_handling {
[[gnu::weak]] void message_box(const char* text);
}

namespace game {

namespace {
std::atomic<unsigned long> g_warnings{0};
}

namespace {
void report(const char* prefix, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    std::fprintf(stderr, "%s%s\n", prefix, text);
}
}  // namespace

void warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report("[WARN] ", format, args);
    va_end(args);
    g_warnings.fetch_add(1, std::memory_order_relaxed);
}

void fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    char line[sizeof(text) + 8];
    std::snprintf(line, sizeof(line), "[FATAL] %s", text);
    // The user sees why the game window closed, as with the runtime's own fatal errors.
    if (&n64os::error_handling::message_box != nullptr) {
        n64os::error_handling::message_box(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
    std::fflush(stderr);
    // No unwinding: other game threads may hold what destructors would touch.
    std::_Exit(1);
}

unsigned long warning_count() { return g_warnings.load(std::memory_order_relaxed); }

}  // namespace game
