// The preferences dialog: its three pages, the channel pairs that follow the device choices,
// the temporary folder's chooser, OK's writes of every changed value, and the list of interface
// languages the resources folder offers.
#include "Dialogs/OptionsDialog.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Metadata/HiResChapters.h"
#include "Dialogs/StoredPreferences.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Transport/CommandCenter.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Question.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/ToolView.h"
#include "Platform/Appearance.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>
#include <set>

namespace {

// The language folders of the resources folder that hold the program's catalogue.
std::unique_ptr<std::set<wxString>>& LanguageList()
{
    // A null pointer means the folder has not been scanned yet; an empty set means it was scanned
    // and nothing was found. The pointer is handed out by reference so that ForgetLanguageList can
    // bring back the first state.
    static std::unique_ptr<std::set<wxString>> list;
    return list;
}

const std::set<wxString>& GetLanguageList()
{
    // The returned reference holds only until ForgetLanguageList runs, so callers should use it at
    // once and not keep it.
    std::unique_ptr<std::set<wxString>>& list = LanguageList();
    if (list)
        return *list;
    // The set is created before the folder is checked, so a missing folder is remembered as an
    // empty list and not looked for again on the next call.
    list = std::make_unique<std::set<wxString>>();
    const wxString folder = ResourcesFolder();
    if (!wxDir::Exists(folder))
        return *list;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        // A folder counts only with the program's own catalogue in it:
        // "de/LC_MESSAGES/Quillstone.mo" adds "de". This bare name is what IsLanguageAvailable
        // compares with.
        if (wxFileName::FileExists(folder + "/" + name + "/LC_MESSAGES/Quillstone.mo"))
            list->insert(name);
    }
    return *list;
}

// The interface languages the Language choice may offer, in its order.
constexpr int kLanguages[] = {
    wxLANGUAGE_ARABIC,
    wxLANGUAGE_ENGLISH,
    wxLANGUAGE_CZECH,
    wxLANGUAGE_DANISH,
    wxLANGUAGE_DUTCH,
    wxLANGUAGE_FINNISH,
    wxLANGUAGE_FRENCH,
    wxLANGUAGE_GERMAN,
    wxLANGUAGE_ITALIAN,
    wxLANGUAGE_SPANISH,
    wxLANGUAGE_SWEDISH,
};

// The rates offered for new sessions.
constexpr int kRates[] = { 44100, 48000 };

bool IsEngineProcessing()
{
    // While this is true, the device, channel and sample rate choices are locked, because open
    // streams depend on them. Without an engine nothing is running and the answer is false.
    AudioEngine* engine = AudioEngine::Get();
    return engine && engine->HasTrackStreams();
}

// The current devices and the lists offered, from the engine (the catalogue while there is none).
void GetDeviceNames(wxString& output, wxString& input, wxArrayString& outputs, wxArrayString& inputs)
{
    if (AudioEngine* engine = AudioEngine::Get()) {
        engine->GetDeviceNames(output, input, outputs, inputs);
        return;
    }
    // The catalogue works with the program's own string types, so its results are converted for
    // the wx controls. The two lists are appended to, which is why callers pass empty ones.
    UString out, in;
    UStringArray outNames, inNames;
    AudioDevices::Get().GetDeviceNames(out, in, outNames, inNames);
    output = out.ToWxString();
    input = in.ToWxString();
    for (size_t i = 0; i < outNames.GetCount(); ++i)
        outputs.push_back(outNames[i].ToWxString());
    for (size_t i = 0; i < inNames.GetCount(); ++i)
        inputs.push_back(inNames[i].ToWxString());
}

int InputChannelCount(const wxString& input)
{
    // In the catalogue calls of this dialog, direction 1 is playback and direction 2 is recording.
    AudioDevices& catalogue = AudioDevices::Get();
    return catalogue.GetChannelCount(catalogue.FindDevice(UString(input), 2), 2);
}

bool GetLoopPlayFlag()
{
    // The transport holds the flag once it exists, and the global value stands in before that.
    // OnOK writes to the same place this reads from, so the comparison there stays valid.
    CommandCenter* transport = CommandCenter::Get();
    return transport ? transport->GetLoopPlay() : LoopPlay().load();
}

