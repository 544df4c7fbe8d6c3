// The export options dialog on a real display: its rows per format (screenshots kept in the
// working folder), the preset editing of the Encoding box, the stored encoder settings read back
// with xmllint and by the export-format list, and a Cancel that leaves the settings file alone.
// One run is driven from outside with xdotool: a name typed into the Encoding box, keys through
// the choices.
#include "Dialogs/ExportOptionsDialog.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "ObjectModel/Data/Config.h"
#include "Platform/WindowFocus.h"
#include "Support/ModalDriver.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// After gtest: Xlib defines None.
#include <gdk/gdkx.h>

namespace {

// Each test reads the formats afresh from settings of its own.
class ExportOptionsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseSystemDataForGtk(); }
    void SetUp() override
    {
        // Dropped here and built again on first use, by which time the members below have pointed
        // the data folders at this test's own directory.
        N::Config::ReleaseAll();
        ExportFormats::Destroy();
        // The 24-bit default is held outside the objects released above, and the WAV checks count
        // on it being off.
        SetDefault24Bit(false);
    }
    void TearDown() override
    {
        ExportFormats::Destroy();
        N::Config::ReleaseAll();
    }

    static int Format(const char* key) { return ExportFormats::Get()->FindFormat(UString(key)); }
    static ExportFormat* Record(const char* key) { return ExportFormats::Get()->GetExportFormat(Format(key)); }
    static wxComboBox* Combo(wxDialog& dialog)
    {
        // The cast is unchecked, so the id must belong to a combo box in this dialog.
        return static_cast<wxComboBox*>(dialog.FindWindow(ExportOptionsDialog::kPresetCombo));
    }
    // Gives null when the dialog has no such control, which the row checks use to tell whether a
    // row was built.
    static wxChoice* Choice(wxDialog& dialog, int id) { return static_cast<wxChoice*>(dialog.FindWindow(id)); }
    // Searches the direct children by label. The text must match GetLabel exactly, including the
    // "&" of a mnemonic, and a missing box gives null.
    static wxCheckBox* Box(wxDialog& dialog, const wxString& label)
    {
        for (wxWindow* child : dialog.GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child); box && box->GetLabel() == label)
                return box;
        return nullptr;
    }
    static std::vector<std::string> Items(wxComboBox* combo)
    {
        std::vector<std::string> items;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            items.push_back(combo->GetString(i).utf8_string());
        return items;
    }
    // An item of the Encoding box chosen, as the toolkit reports it.
    static void Choose(wxDialog& dialog, int index)
    {
        wxComboBox* combo = Combo(dialog);
        // Changing the selection from code sends no event, so the handler is reached by sending
        // one with the same index.
        combo->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, ExportOptionsDialog::kPresetCombo);
        event.SetInt(index);
        event.SetEventObject(combo);
        dialog.ProcessWindowEvent(event);
    }
    static void Tick(wxDialog& dialog, wxCheckBox* box, bool on)
    {
        // SetValue does not notify the dialog either, hence the event sent by hand.
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(on);
        event.SetEventObject(box);
        dialog.ProcessWindowEvent(event);
    }
    // Goes straight to the dialog's handler, which also works for the dialogs here that are never
    // shown.
    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(event);
    }
    std::string ConfigPath() const { return home.File("Quillstone/Config.xml"); }
    // A value of the saved settings file through xmllint, "" when it has none.
    std::string Stored(const std::string& xpath) const
    {
        // The expression is placed inside single quotes for the shell, so it must not contain any
        // itself. The string() around it turns a missing node into empty output.
        const std::string command = "xmllint --xpath 'string(" + xpath + ")' '" + ConfigPath() + "' 2>/dev/null";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        // xmllint ends its output with a line break, which would spoil the exact comparisons.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Counts the nodes, because Stored gives "" for a missing attribute as well as for an empty
    // one.
    bool StoredExists(const std::string& xpath) const
    {
        return Stored("count(" + xpath + ")") != "0";
    }
    std::string FileBytes() const
    {
        // Opened as binary so that the comparison covers the exact bytes.
        std::ifstream in(ConfigPath(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The settings and the formats read again from the file, as at the next start.
    static void ReadAgain()
    {
        // Records are fetched again after this call; a pointer taken earlier belongs to the list
        // dropped here.
        ExportFormats::Destroy();
        N::Config::ReleaseAll();
    }

    TempDir home;
    ScopedEnv dataHome { "XDG_DATA_HOME", home.Path().c_str() };
    ScopedEnv machine { "XDG_DATA_DIRS", home.File("machine").c_str() };
};

unsigned long Xid(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    // A widget has no GDK window until it is realised, and the id is then 0.
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

bool Mapped(wxWindow* window) { return window->GetHandle() && gtk_widget_get_mapped(window->GetHandle()); }

std::string Shot(wxWindow* window, const std::string& name)
{
    // Captures the one window by its id, so the window has to be mapped first.
    return "import -window " + std::to_string(Xid(window)) + " '" + (std::filesystem::current_path() / name).string()
        + "'";
}

// Waits for the window on the display (the bound only fails a hung run).
bool WaitMapped(wxWindow* window)
{
    // At 10 ms a round the wait ends after about 30 seconds at the latest. Yield keeps the events
    // flowing, without which the window would not get mapped.
    for (int i = 0; i < 3000 && !Mapped(window); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    // Another 20 rounds, about 200 ms, give the mapped window time to paint before its screenshot.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return Mapped(window);
}

} // namespace

TEST_F(ExportOptionsDialogTest, TheRowsFollowTheFormat)
{
    struct Case {
        const char* format;
        int preset;
        // The first tells whether the dialog serves the export of a selection, the second whether
        // it gets a loudness row.
        bool selection, loudness;
        const char* shot;
    };
    // MP3 comes twice because its rows depend on the mode: as tracks it has chapters but no
    // loudness, as a selection loudness but no chapters.
    const Case cases[] = {
        { "WAV", 0, false, true, "ExportOptions-WAV.png" },
        { "OPUS", 0, false, true, "ExportOptions-OPUS.png" },
        { "AAC", 3, false, true, "ExportOptions-AAC-NPR.png" },
        { "MP3", 1, false, false, "ExportOptions-MP3-tracks.png" },
        { "MP3", 1, true, true, "ExportOptions-MP3-selection.png" },
        { "Video", 0, true, true, "ExportOptions-Video-selection.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // A new dialog per case, since the rows are chosen by the constructor's arguments.
        ExportOptionsDialog dialog(nullptr, Format(c.format), c.preset, c.selection, c.loudness);
        EXPECT_EQ(dialog.GetTitle(), "Export Options");
        EXPECT_EQ(dialog.GetName(), "dialog");
        dialog.Show();
        ASSERT_TRUE(WaitMapped(&dialog));
        EXPECT_EQ(std::system(Shot(&dialog, c.shot).c_str()), 0);
        const std::string key = c.format;
        wxChoice* loudness = Choice(dialog, ExportOptionsDialog::kLoudnessChoice);
        EXPECT_EQ(loudness != nullptr, c.loudness);
        // Null means the row was not built for this format.
        EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kBitrateChoice) != nullptr, key != "WAV");
        EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kProfileChoice) != nullptr, key == "AAC" || key == "Video");
        // The sample rate control differs from the others in that it exists for every format and
        // is merely hidden for OPUS, so the pointer can be used without a check.
        EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kSamplerateChoice)->IsShown(), key != "OPUS");
        EXPECT_EQ(Box(dialog, "Broadcast Wave Format") != nullptr, key == "WAV");
        EXPECT_EQ(Box(dialog, "WideOrbit metadata") != nullptr, key == "WAV");
        EXPECT_EQ(Box(dialog, "24-bit") != nullptr, key == "WAV");
        // For MP3 and AAC the box goes away when a selection is exported, while Video keeps it in
        // that mode too.
        EXPECT_EQ(Box(dialog, "Add Chapters") != nullptr, ((key == "MP3" || key == "AAC") && !c.selection) || key == "Video");
        EXPECT_NE(Box(dialog, "&Save configuration"), nullptr);
        EXPECT_NE(Box(dialog, "Set as &Default"), nullptr);
        wxChoice* channels = Choice(dialog, ExportOptionsDialog::kChannelsChoice);
        // The third entry for MP3 is joint stereo, at index 2.
        EXPECT_EQ(channels->GetCount(), key == "MP3" ? 3u : 2u);
        if (key == "WAV") {
            // The "Stereo" preset fixes its channels.
            EXPECT_FALSE(channels->IsEnabled());
            EXPECT_EQ(Items(Combo(dialog)), (std::vector<std::string> { "Stereo", "Mono", "-", "Add new...", "Reset to default" }));
            EXPECT_FALSE(Box(dialog, "24-bit")->GetValue());
        }
        if (key == "AAC") {
            EXPECT_FALSE(loudness->IsEnabled()) << "an NPR preset has no loudness choice";
            EXPECT_EQ(loudness->GetSelection(), wxNOT_FOUND);
            EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kProfileChoice)->GetSelection(), 1);
            EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kBitrateChoice)->GetStringSelection(), "64 kbps");
        }
        if (key == "MP3" && c.loudness) {
            // Stops the test here if the list is shorter, before its entries are read by index.
            ASSERT_EQ(loudness->GetCount(), 6u);
            EXPECT_EQ(loudness->GetString(0), "No normalisation");
            EXPECT_EQ(loudness->GetString(4), "-23 LUFS");
            EXPECT_EQ(channels->GetSelection(), 2) << "Med Quality is joint stereo";
        }
        if (key == "OPUS") {
            // Mono and stereo offer their own lists.
            wxChoice* bitrate = Choice(dialog, ExportOptionsDialog::kBitrateChoice);
            EXPECT_EQ(bitrate->GetString(bitrate->GetCount() - 1), "384 kbps");
            // Entry 0 is mono. The switch shortens the list so that it ends at 256 instead of 384,
            // while the selected 96 kbps is in both lists and stays.
            channels->SetSelection(0);
            wxCommandEvent event(wxEVT_CHOICE, ExportOptionsDialog::kChannelsChoice);
            event.SetEventObject(channels);
            dialog.ProcessWindowEvent(event);
            EXPECT_EQ(bitrate->GetString(bitrate->GetCount() - 1), "256 kbps");
            EXPECT_EQ(bitrate->GetStringSelection(), "96 kbps");
        }
    }
}

