#include "Docking/PaneView.h"

#include "ObjectModel/Undo/UndoManager.h"
#include "Session/Tracks/Region.h"

#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>

int PaneView::s_nModifiedPanes = 0;
UndoHistory* PaneView::s_pSharedProcessor = nullptr;

wxBEGIN_EVENT_TABLE(PaneView, wxControl)
    EVT_UPDATE_UI(wxID_UNDO, PaneView::OnUpdateUndo)
    EVT_UPDATE_UI(wxID_REDO, PaneView::OnUpdateRedo)
    EVT_MENU(wxID_UNDO, PaneView::OnUndo)
    EVT_MENU(wxID_REDO, PaneView::OnRedo)
    EVT_KEY_DOWN(PaneView::OnKeyDown)
wxEND_EVENT_TABLE()

namespace {

UndoHistory* NewHistory()
{
    return new UndoHistory(-1);
}

// The unit of one of the program's own commands; null for any other command.
UndoUnit* GetWrappedUnit(wxCommand* command)
{
    auto* wrapper = dynamic_cast<CommandWrapper*>(command);
    if (!wrapper || wrapper->GetTag() != CommandWrapper::kTag)
        return nullptr;
    return wrapper->GetUnit();
}

// The command that Redo would run next.
wxCommand* GetNextCommand(wxCommandProcessor& history)
{
    wxCommand* current = history.GetCurrentCommand();
    if (!current)
        return nullptr;
    wxList::compatibility_iterator node = history.GetCommands().Find(current);
    if (!node || !node->GetNext())
        return nullptr;
    return static_cast<wxCommand*>(node->GetNext()->GetData());
}

} // namespace

PaneView::PaneView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxControl(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, "control"),
      m_pCommandProcessor(NewHistory())
{
}

PaneView::~PaneView()
{
    if (!m_bOwnProcessor)
        return;
    if (m_pCommandProcessor)
        m_pCommandProcessor->ClearCommands();
    // Only this pane's own share leaves the count: the other panes' unsaved changes stay counted.
    if (m_bCountModified && m_bModified)
        s_nModifiedPanes = std::max(s_nModifiedPanes, 1) - 1;
    m_bModified = false;
    if (s_pSharedProcessor == m_pCommandProcessor)
        s_pSharedProcessor = nullptr;
    delete m_pCommandProcessor;
}

wxCommandProcessor* PaneView::GetCommandProcessor(bool create)
{
    if (!m_pCommandProcessor && create) {
        m_pCommandProcessor = NewHistory();
        m_bOwnProcessor = true;
    }
    return m_pCommandProcessor;
}

void PaneView::ShareCommandProcessor()
{
    GetCommandProcessor(true);
    s_pSharedProcessor = m_pCommandProcessor;
}

wxCommandProcessor* PaneView::GetSharedCommandProcessor()
{
    return s_pSharedProcessor;
}

void PaneView::UseSharedCommandProcessor()
{
    // The pane leaves the count with its history, taking its own share along.
    if (m_bCountModified && m_bModified)
        s_nModifiedPanes = std::max(s_nModifiedPanes, 1) - 1;
    m_bModified = false;
    if (m_bOwnProcessor) {
        if (s_pSharedProcessor == m_pCommandProcessor)
            s_pSharedProcessor = nullptr;
        delete m_pCommandProcessor;
    }
    m_bCountModified = false;
    m_bOwnProcessor = false;
    m_pCommandProcessor = s_pSharedProcessor;
}

bool PaneView::IsModified()
{
    bool dirty = m_pCommandProcessor && m_pCommandProcessor->IsDirty();
    if (!m_bCountModified)
        return dirty;
    if (dirty && !m_bModified) {
        m_bModified = true;
        ++s_nModifiedPanes;
    } else if (!dirty && m_bModified) {
        m_bModified = false;
        s_nModifiedPanes = std::max(s_nModifiedPanes, 1) - 1;
    }
    return s_nModifiedPanes > 0;
}

void PaneView::ClearCommands()
{
    if (m_pCommandProcessor)
        m_pCommandProcessor->ClearCommands();
    m_bModified = false;
    if (m_bCountModified)
        s_nModifiedPanes = 0;
}

void PaneView::MarkAsSaved()
{
    if (m_pCommandProcessor)
        m_pCommandProcessor->MarkAsSaved();
    m_bModified = false;
    s_nModifiedPanes = 0;
}

int PaneView::GetModifiedPaneCount()
{
    return s_nModifiedPanes;
}

void PaneView::OnUndoRedo()
{
    if (m_bSessionBound)
        TranscriptsChanged() = true;
}

bool PaneView::OnGestureBegin(const wxPoint&)
{
    return false;
}

bool PaneView::OnGestureEnd()
{
    return false;
}

bool PaneView::OnPanGesture(const wxPoint&)
{
    return false;
}

bool PaneView::OnZoomGesture(const wxPoint&, double)
{
    return false;
}

void PaneView::OnUpdateUndo(wxUpdateUIEvent& event)
{
    wxCommandProcessor* history = GetCommandProcessor(true);
    if (!history)
        return;
    // A save elsewhere reset the count: this pane's changes count as saved from now on.
    if (m_bModified && m_bCountModified && s_nModifiedPanes == 0) {
        m_bModified = false;
        history->MarkAsSaved();
    }
    event.Enable(history->CanUndo());
    event.SetText(history->GetUndoMenuLabel());
    IsModified();
}

void PaneView::OnUpdateRedo(wxUpdateUIEvent& event)
{
    wxCommandProcessor* history = GetCommandProcessor(true);
    if (!history)
        return;
    event.Enable(history->CanRedo());
    event.SetText(history->GetRedoMenuLabel());
}

void PaneView::OnUndo(wxCommandEvent&)
{
    wxCommandProcessor* history = GetCommandProcessor(true);
    if (!history || !history->GetCurrentCommand())
        return;
    for (;;) {
        wxCommand* command = history->GetCurrentCommand();
        UndoUnit* unit = GetWrappedUnit(command);
        history->Undo();
        wxCommand* now = history->GetCurrentCommand();
        // A failed step leaves the history where it was: stop rather than try it again.
        if (now == command || !unit || !unit->IsJoined() || !now)
            break;
    }
    OnUndoRedo();
}

void PaneView::OnRedo(wxCommandEvent&)
{
    wxCommandProcessor* history = GetCommandProcessor(true);
    if (history) {
        for (;;) {
            wxCommand* before = history->GetCurrentCommand();
            history->Redo();
            wxCommand* current = history->GetCurrentCommand();
            if (!current || current == before)
                break;
            UndoUnit* next = GetWrappedUnit(GetNextCommand(*history));
            if (!next || !next->IsJoined())
                break;
        }
    }
    OnUndoRedo();
}

void PaneView::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB && event.ControlDown()) {
        // The top window moves the focus to the next pane (the previous one with Shift).
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (top && top != this)
            top->GetEventHandler()->ProcessEvent(event);
    }
    event.Skip();
}