bool GetRecPrerollFlag()
{
    // Follows the same rule as GetLoopPlayFlag: the transport first, the global value without one.
    CommandCenter* transport = CommandCenter::Get();
    return transport ? transport->GetRecPreroll() : RecPreroll();
}

wxSizer* PageSizer(wxWindow* page, wxSizer* content)
{
    // The page takes over the outer sizer, and with it the content, so neither is deleted by hand.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxALL | wxEXPAND, 10);
    page->SetSizer(outer);
    return outer;
}

wxStaticText* Label(wxWindow* page, const wxString& text)
{
    return new wxStaticText(page, wxID_STATIC, text);
}

// One value of a group of the program settings, which are then marked modified.
void StoreDefault(N::Config* settings, const char* group, const char* key, const N::Property* value)
{
    // Without settings, or without the group, nothing is stored and the caller is not told.
    // SetModified only marks the settings; this helper does not save them itself.
    if (!settings)
        return;
    if (N::Element* defaults = settings->GetGroup(UString(group), UString("Defaults"))) {
        defaults->SetValue(UString(key), value);
        settings->SetModified();
    }
}

void StoreDefault(N::Config* settings, const char* group, const char* key, int value)
{
    // The number is wrapped in a property that lives only for this call, then goes through the
    // overload above.
    N::Property number(value);
    StoreDefault(settings, group, key, &number);
}

void StoreDefault(N::Config* settings, const char* group, const char* key, const UString& text)
{
    N::Property value(text);
    StoreDefault(settings, group, key, &value);
}

} // namespace

// The device choices refill their channel lists as soon as the selection changes, while the values
// themselves are applied in OnOK.
wxBEGIN_EVENT_TABLE(OptionsDialog, wxPropertySheetDialog)
    EVT_BUTTON(wxID_OK, OptionsDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, OptionsDialog::OnCancel)
    EVT_BUTTON(OptionsDialog::kTempFolderButtonId, OptionsDialog::OnSelectTempFolder)
    EVT_CHOICE(OptionsDialog::kOutputDeviceId, OptionsDialog::FillOutputChannels)
    EVT_CHOICE(OptionsDialog::kInputDeviceId, OptionsDialog::FillInputChannels)
wxEND_EVENT_TABLE()

OptionsDialog::Hooks& OptionsDialog::GetHooks()
{
    // One set of hooks serves all instances of the dialog. OnOK tests a hook before calling it, so
    // it may be left unset.
    static Hooks hooks;
    return hooks;
}

