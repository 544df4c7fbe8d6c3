#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Files/Resources.h"

#include "ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/timer.h>

namespace {

// The modal dialog currently shown, found among the top-level windows.
wxDialog* FindModalDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

} // namespace

TEST(InfoDialogForm, ShowsItemsAndReadsTheBoxesBack)
{
    InfoDialog dialog("Audio configuration", "\"Box\" device was discovered.");
    dialog.SetHeading("New device discovered.");
    dialog.AddItem("Use as Input:\nBox", 2);
    dialog.AddItem("Use as Output:\nBox", 1);
    dialog.ShowDontAskAgain();
    int boxes = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* shown = FindModalDialog();
        if (!shown)
            return;
        timer.Stop();
        for (wxWindow* child : shown->GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
                ++boxes;
                box->SetValue(!box->GetValue());
            }
        shown->EndModal(wxID_OK);
    });
    timer.Start(20);
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(dialog.IsChecked(0), 1);
    EXPECT_EQ(dialog.IsChecked(1), 2);
    EXPECT_EQ(dialog.IsChecked(-1), 2);
}

TEST(InfoDialogForm, CloseEndsItAsCancelled)
{
    InfoDialog dialog("Audio configuration", "Your device setup has changed.");
    dialog.AddItem("", 0);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (FindModalDialog()) {
            timer.Stop();
            dialog.Close();
        }
    });
    timer.Start(20);
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_TRUE(dialog.WasClosed());
}

TEST(InfoDialogForm, AClickOnAnActionRowChoosesItAndEndsWithOk)
{
    InfoDialog dialog("Missing Audio Files", "2 files belonging to the session could not be located.", wxCANCEL);
    dialog.m_header = "Locate missing audio files.";
    dialog.AddItem("Locate Folder\nLocate the folder containing the missing files.", InfoDialog::kActionRow, (2 << 16) | 51);
    dialog.AddItem("Locate Files\nLocate individual files manually.", InfoDialog::kActionRow, (3 << 16) | 51);
    std::vector<std::string> rows;
    std::string focused;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* shown = FindModalDialog();
        if (!shown)
            return;
        timer.Stop();
        if (auto* row = dynamic_cast<wxCommandLinkButton*>(wxWindow::FindFocus()))
            focused = row->GetMainLabel().utf8_string();
        wxCommandLinkButton* chosen = nullptr;
        for (wxWindow* child : shown->GetChildren())
            if (auto* row = dynamic_cast<wxCommandLinkButton*>(child)) {
                rows.push_back((row->GetMainLabel() + "|" + row->GetNote()).utf8_string());
                if (row->GetMainLabel() == "Locate Files")
                    chosen = row;
            }
        ASSERT_TRUE(chosen);
        // A click, as the toolkit delivers it.
        wxCommandEvent click(wxEVT_BUTTON, chosen->GetId());
        click.SetEventObject(chosen);
        chosen->GetEventHandler()->ProcessEvent(click);
    });
    timer.Start(20);
    EXPECT_EQ(dialog.Run(), wxID_OK);
    const std::vector<std::string> expected = {
        "Locate Folder|Locate the folder containing the missing files.",
        "Locate Files|Locate individual files manually.",
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(dialog.IsChecked(0), 8);
    EXPECT_EQ(dialog.IsChecked(1), 10);
    EXPECT_EQ(focused, "Locate Folder") << "the first row has the focus";
}

TEST(InfoDialogForm, RowsShowTheirIcons)
{
    TempDir dir;
    TestPackage::Write(dir.File("Quillstone.res"), { { 51, 2, TestPackage::Encode(TestPackage::Solid(16, 12, 0, 200, 0)) } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    InfoDialog dialog("Missing files", "Some files were not found.");
    dialog.AddItem("Found:\nintro.wav", 0, 51 | 2 << 16);
    dialog.AddItem("Missing:\noutro.wav", 0);
    dialog.AddItem("Unknown:\nbed.wav", 0, 51 | 9 << 16); // not in the package: no icon
    std::vector<wxSize> shown;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* modal = FindModalDialog();
        if (!modal)
            return;
        timer.Stop();
        for (wxWindow* child : modal->GetChildren())
            if (auto* icon = dynamic_cast<wxStaticBitmap*>(child))
                shown.push_back(icon->GetBitmap().GetSize());
        modal->EndModal(wxID_OK);
    });
    timer.Start(20);
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_EQ(shown, std::vector<wxSize> { wxSize(16, 12) });
}
