// The chapters pane's picture area in a real frame: the session picture centred as a square,
// zooming within its limits, dragging with its change step, rotating back and forth, setting,
// clearing and dropping a chapter picture.
#include "Panes/Chapters/ChaptersView.h"
#include "ViewTestSupport.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"
#include "UI/Visuals/Input/DataObjectImpl.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>

#include <memory>
#include <string>

namespace {

Markers& GlobalMarkers()
{
    static Markers* list = Markers::Get() ? Markers::Get() : new Markers;
    return *list;
}

// A picture of three vertical bands: red, green and blue, the middle one width - 2 x side wide.
wxImage Bands(int width, int height, int side)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 0, 200, 0);
    image.SetRGB(wxRect(0, 0, side, height), 200, 0, 0);
    image.SetRGB(wxRect(width - side, 0, side, height), 0, 0, 200);
    return image;
}

// A drop target whose drops carry the given text/uri-list instead of a real drag's data.
class ScriptedDrop : public ChaptersView::DropTarget {
public:
    using DropTarget::DropTarget;
    wxDataFormat GetOfferedFormat() override { return offered; }
    bool FetchData() override
    {
        const std::string bytes = uris.ToStdString();
        return GetFormats()->SetData(wxDataFormat(wxDF_FILENAME), bytes.size(), bytes.data());
    }
    wxDataFormat offered { wxDF_FILENAME };
    wxString uris;
};

wxString g_chosenFile;
int ChooseScripted(const FileRequest&, wxString& path)
{
    path = g_chosenFile;
    return wxID_OK;
}

class ChapterPicture : public testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        SetDarkTheme(false);
        GlobalMarkers().Clear();
        Session::GetCurrent()->SetImage(wxImage());
        hub = std::make_unique<CommandCenter>();
        for (const char* name : { "small", "wide", "tall" }) {
            const wxImage image = std::string(name) == "small" ? Bands(294, 294, 10)
                : std::string(name) == "wide"                   ? Bands(600, 300, 100)
                                                                : Bands(300, 600, 20);
            ASSERT_TRUE(image.SaveFile(File(name), wxBITMAP_TYPE_PNG));
        }
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        GetPromptHooks().RunFileDialog = nullptr;
        GlobalMarkers().Clear();
        Session::GetCurrent()->SetImage(wxImage());
        hub.reset();
    }
    wxString File(const char* name) const { return wxString(dir.File(std::string(name) + ".png")); }

    // A tall pane: the picture area is the square (3, 3, 294, 294) above the list.
    void Show()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Chapter pictures", wxPoint(100, 100), wxSize(300, 650));
        pane = new ChaptersView(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 650), wxBORDER_NONE);
        frame->SetClientSize(wxSize(300, 650));
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetClientSize() == wxSize(300, 650); }));
        wxSizeEvent size(wxSize(300, 650), pane->GetId());
        size.SetEventObject(pane);
        pane->ProcessWindowEvent(size);
        ASSERT_EQ(pane->GetPictureArea(), wxRect(3, 3, 294, 294));
        // The first follow tick adopts the session's picture.
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsSessionRefreshPending(); }));
    }
    Marker* AddChapter(int ms, const char* name, const char* picture = nullptr)
    {
        Marker* marker = GlobalMarkers().Add(ms, -1, name, true);
        if (picture)
            marker->SetImage(UString(File(picture)));
        GlobalMarkers().Move(marker, ms);
        return marker;
    }
    bool Enabled(int id)
    {
        wxUpdateUIEvent update(id);
        update.SetEventObject(pane);
        pane->ProcessWindowEvent(update);
        return update.GetEnabled();
    }
    void Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(pane);
        pane->ProcessWindowEvent(command);
    }
    void Mouse(wxEventType type, const wxPoint& point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetLeftDown(type != wxEVT_LEFT_UP);
        event.SetEventObject(pane);
        pane->ProcessWindowEvent(event);
    }
    // The picture area as the pane draws it.
    wxImage DrawnArea()
    {
        const wxSize size = pane->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            pane->DrawPicture(dc);
        }
        return bitmap.ConvertToImage().GetSubImage(pane->GetPictureArea());
    }
    wxCommandProcessor* History() const { return pane->GetCommandProcessor(true); }

    TempDir dir;
    std::unique_ptr<CommandCenter> hub;
    wxFrame* frame = nullptr;
    ChaptersView* pane = nullptr;
};

