// The marker list pane on a frame of its own that stands in for the main window (the
// application's top window, which logs the keys the pane hands it): rows drawn from the
// session's marker list, keys through GTK, in-place edits, Ctrl+clicks, the row menu and its
// commands with the prompts answered by their hooks.
#include "Panes/MarkerList.h"
#include "ViewTestSupport.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Panes/PaneHooks.h"
#include "Support/TempDir.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "UI/Controls/Widgets/InlineEdit.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The drawing operations, reachable for a paint into a memory bitmap.
struct DrawnList : MarkerList {
    using MarkerList::MarkerList;
    using MarkerList::OnDrawBackground;
    using MarkerList::OnDrawItem;
    using MarkerList::OnMeasureItem;
};

struct Recorded {
    static inline std::vector<FileRequest> requests;
    static inline wxString answer;
    static inline std::vector<wxString> questions;
    static inline int reply = wxYES;
    static inline void* markerDuringChooser = nullptr;
};

struct MarkerListPane : testing::Test {
    void SetUp() override
    {
        if (!Markers::Get())
            owned = std::make_unique<Markers>();
        markers = Markers::Get();
        markers->Clear();
        frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(100, 100), wxSize(420, 360));
        wxTheApp->SetTopWindow(frame);
        frame->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { downs.push_back(event.GetKeyCode()); });
        frame->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) { ups.push_back(event.GetKeyCode()); });
        list = new DrawnList(frame, wxID_ANY, wxSize(300, 300));
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return list->IsShownOnScreen() && list->GetClientSize().y > 0; }));
        Recorded::requests.clear();
        Recorded::questions.clear();
        Recorded::answer.clear();
        Recorded::reply = wxYES;
        GetPromptHooks().RunFileDialog = [](const FileRequest& request, wxString& path) {
            Recorded::requests.push_back(request);
            Recorded::markerDuringChooser = ModalDialogMarker::Get();
            path = Recorded::answer;
            return path.empty() ? int(wxID_CANCEL) : int(wxID_OK);
        };
        GetPromptHooks().AskQuestion = [](const wxString& text, const wxString& caption, long style) {
            Recorded::questions.push_back(
                text + "|" + caption + ((style & wxYES_NO) == wxYES_NO ? "|yes-no" : ""));
            return Recorded::reply;
        };
        GetPaneHooks().GetSessionPath = [] { return wxString("/sessions/here"); };
    }
    void TearDown() override
    {
        GetPromptHooks() = PromptHooks();
        GetPaneHooks() = PaneHooks();
        frame->Destroy();
        wxYield();
        markers->Clear();
        owned.reset();
    }

    // Three plain markers and a chapter, ids 3 to 6 at 10, 20, 30 and 40 s.
    void FourMarkers()
    {
        markers->Add(10000, 3, "Alpha", false);
        markers->Add(20000, 4, "Beta", false);
        markers->Add(30000, 5, "Gamma", true);
        markers->Add(40000, 6, "Delta", false);
    }
    void Select(int row)
    {
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->ProcessWindowEvent(event);
    }
    void Focus()
    {
        list->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == list; }));
    }
    void Tap(guint key, guint state = 0)
    {
        SyntheticKeys::Tap(frame, key, state);
        wxYield();
    }
    InlineEdit* OpenEditor()
    {
        for (wxWindow* child : list->GetChildren())
            if (auto* edit = dynamic_cast<InlineEdit*>(child); edit && !edit->IsEnded())
                return edit;
        return nullptr;
    }
    // Types into the open editor and confirms it with Return, as the user would.
    void TypeAndConfirm(const wxString& text)
    {
        InlineEdit* edit = OpenEditor();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
        edit->SelectAll();
        SyntheticKeys::Type(frame, text);
        Tap(GDK_KEY_Return);
        PumpUntil([&] { return OpenEditor() == nullptr; }, 5000);
    }
    std::string Names() const
    {
        std::string text;
        for (const Marker* marker : markers->GetList())
            text += (text.empty() ? "" : " ") + std::to_string(marker->GetId()) + ":"
                + marker->GetName().ToWxString().ToStdString() + "@" + std::to_string(marker->GetTime())
                + (marker->IsChapter() ? "C" : "");
        return text;
    }
    void ClickRow(int row)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(list->ClientToScreen(wxPoint(100, row * list->OnMeasureItem(0) + 10)));
        PumpUntil([] { return false; }, 100);
        mouse.MouseClick();
        PumpUntil([] { return false; }, 150);
    }

    std::unique_ptr<Markers> owned;
    Markers* markers = nullptr;
    wxFrame* frame = nullptr;
    DrawnList* list = nullptr;
    std::vector<int> downs, ups;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows' labels, ids and check states of a menu, separators as "-".
