/*
 * Drives the prompts without a user: a function put into GetPromptHooks() gives the answer that a
 * person would, and the tests then read back the state the dialog kept. Run() and ChooseFile()
 * call the hook while they are in progress, so a hook can look at conditions that hold just for
 * that time, such as IsRunning() or the modal marker. The hooks are shared by the whole process. A
 * test that sets one therefore puts it back to nullptr at its end, because other tests here expect
 * wxID_CANCEL when no hook is set.
 */
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/FileDialog.h"

#include <gtest/gtest.h>

namespace {

// The dialog last handed to the hook, not owned; it is compared as an address while that dialog
// still exists.
InfoDialog* g_shown = nullptr;

int TickEverything(InfoDialog& dialog)
{
    g_shown = &dialog;
    EXPECT_TRUE(dialog.IsRunning());
    for (size_t i = 0; i < dialog.GetItems().size(); ++i)
        dialog.SetChecked(int(i), true);
    // Index -1 is the "don't ask again" box, which is not among GetItems(), so the loop above does
    // not reach it.
    dialog.SetChecked(-1, true);
    return wxID_OK;
}

} // namespace

TEST(InfoDialog, ItemsSplitIntoLabelAndValue)
{
    InfoDialog dialog("Title", "Message");
    EXPECT_EQ(dialog.AddItem("Use as Input:\nUSB Box\nsecond line", 2), 0);
    EXPECT_EQ(dialog.AddItem("Current Output:\nSpeakers"), 1);
    // An empty text with an unknown state still adds a row and takes the next index.
    EXPECT_EQ(dialog.AddItem("", 7), 2);
    const auto& items = dialog.GetItems();
    EXPECT_EQ(items[0].label, "Use as Input:");
    EXPECT_EQ(items[0].value, "USB Box\nsecond line");
    EXPECT_EQ(dialog.IsChecked(0), 2);
    EXPECT_EQ(items[1].value, "Speakers");
    EXPECT_EQ(dialog.IsChecked(1), 0);
    EXPECT_EQ(dialog.IsChecked(2), 0); // no such state: no box
    EXPECT_EQ(dialog.IsChecked(5), 0);
    // ShowDontAskAgain() was not called here, so -1 reads 0 like an index past the end.
    EXPECT_EQ(dialog.IsChecked(-1), 0);
}

TEST(InfoDialog, HookAnswersAndTicksOnlyShownBoxes)
{
    GetPromptHooks().RunInfoDialog = TickEverything;
    InfoDialog dialog("Audio configuration", "Message");
    dialog.SetHeading("Heading");
    dialog.AddItem("A:\n1", 1);
    dialog.AddItem("B:\n2", 0);
    dialog.ShowDontAskAgain();
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_EQ(g_shown, &dialog);
    EXPECT_FALSE(dialog.IsRunning());
    // The hook ticked all three alike: row 0 went from 1 (unticked box) to 2 (ticked), while row 1
    // was added with 0, has no box and stays 0.
    EXPECT_EQ(dialog.IsChecked(0), 2);
    EXPECT_EQ(dialog.IsChecked(1), 0);
    EXPECT_EQ(dialog.IsChecked(-1), 2);

    // Closed while it runs: cancelled, whatever the answer.
    GetPromptHooks().RunInfoDialog = [](InfoDialog& d) {
        d.Close();
        return int(wxID_OK);
    };
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_TRUE(dialog.WasClosed());
    GetPromptHooks().RunInfoDialog = nullptr;
}

TEST(InfoDialog, WithoutDisplayOrHookItIsCancelled)
{
    InfoDialog dialog("Title", "Message");
    dialog.AddItem("A:\n1", 2);
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    // Cancelling leaves the ticks as they were added.
    EXPECT_EQ(dialog.IsChecked(0), 2);
}

TEST(InfoDialog, ActionRowsAreChosenOnceAndCarryTheirIcons)
{
    InfoDialog dialog("Missing Audio Files", "Message", wxCANCEL);
    const int locate = dialog.AddItem("Locate Files\nLocate individual files manually.", InfoDialog::kActionRow, (3 << 16) | 51);
    const int check = dialog.AddItem("Use as Input:\nBox", 1);
    EXPECT_EQ(dialog.GetItems()[locate].icon, (3 << 16) | 51);
    EXPECT_EQ(dialog.IsChecked(locate), 8);
    EXPECT_FALSE(dialog.Choose(check));
    // Two rows exist, so 7 is out of range and is refused rather than failing.
    EXPECT_FALSE(dialog.Choose(7));
    EXPECT_TRUE(dialog.Choose(locate));
    // Choosing adds the 2 of a ticked box to the 8 of an action row: 8 + 2 = 10.
    EXPECT_EQ(dialog.IsChecked(locate), 10);
    EXPECT_FALSE(dialog.Choose(locate)) << "chosen already";
    dialog.SetChecked(locate, false);
    EXPECT_EQ(dialog.IsChecked(locate), 10) << "no box to untick";
}