bool Near(const wxColour& a, int r, int g, int b)
{
    return std::abs(a.Red() - r) < 40 && std::abs(a.Green() - g) < 40 && std::abs(a.Blue() - b) < 40;
}

} // namespace

TEST_F(ChapterPicture, TheSessionPictureShowsItsCentreSquareFastAndThenAtFullQuality)
{
    Session::GetCurrent()->SetImage(Bands(800, 600, 100));
    Show();
    EXPECT_FALSE(pane->IsOwnImageShown());
    EXPECT_EQ(pane->GetImageOffset(), wxPoint2DDouble(100, 0));
    // Only the middle band shows, edge to edge, in the fast drawing and in the quality one.
    for (bool quality : { false, true }) {
        SCOPED_TRACE(quality ? "quality" : "fast");
        if (quality)
            ASSERT_TRUE(PumpUntil([&] { return pane->GetQualityBitmap().IsOk(); }, 5000));
        const wxImage area = DrawnArea();
        for (const wxPoint& point : { wxPoint(1, 1), wxPoint(292, 1), wxPoint(1, 292), wxPoint(292, 292), wxPoint(147, 147) })
            EXPECT_TRUE(Near(PixelAt(area, point.x, point.y), 0, 200, 0)) << point.x << "," << point.y;
    }
    // Without a picture the area keeps its background.
    Session::GetCurrent()->SetImage(wxImage());
    pane->RefreshSessionInfo();
    EXPECT_EQ(PixelAt(DrawnArea(), 147, 147), wxColour(238, 238, 238));
}

TEST_F(ChapterPicture, ZoomStaysBetweenOneAndFiveAndItsCommandsSayWhenTheyCanGoOn)
{
    Marker* marker = AddChapter(0, "Intro", "wide");
    Show();
    ASSERT_TRUE(pane->IsOwnImageShown());
    EXPECT_FALSE(Enabled(5138));
    EXPECT_TRUE(Enabled(5137));
    Command(5137);
    EXPECT_NEAR(pane->GetImageZoom(), 1.1, 1e-9);
    EXPECT_NEAR(marker->GetImageZoom(), 1.1f, 1e-6);
    pane->ZoomAt(wxPoint(150, 150), 4.9);
    Command(5137);
    EXPECT_EQ(pane->GetImageZoom(), 5.0);
    EXPECT_FALSE(Enabled(5137));
    EXPECT_TRUE(Enabled(5138));
    // The picture point under the pointer stays there: the area's centre at zoom 5 still shows
    // the point it showed before zooming out about it.
    const wxPoint2DDouble before = pane->GetImageOffset();
    const double scale = pane->GetImageScale();
    const double x = 147 / scale + before.m_x;
    pane->ZoomAt(wxPoint(150, 150), 2.5);
    EXPECT_NEAR(147 / pane->GetImageScale() + pane->GetImageOffset().m_x, x, 1.0);
    // All zoom changes of the chapter joined one step.
    EXPECT_EQ(History()->GetCommands().GetCount(), 1u);
    History()->Undo();
    EXPECT_EQ(marker->GetImageZoom(), 1.0f);
    EXPECT_EQ(pane->GetImageZoom(), 1.0);
}

