// The chapters pane in a real frame with the session's marker list and the real transport hub:
// its layout at the sizes that switch the picture area and the link columns, selection, the
// in-place editor, keys, deleting with its one undo step, joined change steps, the step names
// and the following of the transport position.
#include "Panes/Chapters/ChaptersView.h"
#include "ViewTestSupport.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "UI/Controls/Widgets/ScrollBarEx.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

Markers& GlobalMarkers()
{
    static Markers* list = Markers::Get() ? Markers::Get() : new Markers;
    return *list;
}

// A frame that counts the key presses the pane passes on to the main window.
class KeyFrame : public wxFrame {
public:
    KeyFrame() : wxFrame(nullptr, wxID_ANY, "Chapters test", wxPoint(100, 100), wxSize(900, 700))
    {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { downs.push_back(event.GetKeyCode()); });
        Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) { ups.push_back(event.GetKeyCode()); });
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    }
    std::vector<int> downs;
    std::vector<int> ups;
    std::vector<int> commands;
};

class ChaptersPane : public testing::Test {
protected:
    void SetUp() override
    {
        SetDarkTheme(true);
        GlobalMarkers().Clear();
        hub = std::make_unique<CommandCenter>();
    }
    void TearDown() override
    {
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        frame = nullptr;
        wxYield();
        GlobalMarkers().Clear();
        hub.reset();
    }

    void Show(const wxSize& client)
    {
        frame = new KeyFrame;
        wxTheApp->SetTopWindow(frame);
        pane = new ChaptersView(frame, wxID_ANY, wxDefaultPosition, client, wxBORDER_NONE);
        frame->SetClientSize(client);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetClientSize() == client; }, 30000));
        // The size event of the final size, once it has come through.
        wxSizeEvent size(client, pane->GetId());
        size.SetEventObject(pane);
        pane->ProcessWindowEvent(size);
    }

    Marker* AddChapter(int ms, const char* name, const char* url = "", const char* title = "")
    {
        Marker* marker = GlobalMarkers().Add(ms, -1, name, true);
        marker->SetLink(UString(url), UString(title));
        GlobalMarkers().Move(marker, ms);
        return marker;
    }

    void Key(int code, int modifiers = 0, bool down = true)
    {
        wxKeyEvent event(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        event.m_keyCode = code;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetEventObject(pane);
        pane->ProcessWindowEvent(event);
    }

    void Mouse(wxEventType type, const wxPoint& point, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetEventObject(pane);
        pane->ProcessWindowEvent(event);
    }

    // The middle of a row's name field.
    wxPoint RowPoint(int row, int x = 150) const
    {
        const wxRect area = pane->GetListArea();
        return wxPoint(area.x + x, area.y + 38 + (row - pane->GetFirstVisibleRow()) * 38 + 19);
    }

    wxCommandProcessor* History() const { return pane->GetCommandProcessor(true); }
    std::vector<Marker*> Chapters() const
    {
        std::vector<Marker*> list;
        for (size_t i = 0; i < pane->GetRowCount(); ++i)
            list.push_back(pane->GetRow(i).marker);
        return list;
    }

    std::unique_ptr<CommandCenter> hub;
    KeyFrame* frame = nullptr;
    ChaptersView* pane = nullptr;
};

} // namespace

