// The records of the docking layout: a PaneInfo describes one managed pane (where it docks, how
// it looks, which caption buttons it has, where the last layout put it), a PaneDock one group of
// panes sharing a side, a layer and a row. Both are plain values, copied freely; the pane
// manager owns them through pointers.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class wxWindow;
class PaneFloatingFrame;

// Dock sides. A dock is horizontal at the top and bottom, vertical elsewhere.
enum PaneDirection : int32_t {
    PaneDirectionTop = 1,
    PaneDirectionRight = 2,
    PaneDirectionBottom = 3,
    PaneDirectionLeft = 4,
    PaneDirectionCentre = 5,
};

// Caption buttons, by the ids they keep in a pane's button list and in pane events.
enum PaneButtonId : int32_t {
    PaneButtonClose = 101,
    PaneButtonMaximizeRestore = 102,
    PaneButtonPin = 104,
};

class PaneInfo {
public:
    // Bits of `state`.
    enum : uint32_t {
        Floating = 0x1,
        Hidden = 0x2,
        LeftDockable = 0x4,
        RightDockable = 0x8,
        TopDockable = 0x10,
        BottomDockable = 0x20,
        Floatable = 0x40,
        // Set by default, saved and loaded, never tested.
        DefaultExtra = 0x80,
        Resizable = 0x100,
        PaneBorder = 0x200,
        Caption = 0x400,
        Gripper = 0x800,
        DestroyOnClose = 0x1000,
        Toolbar = 0x2000,
        Active = 0x4000,
        GripperTop = 0x8000,
        Maximized = 0x10000,
        DockFixed = 0x20000,
        FullScreen = 0x40000,
        // Cleared when a pane is closed or torn off, never set.
        ReservedBits = 0x180000,
        CloseButton = 0x200000,
        MaximizeButton = 0x400000,
        PinButton = 0x1000000,
        SavedHidden = 0x40000000,
        ActionPane = 0x80000000,

        Dockable = LeftDockable | RightDockable | TopDockable | BottomDockable,
        DefaultState = Dockable | Floatable | DefaultExtra | Resizable | PaneBorder | Caption | CloseButton,
    };
    static_assert(DefaultState == 0x2007FC);

    PaneInfo() = default;
    PaneInfo(const PaneInfo&) = default;
    // Copies every field, but keeps this pane's caption when the other one's is empty.
    PaneInfo& operator=(const PaneInfo& other);

    bool HasFlag(uint32_t flag) const { return (state & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { state = on ? state | flag : state & ~flag; }

    // (-1, -1) stands for "not set"; either component differing from -1 makes it set.
    static bool IsSet(const wxSize& size) { return size.x != -1 || size.y != -1; }
    static bool IsSet(const wxPoint& point) { return point.x != -1 || point.y != -1; }

    wxString name;                      // identity, compared case-sensitively; empty: no pane
    wxString caption;                   // caption text and floating frame title
    wxWindow* window = nullptr;         // content window, not owned (unless DestroyOnClose)
    PaneFloatingFrame* frame = nullptr; // the floating frame while the pane floats
    uint32_t state = DefaultState;
    int32_t direction = PaneDirectionLeft;
    int32_t layer = 0;                  // higher layers lie further outside
    int32_t row = 0;
    int32_t position = 0;               // order in the row; a pixel offset in fixed docks
    wxSize best_size{-1, -1};
    wxSize min_size{-1, -1};
    wxSize max_size{-1, -1};
    wxPoint floating_position{-1, -1};  // screen position of the floating frame
    wxSize floating_size{-1, -1};
    int32_t proportion = 0;             // share of the row among resizable panes
    std::vector<int32_t> buttons;       // caption button ids, in drawing order
    wxRect rect;                        // last layout's place, in the managed window's client coordinates
};

// The one empty description that failed lookups return; callers test the name's length.
PaneInfo& GetNullPaneInfo();

class PaneDock {
public:
    bool IsHorizontal() const { return direction == PaneDirectionTop || direction == PaneDirectionBottom; }
    bool IsVertical() const { return !IsHorizontal(); }

    std::vector<PaneInfo*> panes; // not owned; sorted by position after a layout
    wxRect rect;
    int32_t direction = 0;
    int32_t layer = 0;
    int32_t row = 0;
    int32_t size = 0;             // thickness across the dock; 0: the next layout computes it
    int32_t min_size = 0;
    bool resizable = true;
    bool toolbar = false;         // every pane of the dock is a toolbar
    bool fixed = false;           // pixel positions, no sashes in or beside it
    bool reserved = false;
};
