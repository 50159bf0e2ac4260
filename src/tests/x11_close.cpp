/*
 * Talks to the X server directly through Xlib, to ask a window to close and to find one by its
 * title. Each call opens its own connection and closes it before returning, so no state is shared
 * between calls.
 */
#include "x11_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tezo::test {

bool request_close(unsigned long window, const char* display_name) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as an array of long, whatever the width of long.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. A nonzero status says only that the event was sent, not that the program acted on
    // it.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

unsigned long top_level_window_named(const char* display_name, const std::string& title) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return 0;
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            // The length counts 32-bit units, so up to 4096 bytes of the title are read.
            if (XGetWindowProperty(display, children[i], net_wm_name, 0, 1024, False, utf8, &type, &format, &items,
                                   &after, &value) == Success &&
                value != nullptr) {
                if (type == utf8 && format == 8 && std::string(reinterpret_cast<char*>(value), items) == title)
                    found = children[i];
                XFree(value);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace tezo::test