std::string MenuText(const wxMenu& menu)
{
    std::string text;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (!text.empty())
            text += " | ";
        if (item->IsSeparator()) {
            text += "-";
            continue;
        }
        text += item->GetItemLabel().ToStdString() + " " + std::to_string(item->GetId());
        if (item->IsCheckable())
            text += item->IsChecked() ? " [x]" : " [ ]";
    }
    return text;
}

} // namespace

TEST(MarkerListTexts, TimesAndRenumberTexts)
{
    const struct {
        int ms;
        const char* text;
    } times[] = {
        { 0, " 0:00" },
        { 999, " 0:00" },
        { 61500, " 1:01" },
        { 600000, "10:00" },
        { 3599999, "59:59" },
        { 3600000, "1:00:00" },
        { 3661999, "1:01:01" },
        { 36000000, "10:00:00" },
    };
    for (const auto& c : times)
        EXPECT_EQ(MarkerList::FormatTime(c.ms), c.text) << c.ms;

    const struct {
        const char* text;
        int id;
    } renumbers[] = {
        { "7abc", 7 },
        { "12", 12 },
        { "3", 3 },
        { " 9", 9 },
        { "2", -1 },
        { "1", -1 },
        { "0", -1 },
        { "-5", -1 },
        { "abc", -1 },
        { "", -1 },
        { "2147483647", 2147483647 },
        { "2147483648", -1 },
        { "99999999999999999999", -1 },
    };
    for (const auto& c : renumbers)
        EXPECT_EQ(MarkerList::ParseRenumberText(c.text), c.id) << c.text;
}

