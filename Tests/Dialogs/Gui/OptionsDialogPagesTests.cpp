// The preferences dialog in the test process: the channel pairs that follow the device choices
// of a catalogue the test fills, the record mode of a one-channel input, the station profile and
// the meter mode command it sends to the transport strip, the temporary folder's chooser, the
// language's restart message, the bit resolution's stored flags, and Cancel writing nothing.
#include "Dialogs/OptionsDialog.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "Dialogs/StoredPreferences.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Transport/CommandCenter.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/Monitor/ClockView.h"
#include "Panes/ToolView.h"
#include "Session/Pool/AudioPool.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty text, not an error, so two missing files would
// compare as equal. The Cancel test therefore asserts that the preferences text is not empty
// before relying on it. Binary mode keeps the bytes exactly as stored.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The output of a command line.
std::string Output(const std::string& command)
{
    std::string result;
    // The command goes through the shell, so the caller does the quoting. Only standard output is
    // read, and a command that cannot be started gives an empty result.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.append(buffer, n);
        pclose(pipe);
    }
    return result;
}

wxString ReadPreference(const char* key)
{
    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    return preferences.Read(key, wxString("<none>"));
}

// The local wxFileConfig writes its changes out when it is destroyed, so the value is on disk once
// this returns. Call it before Make() when the dialog has to start from that value.
void WritePreference(const char* key, const wxString& value)
{
    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    preferences.Write(key, value);
}

// Finds the "Defaults" element of the given group in the shared settings and reads one of its
// values. Without a settings object the element stays null and is handed to GetValue as such.
N::Property* StoredDefault(const char* group, const char* key)
{
    N::Config* settings = N::Config::Get(true);
    N::Element* defaults = settings ? settings->FindElement(UString(group), UString("Defaults")) : nullptr;
    return N::Element::GetValue(defaults, UString(key));
}

// Records the menu commands that reach the strip, then lets the strip handle them.
class CommandLog : public wxEvtHandler {
public:
    std::vector<int> ids;

private:
    // TryBefore runs ahead of the handler's own event processing, so the id is noted before the
    // strip acts on it. Returning false lets the event go on; true would end it here and the strip
    // would never change the meter mode.
    bool TryBefore(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU)
            ids.push_back(event.GetId());
        return false;
    }
};

// Each test starts with its own CommandCenter and the same three devices. Dialogs are locals of
// the test bodies, so they are gone before TearDown destroys the hub.
class OptionsDialogPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hub = std::make_unique<CommandCenter>();
        // A catalogue of a stereo device (the system's defaults), a six-channel interface and a
        // one-channel microphone, checked once as after a scan.
        AudioDevices& devices = AudioDevices::Get();
        // The catalogue is one object for the whole process, so whatever an earlier test chose or
        // added has to go first.
        devices.Clear();
        // A device that plays and records is added twice, once with 1 for output and once with 2
        // for input, followed by its channel count. The microphone is added for input only, which
        // keeps it out of the output list.
        devices.AddDevice(0, UString("Stereo"), 1 | 0x10, 2, 48000);
        devices.AddDevice(0, UString("Stereo"), 2 | 0x20, 2, 48000);
        devices.AddDevice(1, UString("Six"), 1, 6, 48000);
        devices.AddDevice(1, UString("Six"), 2, 6, 48000);
        devices.AddDevice(2, UString("Mono Mic"), 2, 1, 48000);
        devices.CheckDevices();
    }
    void TearDown() override
    {
        m_hub.reset();
        // The hooks are global. Clearing them here and not in the test bodies also covers a test
        // that an ASSERT ends early.
        GetPromptHooks().RunDirDialog = nullptr;
        GetPromptHooks().AskQuestion = nullptr;
        OptionsDialog::GetHooks().InitLocale = nullptr;
    }

    // InitCheckBoxes is a separate step after construction, done here so that each test's dialog
    // has had it. In "dialog = Make()" the new dialog is built before the old one is destroyed, so
    // both exist for a moment.
    std::unique_ptr<OptionsDialog> Make()
    {
        auto dialog = std::make_unique<OptionsDialog>(nullptr, 44100, 44100, 0);
        dialog->InitCheckBoxes();
        return dialog;
    }
    // The result is null both when no window has the id and when the window is of another class.
    // The expectation records the failure but does not end the test.
    template <class T> static T* Control(OptionsDialog& dialog, int id)
    {
        T* control = dynamic_cast<T*>(dialog.FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Chooses an item of a choice as the user does, with its choice event.
    static void Choose(OptionsDialog& dialog, int id, const wxString& item)
    {
        wxChoice* choice = Control<wxChoice>(dialog, id);
        ASSERT_NE(choice, nullptr);
        // Selecting by code sends no event, so the lines below build the one a user's choice would
        // send. An ASSERT that fails here leaves only this helper, and the test goes on.
        ASSERT_TRUE(choice->SetStringSelection(item)) << item;
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString(item);
        // The event is handled before this call returns and, being a command event, can travel up
        // to the dialog. The tests can look at dependent controls right away.
        choice->GetEventHandler()->ProcessEvent(event);
    }
    // Works without a modal loop: the button's event is handled before Press returns. After OK the
    // written values can be read at once, while the dialog object is still alive.
    static void Press(OptionsDialog& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    }
    // Keeps the order of the list, so one comparison checks the number, the texts and the order of
    // the entries.
    static std::vector<std::string> Items(wxChoice* choice)
    {
        std::vector<std::string> items;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            items.push_back(choice->GetString(i).utf8_string());
        return items;
    }

    std::unique_ptr<CommandCenter> m_hub;
};

} // namespace