// Page 0 opens on Audio and any other value on Interface; Advanced is never the first page shown.
// The two rates come from the caller: the default one can be edited, the current one is only
// displayed.
OptionsDialog::OptionsDialog(wxWindow* parent, int defaultSampleRate, int currentSampleRate, int page)
    : m_currentSampleRate(currentSampleRate)
    , m_defaultSampleRate(defaultSampleRate)
{
    // The base is built in two steps, so Create has to run before GetBookCtrl can supply the
    // parent for the pages.
    Create(parent, wxID_ANY, _("Preferences"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog");
    wxBookCtrlBase* book = GetBookCtrl();
    book->AddPage(CreateAudioPage(book), _("Audio"), page == 0);
    book->AddPage(CreateInterfacePage(book), _("Interface"), page != 0);
    book->AddPage(CreateAdvancedPage(book), _("Advanced"), false);
    CreateButtons(wxOK | wxCANCEL);
    // The layout comes after the pages and buttons are in place, because the dialog's size is
    // worked out from them.
    LayoutDialog(wxBOTH);
    LoadBackgroundTile(this);
}

wxWindow* OptionsDialog::CreateAudioPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    wxArrayString outputs, inputs;
    // The two device members keep the names in use at opening. OnOK compares the choices with them
    // to tell whether the user picked another device.
    GetDeviceNames(m_outputDevice, m_inputDevice, outputs, inputs);
    const bool processing = IsEngineProcessing();

    auto* devices = new wxFlexGridSizer(3, 6, 8);
    // This entry gives the channel choices a sensible width before the devices are known.
    // FillChannels replaces it with real pairs, or hides the choice.
    wxArrayString sizing;
    sizing.Add("XX-XX");
    devices->Add(Label(page, _("Playback:")), 0, wxALIGN_CENTER_VERTICAL);
    m_outputChoice = new wxChoice(page, kOutputDeviceId, wxDefaultPosition, wxDefaultSize, outputs);
    m_outputChoice->SetStringSelection(m_outputDevice);
    devices->Add(m_outputChoice, 1, wxEXPAND);
    m_outputChannelChoice = new wxChoice(page, kOutputChannelsId, wxDefaultPosition, wxDefaultSize, sizing);
    devices->Add(m_outputChannelChoice);
    devices->Add(Label(page, _("Record:")), 0, wxALIGN_CENTER_VERTICAL);
    m_inputChoice = new wxChoice(page, kInputDeviceId, wxDefaultPosition, wxDefaultSize, inputs);
    m_inputChoice->SetStringSelection(m_inputDevice);
    devices->Add(m_inputChoice, 1, wxEXPAND);
    m_inputChannelChoice = new wxChoice(page, kInputChannelsId, wxDefaultPosition, wxDefaultSize, sizing);
    devices->Add(m_inputChannelChoice);
    devices->AddGrowableCol(1);
    // A running stream keeps its devices; a single list entry that is in use offers no choice.
    m_outputChoice->Enable(!processing && !(outputs.size() == 1 && outputs[0] == m_outputDevice));
    m_inputChoice->Enable(!processing && !(inputs.size() == 1 && inputs[0] == m_inputDevice));
    m_outputChannelChoice->Enable(!processing);
    m_inputChannelChoice->Enable(!processing);
    column->Add(devices, 0, wxEXPAND | wxBOTTOM, 8);

    // Hidden while off, unless Shift is held as the dialog opens.
    if (RunAudioAlways().load() || wxGetKeyState(WXK_SHIFT)) {
        // The box exists only under this condition, so OnOK tests the pointer before it reads the
        // value.
        m_keepRunningBox = new wxCheckBox(page, kKeepAudioRunningId, _("Keep Audio Running"));
        m_keepRunningBox->SetValue(RunAudioAlways().load());
        column->Add(m_keepRunningBox, 0, wxBOTTOM, 8);
    }

    const wxString modes[] = { _("Auto"), _("Stereo"), _("Mono"), _("Left"), _("Right") };
    m_recordModeBox = new wxRadioBox(page, kRecordModeId, _("Record &Mode"), wxDefaultPosition, wxDefaultSize,
        int(std::size(modes)), modes, 1, wxRA_SPECIFY_ROWS);
    // The items sit one above the transport's record modes: mode -1 is item 0 (Auto), mode 0 is
    // item 1 (Stereo). An input with one channel stays on Auto, and so does a dialog opened
    // without a transport.
    int mode = 0;
    if (InputChannelCount(m_inputDevice) != 1) {
        CommandCenter* transport = CommandCenter::Get();
        mode = (transport ? transport->GetRecMode() : -1) + 1;
    }
    // A mode outside the five items is not selected, which keeps an invalid index away from the
    // radio box.
    if (mode >= 0 && mode < int(std::size(modes)))
        m_recordModeBox->SetSelection(mode);
    column->Add(m_recordModeBox, 0, wxEXPAND | wxBOTTOM, 8);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    const wxString bits[] = { _("16 bit"), _("24 bit"), _("32 bit") };
    grid->Add(Label(page, _("Default bit resolution:")), 0, wxALIGN_CENTER_VERTICAL);
    m_bitsChoice = new wxChoice(page, kBitResolutionId, wxDefaultPosition, wxDefaultSize, int(std::size(bits)), bits);
    // The two flags fold into one item: 24-bit off gives item 0, 24-bit on gives item 1, and
    // 32-bit on as well gives item 2. The 32-bit flag counts only together with the 24-bit one.
    m_bitsChoice->SetSelection(!IsDefault24Bit() ? 0 : Default32Bit() ? 2 : 1);
    grid->Add(m_bitsChoice);
    wxArrayString rates;
    for (int rate : kRates)
        rates.Add(wxString::Format(_("%d Hz"), rate));
    grid->Add(Label(page, _("Default sample rate:")), 0, wxALIGN_CENTER_VERTICAL);
    m_rateChoice = new wxChoice(page, kDefaultRateId, wxDefaultPosition, wxDefaultSize, rates);
    // A default rate that is not in the list leaves the choice without a selection, and OnOK then
    // keeps the rate as it was.
    for (size_t i = 0; i < std::size(kRates); ++i)
        if (kRates[i] == m_defaultSampleRate)
            m_rateChoice->SetSelection(int(i));
    // The rate of a running stream cannot change under it.
    m_rateChoice->Enable(!processing);
    grid->Add(m_rateChoice);
    grid->Add(Label(page, _("Current sample rate:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(Label(page, wxString::Format(_("%d Hz"), m_currentSampleRate)));
    column->Add(grid, 0, wxBOTTOM, 8);

    auto* folder = new wxBoxSizer(wxHORIZONTAL);
    folder->Add(Label(page, _("Temp. Folder:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The text field is read-only. Its content changes only through OnSelectTempFolder, which also
    // hands the new folder to the pool.
    AudioPool* pool = AudioPool::Get();
    m_tempFolderText = new wxTextCtrl(page, kTempFolderId, pool ? pool->GetAudioPath(false, nullptr) : wxString(),
        wxDefaultPosition, wxSize(320, -1), wxTE_READONLY);
    folder->Add(m_tempFolderText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    folder->Add(new wxButton(page, kTempFolderButtonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    column->Add(folder, 0, wxEXPAND);
    PageSizer(page, column);

    wxCommandEvent none;
    // Called directly to fill the pair lists for the first time; the handlers ignore the event.
    // Both need the channel choices, and the input one also sets the record mode box, so these
    // calls must follow the creation of all these controls.
    FillOutputChannels(none);
    FillInputChannels(none);
    // This comes after FillInputChannels, which may have enabled the box again.
    if (processing || InputChannelCount(m_inputDevice) == 1)
        m_recordModeBox->Disable();
    return page;
}

wxWindow* OptionsDialog::CreateInterfacePage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    const wxString themes[] = { _("Default"), _("Light"), _("Dark") };
    grid->Add(Label(page, _("UI Theme:")), 0, wxALIGN_CENTER_VERTICAL);
    m_themeChoice = new wxChoice(page, kThemeId, wxDefaultPosition, wxDefaultSize, int(std::size(themes)), themes);
    const int theme = GetAppearanceMode();
    // A mode outside 0 to 2 is shown as Default.
    m_themeChoice->SetSelection(theme >= 0 && theme <= 2 ? theme : 0);
    grid->Add(m_themeChoice);

    grid->Add(Label(page, _("Language:")), 0, wxALIGN_CENTER_VERTICAL);
    m_languageChoice = new wxChoice(page, kLanguageId);
    m_languageChoice->Append(_("Default"));
    for (int language : kLanguages) {
        const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
        // Only languages with a catalogue are added, so an item's index depends on what is
        // installed. That is why the preference stores the language's description and not its
        // index.
        if (info && IsLanguageAvailable(language))
            m_languageChoice->Append(info->Description);
    }
    wxString stored;
    {
        // The block closes this preferences object as soon as the value is read. OnOK opens
        // another one on the same file, and two open at once could overwrite each other's values.
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        stored = preferences.Read("Language", wxString());
    }
    // This is the index of the item in the choice, not a wxLanguage value. A stored language that
    // is no longer offered falls back to item 0, Default.
    m_language = 0;
    for (unsigned i = 1; i < m_languageChoice->GetCount(); ++i)
        if (!stored.empty() && m_languageChoice->GetString(i) == stored)
            m_language = int(i);
    m_languageChoice->SetSelection(m_language);
    grid->Add(m_languageChoice);
    column->Add(grid, 0, wxBOTTOM, 10);

    // These boxes are created unticked, and InitCheckBoxes gives them their real state.
    m_oneKeyEditBox = new wxCheckBox(page, kOneKeyEditId, _("One key edit commands"));
    m_autoTrackHeightBox = new wxCheckBox(page, kAutoTrackHeightId, _("Automatic track height"));
    m_clipGainBox = new wxCheckBox(page, kClipGainId, _("Show Clip Gain"));
    m_networkBox = new wxCheckBox(page, kNetworkId, _("Enable network communication"));
    for (wxCheckBox* box : { m_oneKeyEditBox, m_autoTrackHeightBox, m_clipGainBox, m_networkBox })
        column->Add(box, 0, wxBOTTOM, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Label(page, _("Pre-roll time (ms.):")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_preRollText = new wxTextCtrl(page, kPreRollId, wxString::Format("%d", PreRollTime()));
    row->Add(m_preRollText);
    column->Add(row, 0, wxTOP | wxBOTTOM, 4);
    m_loopPlayBox = new wxCheckBox(page, kLoopPlayId, _("Loop on 'Play Selection'"));
    m_recPrerollBox = new wxCheckBox(page, kRecPrerollId, _("Record with Pre-roll"));
    m_rewindOnStopBox = new wxCheckBox(page, kRewindOnStopId, _("Return on 'Stop'"));
    for (wxCheckBox* box : { m_loopPlayBox, m_recPrerollBox, m_rewindOnStopBox })
        column->Add(box, 0, wxTOP, 6);
    PageSizer(page, column);
    return page;
}

wxWindow* OptionsDialog::CreateAdvancedPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Label(page, _("Station Profile") + ":"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_profileChoice = new wxChoice(page, kStationProfileId);
    size_t count = 0;
    // The table's names are untranslated. They are translated only for display, while comparing
    // and storing use the original, so the stored profile survives a change of language. A name
    // that is not in the table selects the first profile.
    const StationProfile* profiles = GetStationProfiles(&count);
    m_profile = 0;
    for (size_t i = 0; i < count; ++i) {
        m_profileChoice->Append(wxGetTranslation(profiles[i].name));
        if (StationProfileName() == UString(profiles[i].name))
            m_profile = int(i);
    }
    m_profileChoice->SetSelection(m_profile);
    row->Add(m_profileChoice);
    column->Add(row, 0, wxBOTTOM, 10);
    m_autoLevelBox = new wxCheckBox(page, kAutoLevelId, _("Perform automatic leveling after import and record"));
    m_autoLevelBox->SetValue(AutomaticLeveling());
    m_hiResChaptersBox = new wxCheckBox(page, kHiResChaptersId, _("Export high resolution chapter images"));
    m_hiResChaptersBox->SetValue(GetHiResChapters());
    m_remoteKeysBox = new wxCheckBox(page, kRemoteKeysId, _("Use Multimedia keys for transport"));
    m_remoteKeysBox->SetValue(MultimediaKeys());
    for (wxCheckBox* box : { m_autoLevelBox, m_hiResChaptersBox, m_remoteKeysBox })
        column->Add(box, 0, wxBOTTOM, 6);
    PageSizer(page, column);
    return page;
}

// Fills one device's list of channel pairs and reports the number of channels, or -1 when the
// device is not in the catalogue. The selection argument receives the index that OnOK later
// compares with.
int OptionsDialog::FillChannels(wxChoice* device, wxChoice* channels, int direction, int& selection)
{
    AudioDevices& catalogue = AudioDevices::Get();
    const int index = catalogue.FindDevice(UString(device->GetStringSelection()), direction);
    // For an unknown device the pair choice is hidden. OnOK ignores a hidden choice, so no pair
    // can be stored for it.
    if (index < 0) {
        channels->Hide();
        selection = -1;
        device->GetParent()->Layout();
        return -1;
    }
    const int count = catalogue.GetChannelCount(index, direction);
    // Pairs are offered from three channels up; with one or two there is nothing to choose. Four
    // channels give "1-2" and "3-4", and six add "5-6".
    if (count >= 3) {
        channels->Clear();
        for (int pair = 0; pair < count / 2; ++pair)
            channels->Append(wxString::Format("%d-%d", 2 * pair + 1, 2 * pair + 2));
    }
    // A stored pair may lie beyond the list after a change of hardware: with four channels there
    // are two items, so a stored 2 selects nothing.
    const int stored = catalogue.GetSelectedChannel(index, direction);
    channels->SetSelection(stored >= 0 && stored < int(channels->GetCount()) ? stored : wxNOT_FOUND);
    // What the choice shows, so that OK stores only a pair the user picked.
    selection = channels->GetSelection();
    channels->Show(count >= 3);
    device->GetParent()->Layout();
    return count;
}

void OptionsDialog::FillOutputChannels(wxCommandEvent&)
{
    FillChannels(m_outputChoice, m_outputChannelChoice, 1, m_outputChannels);
}

void OptionsDialog::FillInputChannels(wxCommandEvent&)
{
    const int count = FillChannels(m_inputChoice, m_inputChannelChoice, 2, m_inputChannels);
    // A known input with fewer than two channels is set to Auto and the box is locked. An unknown
    // one returns -1 and takes the other branch, where only a running engine locks the box.
    if (count >= 0 && count < 2) {
        m_recordModeBox->SetSelection(0);
        m_recordModeBox->Disable();
    } else {
        m_recordModeBox->Enable(!IsEngineProcessing());
    }
}

// Puts the current settings into the Interface page's boxes. OnOK treats a difference between box
// and setting as the user's change, so this has to run before the dialog is used. The one-key and
// network states come from members, the others from the program's globals or the transport.
void OptionsDialog::InitCheckBoxes()
{
    m_oneKeyEditBox->SetValue(m_oneKeyEdit);
    m_autoTrackHeightBox->SetValue(AutoTrackHeight());
    m_clipGainBox->SetValue(ShowClipGain());
    m_networkBox->SetValue(m_network);
    m_loopPlayBox->SetValue(GetLoopPlayFlag());
    m_recPrerollBox->SetValue(GetRecPrerollFlag());
    m_rewindOnStopBox->SetValue(RewindOnStop());
}

// The whole trimmed text must be a decimal number. " 2500 " passes 2500 to ValidPreRollTime, while
// "2500 ms" or an empty field gives 3000.
int OptionsDialog::ParsePreRollTime(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    long value = 0;
    if (!trimmed.ToLong(&value, 10))
        return 3000;
    return ValidPreRollTime(value);
}

void OptionsDialog::OnOK(wxCommandEvent& event)
{
    // Two stores are written below: this settings tree through StoreDefault, and the wxFileConfig
    // preferences through Write. Some values go to one, some to the other, and automatic leveling
    // goes to both.
    N::Config* settings = N::Config::Get(true);
    // The record mode's own preference write, and the restart message's event loop (in which
    // other code may write preferences), happen once these preferences are written, so that no
    // write replaces another's value in the file.
    int recordMode = m_recordModeBox->GetSelection() - 1;
    {
        // Written values are held in memory and reach the file at the latest when this object is
        // destroyed at the end of the block. Code that opens the same preferences must therefore
        // run after the block.
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        long rate = 0;
        const wxString rateText = m_rateChoice->GetStringSelection();
        // The rate is read back from the item's text: "48000 Hz" is cut at the first space and
        // gives 48000. A translation of "%d Hz" has to keep the number first, with a space after
        // it. With no selection the conversion fails and the old rate stays.
        if (rateText.BeforeFirst(' ').ToLong(&rate) && rate > 0)
            m_defaultSampleRate = int(rate);

        // These two values are only kept in members here; this method writes neither of them to a
        // store.
        m_oneKeyEdit = m_oneKeyEditBox->GetValue();
        m_network = m_networkBox->GetValue();

        const wxString output = m_outputChoice->GetStringSelection();
        const wxString input = m_inputChoice->GetStringSelection();

        if (m_keepRunningBox && m_keepRunningBox->GetValue() != RunAudioAlways().load()) {
            RunAudioAlways() = m_keepRunningBox->GetValue();
            preferences.Write("RunAudioAlways", m_keepRunningBox->GetValue());
        }

        AudioDevices& catalogue = AudioDevices::Get();
        bool pairChanged = false;
        // A hidden choice counts as having no selection, so leftover items in it cannot be stored
        // for a device without pairs.
        const int outputPair = m_outputChannelChoice->IsShown() ? m_outputChannelChoice->GetSelection() : wxNOT_FOUND;
        // The member was set by FillChannels for the device now selected, so choosing another
        // device does not by itself count as a change of pair.
        if (outputPair != wxNOT_FOUND && outputPair != m_outputChannels) {
            m_outputChannels = outputPair;
            catalogue.SetSelectedChannel(catalogue.FindDevice(UString(output), 1), 1, outputPair);
            pairChanged = true;
        }
        const int inputPair = m_inputChannelChoice->IsShown() ? m_inputChannelChoice->GetSelection() : wxNOT_FOUND;
        if (inputPair != wxNOT_FOUND && inputPair != m_inputChannels) {
            m_inputChannels = inputPair;
            catalogue.SetSelectedChannel(catalogue.FindDevice(UString(input), 2), 2, inputPair);
            pairChanged = true;
        }
        // An empty selection means that nothing was picked, not that the device should be removed,
        // so the name in use is kept for that direction.
        const bool devicesChanged = (!output.empty() && output != m_outputDevice) || (!input.empty() && input != m_inputDevice);
        // A new pair alone also leads to SetDevices, even with the same device names. The pairs
        // are stored above first, so they are already in the catalogue when the devices are set.
        if (devicesChanged || pairChanged) {
            const wxString newOutput = output.empty() ? m_outputDevice : output;
            const wxString newInput = input.empty() ? m_inputDevice : input;
            if (AudioEngine* engine = AudioEngine::Get())
                engine->SetDevices(newOutput, newInput);
            else
                catalogue.SetDevices(UString(newOutput), UString(newInput));
            // The members follow the change, so a later comparison starts from the devices now in
            // use.
            m_outputDevice = newOutput;
            m_inputDevice = newInput;
            catalogue.SaveIfModified();
        }

        PreRollTime() = ParsePreRollTime(m_preRollText->GetValue());

        if (m_languageChoice->GetSelection() != m_language) {
            m_languageChanged = true;
            // Default is stored as an empty text, which CreateInterfacePage does not match with
            // any item and so shows as Default again.
            const wxString language
                = m_languageChoice->GetSelection() > 0 ? m_languageChoice->GetStringSelection() : wxString();
            preferences.Write("Language", language);
            if (GetHooks().InitLocale)
                GetHooks().InitLocale(language);
        }

        const int theme = m_themeChoice->GetSelection();
        if (theme != GetAppearanceMode()) {
            SetAppearanceMode(theme);
            ApplyAppearance();
            // Light and Dark are stored by name. Default is stored as the null value, so no fixed
            // theme is left in the settings.
            if (theme == 1 || theme == 2)
                StoreDefault(settings, "Interface", "Theme", UString(theme == 1 ? "Light" : "Dark"));
            else
                StoreDefault(settings, "Interface", "Theme", N::GetNull());
        }

        const int profile = m_profileChoice->GetSelection();
        size_t count = 0;
        const StationProfile* profiles = GetStationProfiles(&count);
        // The range test also rejects -1, the result when nothing is selected, before the index is
        // used on the table.
        if (profile != m_profile && profile >= 0 && size_t(profile) < count) {
            m_profile = profile;
            ApplyStationProfile(UString(profiles[profile].name));
            // The meter mode is part of the profile, so the meters are switched along with it.
            ToolView::SetMeterMode(int(profiles[profile].meterMode));
            StoreDefault(settings, "Audio", "StationProfile", UString(profiles[profile].name));
        }

        if (m_hiResChaptersBox->GetValue() != GetHiResChapters()) {
            SetHiResChapters(m_hiResChaptersBox->GetValue());
            preferences.Write("HiResChapters", m_hiResChaptersBox->GetValue());
        }
        if (m_remoteKeysBox->GetValue() != MultimediaKeys()) {
            MultimediaKeys() = m_remoteKeysBox->GetValue();
            // The global value is set first, then stored, and the same value switches the key
            // handling on or off at once.
            preferences.Write("RemoteKeys", MultimediaKeys());
            EnableRemoteKeys(MultimediaKeys());
        }
        if (m_clipGainBox->GetValue() != ShowClipGain()) {
            ShowClipGain() = m_clipGainBox->GetValue();
            preferences.Write("ClipGain", ShowClipGain());
        }

        const int bits = m_bitsChoice->GetSelection();
        // The sum of the flags gives the item shown at opening: 0 for 16 bit, 1 for 24 bit, 2 for
        // 32 bit. Choosing 32 bit sets both flags, which keeps the sum and the order of the items
        // in step.
        if (bits != int(IsDefault24Bit()) + int(Default32Bit())) {
            SetDefault24Bit(bits >= 1);
            Default32Bit() = bits == 2;
            StoreDefault(settings, "Audio", "Default24bit", bits >= 1 ? 1 : 0);
            StoreDefault(settings, "Audio", "Default32bit", bits == 2 ? 1 : 0);
        }

        if (m_autoTrackHeightBox->GetValue() != AutoTrackHeight()) {
            // Records that the setting changed, apart from its new value, which goes to the global
            // and the settings.
            m_trackHeightChanged = true;
            AutoTrackHeight() = m_autoTrackHeightBox->GetValue();
            StoreDefault(settings, "Interface", "AutoTrackHeight", N::GetBoolean(AutoTrackHeight()));
        }

        if (m_autoLevelBox->GetValue() != AutomaticLeveling()) {
            AutomaticLeveling() = m_autoLevelBox->GetValue();
            preferences.Write("AutomaticLeveling", AutomaticLeveling());
            StoreDefault(settings, "Audio", "AutoLevel", N::GetBoolean(AutomaticLeveling()));
        }

        CommandCenter* transport = CommandCenter::Get();
        if (m_loopPlayBox->GetValue() != GetLoopPlayFlag()) {
            // The flag goes where GetLoopPlayFlag reads it, to the transport if there is one. The
            // value is stored from the box, so it does not depend on which of the two was written.
            if (transport)
                transport->SetLoopPlay(m_loopPlayBox->GetValue());
            else
                LoopPlay() = m_loopPlayBox->GetValue();
            StoreDefault(settings, "Audio", "LoopPlay", N::GetBoolean(m_loopPlayBox->GetValue()));
        }
        if (m_recPrerollBox->GetValue() != GetRecPrerollFlag()) {
            // Uses the same split as loop play, matching GetRecPrerollFlag.
            if (transport)
                transport->SetRecPreroll(m_recPrerollBox->GetValue());
            else
                RecPreroll() = m_recPrerollBox->GetValue();
            StoreDefault(settings, "Audio", "RecPreroll", N::GetBoolean(m_recPrerollBox->GetValue()));
        }
        if (m_rewindOnStopBox->GetValue() != RewindOnStop()) {
            RewindOnStop() = m_rewindOnStopBox->GetValue();
            StoreDefault(settings, "Audio", "RewindOnStop", N::GetBoolean(RewindOnStop()));
        }
    }
    if (m_languageChanged)
        AskQuestion(_("You need to restart the program for the language change to be in effect."), "Quillstone",
            wxOK | wxICON_INFORMATION, this);
    // Undoes the shift of the radio box: Auto, item 0, was turned into -1 above. The mode is set
    // on each OK, changed or not, and is dropped when there is no transport.
    if (CommandCenter* transport = CommandCenter::Get())
        transport->SetRecMode(recordMode);
    // Skipping hands the event on to the default OK handling, which ends the dialog.
    event.Skip();
}

void OptionsDialog::OnCancel(wxCommandEvent& event)
{
    // None of the page values are written before OnOK, so there is nothing to restore for them
    // here.
    event.Skip();
}

void OptionsDialog::OnSelectTempFolder(wxCommandEvent&)
{
    const wxString current = m_tempFolderText->GetValue();
    wxString folder;
    // Cancelling, an empty result or the same folder again all leave the pool untouched.
    if (ChooseFolder(_("Select a directory"), current, "wxDirCtrl", folder) != wxID_OK || folder.empty()
        || folder == current)
        return;
    // The new folder takes effect at once and does not wait for OK.
    m_tempFolderText->SetValue(folder);
    // A pool with a folder of its own (a saved session's) changes that; an untitled session's
    // pool uses the default folder, which then changes and is remembered.
    if (AudioPool* pool = AudioPool::Get())
        pool->SetAudioPath(folder, pool->GetFolder().empty(), false);
}

bool OptionsDialog::IsLanguageAvailable(int language)
{
    // The default language needs no catalogue, so it passes before any lookup.
    if (language == wxLANGUAGE_DEFAULT)
        return true;
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
    if (!info || info->CanonicalName.empty())
        return false;
    // Only the language part counts: "sv_SE" becomes "sv" and is looked up among the folder names,
    // so regional variants share one catalogue. A name without an underscore is used whole.
    const wxString name = info->CanonicalName.BeforeFirst('_');
    // English is available without a catalogue, so the resources folder is not consulted for it.
    if (name == "en")
        return true;
    return GetLanguageList().count(name) != 0;
}

void OptionsDialog::ForgetLanguageList()
{
    // Dropping the set makes the next GetLanguageList call scan the resources folder again, which
    // is needed after its content has changed.
    LanguageList().reset();
}
