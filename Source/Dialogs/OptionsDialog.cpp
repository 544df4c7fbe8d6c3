// The preferences dialog: its pages, the controls the main window reads back, OK and Cancel, and
// the list of interface languages the resources folder offers.
#include "Dialogs/OptionsDialog.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Data/Config.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <set>

namespace {

// The language folders of the resources folder that hold the program's catalogue.
std::unique_ptr<std::set<wxString>>& LanguageList()
{
    static std::unique_ptr<std::set<wxString>> list;
    return list;
}

const std::set<wxString>& GetLanguageList()
{
    std::unique_ptr<std::set<wxString>>& list = LanguageList();
    if (list)
        return *list;
    list = std::make_unique<std::set<wxString>>();
    const wxString folder = ResourcesFolder();
    if (!wxDir::Exists(folder))
        return *list;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        if (wxFileName::FileExists(folder + "/" + name + "/LC_MESSAGES/Quillstone.mo"))
            list->insert(name);
    }
    return *list;
}

// The rates offered for new sessions.
constexpr int kRates[] = { 44100, 48000 };

bool IsEngineProcessing()
{
    AudioEngine* engine = AudioEngine::Get();
    return engine && engine->HasTrackStreams();
}

wxSizer* PageSizer(wxWindow* page, wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxALL | wxEXPAND, 10);
    page->SetSizer(outer);
    return outer;
}

} // namespace

OptionsDialog::OptionsDialog(wxWindow* parent, int defaultSampleRate, int currentSampleRate, int page)
    : m_currentSampleRate(currentSampleRate)
    , m_defaultSampleRate(defaultSampleRate)
{
    Create(parent, wxID_ANY, _("Preferences"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog");
    wxBookCtrlBase* book = GetBookCtrl();
    book->AddPage(CreateAudioPage(book), _("Audio"), page == 0);
    book->AddPage(CreateInterfacePage(book), _("Interface"), page != 0);
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog(wxBOTH);
    Bind(wxEVT_BUTTON, &OptionsDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &OptionsDialog::OnCancel, this, wxID_CANCEL);
}

wxWindow* OptionsDialog::CreateAudioPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    wxArrayString rates;
    for (int rate : kRates)
        rates.Add(wxString::Format(_("%d Hz"), rate));
    grid->Add(new wxStaticText(page, wxID_STATIC, _("Default sample rate:")), 0, wxALIGN_CENTER_VERTICAL);
    m_rateChoice = new wxChoice(page, kDefaultRateId, wxDefaultPosition, wxDefaultSize, rates);
    for (size_t i = 0; i < std::size(kRates); ++i)
        if (kRates[i] == m_defaultSampleRate)
            m_rateChoice->SetSelection(int(i));
    // The rate of a running stream cannot change under it.
    m_rateChoice->Enable(!IsEngineProcessing());
    grid->Add(m_rateChoice);
    grid->Add(new wxStaticText(page, wxID_STATIC, _("Current sample rate:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(page, wxID_STATIC, wxString::Format(_("%d Hz"), m_currentSampleRate)));
    PageSizer(page, grid);
    return page;
}

wxWindow* OptionsDialog::CreateInterfacePage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_oneKeyEditBox = new wxCheckBox(page, kOneKeyEditId, _("One key edit commands"));
    m_autoTrackHeightBox = new wxCheckBox(page, kAutoTrackHeightId, _("Automatic track height"));
    m_networkBox = new wxCheckBox(page, kNetworkId, _("Enable network communication"));
    for (wxCheckBox* box : { m_oneKeyEditBox, m_autoTrackHeightBox, m_networkBox })
        column->Add(box, 0, wxBOTTOM, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_STATIC, _("Pre-roll time (ms.):")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_preRollText = new wxTextCtrl(page, kPreRollId, wxString::Format("%d", PreRollTime()));
    row->Add(m_preRollText);
    column->Add(row, 0, wxTOP, 4);
    PageSizer(page, column);
    return page;
}

void OptionsDialog::InitCheckBoxes()
{
    m_oneKeyEditBox->SetValue(m_oneKeyEdit);
    m_autoTrackHeightBox->SetValue(AutoTrackHeight());
    m_networkBox->SetValue(m_network);
}

void OptionsDialog::OnOK(wxCommandEvent& event)
{
    long rate = 0;
    const wxString rateText = m_rateChoice->GetStringSelection();
    if (rateText.BeforeFirst(' ').ToLong(&rate) && rate > 0)
        m_defaultSampleRate = int(rate);
    m_oneKeyEdit = m_oneKeyEditBox->GetValue();
    m_network = m_networkBox->GetValue();

    long preRoll = 0;
    PreRollTime() = m_preRollText->GetValue().Trim(true).Trim(false).ToLong(&preRoll) ? ValidPreRollTime(preRoll) : 3000;

    if (m_autoTrackHeightBox->GetValue() != AutoTrackHeight()) {
        m_trackHeightChanged = true;
        AutoTrackHeight() = m_autoTrackHeightBox->GetValue();
        if (N::Config* settings = N::Config::Get(true)) {
            if (N::Element* group = settings->GetGroup(UString("Interface"), UString("Defaults"))) {
                group->SetValue(UString("AutoTrackHeight"), N::GetBoolean(AutoTrackHeight()));
                settings->SetModified();
            }
        }
    }
    event.Skip();
}

void OptionsDialog::OnCancel(wxCommandEvent& event)
{
    event.Skip();
}

bool OptionsDialog::IsLanguageAvailable(int language)
{
    if (language == wxLANGUAGE_DEFAULT)
        return true;
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
    if (!info || info->CanonicalName.empty())
        return false;
    const wxString name = info->CanonicalName.BeforeFirst('_');
    if (name == "en")
        return true;
    return GetLanguageList().count(name) != 0;
}

void OptionsDialog::ForgetLanguageList()
{
    LanguageList().reset();
}
