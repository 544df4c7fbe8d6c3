// The GTK chooser's filter changing. The toolkit's file dialog reports no such change while it
// runs; this layer connects to the chooser's "notify::filter" and calls back on the UI thread.
// It installs itself as FileDialogHooks::WatchFilter, and FileChooserScreenRect as
// FileDialogHooks::ScreenRect.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Calls changed(context) whenever the filter of the chooser window (a wxFileDialog whose
// widget is a GtkFileChooser) changes, also when code sets it. Nothing for another window. The
// connection lasts as long as the widget.
void WatchFileChooserFilter(wxWindow* chooser, void (*changed)(void* context), void* context);

// The chooser window's rectangle on the screen, its frame included; empty while it is not
// realized.
wxRect FileChooserScreenRect(wxWindow* chooser);
