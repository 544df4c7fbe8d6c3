// The panes the main window makes only when they are first needed, by name: when the pane
// manager lays out a visible pane that has no window (a stored layout names it) and when the View
// menu shows it. They are all destroyed when closed and made again at their next showing; the
// floating ones open 20 pixels further along at each making. The View menu's pane commands show,
// bring forward or toggle these and the start-up panes.
#include "App/MainFrame/MainFrame.h"

#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneManagerEvent.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Text/TextUtils.h"
#include "Panes/Chapters/ChaptersView.h"
#include "Panes/Colour/ColourView.h"
#include "Panes/Library/FavoritesView.h"
#include "Panes/Library/SoundsView.h"
#include "Panes/Monitor/ClockView.h"
#include "Panes/Monitor/SystemView.h"
#include "Panes/Video/VideoView.h"
#include "Transcription/Manuscript/Manuscript.h"

#include <wx/translation.h>

namespace {

const wxPoint kUnplaced(-32768, -32768);

// The View menu's pane commands from 6147 on: the pane each addresses and its menu label, from
// which the caption is made.
struct PaneCommand {
    const char* name;
    const char* label;
};
constexpr int kFirstPaneCommand = 6147;
constexpr int kFirstToggledCommand = 6154;
constexpr PaneCommand kPaneCommands[] = {
    { "Clipboard", "&Clipboard\tCtrl+Alt+C" },
    { "Markers", "Mar&kers\tCtrl+Alt+M" },
    { "Favorites", "&Favorites\tCtrl+Alt+F" },
    { "Chapters", "C&hapters\tCtrl+Alt+H" },
    { "Manuscript", "&Manuscript\tCtrl+Alt+S" },
    { "Video", "&Video\tCtrl+Alt+V" },
    { "Sounds", "&Sounds\tCtrl+Alt+U" },
    { "Toolbar", "T&ools" },
    { "Transport", "&Transport" },
    { "Clock", "&Clock" },
    { "Colours", "Co&lours" },
    { "System", "&System Monitor" },
};

const PaneCommand* FindPaneCommand(int id)
{
    const int index = id - kFirstPaneCommand;
    return index >= 0 && index < int(std::size(kPaneCommands)) ? &kPaneCommands[index] : nullptr;
}

wxString Caption(const char* label)
{
    return StripMenuLabel(wxGetTranslation(label));
}

} // namespace

void MainFrame::OnCreatePaneEvent(PaneManagerEvent& event)
{
    if (PaneInfo* pane = event.GetPane())
        OnCreatePane(*pane, false);
}

void MainFrame::OnCreatePane(const PaneInfo& request, bool replaceClosed)
{
    const double s = GetInterfaceScale();
    const wxString& name = request.name;
    wxWindow* window = nullptr;
    PaneInfo info;
    info.name = name;
    auto docked = [&](int direction, int layer, int row, const char* label) {
        info.direction = direction;
        info.layer = layer;
        info.row = row;
        info.state |= PaneInfo::DestroyOnClose;
        info.caption = Caption(label);
    };
    auto floating = [&](const char* label) {
        info.state |= PaneInfo::DestroyOnClose | PaneInfo::Floating;
        info.floating_position = GetNextFloatingPosition();
        info.caption = Caption(label);
    };
    if (name == "Favorites") {
        window = new FavoritesView(this, wxSize(int(200 * s), int(300 * s)));
        docked(PaneDirectionRight, 1, 0, "&Favorites\tCtrl+Alt+F");
    } else if (name == "Clock") {
        window = new ClockView(this, wxID_ANY, kUnplaced, wxSize(160, 160), 0);
        floating("&Clock");
    } else if (name == "Chapters") {
        window = new ChaptersView(this, wxID_ANY, kUnplaced, wxSize(200, 600), wxBORDER_NONE);
        docked(PaneDirectionCentre, 0, 2, "C&hapters\tCtrl+Alt+H");
    } else if (name == "Colours") {
        window = new ColourView(this, wxSize(200, 70));
        docked(PaneDirectionRight, 1, 0, "Co&lours");
    } else if (name == "System") {
        window = new SystemView(this, wxID_ANY, kUnplaced, wxSize(200, 200));
        floating("&System Monitor");
    } else if (name == "Manuscript") {
        window = new Manuscript(this, wxSize(int(600 * s), int(300 * s)));
        docked(PaneDirectionBottom, 0, 1, "&Manuscript\tCtrl+Alt+S");
    } else if (name == "Video") {
        window = new VideoView(this, wxID_ANY, kUnplaced, wxSize(int(400 * s), int(300 * s)), 0);
        floating("&Video\tCtrl+Alt+V");
    } else if (name == "Sounds") {
        window = new SoundsView(this, wxSize(int(200 * s), int(300 * s)));
        floating("&Sounds\tCtrl+Alt+U");
    } else {
        return;
    }
    // A pane the user closed keeps only its name: it opens again as a new one. A stored layout's
    // place for a pane it shows is kept.
    PaneInfo& existing = m_paneManager.GetPane(name);
    if (replaceClosed && !existing.name.empty() && !existing.window)
        existing = info;
    m_paneManager.AddPane(window, info);
}

void MainFrame::OnTogglePane(wxCommandEvent& event)
{
    const PaneCommand* command = FindPaneCommand(event.GetId());
    if (!command)
        return;
    PaneInfo& pane = m_paneManager.GetPane(command->name);
    if (pane.name.empty() || (!pane.window && (pane.state & PaneInfo::DestroyOnClose))) {
        PaneInfo request;
        request.name = command->name;
        OnCreatePane(request, true);
        m_paneManager.Update();
        return;
    }
    pane.caption = Caption(command->label);
    const bool toggled = event.GetId() >= kFirstToggledCommand;
    if (pane.state & PaneInfo::Hidden)
        pane.state &= ~PaneInfo::Hidden;
    else if (toggled)
        pane.state |= PaneInfo::Hidden;
    // The update may have made the pane again: it is looked up by its name afterwards.
    m_paneManager.Update();
    if (toggled || event.GetExtraLong() == 1)
        return;
    PaneInfo& shown = m_paneManager.GetPane(command->name);
    if (!shown.window)
        return;
    if (shown.frame)
        shown.frame->Raise();
    shown.window->SetFocus();
}

void MainFrame::OnUpdateTogglePane(wxUpdateUIEvent& event)
{
    const PaneCommand* command = FindPaneCommand(event.GetId());
    if (!command)
        return;
    const PaneInfo& pane = m_paneManager.GetPane(command->name);
    event.Check(!pane.name.empty() && !(pane.state & PaneInfo::Hidden));
}