TEST_F(ExportOptionsDialogTest, ARateChangeReplacesTheBitRatesAndClampsTheChosenOne)
{
    ExportFormat* mp3 = Record("MP3");
    // Presets hold bits per second and the list shows kbps, so 320000 appears as "320 kbps". The
    // values are set before the dialog is built, because it fills its controls from the preset.
    mp3->GetPreset(0)->m_bitRate = 320000;
    mp3->GetPreset(0)->m_sampleRate = 44100;
    ExportOptionsDialog dialog(nullptr, Format("MP3"), 0, false, true);
    wxChoice* bitrate = Choice(dialog, ExportOptionsDialog::kBitrateChoice);
    wxChoice* rate = Choice(dialog, ExportOptionsDialog::kSamplerateChoice);
    EXPECT_EQ(bitrate->GetStringSelection(), "320 kbps");
    EXPECT_EQ(rate->GetStringSelection(), "44100 Hz");
    // At 22050 Hz the MP3 list ends at 160 kbps, so the selected 320 has to move down to that
    // entry.
    rate->SetStringSelection("22050 Hz");
    wxCommandEvent event(wxEVT_CHOICE, ExportOptionsDialog::kSamplerateChoice);
    event.SetEventObject(rate);
    dialog.ProcessWindowEvent(event);
    EXPECT_EQ(bitrate->GetString(bitrate->GetCount() - 1), "160 kbps");
    EXPECT_EQ(bitrate->GetStringSelection(), "160 kbps");
    // OK carries the shown values into the preset, with the bit rate back in bits per second: 160
    // becomes 160000.
    Press(dialog, wxID_OK);
    EXPECT_EQ(mp3->GetPreset(0)->m_bitRate, 160000u);
    EXPECT_EQ(mp3->GetPreset(0)->m_sampleRate, 22050u);
}

