// The export dialog answered through the prompt hook (no chooser shown): the formats offered,
// the extension rule over typed names, the remembered formats of the two modes and the folder.
#include "Dialogs/ExportDialog.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "ObjectModel/Data/Config.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands in for the user. The hook is a plain function pointer that carries no state, so the
// answer to give and the request received are kept in static members.
struct Answer {
    static inline int format = -1; // made current by the answer, as the Format combo would
    static inline wxString path;
    static inline int result = wxID_OK;
    static inline FileRequest asked;
    static inline wxArrayString patterns;

    // Records the request, switches the dialog to the wanted format and then hands back the
    // prepared path and result. The path is set even for a cancel, so the dialog has to go by the
    // result to return an empty string.
    static int Run(const FileRequest& request, wxString& chosen)
    {
        asked = request;
        // The request may come without a dialog, in which case there are no filters to record or
        // switch.
        if (request.dialog) {
            patterns = request.dialog->GetFilterPatterns();
            if (format >= 0)
                request.dialog->SetFilterIndex(format);
        }
        chosen = path;
        return result;
    }
};

class ExportDialogHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        N::Config::ReleaseAll();
        ExportFormats::Destroy();
        GetPromptHooks().RunFileDialog = &Answer::Run;
        // Static members outlive a test. The format and result are reset here but the path is not,
        // so a test that confirms sets its own path first.
        Answer::format = -1;
        Answer::result = wxID_OK;
    }
    void TearDown() override
    {
        // Removed again so that a later test in the same process does not get its file dialog
        // answered from here.
        GetPromptHooks().RunFileDialog = nullptr;
        ExportFormats::Destroy();
        N::Config::ReleaseAll();
    }
    static int Format(const char* key) { return ExportFormats::Get()->FindFormat(UString(key)); }
    static std::string KeyAt(int index) { return ExportFormats::Get()->GetKey(index).c_str(); }

    TempDir home;
    ScopedEnv dataHome { "XDG_DATA_HOME", home.Path().c_str() };
    // Points the machine-wide data folders into the temporary folder too, so settings installed on
    // the machine cannot change the expected defaults.
    ScopedEnv machine { "XDG_DATA_DIRS", home.File("machine").c_str() };
};

} // namespace

TEST_F(ExportDialogHookTest, TheExtensionRuleOverTypedNames)
{
    struct Case {
        const char* current;
        const char* typed;
        int flags;
        const char* path;
        const char* format;
    };
    // A name without an extension gets the current format's. A recognised extension switches the
    // format, and an unknown one such as ".xyz" is kept with the format unchanged. ".m4a" stays
    // with ALAC or AAC when one of them is current and otherwise means AAC. A shortened ".mp" or
    // ".fl" selects MP3 or FLAC while the path stays as typed. ".mp4" selects Video when the
    // hidden formats are offered.
    const Case cases[] = {
        { "WAV", "/out/Mix", 0, "/out/Mix.wav", "WAV" },
        { "MP3", "/out/Mix", 0, "/out/Mix.mp3", "MP3" },
        { "WAV", "/out/Mix.mp3", 0, "/out/Mix.mp3", "MP3" },
        { "MP3", "/out/Mix.wav", 0, "/out/Mix.wav", "WAV" },
        { "WAV", "/out/Mix.WAV", 0, "/out/Mix.WAV", "WAV" },
        { "MP3", "/out/Mix.xyz", 0, "/out/Mix.xyz", "MP3" },
        { "ALAC", "/out/Mix.m4a", 0, "/out/Mix.m4a", "ALAC" },
        { "AAC", "/out/Mix.m4a", 0, "/out/Mix.m4a", "AAC" },
        { "WAV", "/out/Mix.m4a", 0, "/out/Mix.m4a", "AAC" },
        { "WAV", "/out/Mix.mp", 0, "/out/Mix.mp", "MP3" },
        { "WAV", "/out/Mix.fl", 0, "/out/Mix.fl", "FLAC" },
        { "WAV", "/out/Mix.mp4", 0, "/out/Mix.mp4", "WAV" },
        { "WAV", "/out/Mix.mp4", ExportDialog::kHiddenFormats, "/out/Mix.mp4", "Video" },
        { "Video", "/out/Mix", ExportDialog::kHiddenFormats, "/out/Mix.mp4", "Video" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + c.typed);
        // Passed by pointer and used both ways: it gives the starting folder and receives the
        // folder of the confirmed path.
        wxString folder = "/start";
        ExportDialog dialog(nullptr, "/session/Mix.qstx", 60000, &folder, c.flags);
        Answer::format = Format(c.current);
        Answer::path = c.typed;
        EXPECT_EQ(dialog.Execute(), c.path);
        EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), c.format);
        EXPECT_EQ(folder, "/out");
        // The encoder is the chosen format's, with its current encoding.
        WaveFormat* encoder = dialog.GetEncoder();
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder, &ExportFormats::Get()->GetExportFormat(Format(c.format))->m_waveFormat);
        EXPECT_EQ(dialog.GetEncoding(), ExportFormats::Get()->GetExportFormat(dialog.GetFilterIndex())->m_selectedPreset);
    }
}

