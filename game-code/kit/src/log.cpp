#include "game/kit/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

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

unsigned long warning_count() { return g_warnings.load(std::memory_order_relaxed); }

}  // namespace game
