// Giving a top-level window the keyboard focus of the display. Without a window manager nobody
// gives it back after a dialog closed: the X focus stays on the window that went away (or
// follows the pointer) and the window's keys reach nothing.
#pragma once

class wxTopLevelWindow;

// Raises the window and puts the display's keyboard focus on it, with or without a window
// manager. Nothing for a window that is not shown.
void TakeDisplayFocus(wxTopLevelWindow* window);
