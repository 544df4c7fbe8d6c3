// Key presses and releases handed to GTK as the display would deliver them to a window's
// toplevel, so that they take GTK's and wx's own way to the focused window (input methods, key
// bindings, wx's key and char events). Synthesised in the process rather than through the
// display's test extension: a display shared by programs running side by side may give its
// keyboard focus to another program's window.
#pragma once

#include <glib.h>

class wxString;
class wxWindow;

namespace SyntheticKeys {

// One press (down) or release of a GDK key value with the modifier mask (GdkModifierType) held.
// The hardware keycode and group are the keymap's first entry for the key value, if it has one.
void Send(wxWindow* window, guint keyval, bool down, guint state = 0);

// A press and then a release.
void Tap(wxWindow* window, guint keyval, guint state = 0);

// Each character of the text tapped as the key value of its code point, without modifiers.
void Type(wxWindow* window, const wxString& text);

} // namespace SyntheticKeys
