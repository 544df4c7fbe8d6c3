// Drags a URI list onto an X window by the XDND protocol and drops it there, as a file manager
// does. Usage: qs_xdnd_source <window id> <root x> <root y> <uri list>
// It announces the list, moves to the point, drops when the target accepts, hands the list over
// when the target asks for it and waits for the target to finish. Prints "accepted <action>" or
// "refused", and exits with 0 when the drop finished, 1 when it was refused, 2 on a time-out.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Plays the source side of one XDND drag: main reads the target's version, takes the selection,
// sends enter and position, then lets the events that come back drive the rest. Send carries each
// message to the target, and Atoms holds the names both sides agree on. The selection must be
// owned before the first message, since the list itself travels only through it. One deadline
// covers the whole wait, so a silent target ends in a time-out.
struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, copy, uriList;
    explicit Atoms(Display* display)
    {
        aware = XInternAtom(display, "XdndAware", False);
        enter = XInternAtom(display, "XdndEnter", False);
        position = XInternAtom(display, "XdndPosition", False);
        status = XInternAtom(display, "XdndStatus", False);
        leave = XInternAtom(display, "XdndLeave", False);
        drop = XInternAtom(display, "XdndDrop", False);
        finished = XInternAtom(display, "XdndFinished", False);
        selection = XInternAtom(display, "XdndSelection", False);
        copy = XInternAtom(display, "XdndActionCopy", False);
        uriList = XInternAtom(display, "text/uri-list", False);
    }
};

// The event mask is empty, so the event goes to the client that created the target window. The
// flush sends it at once instead of leaving it in Xlib's buffer.
void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The protocol version the window announces, 0 when it takes no drops.
long AwareVersion(Display* display, Window window, Atom aware)
{
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    long version = 0;
    // Xlib hands back format 32 items as longs, so the one item is read as an Atom and not as four
    // bytes. A window without the property gives a count of 0, and the version stays 0.
    if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &rest, &data) == Success
        && data && count == 1)
        version = long(*reinterpret_cast<Atom*>(data));
    if (data)
        XFree(data);
    return version;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <window id> <root x> <root y> <uri list>\n", argv[0]);
        return 3;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const long x = std::atol(argv[2]), y = std::atol(argv[3]);
    const std::string list = argv[4];
    const Atoms atoms(display);

    const long version = AwareVersion(display, target, atoms.aware);
    if (version < 3) {
        std::printf("refused\n");
        return 1;
    }
    // Speaks the lower of the two versions: a target announcing 4 gets 4, one announcing 6 gets 5.
    const long used = version < 5 ? version : 5;
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
    // The top byte of the second value is the version, 5 << 24 being 0x05000000. Its lowest bit
    // stays clear because the type list fits in the message itself.
    Send(display, target, atoms.enter, long(source), used << 24, long(atoms.uriList), 0, 0);
    // Root coordinates share one long: 300, 200 becomes 300 * 65536 + 200 = 19661000. The mask
    // keeps a negative y from spilling into x.
    Send(display, target, atoms.position, long(source), 0, (x << 16) | (y & 0xffff), CurrentTime, long(atoms.copy));

    bool dropped = false;
    const std::time_t until = std::time(nullptr) + 20;
    while (std::time(nullptr) < until) {
        // XNextEvent blocks on an empty queue, which could outlast the deadline; polling every 10
        // ms keeps the time check running.
        if (!XPending(display)) {
            struct timespec pause { 0, 10 * 1000 * 1000 };
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // A target may send several status messages; after the drop the later ones are ignored, so
        // the list is dropped once.
        if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
            if (!(event.xclient.data.l[1] & 1)) {
                Send(display, target, atoms.leave, long(source), 0, 0, 0, 0);
                std::printf("refused\n");
                return 1;
            }
            Send(display, target, atoms.drop, long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply;
            std::memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion failed; it stands unless the URI list
            // of the drag selection was asked for.
            reply.xselection.property = None;
            if (request.selection == atoms.selection && request.target == atoms.uriList) {
                const Atom property = request.property != None ? request.property : request.target;
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                reply.xselection.property = property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            // The success bit exists from version 5 on; with an older target, finishing at all
            // counts as accepted.
            const bool accepted = used < 5 || (event.xclient.data.l[1] & 1);
            char* action = event.xclient.data.l[2] ? XGetAtomName(display, Atom(event.xclient.data.l[2])) : nullptr;
            std::printf("%s %s\n", accepted ? "accepted" : "refused", action ? action : "-");
            if (action)
                XFree(action);
            XCloseDisplay(display);
            return accepted ? 0 : 1;
        }
    }
    std::printf("timed out\n");
    return 2;
}
