// The file dialog answered through the prompt hook (no chooser shown). A dialog object needs
// the GUI application even when no window is made, hence a display.
#include "Foundation/Prompts/FileDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A save chooser that records the formats made current.
class RecordingDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    // Notes the index before passing it on, so calls keeps the order of all changes, whether the
    // dialog or the scripted answer makes them. The base call is still needed for the dialog's own
    // index to change.
    void SetFilterIndex(int index) override
    {
        calls.push_back(index);
        FileDialog::SetFilterIndex(index);
    }
    void OnOptions() override { ++options; }
    std::vector<int> calls;
    int options = 0;
};

const char* const kThreeFilters = "Wave (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|Any (*.*)|*.*";

// Stands in for the chooser while an object of it lives. The answer is scripted through static
// members because the hook is a static function, so only one object may exist at a time.
struct ScriptedAnswer {
    static inline int filter = -1;
    static inline bool pressOptions = false;
    static inline int result = wxID_OK;
    static inline wxString path;
    static inline FileRequest asked;

    static int Answer(const FileRequest& request, wxString& chosen)
    {
        asked = request;
        // The request carries no dialog when it comes straight from ChooseFile, and the default
        // filter of -1 leaves the format alone.
        if (request.dialog && filter >= 0)
            request.dialog->SetFilterIndex(filter);
        if (request.dialog && pressOptions)
            request.dialog->OnOptions();
        // Handed over whatever the result is, so that a cancelled run also offers a path which the
        // dialog has to ignore.
        chosen = path;
        return result;
    }
    ScriptedAnswer() { GetPromptHooks().RunFileDialog = &Answer; }
    // Takes the hook out and restores every default, so the next test starts with neither an old
    // answer nor a pointer to a dialog that has gone.
    ~ScriptedAnswer()
    {
        GetPromptHooks().RunFileDialog = nullptr;
        filter = -1;
        pressOptions = false;
        result = wxID_OK;
        path.clear();
        asked = FileRequest();
    }
};

} // namespace

TEST(FileDialogHook, TheAnswerSeesTheDialogPicksAFormatAndSetsEveryResult)
{
    ScriptedAnswer answer;
    RecordingDialog dialog(nullptr, "Export", "/start", "name", kThreeFilters,
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | FileDialog::kShowOptionsButton);
    EXPECT_EQ(dialog.GetFilterIndex(), 0);
    EXPECT_EQ(dialog.GetDirectory(), "/start");
    ScriptedAnswer::filter = 2;
    ScriptedAnswer::pressOptions = true;
    ScriptedAnswer::path = "/home/a/Exports/take.mp3";
    // The hook answers inside this call: it picks format 2, presses the options button and returns
    // the path, from which the dialog derives folder and file name.
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(ScriptedAnswer::asked.dialog, &dialog);
    EXPECT_EQ(ScriptedAnswer::asked.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT) << "our own bit stays ours";
    // The save chooser's format is made current before it runs, then the answer's.
    EXPECT_EQ(dialog.calls, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(dialog.options, 1);
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    EXPECT_EQ(dialog.GetPath(), "/home/a/Exports/take.mp3");
    EXPECT_EQ(dialog.GetDirectory(), "/home/a/Exports");
    EXPECT_EQ(dialog.GetFilename(), "take.mp3");
    wxArrayString paths;
    dialog.GetPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/home/a/Exports/take.mp3");
    ASSERT_EQ(dialog.GetFilterPatterns().size(), 3u);
    EXPECT_EQ(dialog.GetFilterPatterns()[1], "*.mp3");

    // Cancelled afterwards: every result stays.
    ScriptedAnswer::result = wxID_CANCEL;
    // Differs from the accepted path, so the checks below would show it if a cancelled run stored
    // anything.
    ScriptedAnswer::path = "/other/x.wav";
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog.GetPath(), "/home/a/Exports/take.mp3");
    dialog.GetPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/home/a/Exports/take.mp3");
    EXPECT_EQ(dialog.GetFilename(), "take.mp3");
}

TEST(FileDialogHook, AnOpenChooserMakesNoFormatCurrentBeforeItRunsAndChooseFileNamesNoDialog)
{
    ScriptedAnswer answer;
    RecordingDialog dialog(nullptr, "Import", "/start", wxString(), kThreeFilters, wxFD_OPEN | wxFD_MULTIPLE);
    ScriptedAnswer::path = "/music/a.wav";
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The filter is still -1 here, so any recorded call could only have come from the dialog
    // itself.
    EXPECT_TRUE(dialog.calls.empty());
    wxArrayString paths;
    dialog.GetPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/music/a.wav");
    EXPECT_EQ(dialog.GetDirectory(), "/music");

    // No dialog is set in this request, and the hook must receive it that way.
    FileRequest request;
    request.style = wxFD_OPEN;
    wxString path;
    ASSERT_EQ(ChooseFile(request, path), wxID_OK);
    EXPECT_EQ(ScriptedAnswer::asked.dialog, nullptr);
    EXPECT_EQ(path, "/music/a.wav");
}