TEST_F(ChapterPicture, DraggingPansWithinThePictureAndARenameAndADragUndoAsOne)
{
    Marker* fits = AddChapter(0, "Fits", "small");
    Marker* wide = AddChapter(5000, "Wide", "wide");
    Show();
    // A picture that fits the area exactly cannot move.
    Mouse(wxEVT_LEFT_DOWN, wxPoint(150, 150));
    EXPECT_TRUE(pane->IsDraggingImage());
    Mouse(wxEVT_MOTION, wxPoint(100, 120));
    Mouse(wxEVT_LEFT_UP, wxPoint(100, 120));
    EXPECT_FALSE(pane->IsDraggingImage());
    EXPECT_EQ(fits->GetImageOffset(), wxPoint(0, 0));
    EXPECT_EQ(History()->GetCommands().GetCount(), 0u);

    // The wide picture: renamed in place, then dragged left by 49 display pixels (scale 0.98:
    // 50 picture pixels), and both undone in one step.
    pane->SelectRow(1, 0, false);
    pane->BeginEdit(1, ChaptersView::kFieldName);
    ASSERT_NE(pane->GetEditor(), nullptr);
    pane->GetEditor()->ChangeValue("Panorama");
    pane->GetEditor()->Commit();
    pane->GetEditor()->Close();
    ASSERT_EQ(wide->GetName(), UString("Panorama"));
    const wxPoint start = wide->GetImageOffset();
    Mouse(wxEVT_LEFT_DOWN, wxPoint(150, 150));
    Mouse(wxEVT_MOTION, wxPoint(101, 150));
    Mouse(wxEVT_LEFT_UP, wxPoint(101, 150));
    EXPECT_NEAR(pane->GetImageScale(), 0.98, 1e-9);
    EXPECT_EQ(wide->GetImageOffset(), wxPoint(start.x + 50, 0));
    // Far beyond the edge: held at the last column that still fills the area.
    Mouse(wxEVT_LEFT_DOWN, wxPoint(150, 150));
    Mouse(wxEVT_MOTION, wxPoint(-900, 150));
    Mouse(wxEVT_LEFT_UP, wxPoint(-900, 150));
    EXPECT_EQ(wide->GetImageOffset(), wxPoint(300, 0));
    EXPECT_EQ(History()->GetCommands().GetCount(), 1u);
    History()->Undo();
    EXPECT_EQ(wide->GetName(), UString("Wide"));
    EXPECT_EQ(wide->GetImageOffset(), start);
}

TEST_F(ChapterPicture, TurningLeftTwiceAndRightTwiceGivesTheFramingBack)
{
    Marker* marker = AddChapter(0, "Intro", "tall");
    marker->SetImageOffset(wxPoint(0, 120));
    marker->SetImageZoom(1.5f);
    Show();
    ASSERT_TRUE(pane->IsOwnImageShown());
    const struct {
        int command, rotation;
        wxPoint offset;
        int width;
    } turns[] = {
        { 6402, -90, wxPoint(120, 0), 600 },
        { 6402, -180, wxPoint(0, 120), 300 },
        { 6403, -90, wxPoint(120, 0), 600 },
        { 6403, 0, wxPoint(0, 120), 300 },
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.rotation);
        ASSERT_TRUE(Enabled(turn.command));
        Command(turn.command);
        EXPECT_EQ(marker->GetImageRotation(), turn.rotation);
        EXPECT_EQ(marker->GetImageOffset(), turn.offset);
        EXPECT_EQ(pane->GetShownImage().GetWidth(), turn.width);
        EXPECT_EQ(pane->GetImageZoom(), 1.5);
    }
    EXPECT_EQ(History()->GetCommands().GetCount(), 1u);
}

TEST_F(ChapterPicture, SetImageMakesAnIntroChapterAndClearImageIsAStep)
{
    Show();
    GetPromptHooks().RunFileDialog = ChooseScripted;
    // Not a picture file: nothing happens.
    g_chosenFile = dir.File("notes.txt");
    Command(6404);
    EXPECT_EQ(GlobalMarkers().GetCount(), 0u);
    g_chosenFile = File("small");
    Command(6404);
    ASSERT_EQ(pane->GetRowCount(), 1u);
    Marker* intro = pane->GetRow(0).marker;
    EXPECT_EQ(intro->GetName(), UString("Intro"));
    EXPECT_EQ(intro->GetTime(), 0);
    EXPECT_EQ(intro->GetImagePath(), UString(File("small")));
    EXPECT_TRUE(pane->IsOwnImageShown());
    EXPECT_EQ(History()->GetCommands().GetCount(), 0u);

    // An ordinary marker at 0 ms becomes the chapter instead.
    GlobalMarkers().Clear();
    Marker* plain = GlobalMarkers().Add(0, -1, "Top", false);
    Command(6404);
    EXPECT_TRUE(plain->IsChapter());
    EXPECT_EQ(GlobalMarkers().GetCount(), 1u);
    EXPECT_EQ(plain->GetImagePath(), UString(File("small")));

    ASSERT_TRUE(Enabled(6405));
    Command(6405);
    EXPECT_TRUE(plain->GetImagePath().IsEmpty());
    EXPECT_FALSE(pane->IsOwnImageShown());
    ASSERT_EQ(History()->GetCommands().GetCount(), 1u);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Clear Image: Top");
    History()->Undo();
    EXPECT_EQ(plain->GetImagePath(), UString(File("small")));
}