TEST_F(MarkerListPane, RowsAreDrawnFromTheListItFollows)
{
    EXPECT_EQ(list->GetName(), "wxVListBox");
    EXPECT_EQ(list->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(list->GetItemCount(), 0u);
    FourMarkers();
    EXPECT_EQ(list->GetItemCount(), 4u);
    Marker* gamma = markers->FindById(5);
    markers->Remove(markers->FindById(4));
    EXPECT_EQ(list->GetItemCount(), 3u);

    const int s6 = int(6 * GetInterfaceScale()), row = list->OnMeasureItem(0);
    EXPECT_EQ(row, int(26 * GetInterfaceScale()));
    // Row 0 plain and selected, row 1 the chapter, row 2 plain and not selected.
    list->SetSelection(0);
    const bool dark = IsDarkTheme(), focused = list->HasFocus();
    ASSERT_EQ(markers->GetAt(1), gamma);
    wxBitmap bitmap(300, 3 * row, 24);
    {
        wxMemoryDC dc(bitmap);
        for (int n = 0; n < 3; ++n) {
            const wxRect rect(0, n * row, 300, row);
            list->OnDrawBackground(dc, rect, size_t(n));
            list->OnDrawItem(dc, rect, size_t(n));
        }
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxColour selected = focused ? (dark ? wxColour(31, 96, 148) : wxColour(127, 167, 222))
                                      : (dark ? wxColour(128, 128, 128) : wxColour(204, 204, 204));
    const wxColour plain = dark ? wxColour(40, 40, 40) : wxColour(242, 242, 242);
    // The fill, away from icon and texts.
    EXPECT_EQ(PixelAt(image, 2, 2), selected);
    EXPECT_EQ(PixelAt(image, 2, row + 2), plain);
    EXPECT_EQ(PixelAt(image, 2, 2 * row + 2), plain);
    // The line at the bottom of each row.
    const wxColour line = dark ? wxColour(100, 100, 100) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    EXPECT_EQ(PixelAt(image, 150, row - 1), line);
    EXPECT_EQ(PixelAt(image, 150, 3 * row - 1), line);
    // The icon's middle: frame 0 on the selected row, the chapter's on row 1, frame 1 (light)
    // or 0 (dark) on row 2, as the strip's frames give them.
    std::unique_ptr<wxBitmap[]> frames;
    int count = 3, w = int(12 * GetInterfaceScale()), h = w;
    SimpleButton::LoadFrames(frames, 17, count, w, h);
    ASSERT_EQ(count, 3);
    ASSERT_GT(frames[0].GetWidth(), 1) << "strip 17 is in the resource package";
    const int mid = w / 2;
    const auto iconPixel = [&](int frame) {
        wxImage icon = frames[size_t(frame)].ConvertToImage();
        return wxColour(icon.GetRed(mid, mid), icon.GetGreen(mid, mid), icon.GetBlue(mid, mid));
    };
    EXPECT_TRUE(Near(PixelAt(image, s6 + mid, s6 + mid), iconPixel(0), 8));
    EXPECT_TRUE(Near(PixelAt(image, s6 + mid, row + s6 + mid), iconPixel(2), 8));
    EXPECT_TRUE(Near(PixelAt(image, s6 + mid, 2 * row + s6 + mid), iconPixel(dark ? 0 : 1), 8));
    EXPECT_FALSE(Near(iconPixel(0), iconPixel(1), 8));
    // Ink of the id (ending at 40s), of the name (from 45s) and of the time (ending at the
    // width less 8s) on every row, and none between the name's room and the time.
    const auto inkIn = [&](int x0, int x1, int n) {
        const wxColour fill = PixelAt(image, 2, n * row + 2);
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = n * row + 3; y < (n + 1) * row - 3; ++y)
                ink += !Near(PixelAt(image, x, y), fill, 40);
        return ink;
    };
    const auto at = [](int units) { return int(units * GetInterfaceScale()); };
    for (int n = 0; n < 3; ++n) {
        EXPECT_GT(inkIn(at(20), at(40), n), 0) << n;
        EXPECT_EQ(inkIn(at(40) + 1, at(45), n), 0) << n;
        EXPECT_GT(inkIn(at(45), at(90), n), 0) << n;
        EXPECT_GT(inkIn(240, 300 - at(8), n), 0) << n;
        EXPECT_EQ(inkIn(300 - at(8) + 1, 300, n), 0) << n;
    }
}

TEST_F(MarkerListPane, TheBackgroundFollowsAChangeOfTheSystemColours)
{
    const bool dark = IsDarkTheme();
    for (bool theme : { !dark, dark }) {
        SetDarkTheme(theme);
        wxSysColourChangedEvent changed;
        changed.SetEventObject(list);
        list->ProcessWindowEvent(changed);
        EXPECT_EQ(list->GetBackgroundColour(), theme ? wxColour(34, 34, 34) : wxColour(252, 252, 252))
            << theme;
    }
}

TEST_F(MarkerListPane, ALongNameIsCutBeforeTheTime)
{
    markers->Add(3599999, 3, wxString('W', 80), false);
    wxBitmap bitmap(300, list->OnMeasureItem(0), 24);
    int timeLeft = 0;
    {
        wxMemoryDC dc(bitmap);
        const wxRect rect(0, 0, 300, list->OnMeasureItem(0));
        list->OnDrawBackground(dc, rect, 0);
        list->OnDrawItem(dc, rect, 0);
        dc.SetFont(Resources::GetFont(6));
        timeLeft = 300 - int(8 * GetInterfaceScale()) - dc.GetTextExtent("59:59").x;
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxColour fill = PixelAt(image, 2, 2);
    // The columns just before the time are blank: the cut name ends 4 pixels before it.
    for (int x = timeLeft - 3; x < timeLeft; ++x)
        for (int y = 3; y < list->OnMeasureItem(0) - 3; ++y)
            ASSERT_TRUE(Near(PixelAt(image, x, y), fill, 40)) << x << "," << y;
}

TEST_F(MarkerListPane, KeysActOnTheSelectedMarkerAndTheRestReachTheMainWindow)
{
    CommandCenter hub;
    FourMarkers();
    Focus();
    // Without a selection I, O and Delete do nothing.
    Tap(GDK_KEY_i);
    Tap(GDK_KEY_Delete);
    EXPECT_EQ(markers->GetCount(), 4u);

    Select(1);
    Tap(GDK_KEY_i);
    EXPECT_EQ(Names(), "1:In@20000 3:Alpha@10000 4:Beta@20000 5:Gamma@30000C 6:Delta@40000");
    // In already exists: typing I at another marker moves it there.
    Select(3);
    Tap(GDK_KEY_i);
    Tap(GDK_KEY_o);
    EXPECT_EQ(Names(), "1:In@30000 2:Out@30000 3:Alpha@10000 4:Beta@20000 5:Gamma@30000C 6:Delta@40000");
    // None of these reached the main window, neither down nor up.
    EXPECT_TRUE(downs.empty());
    EXPECT_TRUE(ups.empty());

    Select(5);
    Tap(GDK_KEY_Delete);
    Select(4);
    Tap(GDK_KEY_BackSpace);
    EXPECT_EQ(Names(), "1:In@30000 2:Out@30000 3:Alpha@10000 4:Beta@20000");

    // Ctrl+Return and Ctrl+keypad Enter locate; Ctrl+Shift+Return opens an editor instead.
    Select(2);
    Tap(GDK_KEY_Return, GDK_CONTROL_MASK);
    EXPECT_EQ(hub.GetPosition(), 10000);
    Select(3);
    Tap(GDK_KEY_KP_Enter, GDK_CONTROL_MASK);
    EXPECT_EQ(hub.GetPosition(), 20000);
    EXPECT_EQ(OpenEditor(), nullptr);

    // The arrows reach the main window first and then move the selection; Escape and ";" (as
    // Escape) only reach the main window.
    downs.clear();
    ups.clear();
    // (Synthesised presses of one key in a row read as a held key: the keys alternate.)
    Select(0);
    Tap(GDK_KEY_Down);
    EXPECT_EQ(list->GetSelection(), 1);
    Tap(GDK_KEY_Up);
    EXPECT_EQ(list->GetSelection(), 0);
    Tap(GDK_KEY_Down);
    EXPECT_EQ(list->GetSelection(), 1);
    Tap(GDK_KEY_Escape);
    Tap(GDK_KEY_semicolon);
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(downs, (std::vector<int> { WXK_DOWN, WXK_UP, WXK_DOWN, WXK_ESCAPE, WXK_ESCAPE }));
    EXPECT_EQ(ups, (std::vector<int> { WXK_DOWN, WXK_UP, WXK_DOWN, WXK_ESCAPE, ';' }));
    EXPECT_EQ(markers->GetCount(), 4u);
}

TEST_F(MarkerListPane, RenameAndRenumberInPlace)
{
    FourMarkers();
    markers->Add(50000, 7, "AUDs", false);
    Focus();
    Select(1);
    Tap(GDK_KEY_F2);
    InlineEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "Beta");
    EXPECT_EQ(edit->GetPosition().x, int(45 * GetInterfaceScale()) - 6);
    EXPECT_EQ(list->GetEditRow(), 1);
    EXPECT_FALSE(list->IsRenumbering());
    TypeAndConfirm("Second");
    EXPECT_EQ(markers->FindById(4)->GetName(), "Second");
    EXPECT_EQ(list->GetEditRow(), -1);
    // The list has the keyboard again: Down moves its selection.
    Tap(GDK_KEY_Down);
    EXPECT_EQ(list->GetSelection(), 2);

    // Renumbering: Shift+Return, Ctrl+F2 and the menu command open the id editor; a leading
    // number of 3 or more becomes the id, anything else changes nothing.
    const struct {
        guint key;
        guint state;
        const char* text;
        const char* after;
    } renumbers[] = {
        // The list keeps its order when an id changes.
        { GDK_KEY_Return, GDK_SHIFT_MASK, "7abc", "3:Alpha 7:Second 5:Gamma 6:Delta 7:AUDs" },
        { GDK_KEY_F2, GDK_CONTROL_MASK, "2", "3:Alpha 7:Second 5:Gamma 6:Delta 7:AUDs" },
        { 0, 0, "x9", "3:Alpha 7:Second 5:Gamma 6:Delta 7:AUDs" },
        { 0, 0, "12", "3:Alpha 12:Second 5:Gamma 6:Delta 7:AUDs" },
    };
    for (const auto& c : renumbers) {
        const int row = int(
            std::find(markers->GetList().begin(), markers->GetList().end(), markers->FindByName("Second"))
            - markers->GetList().begin());
        Select(row);
        if (c.key) {
            Tap(c.key, c.state);
        } else {
            wxCommandEvent command(wxEVT_MENU, MarkerList::kRenumberCommand);
            list->ProcessWindowEvent(command);
        }
        edit = OpenEditor();
        ASSERT_NE(edit, nullptr) << c.text;
        EXPECT_TRUE(list->IsRenumbering());
        EXPECT_EQ(edit->GetPosition().x, 20);
        // Made 30 wide; the editor widens itself to its text.
        EXPECT_GE(edit->GetSize().x, 30);
        EXPECT_EQ(edit->GetValue(), wxString::Format("%d", markers->FindByName("Second")->GetId()));
        TypeAndConfirm(c.text);
        std::string ids;
        for (const Marker* marker : markers->GetList())
            ids += (ids.empty() ? "" : " ") + std::to_string(marker->GetId()) + ":"
                + marker->GetName().ToWxString().ToStdString();
        EXPECT_EQ(ids, c.after) << c.text;
    }

    // A tag marker, the Super modifier and no selection open no editor.
    Select(4);
    ASSERT_TRUE(markers->GetAt(4)->IsTag());
    Tap(GDK_KEY_F2);
    EXPECT_EQ(OpenEditor(), nullptr);
    Select(0);
    Tap(GDK_KEY_F2, GDK_SUPER_MASK | GDK_META_MASK);
    EXPECT_EQ(OpenEditor(), nullptr);
    list->SetSelection(wxNOT_FOUND);
    Tap(GDK_KEY_Return);
    EXPECT_EQ(OpenEditor(), nullptr);

    // An emptied name changes nothing: the editor stays until Escape.
    Select(0);
    Tap(GDK_KEY_Return);
    ASSERT_NE(OpenEditor(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == OpenEditor(); }));
    OpenEditor()->Clear();
    Tap(GDK_KEY_Return);
    EXPECT_NE(OpenEditor(), nullptr);
    EXPECT_EQ(markers->FindById(3)->GetName(), "Alpha");
    Tap(GDK_KEY_Escape);
    EXPECT_TRUE(PumpUntil([&] { return OpenEditor() == nullptr; }, 5000));
    EXPECT_EQ(markers->FindById(3)->GetName(), "Alpha");
    Tap(GDK_KEY_Down);
    EXPECT_EQ(list->GetSelection(), 1);
}

