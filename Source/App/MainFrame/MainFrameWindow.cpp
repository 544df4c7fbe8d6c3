// The main window's remaining commands: the Preferences dialog and what the frame does with its
// answers, the Window menu (minimise, zoom, restore, close the active pane, reset the layout),
// the two keys that drive the transport bar, and Help > Contents.
#include "App/MainFrame/MainFrame.h"

#include "Dialogs/OptionsDialog.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Question.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/ToolView.h"
#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/fileconf.h>
#include <wx/translation.h>
#include <wx/utils.h>

namespace {

// The product's own web site, where the online guides are.
constexpr const char* kDefaultHelpHost = "www.quillstone.app";

// A host name (with an optional port) as it may stand in a URL.
bool IsPlainHost(const wxString& host)
{
    if (host.empty())
        return false;
    for (wxUniChar c : host)
        if (!(c.IsAscii() && (isalnum(int(c.GetValue())) || c == '.' || c == '-' || c == ':')))
            return false;
    return true;
}

} // namespace

wxString MainFrame::GetHelpContentsUrl()
{
    N::Config* config = N::Config::Get(true);
    N::Element* defaults = config ? config->FindElement(UString("Interface"), UString("Defaults")) : nullptr;
    wxString host = N::Property::ToString(N::Element::GetValue(defaults, UString("HelpHost"))).ToWxString();
    host.Trim(true).Trim(false);
    if (!IsPlainHost(host))
        host = kDefaultHelpHost;
    return "https://" + host + "/support" + "/guides";
}

void MainFrame::OnPreferences(wxCommandEvent& event)
{
    // The dialog lists the devices of the engine.
    if (!AudioEngine::Get())
        RestartAudio();
    const int defaultRate = Session::GetDefaultSampleRate();
    Session* session = Session::GetCurrent();
    // The toolkit gives a plain menu item's event -1, which asks for no particular page.
    OptionsDialog dialog(this, defaultRate, session->GetSampleRate(), event.GetInt() > 0 ? event.GetInt() : 0);
    dialog.m_oneKeyEdit = OneKeyEdit();
    dialog.m_network = SynchronizationEnabled();
    dialog.InitCheckBoxes();
    int result;
    {
        ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
        result = dialog.ShowModal();
    }
    if (result != wxID_OK)
        return;

    OneKeyEdit() = dialog.m_oneKeyEdit;
    if (dialog.m_network != SynchronizationEnabled()) {
        SynchronizationEnabled() = dialog.m_network;
        SynchronizationHooks& hooks = GetSynchronizationHooks();
        if (m_synchronizationStarted) {
            m_synchronizationStarted = false;
            if (hooks.Stop)
                hooks.Stop();
        }
        if (SynchronizationEnabled() && hooks.Start) {
            m_synchronizationStarted = true;
            hooks.Start(this);
        }
    }
    {
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        preferences.Write("OneKeyEdit", OneKeyEdit());
        preferences.Write("PreRoll", long(PreRollTime()));
        preferences.Write("Synchronization", SynchronizationEnabled());
    }
    if (dialog.GetDefaultSampleRate() != defaultRate) {
        Session::SetDefaultSampleRate(dialog.GetDefaultSampleRate());
        if (Session::GetDefaultSampleRate() != session->GetSampleRate()
            && AskQuestion(_("Do you want to create a new session with the chosen sample rate now?"), "Quillstone",
                   wxYES_NO | wxCANCEL | wxICON_QUESTION, this)
                == wxYES) {
            // Id 0: from the defaults, the clip library emptied as the rates differ.
            wxCommandEvent newSession(wxEVT_MENU, 0);
            OnNewSession(newSession);
        }
    }
    if (m_view)
        m_view->ApplyTrackHeight(dialog.m_trackHeightChanged);
    // The New menu's labels are translated.
    if (dialog.m_languageChanged)
        BuildNewMenu();
}

void MainFrame::OnMinimize(wxCommandEvent&)
{
    Iconize(true);
}

void MainFrame::OnZoomWindow(wxCommandEvent&)
{
    Iconize(false);
    Maximize(true);
}

void MainFrame::OnRestoreWindow(wxCommandEvent&)
{
    Iconize(false);
}

void MainFrame::OnUpdateWindowMenu(wxUpdateUIEvent& event)
{
    event.Enable(!IsIconized());
}

void MainFrame::OnCloseActivePane(wxCommandEvent&)
{
    m_paneManager.CloseActivePane();
}

void MainFrame::OnResetLayout(wxCommandEvent&)
{
    m_paneManager.LoadPerspective(m_defaultLayout, true);
}

void MainFrame::OnToolViewKey(wxCommandEvent& event)
{
    if (!m_transportView || !m_paneManager.GetPane("Transport").window
        || (m_paneManager.GetPane("Transport").state & PaneInfo::Hidden) || !m_transportView->IsShown())
        return;
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = event.GetId() == kTransportKeyG ? 'G' : 'M';
    key.m_uniChar = wxChar(key.m_keyCode);
    key.SetEventObject(m_transportView);
    m_transportView->GetEventHandler()->ProcessEvent(key);
}

void MainFrame::OnHelpContents(wxCommandEvent&)
{
    wxLaunchDefaultBrowser(GetHelpContentsUrl(), 0);
}
