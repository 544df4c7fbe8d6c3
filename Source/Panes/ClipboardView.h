// ClipboardView: the clip library pane ("Clipboard"), docked on the main window's right. So far
// the pane's window itself; the library's list and its Paste Clip and Insert Clip commands come
// with the clip library's views.
#pragma once

#include "Panes/SidePane.h"

class ClipboardView : public SidePane {
public:
    // The last two arguments name what the pane shows (null: the session's clip library).
    ClipboardView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
        void* library = nullptr, void* owner = nullptr);
};