TEST_F(ExportOptionsDialogTest, ANewPresetNamedFromTheKeyboardIsStoredAndReadBack)
{
    const int mp3 = Format("MP3");
    ExportOptionsDialog dialog(nullptr, mp3, 1, false, true);
    wxComboBox* combo = Combo(dialog);
    wxChoice* channels = Choice(dialog, ExportOptionsDialog::kChannelsChoice);
    wxChoice* bitrate = Choice(dialog, ExportOptionsDialog::kBitrateChoice);
    wxCheckBox* save = Box(dialog, "&Save configuration");
    ModalDriver driver(dialog);
    // Focuses the control inside the dialog and returns the command that gives the window the X
    // focus and sends the keys. Further xdotool commands such as "type" can follow in the same
    // string.
    auto key = [&](wxWindow* target, const char* keys) {
        target->SetFocus();
        return "xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key " + keys;
    };
    driver.Then("dialog mapped", [&] { return Mapped(&dialog); }, [&] { TakeDisplayFocus(&dialog); });
    driver.Then("Add new...", [] { return true; }, [&] {
        // Three presets and the separator take 0 to 3. Once the new preset is added, "Delete"
        // replaces both "Add new..." and "Reset to default".
        Choose(dialog, 4);
        EXPECT_EQ(Items(combo),
            (std::vector<std::string> { "High Quality", "Med Quality", "Low Quality", "Untitled", "-", "Delete" }));
        EXPECT_EQ(dialog.GetCurrentPreset(), 3);
    });
    // From here on a step waits for the effect of the keys before it, so a lost key holds the run
    // at that step instead of passing unnoticed.
    driver.ThenRun("type a name", [] { return true; }, [&] { return key(combo, "ctrl+a type 'Talk 96'"); });
    driver.ThenRun("Stereo instead of Joint Stereo", [&] { return combo->GetValue() == "Talk 96"; },
        [&] { return key(channels, "Up"); });
    // The list rises from top to bottom, so Down gives the next higher rate, here 160 kbps.
    driver.ThenRun("a step up in bit rate", [&] { return channels->GetSelection() == 1; }, [&] { return key(bitrate, "Down"); });
    driver.ThenRun("Save configuration", [&] { return bitrate->GetStringSelection() == "160 kbps"; },
        [&] { return key(save, "space"); });
    driver.ThenRun("as it stands", [&] { return save->GetValue(); },
        [&] { return "sleep 0.2 && " + Shot(&dialog, "ExportOptions-MP3-new-preset.png"); });
    driver.Then("OK", [] { return true; }, [&] { std::system(key(dialog.FindWindow(wxID_OK), "space").c_str()); });
    driver.Start();
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(driver.Finished());
    // OK changes the settings in memory; the file that xmllint reads is written here.
    ASSERT_TRUE(N::Config::SaveIfModified());
    const std::string group = "/Config/Encoders/MP3/Custom1";
    EXPECT_EQ(Stored(group + "/@Name"), "Talk 96");
    EXPECT_EQ(Stored(group + "/@Bitrate"), "160000");
    // "-" is written for a sample rate of 0, meaning no conversion, and comes back as 0 after the
    // second reading.
    EXPECT_EQ(Stored(group + "/@Samplerate"), "-");
    EXPECT_EQ(Stored(group + "/@Channels"), "2");
    // No flags are left after the change from joint stereo to stereo, which is stored as "-" as
    // well.
    EXPECT_EQ(Stored(group + "/@Flags"), "-");
    EXPECT_FALSE(StoredExists(group + "/@Normalization"));
    EXPECT_FALSE(StoredExists("/Config/Encoders/@Default")) << "not set as default";

    ReadAgain();
    ExportFormat* record = Record("MP3");
    // Guards the access to index 3, the preset added after the three built-in ones.
    ASSERT_EQ(record->GetPresetCount(), 4);
    const EncoderPreset* preset = record->GetPreset(3);
    EXPECT_EQ(preset->GetLabel(), "Talk 96");
    // The label is the typed name, while m_name is the name of the group in the settings file.
    EXPECT_EQ(preset->m_name, "Custom1");
    EXPECT_EQ(preset->m_bitRate, 160000u);
    EXPECT_EQ(preset->m_sampleRate, 0u);
    EXPECT_TRUE(preset->m_stereo);
    EXPECT_EQ(preset->m_flags & ExportFlags::kJointStereo, 0u);
}

