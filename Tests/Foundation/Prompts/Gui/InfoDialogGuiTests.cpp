#include "Foundation/Prompts/InfoDialog.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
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
