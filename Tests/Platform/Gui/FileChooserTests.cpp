// The file dialog on the real GTK chooser, driven from outside with xdotool on the test's own
// display: the filter combo, the name check, the "Options..." button and the open chooser's
// paths. Screenshots are kept in the working folder.
#include "Foundation/Prompts/FileDialog.h"
#include "Platform/FileChooserFilter.h"
#include "Platform/WindowFocus.h"

#include "Support/ModalDriver.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

// After gtest: Xlib defines None.
#include "Support/GtkWindows.h"
#include <gdk/gdkx.h>

namespace {

// The tests rely on this order: index 0 is Wave and index 1 is MP3.
const char* const kThreeFilters = "Wave (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|Any (*.*)|*.*";

// GTK hands over an allocated string, or null when there is no current folder; it is copied and
// then freed here.
std::string ChooserFolder(wxWindow* chooser)
{
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser->GetHandle()));
    std::string result = folder ? folder : "";
    g_free(folder);
    return result;
}

// Only builds the shell command that captures the whole screen; the caller returns it from a step
// or joins it to other commands with "&&".
std::string Shot(const std::string& name)
{
    return "import -window root '" + (std::filesystem::current_path() / name).string() + "'";
}

// The X window of the mapped GTK message box, 0 while none shows.
unsigned long MessageBoxXid()
{
    unsigned long xid = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(item->data)));
    // Frees the list alone; the windows in it still belong to GTK.
    g_list_free(windows);
    return xid;
}

// A chooser that records the formats made current and whether it was still open then.
class RecordingDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    void SetFilterIndex(int index) override
    {
        // The shown state is taken before the base class acts, so each pair tells how the chooser
        // stood when the call came in.
        calls.push_back({ index, IsShown() });
        FileDialog::SetFilterIndex(index);
    }
    void OnOptions() override
    {
        // Counts the press even when no callback is set, so a test can check the number of calls
        // separately.
        ++options;
        if (onOptions)
            onOptions();
    }
    std::vector<std::pair<int, bool>> calls;
    int options = 0;
    std::function<void()> onOptions;
};

class FileChooser : public testing::Test {
protected:
    static void SetUpTestSuite() { UseSystemDataForGtk(); }
};

} // namespace

TEST_F(FileChooser, TheFilterComboCallsSetFilterIndexAndABadNameIsRefusedWhileTheChooserStays)
{
    ASSERT_NE(GetFileDialogHooks().WatchFilter, nullptr) << "the platform layer installs itself";
    TempDir folder;
    RecordingDialog dialog(nullptr, "Chooser Test Save", folder.Path().c_str(), "take", kThreeFilters,
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    ModalDriver driver(dialog);
    // Filled in by the condition of the first step and captured by reference, so later steps may
    // use it only after that condition has held.
    GtkWidget* combo = nullptr;
    int changesBeforeConfirm = 0;
    driver.Then("chooser mapped", [&] { return dialog.IsShown() && Mapped(&dialog) && (combo = FilterCombo(&dialog)); },
        [&] { TakeDisplayFocus(&dialog); });
    // The combo is clicked at its centre in screen coordinates, because xdotool moves the real
    // pointer and knows nothing of widgets.
    driver.ThenRun("open the filter combo", [] { return true; }, [&] {
        const wxPoint at = ScreenCentre(combo);
        return "xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
    });
    // The keys are sent only once the popup is up, or they would go to the chooser instead. Down
    // moves from Wave to MP3 and Return picks it.
    driver.ThenRun("choose MP3", [&] { return PopupShown(combo) && PopupMenuMapped(); }, [] { return std::string("xdotool key Down Return"); });
    driver.ThenRun(
        "MP3 current before confirming",
        [&] {
            // Looks for index 1 recorded while the chooser was shown; the call made before showing
            // carries false and cannot satisfy this.
            for (const auto& [index, shown] : dialog.calls)
                if (index == 1 && shown)
                    return true;
            return false;
        },
        [&] {
            // The qualified call bypasses FileDialog and asks the toolkit's dialog for the live
            // name: "take" has become "take.mp3".
            EXPECT_TRUE(dialog.wxFileDialog::GetPath().EndsWith("/take.mp3")) << "the typed name takes the type";
            return Shot("FileChooser-format-mp3.png");
        });
    driver.ThenRun("type a bad name", [&] { return !PopupShown(combo); }, [&] {
        // Remembers the number of calls so far, so that the end of the test can show that refusing
        // and retyping a name added none.
        changesBeforeConfirm = int(dialog.calls.size());
        // Selecting all with ctrl+a first makes the typed text replace the name instead of adding
        // to it.
        return "xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key ctrl+a type 'a:b'";
    });
    driver.ThenRun("confirm it", [] { return true; }, [] { return std::string("xdotool key Return"); });
    driver.ThenRun("the message shows", [] { return MessageBoxXid() != 0; }, [] {
        EXPECT_EQ(ModalDialogMarker::Get(), ModalDialogMarker::kNativePanel) << "the marker stays the chooser's";
        // The pause gives the message box time to paint before the screenshot. The focus is then
        // set on the box itself, so that Return dismisses it and not the chooser.
        return "sleep 0.3 && " + Shot("FileChooser-unsupported-name.png") + " && xdotool windowfocus --sync "
            + std::to_string(MessageBoxXid()) + " key Return";
    });
    // Waits for the box to go and for the chooser to be still modal and mapped; folder and filter
    // must have survived the refusal.
    driver.ThenRun(
        "the chooser is back as it was",
        [&] { return MessageBoxXid() == 0 && dialog.IsModal() && Mapped(&dialog); },
        [&] {
            EXPECT_EQ(ChooserFolder(&dialog), folder.Path());
            EXPECT_EQ(dialog.GetFilterIndex(), 1);
            EXPECT_EQ(dialog.wxFileDialog::GetFilterIndex(), 1);
            // The search waits until a visible window has exactly this title, so the focus command
            // does not run against a window that is not back yet.
            return "xdotool search --sync --onlyvisible --name '^Chooser Test Save$' >/dev/null && "
                "xdotool windowfocus --sync "
                + std::to_string(Xid(&dialog)) + " key ctrl+a type 'a-b'";
        });
    // The system call blocks this thread until xdotool ends; the key press waits in the queue and
    // is handled when the event loop runs again.
    driver.Then("accept a-b", [] { return true; },
        [&] { std::system(("xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key Return").c_str()); });
    driver.Start();
    // The steps above are only queued; they run inside the event loop that ShowModal starts, so
    // the results can be checked after it returns.
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(driver.Finished());
    // The typed name is returned as it is: no ".mp3" is added, although MP3 is the current filter.
    EXPECT_TRUE(dialog.GetPath().EndsWith("/a-b")) << dialog.GetPath();
    EXPECT_EQ(dialog.GetDirectory(), wxString::FromUTF8(folder.Path().c_str()));
    EXPECT_EQ(dialog.GetFilename(), "a-b");
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
    // Before the chooser showed (not shown yet), then the combo's choice while it was open; the
    // name check made no format current.
    ASSERT_GE(dialog.calls.size(), 2u);
    // The first call selects index 0 before the window is shown.
    EXPECT_EQ(dialog.calls[0], std::make_pair(0, false));
    EXPECT_EQ(int(dialog.calls.size()), changesBeforeConfirm);
    // A save dialog also answers the list query, with its single path.
    wxArrayString paths;
    dialog.GetPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], dialog.GetPath());
}

