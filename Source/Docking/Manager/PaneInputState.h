// The global input state that dragging reads outside of mouse events: whether the left button
// is still down while a floating frame moves, whether Ctrl or Alt is held when it is dropped, and
// where the pointer is. Each read goes through this table, filled with wx's functions; tests
// replace entries to script what a display without a window manager cannot produce.
#pragma once

#include <wx/gdicmn.h>
#include <wx/mousestate.h>
#include <wx/utils.h>

struct PaneInputState {
    wxMouseState (*GetMouseState)() = ::wxGetMouseState;
    bool (*GetKeyState)(wxKeyCode key) = ::wxGetKeyState;
    wxPoint (*GetMousePosition)() = ::wxGetMousePosition;
};

PaneInputState& GetPaneInputState();

// Ctrl or Alt held: a floating frame being moved is kept floating.
bool IsDockingSuppressed();
