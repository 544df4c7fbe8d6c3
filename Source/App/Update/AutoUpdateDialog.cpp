#include "App/Update/AutoUpdateDialog.h"

#include "App/MainFrame/MainFrame.h"
#include "App/Update/UpdateState.h"
#include "App/Update/UpdateThread.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Config.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

constexpr int kTimerInterval = 500;
// How long the end of the program waits for a stopped worker: its request is cancelled, so it
// ends within a slice of the network layer unless the system holds it.
constexpr int kQuitWaitMs = 1000;

// The update service of the program's maker, and the key its packages are signed with (the DER
// public key, base64). Both are settings ("Update"/"Server", "Update"/"PublicKey") that these
// values stand in for while unset.
const char* const kDefaultServer = "https://www.quillstone.example";
const char* const kDefaultPublicKey = "MCowBQYDK2VwAyEA36zl1ftWBddeUmi1vV7fPvtbbo+6T5PPUB842w/Cx68=";

wxDateTime Now()
{
    return GetUpdateHooks().Now ? GetUpdateHooks().Now() : wxDateTime::Now();
}

wxString ReadSetting(N::Element* group, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(group, UString(key))).ToWxString();
}

void WriteSetting(N::Element* group, const char* key, const wxString& text)
{
    N::Property value { UString(text) };
    group->SetValue(UString(key), &value);
}

// The top window's event handler, for commands the module queues; null without one.
wxEvtHandler* TopWindowHandler()
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxWindow* top = app && app->IsGUI() ? wxTheApp->GetTopWindow() : nullptr;
    return top ? top->GetEventHandler() : nullptr;
}

} // namespace

UpdateHooks& GetUpdateHooks()
{
    static UpdateHooks hooks;
    return hooks;
}

// clang-format off
wxBEGIN_EVENT_TABLE(AutoUpdateDialog, wxDialog)
    EVT_BUTTON(wxID_OK, AutoUpdateDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, AutoUpdateDialog::OnCancel)
    EVT_RADIOBOX(AutoUpdateDialog::kModeId, AutoUpdateDialog::OnModeChanged)
    EVT_TIMER(AutoUpdateDialog::kTimerId, AutoUpdateDialog::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

AutoUpdateDialog::AutoUpdateDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Automatic Updates"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
          "dialog")
    , m_timer(this, kTimerId)
{
    LoadSettings();
    UpdateState& state = UpdateState::Get();
    const double scale = GetInterfaceScale();

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 1, wxEXPAND | wxALL, 10);

    box->Add(new wxStaticText(this, wxID_ANY, _("Current version:") + " " + GetProductVersion().ToWxString(),
                 wxDefaultPosition, wxSize(int(400 * scale), -1), 0, "staticText"),
        0, wxEXPAND | wxALL, 5);

    const wxString choices[] = { _("Manually"), _("Automatically") };
    m_mode = new wxRadioBox(this, kModeId, _("&Check for updates:"), wxDefaultPosition, wxDefaultSize, 2, choices, 0,
        wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
    m_mode->SetSelection(state.automatic ? 1 : 0);
    box->Add(m_mode, 0, wxEXPAND | wxALL, 5);
    box->AddSpacer(5);

    // A text a background check left stays; else the day of the last check of the current mode.
    if (state.GetStatusText().empty()) {
        const wxDateTime last = state.automatic ? state.GetLastCheck() : state.GetLastManualCheck();
        if (last.IsValid())
            state.SetStatusText(_("Last time checked:") + " " + FormatRelativeDate(last));
    }
    // The notes may run over several lines; the user reads them, never edits them.
    m_status = new TextEdit(this, kStatusId, state.GetStatusText(), wxDefaultPosition, wxDefaultSize,
        wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    box->Add(m_status, 0, wxEXPAND | wxALL, 5);

    m_gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(-1, int(10 * scale)), wxGA_HORIZONTAL,
        wxDefaultValidator, "gauge");
    box->Add(m_gauge, 0, wxEXPAND | wxALL, 3);
    m_gauge->Hide();

    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxTOP, 8);
    FindWindow(wxID_OK)->SetLabel(_("Check for update"));
    FindWindow(wxID_CANCEL)->SetLabel(_("Close"));

    SetSizer(top);
    UpdateButtons(true);
    Centre(wxBOTH);
    LoadDialogIcon(this);
}

