// Write errors that a disk or a network file system reports only when the data is flushed or the
// file is closed. The test program is linked with -Wl,--wrap=fsync,--wrap=close, so every fsync
// and close of the launcher's code passes through here; an armed fault makes the call for a file
// whose path contains the marker fail once with the given errno (a failed close still releases
// the descriptor, as the kernel does).
#pragma once

#include <string>

namespace launcher_test {

enum class WriteFaultAt {
    Fsync,
    Close,
};

void arm_write_fault(WriteFaultAt at, std::string path_marker, int error_number);
void disarm_write_faults();
// How many calls the armed fault has failed.
int write_faults_hit();

} // namespace launcher_test
