// Fatal-error reporting: a message for the user through the port's message box, and the
// process exit that follows.
#ifndef N64OS_ERROR_HANDLING_H
#define N64OS_ERROR_HANDLING_H

namespace n64os::error_handling {

struct callbacks_t {
    void (*message_box)(const char* text) = nullptr;
};

void set_callbacks(const callbacks_t& callbacks);

// Writes the text and a newline to stderr, then shows it through the registered message box.
void message_box(const char* text);

// Prints "Exiting with exit status '%i'. Function %s, at file %s:%i\n" and ends the process with
// the C library's quick_exit (no static destructors run).
[[noreturn]] void quick_exit(const char* file, int line, const char* function, int status = 1);

}  // namespace n64os::error_handling

#endif
