#include "game/kit/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace game {

namespace {
std::atomic<unsigned long> g_warnings{0};
}

void warn(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "[WARN] %s\n", text);
    g_warnings.fetch_add(1, std::memory_order_relaxed);
}

void fatal(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "[FATAL] %s\n", text);
    std::fflush(stderr);
    // No unwinding: other game threads may hold what destructors would touch.
    std::_Exit(1);
}

unsigned long warning_count() { return g_warnings.load(std::memory_order_relaxed); }

}  // namespace game
