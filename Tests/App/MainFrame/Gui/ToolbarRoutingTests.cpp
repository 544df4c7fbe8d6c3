// The main toolbar's Undo, Redo and zoom tools while a side pane has the keyboard focus: their
// state and their commands are the track view's.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"

#include "Docking/Manager/PaneManager.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"

#include <gtest/gtest.h>

#include <wx/cmdproc.h>

namespace {

class Step : public wxCommand {
public:
    Step() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

class ToolbarRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        Session::GetCurrent()->SetModified(false);
        frame = new MainFrame;
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
        frame->GetHousekeepingTimer().Stop();
    }
    void TearDown() override
    {
        delete frame;
        Session::GetCurrent()->SetModified(false);
        AudioEngine::SetStreamFactory(nullptr);
    }

    // What the toolbar's idle update asks for one of its tools: enabled or not.
    bool ToolEnabled(int id)
    {
        ToolBar* toolbar = frame->GetMainToolBar();
        wxUpdateUIEvent update(id);
        update.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    }
    void Click(int id)
    {
        ToolBar* toolbar = frame->GetMainToolBar();
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(click);
    }

    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(ToolbarRoutingTest, UndoRedoAndZoomToolsFollowTheTrackViewWhileASidePaneHasTheFocus)
{
    TrackView* view = frame->GetTrackView();
    wxCommandProcessor* history = view->GetCommandProcessor(true);
    history->Submit(new Step);
    wxWindow* side = frame->GetPaneManager()->GetPane("Clipboard").window;
    ASSERT_NE(side, nullptr);
    // As a click into the pane does: it gets the focus and becomes the active pane.
    side->SetFocus();
    wxChildFocusEvent child(side);
    frame->GetEventHandler()->ProcessEvent(child);
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() && wxWindow::FindFocus() != view; }));
    ASSERT_EQ(frame->GetPaneManager()->GetActivePane(), side);

    EXPECT_TRUE(ToolEnabled(wxID_UNDO));
    EXPECT_FALSE(ToolEnabled(wxID_REDO));
    EXPECT_TRUE(ToolEnabled(wxID_ZOOM_IN));
    EXPECT_TRUE(ToolEnabled(wxID_ZOOM_OUT));

    // A click acts on the track view too.
    Click(wxID_UNDO);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_TRUE(ToolEnabled(wxID_REDO));
    const double zoom = view->GetZoom();
    Click(wxID_ZOOM_IN);
    EXPECT_GT(view->GetZoom(), zoom);
    // The focus stayed where it was.
    EXPECT_NE(wxWindow::FindFocus(), view);
}