TEST_F(ExportDialogHookTest, TheChooserListsTheFormatsAndTheModesRememberTheirsApart)
{
    wxString folder = "/start";
    {
        ExportDialog dialog(nullptr, "/session/Show.qstx", 1000, &folder, 0);
        Answer::format = Format("MP3");
        Answer::path = "/out/Show";
        EXPECT_EQ(dialog.Execute(), "/out/Show.mp3");
        EXPECT_EQ(Answer::asked.title, "Export");
        EXPECT_EQ(Answer::asked.name, "filedlg");
        // The proposed name is the session's file name without its folder and extension.
        EXPECT_EQ(Answer::asked.fileName, "Show");
        EXPECT_EQ(Answer::asked.folder, "/start");
        EXPECT_EQ(Answer::asked.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        EXPECT_TRUE(Answer::asked.wildcard.StartsWith("Wave file (*.wav)|*.wav|MP3 file (*.mp3)|*.mp3|"));
        // Descriptions and patterns alternate with "|" between them, so a bar at the end would
        // begin another, empty part.
        EXPECT_FALSE(Answer::asked.wildcard.EndsWith("|"));
        EXPECT_EQ(Answer::patterns.size(), 9u);
    }
    {
        // With the hidden formats included the list grows from 9 patterns to 11.
        ExportDialog dialog(nullptr, "/session/Show.qstx", 1000, &folder, ExportDialog::kSelection | ExportDialog::kHiddenFormats);
        EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "WAV") << "the selection export remembers its own";
        Answer::format = Format("FLAC");
        Answer::path = "/sel/Part";
        EXPECT_EQ(dialog.Execute(), "/sel/Part.flac");
        EXPECT_EQ(Answer::asked.title, "Export Selection");
        EXPECT_EQ(Answer::patterns.size(), 11u);
        EXPECT_EQ(folder, "/sel");
    }
    // Each mode starts from its own; a cancelled chooser remembers nothing.
    Answer::format = Format("OPUS");
    // The hook still switches the dialog to OPUS before it cancels. The starting formats checked
    // below would show it if that switch had been remembered.
    Answer::result = wxID_CANCEL;
    {
        ExportDialog dialog(nullptr, "x", 1000, &folder, 0);
        EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "MP3");
        EXPECT_EQ(dialog.Execute(), "");
    }
    {
        // The whole export still starts from MP3 and this one from FLAC, each the last format
        // confirmed in its own mode.
        ExportDialog dialog(nullptr, "x", 1000, &folder, ExportDialog::kSelection);
        EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "FLAC");
        EXPECT_EQ(dialog.Execute(), "");
    }
    // The folder also stays at the last confirmed one, although the cancelled answers carried a
    // path.
    EXPECT_EQ(folder, "/sel");
    ExportDialog dialog(nullptr, "x", 1000, &folder, 0);
    EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "MP3");
}

TEST_F(ExportDialogHookTest, ARememberedVideoFormatGivesWayWithoutVideo)
{
    ExportFormats* formats = ExportFormats::Get();
    // The dialog starts from m_defaultFormatCopy when that format is listed, and falls back to
    // m_defaultFormat when it is not.
    formats->m_defaultFormatCopy = uint32_t(Format("Video"));
    formats->m_defaultFormat = uint32_t(Format("FLAC"));
    wxString folder;
    {
        ExportDialog dialog(nullptr, "x", 1000, &folder, ExportDialog::kHiddenFormats);
        EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "Video");
    }
    ExportDialog dialog(nullptr, "x", 1000, &folder, 0);
    EXPECT_EQ(KeyAt(dialog.GetFilterIndex()), "FLAC");
    // An index past the end is limited to the last of the nine listed formats, so 40 becomes 8.
    // This goes through the fallback again, because the remembered format is still Video.
    formats->m_defaultFormat = 40;
    ExportDialog clamped(nullptr, "x", 1000, &folder, 0);
    EXPECT_EQ(clamped.GetFilterIndex(), 8) << "the last listed format";
}

TEST_F(ExportDialogHookTest, TheEncodingDescribesItselfAndTracksOfferNoLoudness)
{
    wxString folder;
    ExportDialog dialog(nullptr, "x", 60000, &folder, 0);
    const int aac = Format("AAC");
    dialog.SetFilterIndex(aac);
    EXPECT_EQ(dialog.GetEncoding(), 1) << "the format's current preset";
    // Selecting an encoding writes to the shared format record at once, before anything is
    // confirmed.
    dialog.SelectPopupItem(3);
    EXPECT_EQ(ExportFormats::Get()->GetExportFormat(aac)->m_selectedPreset, 3);
    // The target follows the encoding just selected.
    EXPECT_DOUBLE_EQ(dialog.GetLoudnessTarget(), -20.0);
    EXPECT_EQ(dialog.PrepareExport(nullptr, 60000), 0);
}
