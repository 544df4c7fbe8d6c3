// PaneManager arranges the panes of one window: the main window, or the single pane inside a
// floating frame. It sits first in the window's event-handler chain, keeps a description of
// every pane and a record of every dock, turns them into a tree of box sizers that fills the
// client area, and remembers each visible piece of the result (captions, sashes, buttons, ...) as
// a layout part, which is what it hit-tests and asks its art provider to draw.
//
// Callers change pane descriptions (GetPane, AddPane) and then call Update, the one operation
// that makes them take effect. The layout string (SavePerspective, LoadPerspective) records
// every pane's placement and every dock's size in one line of text.
#pragma once

#include "Docking/Manager/LayoutPart.h"
#include "Docking/PaneInfo.h"

#include <wx/event.h>
#include <wx/overlay.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <vector>

using PaneInfoArray = std::vector<PaneInfo*>;
using PaneDockArray = std::vector<PaneDock*>;

class PaneDockArt;
class PaneFloatingFrame;
class PaneManagerEvent;
class wxChildFocusEvent;
class wxDC;
class wxMiniFrame;
class wxSetCursorEvent;
class wxSizer;

class PaneManager : public wxEvtHandler {
public:
    enum Flags : unsigned {
        AllowFloating = 0x01,
        AllowActivePane = 0x02,
        TransparentDrag = 0x04,
        TransparentHint = 0x08,
        RectangleHint = 0x20,
        HintStyleFlags = 0x38, // a change of any of these rebuilds the hint window
    };

    // Mouse actions.
    enum Action { ActionNone = 0, ActionResize = 1, ActionClickButton = 2, ActionClickCaption = 3,
        ActionDragToolbar = 4, ActionDragFloatingPane = 5 };

    explicit PaneManager(wxWindow* managedWindow = nullptr, unsigned flags = 201);
    ~PaneManager() override;

    virtual PaneFloatingFrame* CreateFloatingFrame(wxWindow* parent, PaneInfo& pane);
    virtual PaneInfo& GetNullPane();

    void Attach(wxWindow* window);
    void UnInit();
    wxWindow* GetManagedWindow() const { return m_frame; }

    void SetFlags(unsigned flags);
    unsigned GetFlags() const { return m_flags; }

    // Deletes the art provider it replaces. A floating frame's manager never holds one of its
    // own: it asks the owner manager at every use, since the owner deletes any art it replaces.
    void SetArtProvider(PaneDockArt* art);
    PaneDockArt* GetArtProvider() const;

    // Panes and the layout string.
    PaneInfo& GetPane(const wxString& name);
    PaneInfoArray& GetAllPanes() { return m_panes; }
    bool AddPane(wxWindow* window, const PaneInfo& info);
    bool DetachPane(wxWindow* window);
    wxString SavePaneInfo(PaneInfo& pane);
    void LoadPaneInfo(wxString text, PaneInfo& pane);
    wxString SavePerspective();
    bool LoadPerspective(const wxString& layout, bool update = true);

    // Layout.
    void Update();
    wxSizer* BuildLayout(PaneInfoArray& panes, PaneDockArray& docks, LayoutPartArray& parts, bool spacerOnly);
    void AddDockToLayout(wxSizer* container, PaneDock& dock, LayoutPartArray& parts, bool spacerOnly);
    void AddPaneToLayout(wxSizer* container, PaneDock& dock, PaneInfo& pane, LayoutPartArray& parts,
        bool spacerOnly);
    void MeasureDockPanes(const PaneDock& dock, std::vector<int>& positions, std::vector<int>& sizes);
    static std::vector<PaneDock*> CollectDocks(PaneDockArray& docks, int direction, int layer, int row);
    static void DetachFromDocks(PaneDockArray& docks, PaneInfo& pane, PaneDock* except);
    void ApplyLayout();
    int GetDockOffset(const PaneInfo& pane);
    // Deep copies of docks and panes for trial layouts; the copied docks point at the copied
    // panes. The caller deletes the copies.
    static void CloneLayoutState(const PaneInfoArray& panes, const PaneDockArray& docks, PaneInfoArray& panesOut,
        PaneDockArray& docksOut);
    LayoutPart* HitTest(int x, int y);
    LayoutPart* FindPanePart(wxWindow* window);
    const LayoutPartArray& GetParts() const { return m_parts; }
    const PaneDockArray& GetDocks() const { return m_docks; }

    // Drawing. Repaint without a DC paints the managed window at once; RequestRepaint only
    // invalidates it (once until the next paint) and leaves the painting to the event loop.
    void Repaint(wxDC* dc = nullptr);
    void RequestRepaint();
    void Render(wxDC* dc);

    // Caption buttons, closing, maximizing and the active pane.
    void ClosePane(PaneInfo& pane);
    void CloseActivePane();
    void MaximizePane(PaneInfo& pane);
    void RestorePane(PaneInfo& pane);
    void RestoreMaximizedPane();
    bool HasMaximized() const { return m_hasMaximized; }
    void SetActivePane(PaneInfoArray& panes, wxWindow* window);
    wxWindow* GetActivePane() const;
    bool ActivateNextPane(bool backward);
    void DrawButtonState(LayoutPart* part, const wxMouseEvent& event);
    LayoutPart* GetHoverButton() const { return m_hoverButton; }
    int GetAction() const { return m_action; }

