// The toolbar control that the pane manager docks as a toolbar pane. It keeps its own items,
// lays them out in a box sizer, paints them only through its replaceable art (PaneToolBarArt),
// follows the mouse for hover and press states, and sends a menu command (wxEVT_MENU with the
// item's id) when an item is clicked, so that the menu's handlers serve the toolbar too. Items
// that do not fit are offered in a pop-up behind an overflow button. UI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class PaneToolBarArt;
class wxBoxSizer;
class wxDC;
class wxSizer;
class wxSizerItem;

// Item kinds besides wx's separator (-1), normal (0), check (1), radio (2) and drop-down (3).
// Radio and drop-down items get no place in the layout: they are neither drawn nor hit.
enum PaneToolBarItemKind {
    ITEM_CONTROL = 4,
    ITEM_LABEL = 5,
    ITEM_SPACER = 6,
    ITEM_MOMENTARY = 7, // sends its command when pressed and again when released
};

// Item state bits; bits 16-31 hold the icon variant an update-UI handler last asked for.
enum PaneToolBarItemState : uint32_t {
    STATE_HOVER = 0x2,
    STATE_PRESSED = 0x4,
    STATE_DISABLED = 0x8,
    STATE_CHECKED = 0x20,
};

// Toolbar window styles.
enum PaneToolBarStyle : long {
    TB_TEXT = 0x1, // labels are shown
    TB_NO_AUTORESIZE = 0x4,
    TB_OVERFLOW = 0x10,
    TB_VERTICAL = 0x20, // items stacked vertically
    TB_HORZ_LAYOUT = 0x40, // labels right of the icons instead of below
};

// One item; the toolbar owns its items and copies what it is given.
struct PaneToolBarItem {
    wxWindow* window = nullptr; // the child window of an ITEM_CONTROL item
    wxString label;
    wxBitmap bitmap;
    wxBitmap disabledBitmap; // made from the icon when none is given
    wxBitmap hoverBitmap; // kept, not drawn
    wxString shortHelp; // the tooltip, also the item's text in the overflow menu
    wxString longHelp;
    wxSizerItem* sizerItem = nullptr; // the item's place in the last layout, null when it has none
    wxSize minSize = wxSize(-1, -1); // used by ITEM_CONTROL items
    int spacerPixels = 0; // width of a fixed ITEM_SPACER
    int id = -1;
    int kind = wxITEM_NORMAL;
    uint32_t state = 0;
    int proportion = 0; // stretch factor of ITEM_CONTROL and ITEM_SPACER items
    bool active = true;
    bool dropDown = false; // the item has a drop-down arrow part
    bool sticky = false; // drawn with its hover background at all times
    wxUIntPtr userData = 0; // the main toolbar keeps the icon's resource number here

    bool IsEnabled() const { return (state & STATE_DISABLED) == 0; }
    bool IsChecked() const { return (state & STATE_CHECKED) != 0; }
    // The icon variant an update-UI handler last set; 0 is the icon given when it was added.
    int GetIconVariant() const { return int(state >> 16); }
};

// The toolbar's notifications: a drop-down part pressed, the overflow button clicked, right and
// middle clicks on items and the start of an item drag. Allowed unless vetoed.
class PaneToolBarEvent : public wxNotifyEvent {
public:
    PaneToolBarEvent(wxEventType type = wxEVT_NULL, int id = 0)
        : wxNotifyEvent(type, id)
    {
    }
    wxEvent* Clone() const override { return new PaneToolBarEvent(*this); }

    bool IsDropDownClicked() const { return m_dropDownClicked; }
    void SetDropDownClicked(bool clicked) { m_dropDownClicked = clicked; }
    wxPoint GetClickPoint() const { return m_clickPoint; }
    void SetClickPoint(const wxPoint& point) { m_clickPoint = point; }
    wxRect GetItemRect() const { return m_itemRect; }
    void SetItemRect(const wxRect& rect) { m_itemRect = rect; }
    int GetToolId() const { return m_toolId; }
    void SetToolId(int id) { m_toolId = id; }

private:
    bool m_dropDownClicked = false;
    wxPoint m_clickPoint = wxPoint(-1, -1);
    wxRect m_itemRect = wxRect(-1, -1, 0, 0);
    int m_toolId = -1;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(PaneToolBarEvent);
};

wxDECLARE_EVENT(PANE_TOOLBAR_EVT_TOOL_DROPDOWN, PaneToolBarEvent);
wxDECLARE_EVENT(PANE_TOOLBAR_EVT_OVERFLOW_CLICK, PaneToolBarEvent);
wxDECLARE_EVENT(PANE_TOOLBAR_EVT_RIGHT_CLICK, PaneToolBarEvent);
wxDECLARE_EVENT(PANE_TOOLBAR_EVT_MIDDLE_CLICK, PaneToolBarEvent);
wxDECLARE_EVENT(PANE_TOOLBAR_EVT_BEGIN_DRAG, PaneToolBarEvent);

