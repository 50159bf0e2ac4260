/*
 * Shows the error text first, then passes the caller's location to the exit call.
 */
#include <recomp/fatal.h>

#include <n64os/error_handling.h>

namespace recomp {

void fatal_error(const std::string& text, const char* function, const char* file, int line) {
    n64os::error_handling::message_box(text.c_str());
    n64os::error_handling::quick_exit(file, line, function, 1);
}

}  // namespace recomp
