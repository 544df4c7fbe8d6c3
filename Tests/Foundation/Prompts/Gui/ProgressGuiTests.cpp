#include "Foundation/Prompts/Progress.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

namespace {

wxGenericProgressDialog* FindProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

} // namespace

TEST(ProgressDialog, ARunShowsTheDialogAndItsEndTakesItAway)
{
    SetProgressPasses(1);
    BeginProgress(10, "");
    ASSERT_TRUE(IsProgressActive());
    EXPECT_TRUE(StepProgress(5, "Copying: take"));
    ProcessProgressOnIdle();
    wxGenericProgressDialog* dialog = FindProgressDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetTitle(), "Quillstone");
    EXPECT_EQ(dialog->GetValue(), 500);
    EXPECT_EQ(dialog->GetMessage(), "Copying: take");

    // Completed: "Done." until the user closes it.
    bool done = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxGenericProgressDialog* shown = FindProgressDialog(); shown && shown->GetMessage() == "Done.") {
            done = true;
            timer.Stop();
            shown->Close();
        }
    });
    timer.Start(20);
    EXPECT_TRUE(FinishProgress(false));
    ProcessProgressOnIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(IsProgressActive());
    EXPECT_FALSE(StepProgress(1, "")) << "no display after the run";
    // The dialog goes at the next idle time, before another dialog runs its own loop.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(FindProgressDialog());
}
