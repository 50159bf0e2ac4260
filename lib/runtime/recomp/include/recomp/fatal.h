// Fatal errors of the runtime: the message through the port's message box, then the exit.
#ifndef RECOMP_FATAL_H
#define RECOMP_FATAL_H

#include <string>

namespace recomp {

[[noreturn]] void fatal_error(const std::string& text, const char* function, const char* file, int line);

}  // namespace recomp

#define RECOMP_FATAL(text, function) ::recomp::fatal_error((text), (function), __FILE__, __LINE__)

#endif