TEST_F(OptionsDialogPages, ChannelPairsFollowTheDevicesAndAOneChannelInputRecordsAuto)
{
    m_hub->SetRecMode(1); // "Mono"
    auto dialog = Make();
    wxChoice* outputPairs = Control<wxChoice>(*dialog, OptionsDialog::kOutputChannelsId);
    wxChoice* inputPairs = Control<wxChoice>(*dialog, OptionsDialog::kInputChannelsId);
    wxRadioBox* mode = Control<wxRadioBox>(*dialog, OptionsDialog::kRecordModeId);
    ASSERT_TRUE(outputPairs && inputPairs && mode);
    // "Default" comes ahead of the catalogue's names, and each device appears once although two of
    // them were added for both directions.
    EXPECT_EQ(Items(Control<wxChoice>(*dialog, OptionsDialog::kOutputDeviceId)),
        (std::vector<std::string> { "Default", "Stereo", "Six" }));
    EXPECT_EQ(Control<wxChoice>(*dialog, OptionsDialog::kInputDeviceId)->GetStringSelection(), "Stereo");
    EXPECT_FALSE(outputPairs->IsShown()) << "the followed default is no catalogue device";
    EXPECT_FALSE(inputPairs->IsShown()) << "two channels offer no pairs";
    // The box's entry is the record mode plus one: mode 1 is entry 2, and entry 0 stands for -1,
    // the value read back after OK below.
    EXPECT_EQ(mode->GetSelection(), 2);
    EXPECT_TRUE(mode->IsEnabled());

    const struct {
        const char* device;
        bool shown;
    } outputs[] = { { "Six", true }, { "Stereo", false }, { "Six", true } };
    // Going from "Six" to "Stereo" and back checks that the hidden list returns. The sequence has
    // to end with "Six", whose pairs are examined next.
    for (const auto& c : outputs) {
        Choose(*dialog, OptionsDialog::kOutputDeviceId, c.device);
        EXPECT_EQ(outputPairs->IsShown(), c.shown) << c.device;
    }
    // Six channels make three pairs. The device was chosen twice, so a list that was extended
    // instead of refilled would hold six entries.
    EXPECT_EQ(Items(outputPairs), (std::vector<std::string> { "1-2", "3-4", "5-6" }));
    EXPECT_EQ(outputPairs->GetSelection(), 0) << "the stored pair";
    // SetSelection sends no event, so the dialog can learn of the pair "3-4" only by reading the
    // control when OK is pressed.
    outputPairs->SetSelection(1);

    // With one channel there is nothing to choose between: the mode jumps from entry 2 to entry 0
    // and the box is locked.
    Choose(*dialog, OptionsDialog::kInputDeviceId, "Mono Mic");
    EXPECT_EQ(mode->GetSelection(), 0);
    EXPECT_FALSE(mode->IsEnabled());
    EXPECT_FALSE(inputPairs->IsShown());

    Press(*dialog, wxID_OK);
    EXPECT_EQ(m_hub->GetRecMode(), -1);
    AudioDevices& devices = AudioDevices::Get();
    EXPECT_EQ(devices.GetOutputName(), "Six");
    EXPECT_EQ(devices.GetInputName(), "Mono Mic");
    EXPECT_EQ(devices.GetSelectedChannel(devices.FindDevice(UString("Six"), 1), 1), 1);
    // The pair is stored as its first channel.
    const std::string file = devices.GetFilePath().ToWxString().utf8_string();
    // Pair index 1 is "3-4", whose first channel is 2 * 1 + 1 = 3; the line break comes from
    // xmllint. The single quotes keep the shell from splitting the XPath expression and the file
    // name.
    EXPECT_EQ(Output("xmllint --xpath 'string(//Device[@Name=\"Six\"]/@OutSel)' '" + file + "'"), "3\n") << ReadAll(file);

    // Built again, the dialog shows the stored choices.
    dialog = Make();
    EXPECT_EQ(Control<wxChoice>(*dialog, OptionsDialog::kOutputDeviceId)->GetStringSelection(), "Six");
    EXPECT_EQ(Control<wxChoice>(*dialog, OptionsDialog::kOutputChannelsId)->GetStringSelection(), "3-4");
    // No choice event is sent to this dialog, so the lock for a one-channel input must also be
    // applied while it is being built.
    EXPECT_EQ(Control<wxRadioBox>(*dialog, OptionsDialog::kRecordModeId)->GetSelection(), 0);
    EXPECT_FALSE(Control<wxRadioBox>(*dialog, OptionsDialog::kRecordModeId)->IsEnabled());
}

