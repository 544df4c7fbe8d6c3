// Private connections to the session and system buses. Each layer that talks D-Bus keeps a
// connection of its own rather than GLib's shared one, which ends the process when its bus goes
// away; a bus that is not there gives no connection and no message.
#pragma once

#include <gio/gio.h>

// A new connection to the bus (the caller unrefs it), or null when the bus cannot be reached.
// The session bus is asked for only when its address is known, so GDBus never launches a bus
// daemon of its own.
GDBusConnection* OpenBusConnection(GBusType bus);
// Whether a session bus is there to ask (its address is set, or the runtime folder has its
// socket), found without making GDBus start one.
bool SessionBusKnown();

// Ends a call that answers with one file descriptor ("(h)", as logind's Inhibit does): the
// descriptor (the caller owns it), or -1. A cancelled call gives -1 and sets cancelled; a
// descriptor that arrives anyway is closed.
int FinishFdCall(GObject* source, GAsyncResult* result, bool& cancelled);