TEST_F(MarkerListPane, CtrlClickOnASecondRowSetsInAndOutWhicheverCameFirst)
{
    const struct {
        int first, second;
    } orders[] = { { 0, 2 }, { 2, 0 } };
    for (const auto& order : orders) {
        markers->Clear();
        markers->Add(15000, 3, "A", false);
        markers->Add(5000, 4, "B", false);
        markers->Add(25000, 5, "C", false);
        ClickRow(order.first);
        ASSERT_EQ(list->GetSelection(), order.first);
        wxUIActionSimulator keys;
        keys.KeyDown(WXK_CONTROL);
        PumpUntil([] { return wxGetKeyState(WXK_CONTROL); }, 2000);
        ClickRow(order.second);
        keys.KeyUp(WXK_CONTROL);
        PumpUntil([] { return !wxGetKeyState(WXK_CONTROL); }, 2000);
        // A (15 s) and C (25 s): In at the earlier, Out at the later.
        EXPECT_EQ(Names(), "1:In@15000 2:Out@25000 3:A@15000 4:B@5000 5:C@25000") << order.first;
    }
    // A plain click on another row sets nothing.
    markers->Clear();
    markers->Add(15000, 3, "A", false);
    markers->Add(5000, 4, "B", false);
    ClickRow(0);
    ClickRow(1);
    EXPECT_EQ(Names(), "3:A@15000 4:B@5000");
}