TEST_F(ChaptersPane, TheLayoutHidesThePictureAndLaysOutTheLinkColumnsByTheSize)
{
    const struct {
        int w, h;
        wxRect picture, list;
        bool columns;
    } cases[] = {
        // Tall and at least 500 high: a square picture on top, the list below it.
        { 200, 600, wxRect(3, 3, 194, 194), wxRect(0, 200, 200, 400), false },
        // The longer side below 500: no picture; the list starts 6 in, beside the empty place.
        { 370, 400, wxRect(), wxRect(6, 0, 364, 400), false },
        // 370 = 350 + 20 wide: still no link columns; one more pixel lays them out.
        { 376, 300, wxRect(), wxRect(6, 0, 370, 300), false },
        { 377, 300, wxRect(), wxRect(6, 0, 371, 300), true },
        // Wide and at least 500: the picture on the left at full height, the list beside it.
        { 800, 300, wxRect(3, 3, 294, 294), wxRect(300, 0, 500, 300), true },
        // Square: the picture stays; the list below it has no height but its width.
        { 500, 500, wxRect(3, 3, 494, 494), wxRect(0, 500, 500, 0), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Show(wxSize(c.w, c.h));
        EXPECT_EQ(pane->GetPictureArea(), c.picture);
        EXPECT_EQ(pane->GetListArea(), c.list);
        EXPECT_EQ(pane->GetColumn(ChaptersView::kColumnLinkTitle), c.columns ? 350 : ChaptersView::kNoColumn);
        EXPECT_EQ(pane->GetColumn(ChaptersView::kColumnLink), c.columns ? 530 : ChaptersView::kNoColumn);
        EXPECT_EQ(pane->GetColumn(ChaptersView::kColumnMaps), ChaptersView::kNoColumn);
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        frame = nullptr;
    }
}

TEST_F(ChaptersPane, RowsFollowTheMarkerListInTimeOrderAndKeepTheCurrentChapter)
{
    AddChapter(5000, "B");
    Marker* plain = GlobalMarkers().Add(1000, -1, "Plain", false);
    AddChapter(2000, "A");
    Show(wxSize(300, 400));
    ASSERT_EQ(pane->GetRowCount(), 2u);
    EXPECT_EQ(pane->GetRow(0).marker->GetName(), UString("A"));
    EXPECT_EQ(pane->GetCurrentRow(), 0);
    pane->SelectRow(1, 0, false);
    // A new chapter before the current one: the current chapter stays current under its new index.
    AddChapter(0, "Intro");
    EXPECT_EQ(pane->GetCurrentRow(), 2);
    EXPECT_EQ(pane->GetRow(2).marker->GetName(), UString("B"));
    // A plain marker made a chapter joins the rows.
    plain->SetFlags(Marker::kChapter);
    GlobalMarkers().Move(plain, 1000);
    EXPECT_EQ(pane->GetRowCount(), 4u);
    // The whole list replaced: the history goes.
    pane->BeginChange(plain);
    EXPECT_TRUE(History()->CanUndo());
    GlobalMarkers().Clear();
    EXPECT_EQ(pane->GetRowCount(), 0u);
    EXPECT_EQ(pane->GetCurrentRow(), -1);
    EXPECT_FALSE(History()->CanUndo());
    EXPECT_TRUE(pane->IsSessionRefreshPending());
}

TEST_F(ChaptersPane, PlainAndControlClicksSelectAndAClickMovesTheTransport)
{
    AddChapter(1000, "One");
    AddChapter(2000, "Two");
    AddChapter(3000, "Three");
    Show(wxSize(300, 400));
    Mouse(wxEVT_LEFT_DOWN, RowPoint(1));
    EXPECT_EQ(pane->GetCurrentRow(), 1);
    EXPECT_EQ(hub->GetPosition(), 2000);
    EXPECT_FALSE(pane->IsMultipleSelection());
    // Control adds the current row and toggles the clicked one.
    Mouse(wxEVT_LEFT_DOWN, RowPoint(2), wxMOD_CONTROL);
    EXPECT_TRUE(pane->IsMultipleSelection());
    EXPECT_TRUE(pane->GetRow(1).flags & ChaptersView::kRowSelected);
    EXPECT_TRUE(pane->GetRow(2).flags & ChaptersView::kRowSelected);
    EXPECT_EQ(pane->GetCurrentRow(), 2);
    // Toggled off: the current row stays where it was.
    Mouse(wxEVT_LEFT_DOWN, RowPoint(1), wxMOD_CONTROL);
    EXPECT_FALSE(pane->GetRow(1).flags & ChaptersView::kRowSelected);
    EXPECT_EQ(pane->GetCurrentRow(), 2);
    // A plain click ends the multiple selection.
    Mouse(wxEVT_LEFT_DOWN, RowPoint(0));
    EXPECT_FALSE(pane->IsMultipleSelection());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(pane->GetRow(i).flags & ChaptersView::kRowSelected);
    // Out of range and the header select nothing.
    pane->SelectRow(5, 0, true);
    EXPECT_EQ(pane->GetCurrentRow(), 0);
    EXPECT_EQ(hub->GetPosition(), 1000);
    Mouse(wxEVT_LEFT_DOWN, wxPoint(150, 10));
    EXPECT_EQ(pane->GetCurrentRow(), 0);
    // Without seek the transport stays.
    hub->Locate(500);
    ASSERT_TRUE(pane->SelectRow(2, 0, false));
    EXPECT_EQ(hub->GetPosition(), 500);
}

TEST_F(ChaptersPane, ADoubleClickEditsTheFieldUnderThePointerAndTabWalksTheLaidOutFields)
{
    AddChapter(1000, "Intro", "https://example.org/a", "Page A");
    AddChapter(2000, "News");
    // Narrow: no link columns, so a double click anywhere right of the time edits the name.
    Show(wxSize(300, 400));
    Mouse(wxEVT_LEFT_DCLICK, RowPoint(1, 280));
    EXPECT_EQ(pane->GetEditRow(), 1);
    EXPECT_EQ(pane->GetEditField(), int(ChaptersView::kFieldName));
    ASSERT_NE(pane->GetEditor(), nullptr);
    EXPECT_EQ(pane->GetEditor()->GetValue(), "News");
    pane->GetEditor()->Close();
    wxYield();
    // Left of the name column: nothing.
    Mouse(wxEVT_LEFT_DCLICK, RowPoint(0, 60));
    EXPECT_TRUE(!pane->GetEditor() || pane->GetEditor()->IsEnded());
    wxTheApp->SetTopWindow(nullptr);
    delete frame;
    frame = nullptr;
    wxYield();

    Show(wxSize(900, 300));
    ASSERT_TRUE(pane->GetPictureArea().IsEmpty() == false);
    const int title = ChaptersView::kFieldLinkTitle;
    const int link = ChaptersView::kFieldLink;
    const int name = ChaptersView::kFieldName;
    const struct {
        int row, field;
        bool forward;
        bool exists;
        int nextRow, nextField;
    } walk[] = {
        { 0, name, true, true, 0, title },
        { 0, title, true, true, 0, link },
        { 0, link, true, true, 1, name },
        { 1, link, true, false, 2, name },
        { 1, name, false, true, 0, link },
        { 0, link, false, true, 0, title },
        { 0, title, false, true, 0, name },
        { 0, name, false, false, -1, link },
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(testing::Message() << step.row << "/" << step.field << (step.forward ? " forward" : " back"));
        int row = 0;
        int field = 0;
        EXPECT_EQ(pane->NextField(step.row, step.field, step.forward, row, field), step.exists);
        EXPECT_EQ(row, step.nextRow);
        EXPECT_EQ(field, step.nextField);
    }
    // A double click on the link column edits the address.
    const wxRect list = pane->GetListArea();
    Mouse(wxEVT_LEFT_DCLICK, RowPoint(0, 560));
    EXPECT_EQ(pane->GetEditField(), link);
    ASSERT_NE(pane->GetEditor(), nullptr);
    EXPECT_EQ(pane->GetEditor()->GetValue(), "https://example.org/a");
    EXPECT_EQ(pane->GetEditor()->GetPosition().x, list.x + 530 + 4);
    // The editor's Tab reaches the pane, which opens the next row's name.
    wxNavigationKeyEvent tab;
    tab.SetDirection(true);
    pane->ProcessWindowEvent(tab);
    EXPECT_EQ(pane->GetEditRow(), 1);
    EXPECT_EQ(pane->GetEditField(), name);
    ASSERT_NE(pane->GetEditor(), nullptr);
    EXPECT_EQ(pane->GetEditor()->GetValue(), "News");
    pane->GetEditor()->Close();
    wxYield();
}

TEST_F(ChaptersPane, EditsChangeTheMarkerTrimmedAndChangesOfOneMarkerJoinOneStep)
{
    Marker* intro = AddChapter(1000, "Intro");
    Marker* news = AddChapter(2000, "News");
    Show(wxSize(900, 300));
    const struct {
        int field;
        const char* typed;
        const char* name;
        const char* url;
        const char* title;
    } edits[] = {
        { ChaptersView::kFieldName, "  Opening ", "Opening", "", "" },
        { ChaptersView::kFieldLink, "https://example.org ", "Opening", "https://example.org", "" },
        { ChaptersView::kFieldLinkTitle, "Example", "Opening", "https://example.org", "Example" },
        { ChaptersView::kFieldLink, "", "Opening", "", "Example" },
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.typed);
        pane->BeginEdit(0, edit.field);
        ASSERT_NE(pane->GetEditor(), nullptr);
        pane->GetEditor()->ChangeValue(edit.typed);
        ASSERT_TRUE(pane->GetEditor()->Commit());
        pane->GetEditor()->Close();
        wxYield();
        EXPECT_EQ(intro->GetName(), UString(edit.name));
        EXPECT_EQ(intro->GetURL(), UString(edit.url));
        EXPECT_EQ(intro->GetTitle(), UString(edit.title));
        EXPECT_EQ(pane->GetEditRow(), -1);
    }
    // Each edit began with the editor, which closes the open change: four steps. Undoing the
    // last brings the address back.
    History()->Undo();
    EXPECT_EQ(intro->GetURL(), UString("https://example.org"));
    History()->Redo();
    EXPECT_EQ(intro->GetURL(), UString(""));

    // Two changes of one marker in a row join one step; another marker's change is a step of
    // its own.
    History()->ClearCommands();
    pane->BeginChange(news);
    GlobalMarkers().Rename(news, UString("Headlines"));
    pane->BeginChange(news);
    news->SetLink(UString("https://example.org/news"), UString());
    EXPECT_EQ(History()->GetCommands().GetCount(), 1u);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Change: Headlines");
    pane->BeginChange(intro);
    GlobalMarkers().Rename(intro, UString("Start"));
    EXPECT_EQ(History()->GetCommands().GetCount(), 2u);
    History()->Undo();
    EXPECT_EQ(intro->GetName(), UString("Opening"));
    History()->Undo();
    EXPECT_EQ(news->GetName(), UString("News"));
    EXPECT_EQ(news->GetURL(), UString(""));
    History()->Redo();
    EXPECT_EQ(news->GetName(), UString("Headlines"));
    EXPECT_EQ(news->GetURL(), UString("https://example.org/news"));
}

