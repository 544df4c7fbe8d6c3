// The markup dialog base and the music report on a real display: the dialog's name, style and
// size, the hosted view laid out inside the borders above the button row, the report's buttons,
// its grid fed with the rows of the current session, and the keys that delete a row.
#include "Dialogs/MusicReport.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Panes/CoreView.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stopwatch.h>

namespace {

void Pump(int ms)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

// Two music regions on a track of the current session, taken off again afterwards.
class MusicReportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        file.Reset(new AudioFile());
        file->SetChannels(2);
        file->SetDynamics(0.1f);
        N::Ref<MetaData> meta(new MetaData);
        const N::Property path("/m/Band/Greatest/a.mp3");
        meta->SetValue(UString("OriginalPath"), &path);
        file->SetMetaData(meta.get());
        track = new Track(UString("T"), 1, 0);
        for (int start : { 60000, 5000 }) {
            auto* region = new Region(1, UString("song"), 30000, start);
            region->SetFile(file.get());
            track->push_back(region);
        }
        Session::GetCurrent()->GetTracks().push_back(track);
    }
    void TearDown() override
    {
        auto& tracks = Session::GetCurrent()->GetTracks();
        tracks.erase(std::find(tracks.begin(), tracks.end(), track));
        track->Release();
    }
    static void Press(MusicReport& dialog, int key, bool control, bool shift = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_controlDown = control;
        event.m_shiftDown = shift;
        event.SetEventObject(dialog.GetView());
        dialog.GetView()->GetEventHandler()->ProcessEvent(event);
    }
    static int Selected(MusicReport& dialog)
    {
        return N::Property::ToInt(dialog.GetGrid()->GetValue(UString("SelectedIndex")));
    }
    static void Select(MusicReport& dialog, int index)
    {
        const N::Property value(index);
        dialog.GetGrid()->SetValue(UString("SelectedIndex"), &value);
    }

    N::Ref<AudioFile> file;
    Track* track = nullptr;
};

TEST_F(MusicReportDialog, TheReportIsAResizableDialogWhoseGridShowsTheSessionsMusic)
{
    MusicReport dialog(nullptr);
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetTitle(), "Music Report");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(dialog.GetSize(), wxSize(740, 300));
    auto* copy = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    auto* close = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
    ASSERT_TRUE(copy && close);
    EXPECT_EQ(copy->GetLabel(), "&Copy");
    EXPECT_EQ(close->GetLabel(), "Close");

    ASSERT_NE(dialog.GetContent(), nullptr);
    EXPECT_EQ(dialog.GetContent(), dialog.GetView()->GetContent());
    ASSERT_NE(dialog.GetGrid(), nullptr);
    EXPECT_EQ(N::Property::ToString(dialog.GetGrid()->GetValue(UString("x:Name"))), UString("DG1"));
    EXPECT_EQ(dialog.GetGrid()->GetValue(UString("Items")), dialog.GetRows());
    ASSERT_EQ(dialog.GetRows()->GetCount(), 2u);
    EXPECT_EQ(dialog.GetRows()->GetType()->GetName(), UString("MusicReports"));
    EXPECT_FALSE(dialog.HasHours());

    // The view sits inside the dialog's 10-pixel border and its own 4 pixels, above the buttons.
    dialog.Show();
    Pump(200);
    const wxRect view = dialog.GetView()->GetRect();
    const wxSize client = dialog.GetClientSize();
    EXPECT_EQ(view.GetTopLeft(), wxPoint(14, 14));
    EXPECT_EQ(view.GetWidth(), client.x - 28);
    EXPECT_GE(copy->GetPosition().y, view.GetBottom() + 4 + 8);
    EXPECT_GT(copy->GetPosition().x, client.x / 2) << "the buttons are aligned right";
    // A bigger dialog gives the room to the view.
    dialog.SetSize(900, 500);
    Pump(200);
    EXPECT_EQ(dialog.GetView()->GetRect().GetWidth(), dialog.GetClientSize().x - 28);
    EXPECT_GT(dialog.GetView()->GetRect().GetHeight(), view.GetHeight() + 150);
}

TEST_F(MusicReportDialog, DeleteAndControlBackspaceRemoveTheSelectedRowOnly)
{
    MusicReport dialog(nullptr);
    dialog.Show();
    Pump(200);
    N::Collection* rows = dialog.GetRows();
    ASSERT_EQ(rows->GetCount(), 2u);
    N::Property* later = rows->Item(1);
    Press(dialog, WXK_DELETE, false); // nothing selected
    EXPECT_EQ(rows->GetCount(), 2u);

    Select(dialog, 0);
    Press(dialog, WXK_BACK, false); // Backspace alone
    Press(dialog, WXK_BACK, true, true); // with Shift as well
    EXPECT_EQ(rows->GetCount(), 2u);
    Press(dialog, WXK_DELETE, false);
    ASSERT_EQ(rows->GetCount(), 1u);
    EXPECT_EQ(rows->Item(0), later);
    EXPECT_EQ(Selected(dialog), -1);
    Press(dialog, WXK_DELETE, false);
    EXPECT_EQ(rows->GetCount(), 1u);

    Select(dialog, 0);
    Press(dialog, WXK_BACK, true);
    EXPECT_EQ(rows->GetCount(), 0u);
    // The session keeps its regions.
    EXPECT_EQ(track->size(), 2u);
    Pump(100);
}

TEST(CoreDialogMarkup, AMissingMarkupFileLeavesTheBodyEmpty)
{
    CoreDialog dialog(nullptr, "Nothing", UString("XAML/NoSuchMarkup.baml"), wxSize(400, 200));
    EXPECT_EQ(dialog.GetContent(), nullptr);
    ASSERT_NE(dialog.GetView(), nullptr);
    EXPECT_EQ(dialog.GetView()->GetContent(), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
}

} // namespace
