// One visible piece of the last layout of a pane manager: a caption, a gripper, a sash, a pane's
// content or border, a caption button or a background spacer. Parts are what the manager hit-tests
// and draws; every layout pass replaces them all, so no pointer to one outlives an update.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

class wxSizer;
class wxSizerItem;
class PaneDock;
class PaneInfo;

struct LayoutPart {
    enum Kind {
        Caption = 0,
        Gripper = 1,
        Dock = 2,       // the whole dock
        DockSash = 3,   // between a dock and the rest
        Pane = 4,       // the pane's content
        PaneSash = 5,   // between two panes of a dock
        Background = 6, // spacers
        PaneBorder = 7, // the pane with its border
        PaneButton = 8,
    };

    int kind = Background;
    int orientation = 0;          // wxHORIZONTAL or wxVERTICAL
    PaneDock* dock = nullptr;     // null for the centre background
    PaneInfo* pane = nullptr;     // null for dock-level parts
    int button = 0;               // caption button id, for PaneButton parts
    wxSizer* container = nullptr; // the sizer that holds the item
    wxSizerItem* sizer_item = nullptr;
    wxRect rect;                  // set by PaneManager::ApplyLayout
};

using LayoutPartArray = std::vector<LayoutPart*>;