TEST_F(ChaptersPane, DeletingControlSelectedChaptersIsOneStepThatUndoRestoresAndRedoRepeats)
{
    TempDir dir;
    EnsureImageHandlers(); // the program's picture handlers, as start-up registers them
    wxImage picture(8, 8);
    picture.SetRGB(wxRect(0, 0, 8, 8), 200, 30, 30);
    ASSERT_TRUE(picture.SaveFile(dir.File("a.png"), wxBITMAP_TYPE_PNG));
    Marker* a = AddChapter(1000, "Alpha", "https://example.org/a", "A");
    a->SetImage(UString(dir.File("a.png").c_str()));
    AddChapter(2000, "Beta", "https://example.org/b");
    AddChapter(3000, "Gamma");
    AddChapter(4000, "Delta");
    Show(wxSize(300, 400));
    struct Kept {
        int id;
        UString name, url, title, image;
    };
    std::vector<Kept> kept;
    for (Marker* marker : Chapters())
        kept.push_back({ marker->GetId(), marker->GetName(), marker->GetURL(), marker->GetTitle(), marker->GetImagePath() });

    Mouse(wxEVT_LEFT_DOWN, RowPoint(0));
    Mouse(wxEVT_LEFT_DOWN, RowPoint(1), wxMOD_CONTROL);
    Mouse(wxEVT_LEFT_DOWN, RowPoint(2), wxMOD_CONTROL);
    Key(WXK_DELETE);
    ASSERT_EQ(pane->GetRowCount(), 1u);
    EXPECT_EQ(pane->GetRow(0).marker->GetName(), UString("Delta"));
    EXPECT_FALSE(pane->IsMultipleSelection());
    ASSERT_EQ(History()->GetCommands().GetCount(), 1u);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Delete: Alpha, ...");

    ASSERT_TRUE(History()->Undo());
    ASSERT_EQ(pane->GetRowCount(), 4u);
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        const Marker* marker = pane->GetRow(i).marker;
        EXPECT_EQ(marker->GetId(), kept[i].id);
        EXPECT_EQ(marker->GetName(), kept[i].name);
        EXPECT_EQ(marker->GetURL(), kept[i].url);
        EXPECT_EQ(marker->GetTitle(), kept[i].title);
        EXPECT_EQ(marker->GetImagePath(), kept[i].image);
        EXPECT_TRUE(marker->IsChapter());
    }
    EXPECT_NE(pane->GetRow(0).marker->GetImage(), nullptr);
    EXPECT_GE(pane->GetCurrentRow(), 0);

    ASSERT_TRUE(History()->Redo());
    ASSERT_EQ(pane->GetRowCount(), 1u);
    EXPECT_EQ(pane->GetRow(0).marker->GetId(), kept[3].id);

    // Undo once more after another marker took one of the ids: that marker stays as it is and
    // the chapter comes back under a new id, which the next redo removes again.
    Marker* other = GlobalMarkers().Add(9000, kept[1].id + 100, "Other", false);
    GlobalMarkers().SetId(other, kept[1].id);
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(other->GetName(), UString("Other"));
    EXPECT_EQ(other->GetTime(), 9000);
    EXPECT_FALSE(other->IsChapter());
    ASSERT_EQ(pane->GetRowCount(), 4u);
    const Marker* beta = pane->GetRow(1).marker;
    EXPECT_EQ(beta->GetName(), UString("Beta"));
    EXPECT_NE(beta->GetId(), kept[1].id);
    ASSERT_TRUE(History()->Redo());
    EXPECT_EQ(pane->GetRowCount(), 1u);
    EXPECT_EQ(GlobalMarkers().FindById(kept[1].id), other);
}

