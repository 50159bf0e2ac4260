// Closing a window the way a window manager's close button does.
//
// Xvfb runs no window manager and this xdotool (3.20160805) has no command that sends the close
// request: `windowclose` destroys the window under the program (XDestroyWindow) and `windowkill`
// cuts its X connection (XKillClient). Either one makes Xlib end the process from its error
// handler (status 134 here, in 0.1 s), which no user's close ever does, and a key cannot stand
// in: without a window manager no key is bound to closing. So the test sends the message itself.
#pragma once

#include <string>

namespace tezo::test {

// Sends WM_DELETE_WINDOW to the X window on `display_name` (nullptr: DISPLAY); false when the
// display or the send fails.
bool request_close(unsigned long window, const char* display_name = nullptr);

// A top-level window on `display_name` whose _NET_WM_NAME is `title`, or 0. For windows xdotool
// cannot match by name (SDL's message box stores its WM_NAME as UTF8_STRING).
unsigned long top_level_window_named(const char* display_name, const std::string& title);

}  // namespace tezo::test
