// The window manager's part of OutsideInput: Xlib's names stay out of the tests' headers.
#include "Prompts/Gui/OutsideInput.h"

#include <X11/Xlib.h>

namespace OutsideInput {

// Asks the window to close as a window manager does when its close box is clicked: a
// WM_DELETE_WINDOW message from another client of the display. False when it was not sent.
bool CloseBox(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display || window.empty()) {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(window));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

} // namespace OutsideInput