TEST_F(MarkerListPane, MouseFocusesSelectsAndLocates)
{
    CommandCenter hub;
    FourMarkers();
    ClickRow(2);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == list; }, 5000));
    wxUIActionSimulator mouse;
    mouse.MouseDblClick();
    PumpUntil([&] { return hub.GetPosition() == 30000; }, 5000);
    EXPECT_EQ(hub.GetPosition(), 30000);
    // The right button selects the row under it first.
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetPosition(wxPoint(50, 3 * list->OnMeasureItem(0) + 5));
    list->ProcessWindowEvent(right);
    EXPECT_EQ(list->GetSelection(), 3);
}

TEST_F(MarkerListPane, TheRowMenuOffersWhatTheMarkerAllows)
{
    FourMarkers();
    markers->Add(1000, 1, "In", false);
    const int row = list->OnMeasureItem(0);
    // Rows: 1 In, 3 Alpha, 4 Beta, 5 Gamma (chapter), 6 Delta.
    const std::string common = "&Rename\tEnter 6131 | Re&number\tShift+Enter 6132 | &Delete\tDelete 5038";
    const std::string tail = "- | &Import...\tCtrl+T 6000 | &Export...\tCtrl+E 6005";
    markers->FindById(5)->SetImage("/pictures/cover art.jpeg");
    const struct {
        int row;
        std::string text;
    } cases[] = {
        { 0, common + " | " + tail },
        { 1, common + " | - | &Chapter 6345 [ ] | " + tail },
        { 3, common + " | - | &Chapter 6345 [x] | Image: cover art 6404 | " + tail },
    };
    for (const auto& c : cases) {
        list->SetSelection(c.row);
        std::unique_ptr<wxMenu> menu(list->BuildContextMenu(wxPoint(13, c.row * row + 13)));
        ASSERT_NE(menu, nullptr) << c.row;
        EXPECT_EQ(MenuText(*menu), c.text) << c.row;
    }
    markers->FindById(5)->SetImage(UString());
    list->SetSelection(3);
    std::unique_ptr<wxMenu> menu(list->BuildContextMenu(wxPoint(13, 3 * row + 13)));
    EXPECT_NE(MenuText(*menu).find("Set &Image... 6404"), std::string::npos);
    // Below the last row there is no menu.
    EXPECT_EQ(list->BuildContextMenu(wxPoint(13, 5 * row + 3)), nullptr);

    // Enabling: Rename needs a selected marker that is no tag; Renumber and Delete a selection.
    const auto enabled = [&](int id) {
        wxUpdateUIEvent update(id);
        update.SetEventObject(list);
        list->ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    list->SetSelection(wxNOT_FOUND);
    EXPECT_FALSE(enabled(MarkerList::kRenameCommand));
    EXPECT_FALSE(enabled(MarkerList::kRenumberCommand));
    EXPECT_FALSE(enabled(wxID_DELETE));
    EXPECT_TRUE(enabled(MarkerList::kImportCommand));
    markers->Rename(markers->FindById(6), "SEC");
    list->SetSelection(4);
    EXPECT_FALSE(enabled(MarkerList::kRenameCommand));
    EXPECT_TRUE(enabled(MarkerList::kRenumberCommand));
    EXPECT_TRUE(enabled(wxID_DELETE));
}

TEST_F(MarkerListPane, ChapterAndImageCommands)
{
    FourMarkers();
    struct Heard : Markers::Listener {
        void OnMarkerChanging(int time, Marker*) override { changing.push_back(time); }
        void OnMarkerChanged(int, Marker*) override { }
        std::vector<int> changing;
    } heard;
    const auto run = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        list->ProcessWindowEvent(command);
    };
    // Chapter toggles the flag and reports a move to the marker's own time.
    list->SetSelection(0);
    run(MarkerList::kChapterCommand);
    EXPECT_TRUE(markers->FindById(3)->IsChapter());
    run(MarkerList::kChapterCommand);
    EXPECT_FALSE(markers->FindById(3)->IsChapter());
    EXPECT_EQ(heard.changing, (std::vector<int> { 10000, 10000 }));

    // Set Image: a chosen file becomes the picture; a cancelled chooser over a picture asks
    // whether to remove it: No keeps it, Yes removes it; without a picture nothing is asked.
    Marker* gamma = markers->FindById(5);
    list->SetSelection(2);
    Recorded::answer = "/pictures/a.png";
    run(MarkerList::kImageCommand);
    ASSERT_EQ(Recorded::requests.size(), 1u);
    EXPECT_EQ(Recorded::requests[0].title, "Choose Image");
    EXPECT_EQ(Recorded::requests[0].parent, list);
    EXPECT_EQ(Recorded::requests[0].wildcard,
        "Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp;*.gif|All Files (*.*)|*.*");
    EXPECT_TRUE(Recorded::requests[0].style & wxFD_OPEN);
    EXPECT_EQ(gamma->GetImagePath(), "/pictures/a.png");
    Recorded::answer.clear();
    Recorded::reply = wxNO;
    run(MarkerList::kImageCommand);
    EXPECT_EQ(gamma->GetImagePath(), "/pictures/a.png");
    Recorded::reply = wxYES;
    run(MarkerList::kImageCommand);
    EXPECT_TRUE(gamma->GetImagePath().IsEmpty());
    run(MarkerList::kImageCommand);
    EXPECT_EQ(Recorded::questions,
        (std::vector<wxString> { "Do you want to remove the chapter image?|Message|yes-no",
            "Do you want to remove the chapter image?|Message|yes-no" }));
}

