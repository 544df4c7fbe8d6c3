// The X11 window behind a wx window, for the editors of external plug-ins, which draw into a
// window of the display with their own toolkit and know nothing of wx or GTK. The program runs
// on GDK's X11 backend; on any other backend there is no such window.
#pragma once

class wxWindow;
class wxTopLevelWindow;
class wxSize;

// Realises the window, gives it a native window of its own (so that a foreign client drawing into
// it draws nowhere else) and returns its X11 id; 0 when the window has no X11 window.
unsigned long NativeWindowId(wxWindow* window);

// The size the display last gave a shown top-level window. wx learns a new size only when GTK
// lays the window out again, a frame later, so a window closed just after the user resized it
// would still report its old size; the display's own figure is current. wx's size when the
// window has no native window yet.
wxSize ShownSize(wxTopLevelWindow* window);