TEST_F(ChaptersPane, ControlASelectsEveryRowForDeleteAndKeysGoOnToTheMainWindow)
{
    AddChapter(1000, "One");
    AddChapter(2000, "Two");
    AddChapter(3000, "Three");
    Show(wxSize(300, 400));
    // Escape, the arrows left and right, and '*' and '/' as Escape reach the top window.
    for (int key : { int(WXK_ESCAPE), int(WXK_LEFT), int(WXK_RIGHT), int('*'), int('/'), int(WXK_NUMPAD_MULTIPLY) })
        Key(key);
    EXPECT_EQ(frame->downs, (std::vector<int> { WXK_ESCAPE, WXK_LEFT, WXK_RIGHT, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE }));
    // Space while stopped moves the transport to the current chapter and goes on.
    frame->downs.clear();
    pane->SelectRow(1, 0, false);
    hub->Locate(0);
    Key(WXK_SPACE);
    EXPECT_EQ(hub->GetPosition(), 2000);
    EXPECT_EQ(frame->downs, std::vector<int> { WXK_SPACE });
    for (int key : { int(WXK_LEFT), int('P'), int(WXK_SPACE), int(WXK_NUMPAD0), int('X') })
        Key(key, 0, false);
    EXPECT_EQ(frame->ups, (std::vector<int> { WXK_LEFT, 'P', WXK_SPACE, WXK_NUMPAD0 }));
    // Down and Up move the current row and the transport.
    Key(WXK_DOWN);
    EXPECT_EQ(pane->GetCurrentRow(), 2);
    EXPECT_EQ(hub->GetPosition(), 3000);
    Key(WXK_UP);
    EXPECT_EQ(pane->GetCurrentRow(), 1);

    Key('A', wxMOD_CONTROL);
    EXPECT_TRUE(pane->IsMultipleSelection());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(pane->GetRow(i).flags & ChaptersView::kRowSelected);
    Key(WXK_DELETE);
    EXPECT_EQ(pane->GetRowCount(), 0u);
    EXPECT_EQ(GlobalMarkers().GetCount(), 0u);
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(pane->GetRowCount(), 3u);
}

