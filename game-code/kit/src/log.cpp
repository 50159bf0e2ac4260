#include "game/kit/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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
    report("[FATAL] ", format, args);
    va_end(args);
    std::fflush(stderr);
    // No unwinding: other game threads may hold what destructors would touch.
    std::_Exit(1);
}

unsigned long warning_count() { return g_warnings.load(std::memory_order_relaxed); }

}  // namespace game
