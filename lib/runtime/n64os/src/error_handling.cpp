/*
 * Writes errors to stderr and flushes before anything else, so the text is out even when no
 * message box is registered, and ends the process through std::quick_exit, which runs no static
 * destructors.
 */
#include "n64os/error_handling.h"

#include <cstdio>
#include <cstdlib>

namespace n64os::error_handling {

namespace {
callbacks_t registered{};
}

void set_callbacks(const callbacks_t& callbacks) { registered = callbacks; }

void message_box(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (registered.message_box != nullptr) registered.message_box(text);
}

void quick_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file,
                 line);
    std::fflush(stderr);
    std::quick_exit(status);
}

}  // namespace n64os::error_handling