TEST_F(ExportOptionsDialogTest, DeletingTheAddedPresetBringsAddNewBackAndCancelLeavesEverything)
{
    // A settings file as it was before the dialog.
    N::Config::Get(true)->GetGroup(UString("Encoders"), UString("AAC"));
    // Marks the settings as changed so that SaveIfModified writes a file to compare with.
    N::Config::Get(true)->SetModified();
    ASSERT_TRUE(N::Config::SaveIfModified());
    const std::string before = FileBytes();
    // Two empty reads would compare as equal at the end and prove nothing.
    ASSERT_FALSE(before.empty());
    const int aac = Format("AAC");
    ExportFormat* record = Record("AAC");
    // Kept as a value of its own, to compare with the preset after the dialog is gone.
    const UString npr = record->GetPreset(3)->m_filter;
    ASSERT_EQ(npr, "*.mp4");
    {
        ExportOptionsDialog dialog(nullptr, aac, 1, false, true);
        wxComboBox* combo = Combo(dialog);
        Choose(dialog, 5); // "Add new..." after four presets and "-"
        EXPECT_EQ(Items(combo), (std::vector<std::string> { "High Quality", "Med Quality", "Low Quality", "NPR One",
                                    "Untitled", "-", "Delete" }));
        // The shared record grows while the dialog is still open, so Cancel has to take the preset
        // out again and not merely drop the dialog's own state.
        ASSERT_EQ(record->GetPresetCount(), 5);
        Choose(dialog, 6); // "Delete"
        EXPECT_EQ(Items(combo), (std::vector<std::string> { "High Quality", "Med Quality", "Low Quality", "NPR One", "-",
                                    "Add new...", "Reset to default" }));
        // The deleted preset was at index 4, and the selection moves to the last one left, at 3.
        EXPECT_EQ(dialog.GetCurrentPreset(), 3);
        EXPECT_EQ(record->GetPresetCount(), 4);
        // Added again, renamed, saved and set as default: then cancelled.
        Choose(dialog, 5);
        // Unlike ChangeValue, SetValue also sends a text event, as typing would.
        combo->SetValue("Kept?");
        Tick(dialog, Box(dialog, "Set as &Default"), true);
        EXPECT_TRUE(Box(dialog, "&Save configuration")->GetValue()) << "Set as Default checks Save configuration";
        // Leaving the renamed preset for a built-in one and changing its bit rate gives Cancel
        // edits in two presets to undo.
        Choose(dialog, 1);
        Choice(dialog, ExportOptionsDialog::kBitrateChoice)->SetSelection(0);
        Press(dialog, wxID_CANCEL);
        EXPECT_EQ(dialog.GetCurrentPreset(), 1);
    }
    // The result is not checked: whether or not anything is written, the bytes must match the
    // earlier file.
    N::Config::SaveIfModified();
    EXPECT_EQ(FileBytes(), before) << "Config.xml byte for byte";
    ASSERT_EQ(record->GetPresetCount(), 4);
    // Entry 0 had been selected in the bit rate list, so the old 128000 shows that the edit was
    // dropped.
    EXPECT_EQ(record->GetPreset(1)->m_bitRate, 128000u);
    EXPECT_EQ(record->GetPreset(1)->GetLabel(), "Med Quality");
    EXPECT_EQ(record->GetPreset(3)->m_filter, npr) << "the NPR preset keeps its own file type";
    // Still 0 although "Set as Default" was ticked for AAC before the cancel.
    EXPECT_EQ(ExportFormats::Get()->m_defaultFormat, 0u);
}

