// The manuscript's export panel and the format options, answered through the prompt hook and
// driven inside their modal loops: each format's controls, the options read from and stored in
// the settings (defaults removed, a short line length raised to 32, nothing stored on Cancel),
// the options of the format the panel shows, and the export itself: the folder and format
// remembered, the writer chosen by the name's extension.
#include "Transcription/Export/ExportTestSupport.h"
#include "Panes/ViewTestSupport.h"
#include "Support/ModalDriver.h"
#include "Support/TempDir.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Config.h"
#include "Transcription/Export/ManusExportFileDialog.h"
#include "Transcription/Export/ManusExportOptionsDialog.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using N::Property;

namespace {

// Runs the export options dialog and the manuscript's export command for real, while a file dialog
// hook supplies the answers a user would give. Settings live in one process-wide configuration, so
// the fixture clears them before and after a test, and the helpers read them back as text. A modal
// loop blocks its caller, so a driver with the steps to take has to be started before the loop is
// entered. In the last two tests the command event goes to the pane, the hook records what was
// asked and picks a filter and path, and the checks then compare the stored settings and the
// written file.
N::Element* Group(const char* format = nullptr)
{
    return N::Config::Get(true)->GetGroup(UString("ManuscriptWriter"), UString(format ? format : ""));
}

// The stored option as text: "-" when not stored.
std::string Stored(const char* format, const char* name)
{
    // Looks only at the value held by the group itself, so a default doesn't count as stored. The
    // dash keeps a missing entry apart from a stored "False".
    const Property* value = Group(format)->GetLocalValue(UString(name));
    return value ? Property::ToString(value).c_str() : "-";
}

// Must name each option and setting the tests write. A leftover, such as a MaxChars of 60, would
// change the controls and the exported files of the next test.
void ClearSettings()
{
    for (const char* format : { "Text", "SRT", "VTT", "JSON", "HTML" })
        for (const char* name : { "MaxChars", "Speakers", "TimeStamps", "MoreTimeStamps" })
            Group(format)->SetValue(UString(name), N::GetNull());
    // The last folder and format belong to the group without a format name, not to one of the five
    // format groups.
    for (const char* name : { "Path", "Default" })
        Group()->SetValue(UString(name), N::GetNull());
}

// Gives the command's standard output, or an empty string if the pipe can't be opened. The exit
// status is dropped, so a caller that wants to see a failure has to merge the error stream into
// the output.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Finds the dialog through the toolkit's list of top-level windows, because the export code
// creates it and hands no pointer to the test. The IsModal test passes over a dialog that exists
// but isn't in its loop yet, on which EndModal can't be called.
ManusExportOptionsDialog* OpenOptions()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<ManusExportOptionsDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Runs the options dialog of the format; `act` sees it while it runs and returns its result.
int RunOptions(int format, std::function<int(ManusExportOptionsDialog&)> act)
{
    ManusExportOptionsDialog dialog(nullptr, format);
    ModalDriver driver(dialog);
    // The step waits until the dialog is both modal and on screen. Whatever `act` returns becomes
    // the result of ShowModal, so `act` must return an id such as wxID_OK and not end the dialog
    // itself.
    driver.Then("options shown", [&] { return dialog.IsModal() && dialog.IsShownOnScreen(); },
        [&] { dialog.EndModal(act(dialog)); });
    driver.Start();
    const int result = dialog.ShowModal();
    // Without this check a dialog that closed before the step ran would skip the expectations
    // inside `act` unnoticed.
    EXPECT_TRUE(driver.Finished());
    return result;
}

// Answers the file dialog while an object of this type lives. The settings are static because the
// hook calls a static function that gets no object. Create the object first, then set the fields,
// and read `asked` before it goes out of scope, since the destructor puts the fields back. Only
// one may live at a time, as the destructor clears the hook.
struct Answer {
    static inline int filter = -1;
    static inline bool pressOptions = false;
    static inline int result = wxID_OK;
    static inline wxString path;
    static inline FileRequest asked;
    static inline int shownFilter = -1;