AutoUpdateDialog::~AutoUpdateDialog()
{
    UpdateState::Get().busy = false;
    UpdateState::Get().StopRequests(false);
    m_timer.Stop();
    StoreCheckDates();
}

const char* AutoUpdateDialog::GetDefaultServer() { return kDefaultServer; }

const char* AutoUpdateDialog::GetDefaultPublicKey() { return kDefaultPublicKey; }

wxString AutoUpdateDialog::GetPackagePath() { return UpdateState::Get().GetPackagePath(); }

void AutoUpdateDialog::LoadSettings()
{
    UpdateState& state = UpdateState::Get();
    if (state.settingsLoaded.exchange(true))
        return;
    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->FindElement(UString("Update")) : nullptr;
    state.automatic = ReadSetting(group, "Mode") != "Manual";

    wxDateTime manual, last;
    if (!ParseDateYMD(manual, ReadSetting(group, "LastManual")))
        manual = wxDateTime();
    if (ParseDateYMD(last, ReadSetting(group, "LastCheck"))) {
        if (manual.IsValid() && manual > last)
            last = manual;
        // Whole days, counted in minutes first. A last check in the future is due as well: as an
        // unsigned count it is far above the limit.
        const long long milliseconds = (Now() - last).GetMilliseconds().GetValue();
        const long long days = milliseconds / 60000 / 1440;
        if (milliseconds < 0 || static_cast<unsigned long long>(days) > 3)
            state.checkDue = true;
    } else {
        last = manual;
        state.checkDue = true;
    }
    state.SetLastManualCheck(manual);
    state.SetLastCheck(last);
}

void AutoUpdateDialog::CaptureSettings()
{
    UpdateState::Settings settings;
    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->FindElement(UString("Update")) : nullptr;
    settings.server = ReadSetting(group, "Server");
    if (settings.server.empty())
        settings.server = kDefaultServer;
    settings.publicKey = ReadSetting(group, "PublicKey");
    if (settings.publicKey.empty())
        settings.publicKey = kDefaultPublicKey;
    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    settings.language = preferences.Read("Language", wxString());
    UpdateState::Get().SetSettings(settings);
}

void AutoUpdateDialog::StoreCheckDates()
{
    UpdateState& state = UpdateState::Get();
    bool manual = false;
    if (!state.TakeDatesToStore(manual))
        return;
    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->GetGroup(UString("Update"), UString()) : nullptr;
    if (!group)
        return;
    if (manual)
        WriteSetting(group, "LastManual", FormatDateYMD(state.GetLastManualCheck()));
    WriteSetting(group, "LastCheck", FormatDateYMD(state.GetLastCheck()));
    // Written by the housekeeping timer or at exit.
    config->SetModified();
}

bool AutoUpdateDialog::IsCheckDue(int mode)
{
    UpdateState& state = UpdateState::Get();
    StoreCheckDates();
    if (mode >= 0) {
        CaptureSettings();
        if (UpdateThread::Start(mode))
            return true;
        state.busy = false;
        return false;
    }
    LoadSettings();
    if (state.automatic && state.updateFound) {
        // Kept for a later poll while the user is busy with a dialog or a progress run.
        if (ModalDialogMarker::Get() || IsProgressActive())
            return true;
        state.updateFound = false;
        if (wxEvtHandler* handler = TopWindowHandler()) {
            wxCommandEvent command(wxEVT_MENU, MainFrame::kUpdateCheckId);
            handler->AddPendingEvent(command);
        }
        return true;
    }
    // Worked out once per run and cleared here: at most one background check per run.
    if (state.checkDue.exchange(false)) {
        CaptureSettings();
        UpdateThread::Start(-1);
        return true;
    }
    return false;
}