TEST(ChooseFile, TheHookAnswersAndTheMarkerIsSetMeanwhile)
{
    // Static, so that the hook's lambda can write to them without a capture.
    static void* marker = nullptr;
    static FileRequest asked;
    GetPromptHooks().RunFileDialog = [](const FileRequest& request, wxString& path) {
        marker = ModalDialogMarker::Get();
        asked = request;
        path = "/chosen/take.wav";
        return int(wxID_OK);
    };
    FileRequest request;
    request.title = "Locate File: take.wav";
    request.style = wxFD_OPEN;
    wxString path;
    EXPECT_EQ(ChooseFile(request, path), wxID_OK);
    EXPECT_EQ(path, "/chosen/take.wav");
    EXPECT_EQ(asked.title, "Locate File: take.wav");
    EXPECT_EQ(marker, ModalDialogMarker::kNativePanel);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    GetPromptHooks().RunFileDialog = nullptr;
    // No hook and no display: cancelled, nothing chosen.
    path.clear();
    // The request is the same as before; without the hook the path must stay as it was cleared.
    EXPECT_EQ(ChooseFile(request, path), wxID_CANCEL);
    EXPECT_TRUE(path.empty());
    wxString folder;
    EXPECT_EQ(ChooseFolder("Locate \"Show Files\"", "/", "wxDirCtrl", folder), wxID_CANCEL);
}

TEST(ModalDialogMarker, ARegisteredDialogIsClosedByForceAndTheNativePanelIsNot)
{
    EXPECT_FALSE(ModalDialogMarker::CloseByForce()) << "nothing registered";
    InfoDialog dialog("Session folder", "Locate it?");
    GetPromptHooks().RunInfoDialog = [](InfoDialog&) {
        EXPECT_TRUE(ModalDialogMarker::CloseByForce());
        return int(wxID_OK);
    };
    {
        // Scopes nest: the inner one replaces the marker, and its end brings this one back.
        ModalDialogMarker::Scope native(ModalDialogMarker::kNativePanel);
        EXPECT_FALSE(ModalDialogMarker::CloseByForce()) << "the native panel has no close of its own";
        {
            ModalDialogMarker::Scope marker(&dialog);
            EXPECT_EQ(ModalDialogMarker::Get(), &dialog);
            // Run() calls the hook, which closes this dialog through the marker, so the hook's
            // wxID_OK is overruled.
            EXPECT_EQ(dialog.Run(), wxID_CANCEL) << "closed by force counts as cancelled";
            EXPECT_TRUE(dialog.WasClosed());
        }
        EXPECT_EQ(ModalDialogMarker::Get(), ModalDialogMarker::kNativePanel);
        EXPECT_FALSE(ModalDialogMarker::CloseByForce()) << "the outer marker's close comes back with it";
    }
    GetPromptHooks().RunInfoDialog = nullptr;
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
}

TEST(InfoDialog, TheFirstLineFeedSplitsTitleFromDetails)
{
    // A line feed splits the text when something stands before it: "Title\n" gives "Title" and
    // empty details, but a leading one leaves the whole text as title.
    const struct {
        const char* text;
        const char* title;
        const char* details;
    } cases[] = {
        { "Locate Folder\nLocate the folder containing the missing files.", "Locate Folder",
            "Locate the folder containing the missing files." },
        { "Copy folder\nCopy the session folder to:\n /media/x", "Copy folder", "Copy the session folder to:\n /media/x" },
        { "Locate Files", "Locate Files", "" },
        { "\nonly a line feed first", "\nonly a line feed first", "" },
        { "", "", "" },
        { "Title\n", "Title", "" },
    };
    for (const auto& c : cases) {
        InfoDialog dialog("Title", "Message");
        dialog.AddItem(wxString::FromUTF8(c.text), InfoDialog::kActionRow);
        EXPECT_EQ(dialog.GetItems()[0].label.utf8_string(), c.title) << c.text;
        EXPECT_EQ(dialog.GetItems()[0].value.utf8_string(), c.details) << c.text;
    }
}