    static int Run(const FileRequest& request, wxString& chosen)
    {
        asked = request;
        // Has to be read before the filter is switched below, so that it holds the format the
        // panel opened with. It is -1 when the request carries no dialog.
        shownFilter = request.dialog ? request.dialog->GetFilterIndex() : -1;
        if (request.dialog && filter >= 0)
            request.dialog->SetFilterIndex(filter);
        // Comes after the filter change, so the options belong to the newly chosen format.
        // OnOptions runs its own modal loop, and this function doesn't go on until that has ended.
        if (request.dialog && pressOptions)
            request.dialog->OnOptions();
        // The path is handed over for a cancelled answer too, which lets a test show that the
        // caller ignores it.
        chosen = path;
        return result;
    }
    Answer() { GetPromptHooks().RunFileDialog = &Run; }
    ~Answer()
    {
        GetPromptHooks().RunFileDialog = nullptr;
        filter = -1;
        pressOptions = false;
        result = wxID_OK;
        path.clear();
        // Drops the kept copy of the request together with its dialog pointer.
        asked = FileRequest();
    }
};

// Adds a pane in a frame, a command hub and a temporary folder to the session fixture. The frame
// is made only by OpenPane, so tests of the options dialog alone run without it.
class ManusExportDialog : public ExportTest::ExportFixture {
protected:
    ManusExportDialog()
    {
        UseSystemDataForGtk(); // the spin control's icons
        ClearSettings();
    }
    ~ManusExportDialog() override
    {
        ClearSettings();
        GetManuscriptHooks().GetExportPath = nullptr;
        // The pane is a child of the frame and goes with it, so it isn't deleted separately.
        if (frame)
            frame->Destroy();
        // Destroy only schedules a top-level window for deletion. The condition is never true, so
        // events are pumped for the full limit and the window can go while `hub` and `folder`
        // still exist; members are destroyed after this body.
        PumpUntil([] { return false; }, 50);
    }

    void OpenPane()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(600, 400));
        pane = new Manuscript(frame, wxSize(600, 400));
        frame->Show();
    }
    // ProcessEvent handles the command at once, so the panel has been answered and any file
    // written when this returns. The name hides the export helper of the support header, which
    // tests here must call with its namespace.
    void Export()
    {
        wxCommandEvent command(wxEVT_MENU, Manuscript::kExportCommand);
        pane->GetEventHandler()->ProcessEvent(command);
    }

    CommandCenter hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
    TempDir folder;
};

} // namespace