TEST_F(MarkerListPane, ImportAddsChaptersOnlyForLinesWithAnAddressAndExportWritesTheText)
{
    TempDir folder;
    markers->Add(5000, 3, "Opening", false);
    const std::string text = folder.File("list.txt");
    std::ofstream(text) << "00:01:00.000\tPlain\n"
                           "00:02:00.000\tLinked\t\"Site\"\t<https://example.org/a>\n"
                           "00:03:00.000\tAlso plain\n";
    Recorded::answer = wxString::FromUTF8(text);
    wxCommandEvent import(wxEVT_MENU, MarkerList::kImportCommand);
    list->ProcessWindowEvent(import);
    ASSERT_EQ(Recorded::requests.size(), 1u);
    const FileRequest& asked = Recorded::requests[0];
    EXPECT_EQ(asked.title, "Import Session Markers");
    EXPECT_EQ(asked.folder, "/sessions/here");
    EXPECT_TRUE(asked.fileName.empty());
    EXPECT_EQ(asked.wildcard,
        "Supported Files (*.qstx;*.txt)|*.qstx;*.txt|Quillstone Files (*.qstx)|*.qstx|Text Files "
        "(*.txt)|*.txt");
    EXPECT_TRUE(asked.style & wxFD_OPEN);
    EXPECT_EQ(asked.parent, list);
    EXPECT_EQ(Names(), "3:Opening@5000 4:Plain@60000 5:Linked@120000C 6:Also plain@180000");
    EXPECT_EQ(markers->FindById(5)->GetURL(), "https://example.org/a");
    EXPECT_EQ(list->GetItemCount(), 4u);

    // Export: a plain save chooser without parent, named "filedlg", while the modal-dialog
    // marker says a native panel is up; the file is what the marker list writes as text.
    const std::string exported = folder.File("out.txt"), expected = folder.File("expected.txt");
    Recorded::answer = wxString::FromUTF8(exported);
    wxCommandEvent exportCommand(wxEVT_MENU, MarkerList::kExportCommand);
    list->ProcessWindowEvent(exportCommand);
    ASSERT_EQ(Recorded::requests.size(), 2u);
    const FileRequest& saved = Recorded::requests[1];
    EXPECT_EQ(saved.parent, nullptr);
    EXPECT_EQ(saved.title, "Export");
    EXPECT_EQ(saved.folder, "/sessions/here");
    EXPECT_EQ(saved.wildcard, "Text Files (*.txt)|*.txt");
    EXPECT_EQ(saved.style, long(wxFD_SAVE));
    EXPECT_EQ(saved.name, "filedlg");
    EXPECT_EQ(Recorded::markerDuringChooser, ModalDialogMarker::kNativePanel);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    ASSERT_TRUE(markers->ExportText(wxString::FromUTF8(expected), false));
    const std::string written = ReadText(exported);
    EXPECT_EQ(written, ReadText(expected));
    EXPECT_EQ(written.substr(0, 22), " 0:00:05.000\tOpening\r\n");
    // A cancelled chooser writes nothing.
    std::remove(exported.c_str());
    Recorded::answer.clear();
    list->ProcessWindowEvent(exportCommand);
    EXPECT_FALSE(std::ifstream(exported).good());
}