TEST_F(OptionsDialogPages, TheSameProfileAppliesNothingAndUKModeSetsItsValuesAndTheBBCMeter)
{
    // The strip is a child of the frame and is deleted along with it, hence the plain pointers.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Strip");
    auto* strip = new ToolView(frame, wxID_ANY, wxPoint(0, 0), wxSize(1015, 48), wxBORDER_NONE);
    CommandLog log;
    strip->PushEventHandler(&log);

    // Fixes the starting profile, whatever an earlier test left behind, so that the first OK
    // really meets an unchanged choice.
    ApplyStationProfile(UString("EU Mode"));
    LoudnessTarget() = -10.0f; // a value only the profile's application changes
    ClockDisplayMode() = false;
    auto dialog = Make();
    wxChoice* profile = Control<wxChoice>(*dialog, OptionsDialog::kStationProfileId);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Items(profile), (std::vector<std::string> { "EU Mode", "UK Mode", "US Mode" }));
    EXPECT_EQ(profile->GetSelection(), 0);
    Press(*dialog, wxID_OK);
    // The marker -10 survives and no command is sent: choosing the profile that is already stored
    // does not apply it again and keeps values the user has adjusted.
    EXPECT_EQ(LoudnessTarget().load(), -10.0f);
    EXPECT_TRUE(log.ids.empty());

    dialog = Make();
    Choose(*dialog, OptionsDialog::kStationProfileId, "UK Mode");
    Press(*dialog, wxID_OK);
    EXPECT_EQ(LoudnessTarget().load(), -26.0f);
    EXPECT_EQ(DynamicsCorrection().load(), 2.0f);
    EXPECT_TRUE(ClockDisplayMode());
    EXPECT_FALSE(USLoudnessScale().load());
    // The meter mode is sent as a menu command whose id is the first mode's id plus the mode, here
    // + 1 for mode 1. Comparing the whole vector also shows that it is sent just once.
    EXPECT_EQ(log.ids, std::vector<int> { ToolView::kMeterModeFirst + 1 });
    EXPECT_EQ(GetMeterMode(), 1);
    EXPECT_EQ(N::Property::ToString(StoredDefault("Audio", "StationProfile")), UString("UK Mode"));

    // The log lives on the stack and must leave the handler chain before the frame destroys the
    // strip. PopEventHandler does not delete it by default.
    strip->PopEventHandler();
    delete frame;
    // Profile and meter mode are global, so later tests would otherwise start from the UK values.
    ApplyStationProfile(UString("EU Mode"));
    ApplyMeterMode(0);
}