TEST_F(FileChooser, TheOptionsButtonCallsOnOptionsAndAPlacedDialogIsCentredOnTheChooser)
{
    TempDir folder;
    RecordingDialog dialog(nullptr, "Chooser Test Options", folder.Path().c_str(), "take", kThreeFilters,
        wxFD_SAVE | FileDialog::kShowOptionsButton);
    EXPECT_FALSE(dialog.HasFlag(FileDialog::kShowOptionsButton)) << "our bit is not the toolkit's close box";
    wxButton* button = nullptr;
    wxDialog* options = nullptr;
    wxRect chooserRect, optionsRect;
    // The placed dialog lives on this callback's stack, so the pointer to it is valid only while
    // its ShowModal runs. Resetting it to null afterwards also tells the last step that the inner
    // dialog has gone.
    dialog.onOptions = [&] {
        wxDialog placed(dialog.GetOptionsWindow(), wxID_ANY, "Options Test", wxDefaultPosition, wxSize(320, 200));
        dialog.PositionOptionsWindow(&placed);
        options = &placed;
        placed.ShowModal();
        options = nullptr;
    };
    ModalDriver driver(dialog);
    // The button is searched for among the children of the extra control and accepted only once
    // mapped, since the next steps need its place on the screen.
    driver.Then("chooser mapped with the button", [&] {
        if (!dialog.IsShown() || !Mapped(&dialog) || !dialog.GetExtraControl())
            return false;
        for (wxWindow* child : dialog.GetExtraControl()->GetChildren())
            if (auto* found = dynamic_cast<wxButton*>(child); found && Mapped(found))
                button = found;
        return button != nullptr;
    });
    driver.ThenRun("the button shows", [] { return true; }, [&] {
        EXPECT_EQ(button->GetLabel(), "Options...");
        return "sleep 0.3 && " + Shot("FileChooser-options-button.png");
    });
    driver.ThenRun("press Options...", [] { return true; }, [&] {
        const wxRect rect = button->GetScreenRect();
        return "xdotool mousemove --sync " + std::to_string(rect.x + rect.width / 2) + " "
            + std::to_string(rect.y + rect.height / 2) + " click 1";
    });
    // An outside program measures both windows and writes lines such as "X=100" to files, so the
    // check rests on where the windows really are and not on what the toolkit believes.
    driver.ThenRun("the options dialog shows", [&] { return options && Mapped(options); }, [&] {
        return "xdotool getwindowgeometry --shell " + std::to_string(Xid(&dialog)) + " > '"
            + folder.File("chooser.txt") + "' && xdotool getwindowgeometry --shell "
            + std::to_string(Xid(options)) + " > '" + folder.File("options.txt") + "'";
    });
    driver.Then("read the geometry", [] { return true; }, [&] {
        // Each file is paired with a pointer to its rectangle, so the values land in the variables
        // that are checked after the chooser closes.
        for (auto [name, rect] : { std::make_pair("chooser.txt", &chooserRect), std::make_pair("options.txt", &optionsRect) }) {
            std::ifstream in(folder.File(name));
            std::string line;
            while (std::getline(in, line)) {
                // A line such as "WIDTH=320" splits into the key "WIDTH" and the value 320; lines
                // without an equals sign and other keys are passed over.
                const size_t equals = line.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string key = line.substr(0, equals);
                const int value = std::atoi(line.c_str() + equals + 1);
                if (key == "X")
                    rect->x = value;
                else if (key == "Y")
                    rect->y = value;
                else if (key == "WIDTH")
                    rect->width = value;
                else if (key == "HEIGHT")
                    rect->height = value;
            }
        }
        // Ends the inner modal loop, after which the callback clears the pointer the next step
        // waits for.
        options->EndModal(wxID_OK);
    });
    // The chooser must not be ended while the inner dialog's loop still runs on top of its own.
    driver.Then("close the chooser", [&] { return !options; }, [&] { dialog.EndModal(wxID_CANCEL); });
    driver.Start();
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(dialog.options, 1);
    // A rectangle starts out as all zeros, so a width of 0 would mean that no geometry was read.
    ASSERT_GT(chooserRect.width, 0);
    ASSERT_EQ(optionsRect.GetSize(), wxSize(320, 200));
    const wxPoint chooserCentre(chooserRect.x + chooserRect.width / 2, chooserRect.y + chooserRect.height / 2);
    const wxPoint optionsCentre(optionsRect.x + optionsRect.width / 2, optionsRect.y + optionsRect.height / 2);
    // Halving an odd size drops half a pixel, so the centres have to agree only within 2 pixels.
    EXPECT_LE(std::abs(chooserCentre.x - optionsCentre.x), 2) << chooserCentre.x << " " << optionsCentre.x;
    EXPECT_LE(std::abs(chooserCentre.y - optionsCentre.y), 2) << chooserCentre.y << " " << optionsCentre.y;
    EXPECT_EQ(dialog.GetPath(), "") << "cancelled: nothing chosen";
}