TEST_F(ManusExportDialog, EachFormatShowsItsOwnControls)
{
    struct Case {
        int format;
        const char* title;
        bool maxChars, timeStamps;
    };
    // The first number is the format's index, the same one the panel uses for its filters.
    const Case cases[] = {
        { 0, "Text Export Options", false, true },
        { 1, "SRT Export Options", true, false },
        { 2, "VTT Export Options", true, false },
        { 3, "JSON Export Options", false, false },
        { 4, "HTML Export Options", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The dialog is built but never shown: the constructor alone has to create the controls
        // and load their values.
        ManusExportOptionsDialog dialog(nullptr, c.format);
        EXPECT_EQ(dialog.GetTitle(), c.title);
        EXPECT_EQ(dialog.GetName(), "dialog");
        // Stops the test here on a null pointer, since the next lines use the check box directly.
        ASSERT_NE(dialog.GetSpeakers(), nullptr) << "every format has Include Speakers";
        EXPECT_EQ(dialog.GetSpeakers()->GetLabel(), "Include Speakers");
        EXPECT_EQ(dialog.GetSpeakers()->GetName(), "check");
        EXPECT_TRUE(dialog.GetSpeakers()->GetValue()) << "checked while nothing is stored";
        // The accessors return null for a control the format lacks, so comparing with null tells
        // whether it was created.
        EXPECT_EQ(dialog.GetMaxChars() != nullptr, c.maxChars);
        EXPECT_EQ(dialog.GetTimeStamps() != nullptr, c.timeStamps);
        EXPECT_EQ(dialog.GetMoreTimeStamps() != nullptr, c.timeStamps);
        if (c.maxChars) {
            EXPECT_EQ(dialog.GetMaxChars()->GetName(), "wxSpinCtrl");
            EXPECT_EQ(dialog.GetMaxChars()->GetMin(), 10);
            EXPECT_EQ(dialog.GetMaxChars()->GetMax(), 120);
            EXPECT_EQ(dialog.GetMaxChars()->GetValue(), 32);
            auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow("staticText"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetLabel(), "Characters pr. line:");
        }
        if (c.timeStamps) {
            EXPECT_EQ(dialog.GetTimeStamps()->GetLabel(), "Include time stamps");
            EXPECT_TRUE(dialog.GetTimeStamps()->GetValue());
            EXPECT_EQ(dialog.GetMoreTimeStamps()->GetLabel(), "Time stamps per paragraph");
            EXPECT_FALSE(dialog.GetMoreTimeStamps()->GetValue());
        }
        // The minimum width grows with the interface scale: 200 at a scale of 1, 300 at 1.5.
        EXPECT_GE(dialog.GetClientSize().x, int(200 * GetInterfaceScale()));
    }
}

TEST_F(ManusExportDialog, OkStoresWhatDiffersFromTheDefaultsAndCancelNothing)
{
    // Stored values shown: a line length below the range as 32, the flags as stored.
    const Property five(5);
    Group("SRT")->SetValue(UString("MaxChars"), &five);
    Group("SRT")->SetValue(UString("Speakers"), N::GetFalse());
    // Writing the two values above may have marked the settings as changed. Clearing the mark
    // makes the later IsModified check speak for the dialog alone.
    N::Config::Get(true)->SetModified(false);
    // The stored 5 lies below the control's minimum of 10 and is shown as 32, not as 10. Both
    // controls are then changed, so that a Cancel which stored anything would be noticed.
    EXPECT_EQ(RunOptions(1, [](ManusExportOptionsDialog& d) {
        EXPECT_EQ(d.GetMaxChars()->GetValue(), 32);
        EXPECT_FALSE(d.GetSpeakers()->GetValue());
        d.GetSpeakers()->SetValue(true);
        d.GetMaxChars()->SetValue(50);
        return wxID_CANCEL;
    }),
        wxID_CANCEL);
    EXPECT_EQ(Stored("SRT", "MaxChars"), "5") << "Cancel stores nothing";
    EXPECT_EQ(Stored("SRT", "Speakers"), "False");
    EXPECT_FALSE(N::Config::Get(true)->IsModified());

    // OK: the raised line length is stored, checked speakers (the default) removed.
    EXPECT_EQ(RunOptions(1, [](ManusExportOptionsDialog& d) {
        d.GetSpeakers()->SetValue(true);
        return wxID_OK;
    }),
        wxID_OK);
    EXPECT_EQ(Stored("SRT", "MaxChars"), "32");
    EXPECT_EQ(Stored("SRT", "Speakers"), "-");
    EXPECT_TRUE(N::Config::Get(true)->IsModified());

    // In the saved settings: unchecked, False is written; checked again, the entry goes.
    const std::string file = N::Config::Get(true)->GetFilePath().c_str();
    // Saves first, because the tool reads the file and not the settings in memory. The XPath
    // string() of a missing attribute is empty, so a removed entry prints just a newline. Errors
    // are merged into the output and would fail the comparison.
    auto savedSpeakers = [&] {
        EXPECT_TRUE(N::Config::SaveIfModified());
        return Output("xmllint --xpath 'string(/Config/ManuscriptWriter/SRT/@Speakers)' '" + file + "' 2>&1");
    };
    RunOptions(1, [](ManusExportOptionsDialog& d) {
        d.GetSpeakers()->SetValue(false);
        return wxID_OK;
    });
    EXPECT_EQ(savedSpeakers(), "False\n") << ExportTest::ReadFile(file);
    RunOptions(1, [](ManusExportOptionsDialog& d) {
        d.GetSpeakers()->SetValue(true);
        return wxID_OK;
    });
    EXPECT_EQ(savedSpeakers(), "\n") << ExportTest::ReadFile(file);

    // The text format's three flags, each with its own default.
    struct Case {
        bool speakers, timeStamps, more;
        const char* stored; // Speakers, TimeStamps, MoreTimeStamps
    };
    // The cases build on each other, with no clearing in between. The first stores all three
    // flags, the second must remove them all, and the third must store TimeStamps again. Speakers
    // and TimeStamps default to true and MoreTimeStamps to false, which is why true is the value
    // stored for the last.
    const Case cases[] = {
        { false, false, true, "False False True" },
        { true, true, false, "- - -" },
        { true, false, false, "- False -" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        RunOptions(0, [&](ManusExportOptionsDialog& d) {
            d.GetSpeakers()->SetValue(c.speakers);
            d.GetTimeStamps()->SetValue(c.timeStamps);
            d.GetMoreTimeStamps()->SetValue(c.more);
            return wxID_OK;
        });
        EXPECT_EQ(Stored("Text", "Speakers") + " " + Stored("Text", "TimeStamps") + " " + Stored("Text", "MoreTimeStamps"),
            c.stored);
        // Shown again as stored.
        ManusExportOptionsDialog again(nullptr, 0);
        // A fresh dialog has to turn a missing entry back into the flag's default, so these hold
        // for "-" as well as for stored values.
        EXPECT_EQ(again.GetSpeakers()->GetValue(), c.speakers);
        EXPECT_EQ(again.GetTimeStamps()->GetValue(), c.timeStamps);
        EXPECT_EQ(again.GetMoreTimeStamps()->GetValue(), c.more);
    }
}

TEST_F(ManusExportDialog, OptionsFollowTheFormatThePanelShows)
{
    // A value other than the usual 32 proves that the dialog loaded the stored SRT option.
    const Property sixty(60);
    Group("SRT")->SetValue(UString("MaxChars"), &sixty);
    // The panel should open on JSON and is switched to SRT by the answer, so options taken from
    // the stored format instead of the shown one would be noticed.
    Group()->SetValue(UString("Default"), N::Ref<Property>(new Property("JSON")).get());
    OpenPane();
    Answer answer;
    Answer::filter = 1; // the pop-up switched to SRT
    Answer::pressOptions = true;
    Answer::result = wxID_CANCEL;
    std::string seen;
    // The dialog doesn't exist when the driver is made, so this callback looks it up when it runs
    // and does nothing if none is open.
    ModalDriver driver([] {
        if (ManusExportOptionsDialog* open = OpenOptions())
            open->EndModal(wxID_CANCEL);
    });
    driver.Then("options shown", [] { return OpenOptions() != nullptr; }, [&] {
        ManusExportOptionsDialog* open = OpenOptions();
        // The -1 stands for a format without a line length. A JSON dialog would then give a
        // readable mismatch instead of a null access.
        seen = std::string(open->GetTitle().utf8_str()) + " " + std::to_string(open->GetMaxChars() ? open->GetMaxChars()->GetValue() : -1);
        // No chooser window was made for the answered panel: the options sit on its requester.
        EXPECT_EQ(open->GetParent(), pane);
        open->EndModal(wxID_CANCEL);
    });
    // Export doesn't return until the options dialog has closed: the command asks for the file,
    // the hook presses Options, and that enters the modal loop. The driver must be running before
    // then.
    driver.Start();
    Export();
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(seen, "SRT Export Options 60");
    // The panel as asked: its title, style, name, filters and the format from "Default".
    EXPECT_EQ(Answer::asked.title, "Export Manuscript");
    EXPECT_EQ(Answer::asked.name, "filedlg");
    EXPECT_EQ(Answer::asked.style, long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    EXPECT_EQ(Answer::asked.wildcard,
        "Text Files (*.txt)|*.txt|SRT Files (*.srt)|*.srt|VTT Files (*.vtt)|*.vtt|JSON Files (*.json)|*.json|HTML Files "
        "(*.html)|*.html");
    // Index 3 is JSON, noted before the hook switched the panel to SRT.
    EXPECT_EQ(Answer::shownFilter, 3);
    // Cancelled: nothing stored.
    EXPECT_EQ(Stored(nullptr, "Default"), "JSON");
    EXPECT_EQ(Stored(nullptr, "Path"), "-");
}

TEST_F(ManusExportDialog, TheExtensionChoosesTheWriterAndTheFolderIsRemembered)
{
    BuildFixture();
    // Static storage lets the lambda below read the folder without a capture. It is assigned in a
    // separate statement so that a repeated run of the test in one process takes its own new
    // folder and not the first one.
    static std::string exportFolder;
    exportFolder = folder.Path();
    GetManuscriptHooks().GetExportPath = [] { return wxString(exportFolder); };
    OpenPane();
    const std::string out = folder.File("out");
    // A folder of its own for the exports, so that the remembered folder can be told from the one
    // the hook supplies.
    std::filesystem::create_directories(out);
    const std::string reference = folder.File("reference");

    struct Case {
        const char* name;
        int filter;
        int writer; // the format whose output it must be
    };
    // In each case the filter differs from the expected writer, so a writer chosen by the filter
    // would give the wrong output.
    const Case cases[] = {
        { "show.SRT", 4, 1 }, // the HTML filter, an upper-case srt name
        { "show.vtt", 0, 2 },
        { "show", 1, 0 }, // no extension: text
        { "show.odd", 3, 0 }, // unknown: text
        { "show.Html", 2, 4 },
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One object per case, so that each starts from the default answers.
        Answer answer;
        Answer::filter = c.filter;
        Answer::path = out + "/" + c.name;
        Export();
        EXPECT_EQ(Answer::asked.fileName, "Manuscript") << "the session has no name";
        // Nothing is stored before the first export, so the panel starts in the hook's folder.
        // From the second case on the stored Path takes its place.
        EXPECT_EQ(Answer::asked.folder, first ? wxString(folder.Path()) : wxString(out)) << "the remembered folder";
        first = false;
        ExportTest::Export(c.writer, reference);
        // The reference comes from the same session and settings, written straight through the
        // expected format's writer. A missing export reads as an empty string and so differs from
        // it.
        EXPECT_EQ(ExportTest::ReadFile(out + "/" + c.name), ExportTest::ReadFile(reference));
        EXPECT_EQ(Stored(nullptr, "Path"), out);
        // The format remembered is the panel's filter, not the writer used: "show.SRT" under
        // filter 4 is written as SRT, yet format 4 is stored.
        EXPECT_EQ(Stored(nullptr, "Default"), GetManuscriptFormat(c.filter)->name);
    }

    // Cancelled: no file, no setting changed; the session's name is the default name.
    Session::GetCurrent()->SetName(UString("Morning Show"));
    Answer answer;
    Answer::filter = 2;
    Answer::result = wxID_CANCEL;
    Answer::path = folder.File("cancelled.vtt");
    Export();
    EXPECT_EQ(Answer::asked.fileName, "Morning Show");
    EXPECT_FALSE(std::filesystem::exists(folder.File("cancelled.vtt")));
    EXPECT_EQ(Stored(nullptr, "Default"), "VTT");
    // The cancelled path lies in another folder than `out`, so storing it would show here.
    EXPECT_EQ(Stored(nullptr, "Path"), out);
    // The session is the process's current one, and the loop above relies on it having no name.
    Session::GetCurrent()->SetName(UString());
}