    // Dragging: sash resizing and where a dragged pane lands. ComputeDrop works on the docks and
    // panes it is given (the manager's own, or copies for a trial), with `point` in the managed
    // window's client coordinates and `offset` the grab offset inside the dragged pane.
    bool ApplyResize(wxMouseEvent& event);
    bool ComputeDrop(PaneDockArray& docks, PaneInfoArray& panes, PaneInfo& target, const wxPoint& point,
        const wxPoint& offset);
    virtual bool AcceptDrop(PaneInfo& target, const PaneInfo& result);
    static void ShiftPanePositions(PaneInfoArray& panes, int direction, int layer, int row, int position);
    static void ShiftDockRows(PaneInfoArray& panes, int direction, int layer, int row);
    static int MaxLayer(const PaneDockArray& docks, int direction);
    wxWindow* GetActionWindow() const { return m_actionWindow; }
    const wxPoint& GetActionOffset() const { return m_actionOffset; }

    // Floating frames and the hint window.
    void UpdateHintWindowConfig();
    wxMiniFrame* GetHintWindow() const { return m_hintWindow; }
    virtual void ShowHint(const wxRect& rect);
    virtual void HideHint();
    wxRect ComputeHintRect(wxWindow* paneWindow, const wxPoint& point, const wxPoint& offset);
    void UpdateHint(wxWindow* paneWindow, const wxPoint& point, const wxPoint& offset);
    int GetHintFadeAmount() const { return m_hintFadeAmount; }
    const wxRect& GetLastHintRect() const { return m_lastHintRect; }
    bool IsHintFadeTimerRunning() const { return m_hintFadeTimer.IsRunning(); }
    bool ShowFloatingFrames(bool show);
    void FloatingMoveStarted(wxWindow* window);
    void FloatingMoving(wxWindow* window, int direction);
    void FloatingMoved(wxWindow* window, int direction);
    void FloatingResized(wxWindow* window, const wxSize& size);
    void FloatingClosed(wxWindow* window, wxCloseEvent& event);
    void FloatingActivated(wxWindow* window);
    void BeginFloatingDrag(wxWindow* window, const wxPoint& offset);

    // Whether a screen point lies on a display; wxDisplay unless a program without a display
    // (the fuzz targets) replaces it.
    using PointOnDisplayFunction = bool (*)(const wxPoint& point);
    static void SetPointOnDisplayFunction(PointOnDisplayFunction function);

protected:
    // Sends an event through the managed window's handler chain, and to the manager alone when
    // the chain does not handle it; with chainOnly, only through the chain.
    bool SendEvent(PaneManagerEvent& event, bool chainOnly = false);

    void OnPaneButton(PaneManagerEvent& event);
    void OnRender(PaneManagerEvent& event);
    void OnFindManager(PaneManagerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnHintFadeTimer(wxTimerEvent& event);

private:
    friend class PaneFloatingFrame;

    static constexpr int kHintFadeTimerId = 102;

    int Metric(int id) const;
    PaneInfo* FindPane(wxWindow* window);
    void ClearLayoutState();
    // The layout pieces that refer to one pane: its parts, and its place in the docks.
    void ForgetPane(PaneInfo& pane);
    // Takes a docked or closed pane's window out of its floating frame and destroys the frame.
    void ReleaseFloatingFrame(PaneInfo& pane);
    void UpdateButtonHover(wxMouseEvent& event);
    void ClearHoverButton();
    void EndAction();
    // The layout part of a pane that drops are measured against: its border, else its content.
    LayoutPart* FindDropPart(const PaneInfo* pane);
    // The rectangle hint drawn over the managed window, without a hint window.
    void DrawRectangleHint(const wxRect& screenRect);
    bool IsOtherFrameDragged(const PaneInfo& pane) const;

    wxWindow* m_frame = nullptr;
    PaneDockArt* m_art = nullptr;
    PaneManager* m_artOwner = nullptr; // a floating frame's manager draws with its owner's art
    unsigned m_flags = 0;
    PaneInfoArray m_panes;
    PaneDockArray m_docks;
    LayoutPartArray m_parts;
    wxWindow* m_activeWindow = nullptr;
    wxWindow* m_mainWindow = nullptr;
    int m_action = ActionNone;
    wxPoint m_actionStart;
    wxPoint m_actionOffset;
    LayoutPart* m_actionPart = nullptr;
    wxWindow* m_actionWindow = nullptr;
    wxRect m_lastDockRect;
    LayoutPart* m_hoverButton = nullptr;
    wxRect m_lastHintRect;
    wxPoint m_lastMousePos;
    bool m_hasMaximized = false;
    double m_dockConstraintX = 0.3;
    double m_dockConstraintY = 0.3;
    wxMiniFrame* m_hintWindow = nullptr;
    wxTimer m_hintFadeTimer;
    uint8_t m_hintFadeAmount = 0;
    uint8_t m_hintFadeMax = 100;
    // Made at the first rectangle hint: the toolkit's overlay asks for the display when it is
    // made, and a manager also lives without one (layout strings read headless).
    std::unique_ptr<wxOverlay> m_hintOverlay;
    bool m_repaintPending = true;
    // While a paint renders: the box of its update region, in the parts' coordinates. Parts
    // outside it are clipped away whole and are not drawn. Empty outside a paint: all are.
    wxRect m_paintBox;
    std::vector<PaneFloatingFrame*> m_floatingFrames; // alive or waiting for deletion

    wxDECLARE_EVENT_TABLE();
};