void AutoUpdateDialog::InstallOnQuit()
{
    UpdateThread::Join(true, kQuitWaitMs);
    StoreCheckDates();
    if (!GetPackagePath().empty())
        InstallUpdate();
}

void AutoUpdateDialog::UpdateButtons(bool enable)
{
    wxWindow* ok = FindWindow(wxID_OK);
    wxWindow* cancel = FindWindow(wxID_CANCEL);
    // While the work runs the keys go to Cancel (Escape and Return stop it), not to the status
    // field the focus would fall to; afterwards back to the next step.
    if (!enable && FindFocus() == ok)
        cancel->SetFocus();
    ok->Enable(enable);
    if (enable && FindFocus() == cancel)
        ok->SetFocus();
    if (enable) {
        cancel->SetLabel(_("Close"));
        const UpdateState& state = UpdateState::Get();
        // The label says what the button does next: after a refused package that is a new check.
        if (!state.GetPackagePath().empty())
            ok->SetLabel(_("Exit and update"));
        else if (!state.GetUpdateUri().empty())
            ok->SetLabel(_("Download update"));
        else
            ok->SetLabel(_("Check for update"));
    }
    Layout();
    GetSizer()->Fit(this);
    Refresh();
}

bool AutoUpdateDialog::Update(int value, const wxString& text)
{
    if (!text.empty()) {
        m_status->SetValue(text);
        Layout();
    }
    m_gauge->SetValue(std::clamp(value, 0, 1000));
    return UpdateState::Get().busy;
}

void AutoUpdateDialog::Finish()
{
    m_status->SetValue(UpdateState::Get().busy ? _("Done.") : _("Cancelled"));
    FindWindow(wxID_CANCEL)->SetLabel(_("Close"));
}

void AutoUpdateDialog::CloseByForce(void* dialog)
{
    auto* self = static_cast<AutoUpdateDialog*>(dialog);
    UpdateState::Get().busy = false;
    UpdateState::Get().StopRequests(false);
    self->m_timer.Stop();
    if (self->IsModal())
        self->EndModal(wxID_CANCEL);
}

void AutoUpdateDialog::OnOK(wxCommandEvent& event)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    UpdateState& state = UpdateState::Get();
    if (!state.GetPackagePath().empty()) {
        // Exit and update: the package is installed when the main window goes.
        if (wxEvtHandler* handler = TopWindowHandler()) {
            wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
            handler->AddPendingEvent(exit);
        }
        event.Skip();
        return;
    }
    FindWindow(wxID_CANCEL)->SetLabel(_("Cancel"));
    state.progress = 0;
    state.busy = true;
    wxString message = _("Checking update...");
    int mode = 0;
    if (!state.GetUpdateUri().empty()) {
        message = _("Downloading update...");
        m_gauge->Show();
        mode = 1;
    }
    Update(0, message);
    UpdateButtons(false);
    IsCheckDue(mode);
    m_timer.Start(kTimerInterval);
}

void AutoUpdateDialog::OnCancel(wxCommandEvent& event)
{
    UpdateState& state = UpdateState::Get();
    if (!state.busy) {
        event.Skip();
        return;
    }
    // The first press only stops the work, its transfer at once; the dialog stays for the next.
    state.busy = false;
    state.StopRequests(false);
    m_status->SetValue(_("Cancelled"));
    UpdateButtons(true);
}

void AutoUpdateDialog::OnModeChanged(wxCommandEvent&)
{
    UpdateState& state = UpdateState::Get();
    state.automatic = m_mode->GetSelection() > 0;
    N::Config* config = N::Config::Get(true);
    if (N::Element* group = config ? config->GetGroup(UString("Update"), UString()) : nullptr) {
        WriteSetting(group, "Mode", state.automatic ? "Auto" : "Manual");
        config->SetModified();
    }
}

void AutoUpdateDialog::OnTimer(wxTimerEvent&)
{
    StoreCheckDates();
    UpdateState& state = UpdateState::Get();
    Update(state.progress, state.GetStatusText());
    if (!state.busy) {
        m_timer.Stop();
        UpdateButtons(true);
    }
}