TEST_F(ChaptersPane, PassingAChapterStartSelectsItWithoutMovingTheTransport)
{
    AddChapter(10000, "One");
    AddChapter(20000, "Two");
    AddChapter(30000, "Three");
    Show(wxSize(300, 400));
    pane->SelectRow(0, 0, false);
    // Before the first chapter nothing new is selected.
    hub->SetPosition(5000, false);
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(pane->GetCurrentRow(), 0);
    const struct {
        int position, row;
    } steps[] = { { 19999, 0 }, { 20000, 1 }, { 29000, 1 }, { 31000, 2 }, { 12000, 0 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        hub->SetPosition(step.position, false);
        EXPECT_TRUE(PumpUntil([&] { return pane->GetCurrentRow() == step.row; }, 5000));
        EXPECT_EQ(hub->GetPosition(), step.position);
    }
}

TEST(ChaptersStepName, NamesTheFirstMarkerCutFromThirtySixCharacters)
{
    const struct {
        const char* label;
        std::string name;
        size_t markers;
        std::string expected;
    } cases[] = {
        { "Change", "Intro", 1, "Change: Intro" },
        { "Delete", "Intro", 2, "Delete: Intro, ..." },
        { "Delete", std::string(35, 'x'), 1, "Delete: " + std::string(35, 'x') },
        { "Delete", std::string(36, 'y'), 1, "Delete: " + std::string(32, 'y') + "..." },
        { "Clear Image", std::string(40, 'z'), 3, "Clear Image: " + std::string(32, 'z') + "..., ..." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ChaptersView::MakeStepName(c.label, UString(c.name.c_str()), c.markers), wxString(c.expected));
    }
}

TEST_F(ChaptersPane, TheEditorKeepsTheFocusBesideTheScrollBar)
{
    for (int i = 0; i < 30; ++i)
        AddChapter(i * 1000, "Chapter");
    Show(wxSize(300, 400));
    ASSERT_NE(pane->GetScrollBar(), nullptr);
    ASSERT_TRUE(pane->GetScrollBar()->IsShown());
    pane->SetFocus();
    PumpUntil([&] { return pane->HasFocus(); }, 5000);
    pane->BeginEdit(2, ChaptersView::kFieldName);
    ASSERT_NE(pane->GetEditor(), nullptr);
    PumpUntil([] { return false; }, 500);
    ASSERT_NE(pane->GetEditor(), nullptr);
    EXPECT_FALSE(pane->GetEditor()->IsEnded());
    EXPECT_EQ(wxWindow::FindFocus(), pane->GetEditor());
    pane->GetEditor()->Close();
}

TEST_F(ChaptersPane, RowsAndTheHeaderAreDrawnInTheColoursOfEachTheme)
{
    const struct {
        bool dark;
        wxColour header, current, selected, plain, hintBackground;
    } themes[] = {
        { true, wxColour(35, 35, 35), wxColour(128, 128, 128), wxColour(128, 128, 128), wxColour(40, 40, 40),
            wxColour(53, 53, 53) },
        { false, wxColour(240, 240, 240), wxColour(204, 204, 204), wxColour(204, 204, 204), wxColour(242, 242, 242),
            wxColour(252, 252, 252) },
    };
    AddChapter(1000, "One");
    AddChapter(2000, "Two");
    AddChapter(3000, "Three");
    Show(wxSize(300, 400));
    const wxSize size = pane->GetClientSize();
    auto draw = [&](const wxColour& background) {
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(background));
            dc.Clear();
            pane->DrawList(dc, wxRect(size));
        }
        return bitmap.ConvertToImage();
    };
    // Points of the list: the header's top, and the empty end of each row (right of the name).
    const wxRect list = pane->GetListArea();
    const wxPoint header(list.x + 45, list.y + 3);
    auto rowPoint = [&](int row) { return wxPoint(list.x + 280, list.y + 38 + row * 38 + 19); };
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        SetDarkTheme(theme.dark);
        pane->SelectRow(0, 0, false);
        wxImage image = draw(theme.hintBackground);
        EXPECT_EQ(PixelAt(image, header.x, header.y), theme.header);
        EXPECT_EQ(PixelAt(image, rowPoint(0).x, rowPoint(0).y), theme.current);
        EXPECT_EQ(PixelAt(image, rowPoint(1).x, rowPoint(1).y), theme.plain);
        // In a multiple selection only the flagged rows are drawn selected.
        pane->SelectRow(2, wxMOD_CONTROL, false);
        pane->SelectRow(0, wxMOD_CONTROL, false);
        image = draw(theme.hintBackground);
        EXPECT_EQ(PixelAt(image, rowPoint(0).x, rowPoint(0).y), theme.plain);
        EXPECT_EQ(PixelAt(image, rowPoint(2).x, rowPoint(2).y), theme.selected);
    }
    // Without chapters the hint is written below the header.
    GlobalMarkers().Clear();
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark hint" : "light hint");
        SetDarkTheme(theme.dark);
        const wxImage image = draw(theme.hintBackground);
        int inked = 0;
        for (int y = list.y + 38; y < list.y + 38 + 60; ++y)
            for (int x = list.x; x < list.GetRight(); ++x)
                inked += PixelAt(image, x, y) != theme.hintBackground;
        EXPECT_GT(inked, 50);
        EXPECT_EQ(PixelAt(image, rowPoint(1).x, rowPoint(1).y + 60), theme.hintBackground);
    }
    SetDarkTheme(true);
}