TEST_F(OptionsDialogPages, TheTempFolderChooserChangesThePoolsFolder)
{
    TempDir chosen;
    // The hooks capture nothing and reach these two because they are static. Statics also outlive
    // a run of the test, so the list is cleared before use.
    static std::vector<std::string> asked;
    static std::string answer;
    asked.clear();
    answer = chosen.Path();
    GetPromptHooks().RunDirDialog = [](const wxString& title, const wxString& start, const wxString& name,
                                        wxString& folder) {
        asked.push_back(title.utf8_string() + "|" + start.utf8_string() + "|" + name.utf8_string());
        folder = wxString::FromUTF8(answer);
        return int(wxID_OK);
    };
    AudioPool* pool = AudioPool::Get();
    // Kept for two uses: the chooser has to open at this folder, and the shared pool gets it back
    // at the end.
    const wxString before = pool->GetAudioPath(false, nullptr);
    auto dialog = Make();
    wxTextCtrl* text = Control<wxTextCtrl>(*dialog, OptionsDialog::kTempFolderId);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), before);
    EXPECT_FALSE(text->IsEditable());
    Press(*dialog, OptionsDialog::kTempFolderButtonId);
    EXPECT_EQ(asked, std::vector<std::string> { "Select a directory|" + before.utf8_string() + "|wxDirCtrl" });
    EXPECT_EQ(text->GetValue().utf8_string(), chosen.Path());
    // OK has not been pressed: the pool takes the new folder as soon as the chooser is confirmed.
    EXPECT_EQ(pool->GetAudioPath(false, nullptr).utf8_string(), chosen.Path());

    // A cancelled chooser changes nothing.
    GetPromptHooks().RunDirDialog = [](const wxString&, const wxString&, const wxString&, wxString&) {
        return int(wxID_CANCEL);
    };
    Press(*dialog, OptionsDialog::kTempFolderButtonId);
    EXPECT_EQ(pool->GetAudioPath(false, nullptr).utf8_string(), chosen.Path());
    pool->SetAudioPath(before, pool->GetFolder().empty(), false);
}

TEST_F(OptionsDialogPages, DefaultAsLanguageStoresAnEmptyLanguageAndStillAsksForARestart)
{
    TempDir resources;
    std::filesystem::create_directories(resources.File("de/LC_MESSAGES"));
    // A language is offered because of its folder and catalogue file; "Default" and "English"
    // appear without either. The content is a dummy text.
    std::ofstream(resources.File("de/LC_MESSAGES/Quillstone.mo")) << "catalogue";
    const wxString savedResources = ResourcesFolder();
    ResourcesFolder() = wxString::FromUTF8(resources.Path());
    // The list of languages is kept between dialogs, so it must be dropped after the folder
    // changes and before the next dialog is built.
    OptionsDialog::ForgetLanguageList();
    static std::vector<std::string> events;
    events.clear();
    // This hook and the question hook write to the same vector, so the comparison below also
    // checks that the locale is set before the message appears.
    OptionsDialog::GetHooks().InitLocale = [](const wxString& language) {
        events.push_back("locale '" + language.utf8_string() + "'");
    };
    GetPromptHooks().AskQuestion = [](const wxString& text, const wxString& caption, long) {
        events.push_back(caption.utf8_string() + ": " + text.utf8_string());
        return int(wxOK);
    };

    WritePreference("Language", "German");
    auto dialog = Make();
    wxChoice* language = Control<wxChoice>(*dialog, OptionsDialog::kLanguageId);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(Items(language), (std::vector<std::string> { "Default", "English", "German" }));
    EXPECT_EQ(language->GetStringSelection(), "German");
    Choose(*dialog, OptionsDialog::kLanguageId, "Default");
    Press(*dialog, wxID_OK);
    EXPECT_EQ(ReadPreference("Language"), "");
    EXPECT_EQ(events,
        (std::vector<std::string> { "locale ''",
            "Quillstone: You need to restart the program for the language change to be in effect." }));

    // An unchanged language asks nothing.
    events.clear();
    dialog = Make();
    Press(*dialog, wxID_OK);
    EXPECT_TRUE(events.empty());

    ResourcesFolder() = savedResources;
    // Without this, later dialogs would go on offering the languages of the temporary folder.
    OptionsDialog::ForgetLanguageList();
}

