// What the process has mapped, read from /proc/self/maps.
#ifndef TEZO_TEST_PROCESS_MAPS_H
#define TEZO_TEST_PROCESS_MAPS_H

#include <fstream>
#include <sstream>
#include <string>

namespace tezo_test {

// Lines of /proc/self/maps whose permissions allow both writing and running.
inline std::string writable_and_executable_mappings() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.size() >= 3 && perms[1] == 'w' && perms[2] == 'x') found += line + "\n";
    }
    return found;
}

}  // namespace tezo_test

#endif