TEST_F(ExportOptionsDialogTest, SetAsDefaultWritesBothDefaultsAndShowsCheckedAndDisabledAfterwards)
{
    const int wav = Format("WAV");
    {
        // The third argument puts the dialog in selection mode, so the default format goes into
        // @Selection and @Default stays absent.
        ExportOptionsDialog dialog(nullptr, wav, 1, true, true);
        wxCheckBox* setDefault = Box(dialog, "Set as &Default");
        EXPECT_FALSE(setDefault->GetValue());
        Tick(dialog, setDefault, true);
        EXPECT_TRUE(Box(dialog, "&Save configuration")->GetValue());
        Tick(dialog, Box(dialog, "24-bit"), true);
        Press(dialog, wxID_OK);
    }
    ASSERT_TRUE(N::Config::SaveIfModified());
    EXPECT_EQ(Stored("/Config/Encoders/@Selection"), "WAV");
    EXPECT_FALSE(StoredExists("/Config/Encoders/@Default"));
    // The format also records its default preset, by group name in the file and as index 1 in
    // memory.
    EXPECT_EQ(Stored("/Config/Encoders/WAV/@Default"), "Mono");
    EXPECT_EQ(Stored("/Config/Encoders/WAV/Mono/@Flags"), "24bps");
    // No channel count is stored for the Mono preset.
    EXPECT_EQ(Stored("/Config/Encoders/WAV/Mono/@Channels"), "");
    EXPECT_EQ(ExportFormats::Get()->m_selectionFormat, uint32_t(wav));
    EXPECT_EQ(Record("WAV")->m_defaultPreset, 1);

    // The checks above could pass on values held in memory; the ones below need them to have come
    // through the file.
    ReadAgain();
    EXPECT_EQ(ExportFormats::Get()->m_selectionFormat, uint32_t(Format("WAV")));
    EXPECT_EQ(Record("WAV")->m_defaultPreset, 1);
    EXPECT_EQ(Record("WAV")->GetPreset(1)->m_flags & ExportFlags::k24Bit, ExportFlags::k24Bit);
    ExportOptionsDialog again(nullptr, Format("WAV"), 1, true, true);
    EXPECT_TRUE(Box(again, "Set as &Default")->GetValue());
    // It is already the default, so the box shows that and cannot be unticked here.
    EXPECT_FALSE(Box(again, "Set as &Default")->IsEnabled());
    EXPECT_TRUE(Box(again, "24-bit")->GetValue());
}

TEST_F(ExportOptionsDialogTest, ABuiltInPresetResetsToItsBuiltInValues)
{
    ExportFormat* opus = Record("OPUS");
    // Changed in the record before the dialog is built, so that the reset has both a label and a
    // bit rate to bring back.
    opus->GetPreset(0)->m_label = "Renamed";
    opus->GetPreset(0)->m_bitRate = 20000;
    ExportOptionsDialog dialog(nullptr, Format("OPUS"), 0, false, true);
    EXPECT_EQ(Combo(dialog)->GetString(0), "Renamed");
    // The reset entry is the last one, so counting from the end finds it whatever the number of
    // presets.
    Choose(dialog, int(Combo(dialog)->GetCount()) - 1); // "Reset to default"
    // The record is restored as soon as the entry is chosen, without OK, and the dialog's controls
    // follow.
    EXPECT_EQ(opus->GetPreset(0)->GetLabel(), "High Quality");
    EXPECT_EQ(opus->GetPreset(0)->m_bitRate, 96000u);
    EXPECT_EQ(Combo(dialog)->GetString(0), "High Quality");
    EXPECT_EQ(Choice(dialog, ExportOptionsDialog::kBitrateChoice)->GetStringSelection(), "96 kbps");
}