TEST_F(ChapterPicture, ADropTakesOnePictureFileOntoTheRowUnderIt)
{
    AddChapter(0, "One");
    Marker* two = AddChapter(5000, "Two");
    Show();
    auto* drop = new ScriptedDrop(pane);
    pane->SetDropTarget(drop);
    const wxRect list = pane->GetListArea();
    const wxPoint overTwo(list.x + 150, list.y + 38 + 38 + 19);

    wxArrayString one;
    one.Add(File("wide"));
    wxArrayString twoFiles = one;
    twoFiles.Add(File("small"));
    wxArrayString text;
    text.Add("notes.txt");
    EXPECT_TRUE(drop->IsAcceptable(wxDataFormat(wxDF_FILENAME), &one));
    EXPECT_FALSE(drop->IsAcceptable(wxDataFormat(wxDF_FILENAME), &twoFiles));
    EXPECT_FALSE(drop->IsAcceptable(wxDataFormat(wxDF_FILENAME), &text));
    EXPECT_FALSE(drop->IsAcceptable(drop->GetFormats()->GetRegions()->GetFormat(), nullptr));

    // The program's own regions are refused as they enter.
    drop->offered = drop->GetFormats()->GetRegions()->GetFormat();
    EXPECT_EQ(drop->OnEnter(overTwo.x, overTwo.y, wxDragCopy), wxDragNone);
    // Two files: accepted while hovering (their names come with the drop), refused at the drop.
    drop->offered = wxDataFormat(wxDF_FILENAME);
    EXPECT_EQ(drop->OnEnter(overTwo.x, overTwo.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(pane->GetDropRow(), 1);
    drop->uris = "file://" + File("wide") + "\r\nfile://" + File("small") + "\r\n";
    drop->OnLeave();
    EXPECT_EQ(pane->GetDropRow(), -1);
    EXPECT_EQ(drop->OnData(overTwo.x, overTwo.y, wxDragCopy), wxDragNone);
    EXPECT_TRUE(two->GetImagePath().IsEmpty());
    // One picture file lands on the row under the pointer, which becomes current.
    EXPECT_EQ(drop->OnEnter(overTwo.x, overTwo.y, wxDragCopy), wxDragCopy);
    drop->uris = "file://" + File("wide") + "\r\n";
    drop->OnLeave();
    EXPECT_EQ(drop->OnData(overTwo.x, overTwo.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(two->GetImagePath(), UString(File("wide")));
    EXPECT_EQ(pane->GetCurrentRow(), 1);
    EXPECT_TRUE(pane->IsOwnImageShown());
    EXPECT_EQ(pane->GetDropRow(), -1);
}

TEST_F(ChapterPicture, PastingAPictureFileOrABitmapIsAStepOfItsOwn)
{
    Marker* intro = AddChapter(0, "Intro");
    Show();
    auto* files = new wxFileDataObject;
    files->AddFile(File("wide"));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(files);
    wxTheClipboard->Close();
    Command(6406);
    EXPECT_EQ(intro->GetImagePath(), UString(File("wide")));
    EXPECT_TRUE(pane->IsOwnImageShown());
    ASSERT_EQ(History()->GetCommands().GetCount(), 1u);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Paste Image: Intro");

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(Bands(60, 40, 10))));
    wxTheClipboard->Close();
    Command(6406);
    EXPECT_EQ(intro->GetImagePath(), UString("-"));
    ASSERT_NE(intro->GetImage(), nullptr);
    EXPECT_EQ(intro->GetImage()->GetWidth(), 60);
    EXPECT_EQ(pane->GetShownImage().GetWidth(), 60);
    EXPECT_EQ(History()->GetCommands().GetCount(), 2u);
    History()->Undo();
    EXPECT_EQ(intro->GetImagePath(), UString(File("wide")));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}