TEST_F(OptionsDialogPages, TheBitResolutionIsStoredAsTwoFlags)
{
    // The 24-bit flag is also set for 32 bit, so that flag alone cannot tell the two apart. The
    // order makes both flags go from set to clear, and the last case leaves 16 bit behind.
    const struct {
        const char* item;
        int bits24, bits32;
    } cases[] = { { "32 bit", 1, 1 }, { "16 bit", 0, 0 }, { "24 bit", 1, 0 }, { "16 bit", 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto dialog = Make();
        Choose(*dialog, OptionsDialog::kBitResolutionId, c.item);
        Press(*dialog, wxID_OK);
        EXPECT_EQ(IsDefault24Bit(), c.bits24 == 1);
        EXPECT_EQ(Default32Bit(), c.bits32 == 1);
        EXPECT_EQ(N::Property::ToInt(StoredDefault("Audio", "Default24bit")), c.bits24);
        EXPECT_EQ(N::Property::ToInt(StoredDefault("Audio", "Default32bit")), c.bits32);
        // A second dialog has to turn the two flags back into the entry they came from, such as 1
        // and 0 into "24 bit".
        auto again = Make();
        EXPECT_EQ(Control<wxChoice>(*again, OptionsDialog::kBitResolutionId)->GetStringSelection(), c.item);
    }
}

TEST_F(OptionsDialogPages, CancelWritesNeitherFileAndChangesNoValue)
{
    N::Config* settings = N::Config::Get(true);
    ASSERT_NE(settings, nullptr);
    // Makes sure the preferences file exists and has content before its text is taken for the
    // comparison.
    WritePreference("Language", "");
    // The pool settles its default folder on first use (and remembers it), as at start-up.
    AudioPool::Get()->GetAudioPath(false, nullptr);
    // Marking the settings as modified forces a save, so the file matches the values in memory and
    // the flag is clear when the dialog opens.
    settings->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    const std::string settingsFile = settings->GetFilePath().ToWxString().utf8_string();
    const std::string settingsBefore = ReadAll(settingsFile);
    const std::string preferencesFile
        = wxFileConfig::GetLocalFileName("Quillstone", wxCONFIG_USE_LOCAL_FILE).utf8_string();
    const std::string preferencesBefore = ReadAll(preferencesFile);
    ASSERT_FALSE(preferencesBefore.empty()) << preferencesFile;
    const float target = LoudnessTarget().load();
    const bool clipGain = ShowClipGain();
    const int preRoll = PreRollTime();

    auto dialog = Make();
    Choose(*dialog, OptionsDialog::kStationProfileId, "US Mode");
    Choose(*dialog, OptionsDialog::kBitResolutionId, "32 bit");
    Choose(*dialog, OptionsDialog::kThemeId, "Dark");
    Choose(*dialog, OptionsDialog::kOutputDeviceId, "Six");
    // Inverting the current value guarantees a real change, whichever state the option was in.
    Control<wxCheckBox>(*dialog, OptionsDialog::kClipGainId)->SetValue(!clipGain);
    Control<wxTextCtrl>(*dialog, OptionsDialog::kPreRollId)->SetValue("1234");
    Press(*dialog, wxID_CANCEL);
    // The dialog is destroyed before the checks, so anything written on its way out would show up
    // too.
    dialog.reset();

    EXPECT_FALSE(settings->IsModified());
    // If Cancel had changed a setting in memory, this would carry it into the file, where the
    // comparison below finds it.
    N::Config::SaveIfModified();
    EXPECT_EQ(ReadAll(settingsFile), settingsBefore);
    EXPECT_EQ(ReadAll(preferencesFile), preferencesBefore);
    EXPECT_EQ(LoudnessTarget().load(), target);
    EXPECT_EQ(ShowClipGain(), clipGain);
    EXPECT_EQ(PreRollTime(), preRoll);
}
