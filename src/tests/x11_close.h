// Closing a window the way a window manager's close button does.
#pragma once

namespace tezo::test {

// Sends WM_DELETE_WINDOW to the X window; false when the display or the send fails.
bool request_close(unsigned long window);

}  // namespace tezo::test