// Pushed onto a window while a pop-up menu is shown: it takes the chosen menu command, so that
// the command comes back to the code that showed the menu instead of reaching the handlers.
class ToolbarCommandCapture : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent& event) override;
    int GetCommandId() const { return m_commandId; }

private:
    int m_commandId = 0;
};

class PaneToolBar : public wxControl {
public:
    PaneToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = 0);
    ~PaneToolBar() override;

    // Appends an item; nothing is laid out until Realize.
    void AddTool(int id, const wxString& label, const wxBitmap& bitmap,
        const wxBitmap& disabledBitmap = wxNullBitmap, int kind = wxITEM_NORMAL,
        const wxString& shortHelp = wxEmptyString, const wxString& longHelp = wxEmptyString,
        wxUIntPtr userData = 0);
    void AddSeparator();
    // Deletes the first item with the id and lays out again; false for -1 or an unknown id.
    bool DeleteTool(int id);
    bool Realize();

    void SetToolBitmapSize(const wxSize& size);
    // The tooltip text without its '&' marks and accelerator.
    void SetToolShortHelp(int id, const wxString& text);
    // Checks or unchecks a check item; unchecking also clears its hover and pressed states.
    void ToggleTool(int id, bool checked);
    // Takes the art (null allowed) and deletes the previous one.
    void SetArtProvider(PaneToolBarArt* art);
    PaneToolBarArt* GetArtProvider() const { return m_art; }

    // The first item with the id, or null.
    PaneToolBarItem* FindTool(int id) const;
    size_t GetToolCount() const { return m_items.size(); }
    PaneToolBarItem* GetToolByIndex(size_t index) const
    {
        return index < m_items.size() ? m_items[index].get() : nullptr;
    }

    void SetWindowStyleFlag(long style) override;
    bool SetFont(const wxFont& font) override;
    bool AcceptsFocus() const override { return false; }

    virtual bool SimulateClick(int index);
    // Called after each item is painted, for subclasses that draw over their items.
    virtual void OnCustomRender(wxDC& dc, const PaneToolBarItem& item, const wxRect& rect);

    PaneToolBarItem* FindToolByPosition(int x, int y) const;
    // The same with every item but the last widened by the packing, so tooltips have no gaps.
    PaneToolBarItem* FindToolByPositionWithPacking(int x, int y) const;
    // Whether the item's rectangle ends before the overflow button (or the client edge).
    bool GetToolFitsByIndex(int index) const;
    wxRect GetOverflowRect() const;
    int GetOverflowState() const { return m_overflowState; }
    wxSize GetAbsoluteMinSize() const { return m_absoluteMinSize; }

    void SetHoverItem(PaneToolBarItem* item);
    void SetPressedItem(PaneToolBarItem* item);
    void RefreshOverflowState();
    // Asks the update-UI handlers for every item's enabled, checked and icon state.
    void DoIdleUpdate();
    bool SendToolClick(PaneToolBarItem* item, int modifiers);

protected:
    PaneToolBar() = default;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    int FindIndex(const PaneToolBarItem* item) const;
    wxRect GetItemRect(const PaneToolBarItem& item) const;
    // Hides or shows the stretching items for the client size and lays the sizer out over it.
    void LayoutToClientSize();
    void LayOutSizer(const wxSize& client);
    bool SendToolBarEvent(PaneToolBarEvent& event);

    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnMiddleUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    std::vector<std::unique_ptr<PaneToolBarItem>> m_items;
    PaneToolBarArt* m_art = nullptr;
    wxSizer* m_sizer = nullptr;
    PaneToolBarItem* m_actionItem = nullptr;
    PaneToolBarItem* m_tipItem = nullptr;
    wxSizerItem* m_overflowSizerItem = nullptr;
    wxSize m_absoluteMinSize;
    wxPoint m_actionPosition = wxPoint(-1, -1);
    int m_leftPadding = 5;
    int m_rightPadding = 5;
    int m_topPadding = 2;
    int m_bottomPadding = 2;
    int m_toolPacking = 2;
    int m_toolBorderPadding = 2;
    int m_textOrientation = 3; // 1 labels right of the icon, 3 below it
    int m_overflowState = 0; // 0 normal, 2 hover, 4 pressed
    bool m_dragging = false;
    bool m_overflowVisible = false;
    long m_style = 0;
    int m_idleCount = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(PaneToolBar);
    wxDECLARE_EVENT_TABLE();
};