TEST_F(FileChooser, AnOpenChooserReturnsEveryChosenFileInOrderAndShowsNoButton)
{
    TempDir folder;
    // Created out of alphabetical order, so the sorted result below cannot come from the order of
    // creation.
    for (const char* name : { "c.wav", "a.wav", "b.wav" })
        std::ofstream(folder.File(name)) << "x";
    RecordingDialog dialog(nullptr, "Chooser Test Open", folder.Path().c_str(), wxString(), kThreeFilters,
        wxFD_OPEN | wxFD_MULTIPLE | FileDialog::kShowOptionsButton);
    ModalDriver first(dialog);
    first.Then("chooser mapped", [&] { return dialog.IsShown() && Mapped(&dialog); },
        [&] { TakeDisplayFocus(&dialog); });
    // The pause gives the folder listing time to fill; ctrl+a then selects every file listed, as
    // this chooser allows several.
    first.ThenRun("the files listed", [] { return true; }, [&] {
        return "sleep 0.5 && " + Shot("FileChooser-open.png") + " && xdotool windowfocus --sync "
            + std::to_string(Xid(&dialog)) + " key ctrl+a";
    });
    first.Then("confirm", [] { return true; }, [&] {
        EXPECT_EQ(dialog.GetExtraControl(), nullptr) << "an open chooser has no Options button";
        std::system(("xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key Return").c_str());
    });
    first.Start();
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(first.Finished());
    wxArrayString paths;
    dialog.GetPaths(paths);
    ASSERT_EQ(paths.size(), 3u);
    const std::string base = folder.Path();
    EXPECT_EQ(paths[0], wxString::FromUTF8(base + "/a.wav"));
    EXPECT_EQ(paths[1], wxString::FromUTF8(base + "/b.wav"));
    EXPECT_EQ(paths[2], wxString::FromUTF8(base + "/c.wav"));
    // With several files chosen, the single path and name are those of the last one.
    EXPECT_EQ(dialog.GetPath(), paths[2]);
    EXPECT_EQ(dialog.GetFilename(), "c.wav");
    EXPECT_TRUE(dialog.calls.empty()) << "an open chooser makes no format current before it runs";

    // Shown again and cancelled: path and paths stay.
    ModalDriver second(dialog);
    // Escape is sent as soon as the chooser has the focus. The cancelled run must leave the
    // results of the first run untouched.
    second.Then("chooser mapped again", [&] { return dialog.IsShown() && Mapped(&dialog); }, [&] {
        TakeDisplayFocus(&dialog);
        std::system(("xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key Escape").c_str());
    });
    second.Start();
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(second.Finished());
    wxArrayString again;
    dialog.GetPaths(again);
    EXPECT_EQ(again, paths);
    EXPECT_EQ(dialog.GetPath(), paths[2]);
}
