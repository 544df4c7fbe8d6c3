// The information dialog on a display of its own: its rows drawn in the colour table's roles
// (light and dark) and following the pointer, and the mouse and keys from outside (xdotool)
// choosing, ticking and ending as a user would.
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/InfoContentPanel.h"
#include "Foundation/Prompts/InfoDialog.h"

#include "Prompts/Gui/OutsideInput.h"
#include "ResourcePackage.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/utils.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace OutsideInput;

namespace {

// The modal dialog currently shown, found among the top-level windows.
wxDialog* FindModalDialog()
{
    // The first modal dialog in the list wins. The scripts also use a null result as the sign that
    // the dialog has ended.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Walks the window tree depth first, so the rows come out in the order of their parents' child
// lists. A panel with an item is a row; one without is the area around the rows. The area may be
// null when the caller wants the rows alone.
void CollectPanels(wxWindow* parent, std::vector<InfoContentPanel*>& rows, InfoContentPanel** area)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* panel = dynamic_cast<InfoContentPanel*>(child)) {
            if (panel->GetItem())
                rows.push_back(panel);
            else if (area)
                *area = panel;
        }
        // Goes into every child, panels included, because the rows may sit inside the area panel.
        CollectPanels(child, rows, area);
    }
}

// The row panels of a dialog, in order.
std::vector<InfoContentPanel*> Rows(wxWindow* dialog)
{
    std::vector<InfoContentPanel*> rows;
    CollectPanels(dialog, rows, nullptr);
    return rows;
}

// Gives null when the dialog has no panel without an item.
InfoContentPanel* Area(wxWindow* dialog)
{
    std::vector<InfoContentPanel*> rows;
    InfoContentPanel* area = nullptr;
    CollectPanels(dialog, rows, &area);
    return area;
}

// Runs the dialog; once it shows on the screen, the script runs inside its modal loop.
int RunWithScript(InfoDialog& dialog, const std::function<void(wxDialog*)>& script)
{
    // Set before the script starts, so a further timer tick during the script cannot run it a
    // second time. It also tells afterwards whether the script ran at all.
    bool ran = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* shown = FindModalDialog();
        if (ran || !shown || !shown->IsShownOnScreen())
            return;
        ran = true;
        timer.Stop();
        script(shown);
    });
    // Has to start before Run, which blocks until the dialog ends; the ticks arrive through the
    // dialog's modal loop. A tick that comes before the dialog is on the screen does nothing and
    // the next one tries again. The script must see to it that the dialog ends, or Run does not
    // return.
    timer.Start(20);
    const int result = dialog.Run();
    EXPECT_TRUE(ran) << "the dialog was never shown";
    return result;
}

// A resource package with the check images (type 42: 0 unticked, 1 ticked) and two row icons
// (type 51, ids 2 and 3), each a solid colour no role of the table has.
class InfoDialogScreen : public ::testing::Test {
protected:
    // The package has to be on disk before it is loaded, and loaded before a test makes its
    // dialog. Each entry holds the type, the id and the encoded picture.
    void SetUp() override
    {
        TestPackage::Write(m_dir.File("Quillstone.res"),
            { { 42, 0, TestPackage::Encode(TestPackage::Solid(18, 18, 200, 40, 40)) },
                { 42, 1, TestPackage::Encode(TestPackage::Solid(18, 18, 40, 160, 40)) },
                { 51, 2, TestPackage::Encode(TestPackage::Solid(32, 32, 250, 150, 0)) },
                { 51, 3, TestPackage::Encode(TestPackage::Solid(24, 20, 120, 0, 120)) } });
        Resources::LoadFrom(wxString::FromUTF8(m_dir.File("Quillstone.res")));
        // The pointer starts away from every window.
        Xdo("mousemove 0 0");
    }
    void TearDown() override
    {
        // The theme outlives the test, so it goes back to light for whichever test comes next.
        SetDarkTheme(false);
    }

    // A screenshot kept with the test's scratch files, and also in QS_SCREENSHOT_DIR when that is
    // set (to look at).
    wxImage Shot(const std::string& name)
    {
        // Waiting loops call this repeatedly with one name, and each shot replaces the one before,
        // so the picture left on disk is the last one looked at.
        const wxImage image = Screenshot(m_dir.File(name + ".png"));
        if (const char* keep = getenv("QS_SCREENSHOT_DIR"))
            image.SaveFile(wxString::FromUTF8(std::string(keep) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
        return image;
    }

    TempDir m_dir;
};

// An icon is named by one number with the id in the upper 16 bits and the type in the lower: id 2
// of type 51 is 2 * 65536 + 51 = 131123.
const int kLocateFolder = (2 << 16) | 51;
const int kLocateFiles = (3 << 16) | 51;

} // namespace

TEST_F(InfoDialogScreen, RowsDrawTheTableRolesAndLightUpUnderThePointer)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SetDarkTheme(dark);
        InfoDialog dialog("Missing Audio Files", "2 files belonging to the session could not be located.");
        EXPECT_EQ(GetInfoDialogScheme(), dark ? 1 : 0) << "the scheme follows the theme at construction";
        // Turned round as soon as the dialog exists, so it is filled, shown and drawn under the
        // opposite theme to the one it was made with.
        SetDarkTheme(!dark);
        dialog.m_header = "Locate missing audio files.";
        dialog.AddItem("Found:\nintro.wav", 0, kLocateFiles);
        // State 1 is an unticked check row and state 2 a ticked one; the pixel checks below expect
        // check image 0 on the first and check image 1 on the second.
        dialog.AddItem("Use as Input:\nUSB Box", 1);
        dialog.AddItem("Use as Output:\nUSB Box", 2);
        dialog.AddItem("Locate Folder\nLocate the folder containing the missing files.", InfoDialog::kActionRow,
            kLocateFolder);
        dialog.ShowDontAskAgain();
        RunWithScript(dialog, [&](wxDialog* shown) {
            const std::vector<InfoContentPanel*> rows = Rows(shown);
            ASSERT_EQ(rows.size(), 4u);
            InfoContentPanel* area = Area(shown);
            ASSERT_TRUE(area);
            const auto role = [](int number) { return Rgb(GetInfoDialogColour(number)); };
            const wxSize size = rows[1]->GetClientSize();
            EXPECT_EQ(size.x >= 360 && size.y >= 45, true) << size.x << "x" << size.y;
            // The rows hold their texts whole: the details' last line ends above the bottom margin.
            for (InfoContentPanel* row : rows) {
                // Measures the texts again with the same fonts: 5 pixels above, the title line
                // with 2 more below it, the details, and 5 pixels below. With a title 16 high and
                // details 30 high, for example, the row needs at least 5 + 18 + 30 + 5 = 58
                // pixels.
                wxClientDC dc(row);
                dc.SetFont(Resources::GetFont(14));
                const int title = dc.GetTextExtent("Xg").GetHeight() + 2;
                dc.SetFont(row->GetFont());
                EXPECT_GE(row->GetClientSize().y, 5 + title + dc.GetMultiLineTextExtent(row->GetItem()->value).GetHeight() + 5);
                EXPECT_GE(row->GetClientSize().y, 45);
            }

            // At rest: boxes of role 7 without outline on role 0, the plain row without a box.
            wxImage screen;
            // A window can count as shown before its contents are painted, so new screenshots are
            // taken until the box colour appears. The later checks read the last of these shots.
            ASSERT_TRUE(WaitFor([&] {
                screen = Shot(dark ? "rows-dark" : "rows-light");
                return PixelAt(screen, rows[1], size.x / 2, 2) == role(7);
            })) << PixelAt(screen, rows[1], size.x / 2, 2);
            for (int i : { 1, 2, 3 }) {
                SCOPED_TRACE(i);
                // The box begins one pixel inside the panel: the top pixel row still has the
                // area's background and the next one has the box colour.
                EXPECT_EQ(PixelAt(screen, rows[i], size.x / 2, 0), role(0));
                EXPECT_EQ(PixelAt(screen, rows[i], size.x / 2, 1), role(7));
                EXPECT_EQ(PixelAt(screen, rows[i], size.x - 30, size.y / 2), role(7));
            }
            EXPECT_EQ(PixelAt(screen, rows[0], size.x / 2, 1), role(0));
            EXPECT_EQ(PixelAt(screen, rows[0], size.x - 30, size.y / 2), role(0));
            // The area's background and its bottom line.
            const wxSize areaSize = area->GetClientSize();
            EXPECT_EQ(PixelAt(screen, area, 2, 2), role(0));
            EXPECT_EQ(PixelAt(screen, area, areaSize.x / 2, areaSize.y - 1), role(3));
            EXPECT_EQ(PixelAt(screen, area, areaSize.x / 2, areaSize.y - 2), role(0));
            // The icon at the offset, the check images 3 pixels inside the corner.
            EXPECT_EQ(PixelAt(screen, rows[3], 5, 5), "250,150,0");
            // Column 4 is still box and column 5 is icon, which fixes the icon's left edge at 5.
            EXPECT_EQ(PixelAt(screen, rows[3], 4, 5), role(7));
            EXPECT_EQ(PixelAt(screen, rows[0], 5, 5), "120,0,120");
            // The image is 18 pixels wide and leaves 3 free at the edge, so it covers size.x - 21
            // to size.x - 4. In a row 360 wide that is 339 to 356, and 357 is box again. The
            // checks take its two opposite corners and the pixel just outside.
            EXPECT_EQ(PixelAt(screen, rows[1], size.x - 4, size.y - 4), "200,40,40");
            EXPECT_EQ(PixelAt(screen, rows[1], size.x - 21, size.y - 21), "200,40,40");
            EXPECT_EQ(PixelAt(screen, rows[1], size.x - 3, size.y - 4), role(7));
            EXPECT_EQ(PixelAt(screen, rows[2], size.x - 4, size.y - 4), "40,160,40");
            EXPECT_EQ(PixelAt(screen, rows[3], size.x - 4, size.y - 4), role(7)) << "no check image on an action row";

            // Under the pointer: the background of role 5 with an outline of role 8. The plain row
            // stays without a box.
            for (int i : { 1, 3, 0 }) {
                SCOPED_TRACE(i);
                Xdo("mousemove " + ScreenPoint(rows[i], size.x - 60, size.y / 2));
                // The state and the picture are waited for separately, since the row's state can
                // change before its new look reaches the screen.
                ASSERT_TRUE(WaitFor([&] { return (rows[i]->GetState() & InfoContentPanel::kOver) != 0; }));
                // The plain row also gets the over state, but it keeps the area's background in
                // place of the highlight.
                const std::string lit = i == 0 ? role(0) : role(5);
                ASSERT_TRUE(WaitFor([&] {
                    screen = Shot(std::string(dark ? "over-dark-" : "over-light-") + std::to_string(i));
                    return PixelAt(screen, rows[i], size.x - 30, size.y / 2) == lit;
                })) << PixelAt(screen, rows[i], size.x - 30, size.y / 2);
                EXPECT_EQ(PixelAt(screen, rows[i], size.x / 2, 1), i == 0 ? role(0) : role(8));
                EXPECT_EQ(PixelAt(screen, rows[i], size.x / 2, 2), i == 0 ? role(0) : role(5));
                EXPECT_EQ(PixelAt(screen, rows[i], size.x / 2, 0), role(0));
            }
            Xdo("mousemove 0 0");
            // Row 0 was the last one under the pointer, so its state falling to 0 shows that the
            // pointer has left the rows.
            ASSERT_TRUE(WaitFor([&] { return rows[0]->GetState() == 0; }));
            shown->EndModal(wxID_OK);
        });
    }
}

namespace {

// One dialog of every kind of row: two check rows (unticked, ticked), two action rows and a
// plain row, with OK, Cancel and "Don't ask again".
struct RowCase {
    const char* name;
    // What the user does, given the dialog and its rows.
    std::function<void(wxDialog*, const std::vector<InfoContentPanel*>&)> act;
    // What Run returns, then IsChecked for each item in the order added: 0 plain, 1 unticked, 2
    // ticked, 8 an action row and 10 the action row that was chosen.
    int result;
    std::vector<int> flags;
    // The value of IsChecked(-1): 1 when the box is there but unticked, 2 when it is ticked.
    int dontAskAgain;
};

// Gives the dialog the keyboard, with the row's panel focused.
void FocusRow(wxDialog* dialog, InfoContentPanel* row)
{
    // Both steps are needed: the first brings the keys to the dialog's window, the second decides
    // which panel inside it gets them. The panel's focus is then waited for, so that a key sent
    // next does not go to another control.
    Xdo("windowfocus --sync " + WindowNamed(dialog->GetTitle().utf8_string()));
    row->SetFocus();
    WaitFor([&] { return wxWindow::FindFocus() == row; });
}

// Takes a key by its X keysym name, such as "Escape" or "KP_Enter", and sends it to whatever has
// the focus, so FocusRow comes first.
void Key(const std::string& key)
{
    Xdo("key --delay 30 " + key);
}

// Moves the real pointer to the middle of the window and leaves it there, so a row that was
// clicked stays under the pointer.
void Click(const wxWindow* window)
{
    Xdo("mousemove " + Centre(window) + " click 1");
}

} // namespace

TEST_F(InfoDialogScreen, TheMouseAndTheKeysChooseTickAndEndAsTheyShould)
{
    using Rows_ = std::vector<InfoContentPanel*>;
    // Rows 0 and 1 are the check rows, 2 and 3 the action rows and 4 the plain row. Untouched,
    // they give { 1, 2, 8, 8, 0 }, so each case's flags differ from that only where the user's
    // action took effect.
    const RowCase cases[] = {
        { "a click on an action row chooses it and ends with OK",
            [](wxDialog*, const Rows_& rows) { Click(rows[3]); }, wxID_OK, { 1, 2, 8, 10, 0 }, 1 },
        { "pressed on a check row, moved off and released: unchanged; then Escape",
            [](wxDialog* dialog, const Rows_& rows) {
                Xdo("mousemove " + Centre(rows[0]) + " mousedown 1");
                // The press has to reach the row before the pointer leaves it, or the case would
                // not test a release outside.
                WaitFor([&] { return (rows[0]->GetState() & InfoContentPanel::kPressed) != 0; });
                // A height of -30 lies above the row's top edge, so the button is released outside
                // the row.
                Xdo("mousemove " + ScreenPoint(rows[0], 20, -30) + " mouseup 1");
                WaitFor([&] { return rows[0]->GetState() == 0; });
                FocusRow(dialog, rows[0]);
                Key("Escape");
            },
            wxID_CANCEL, { 1, 2, 8, 8, 0 }, 1 },
        { "a click on a check row swaps it; Escape on a row cancels",
            [](wxDialog* dialog, const Rows_& rows) {
                Click(rows[1]);
                // Row 1 starts ticked, so the click takes its state from 2 to 1; Escape then
                // cancels, yet the swapped state can still be read from the dialog.
                WaitFor([&] { return rows[1]->GetItem()->state == 1; });
                FocusRow(dialog, rows[1]);
                Key("Escape");
            },
            wxID_CANCEL, { 1, 1, 8, 8, 0 }, 1 },
        { "Return on a check row ends with OK and changes nothing",
            [](wxDialog* dialog, const Rows_& rows) {
                FocusRow(dialog, rows[1]);
                Key("Return");
            },
            wxID_OK, { 1, 2, 8, 8, 0 }, 1 },
        { "keypad Enter on an action row chooses it",
            [](wxDialog* dialog, const Rows_& rows) {
                FocusRow(dialog, rows[2]);
                Key("KP_Enter");
            },
            wxID_OK, { 1, 2, 10, 8, 0 }, 1 },
        { "Space swaps a check row; OK ends",
            [](wxDialog* dialog, const Rows_& rows) {
                FocusRow(dialog, rows[0]);
                Key("space");
                // Unticked to ticked is 1 to 2. The wait keeps the focus from moving on before
                // this row has handled its key.
                WaitFor([&] { return rows[0]->GetItem()->state == 2; });
                FocusRow(dialog, rows[1]);
                Key("space");
                WaitFor([&] { return rows[1]->GetItem()->state == 1; });
                // Space on a check row leaves the dialog open, so the button has to end it.
                Click(dialog->FindWindow(wxID_OK));
            },
            wxID_OK, { 2, 1, 8, 8, 0 }, 1 },
        { "an action row pressed and released off it is still chosen",
            [](wxDialog*, const Rows_& rows) {
                Xdo("mousemove " + Centre(rows[2]) + " mousedown 1");
                WaitFor([&] { return (rows[2]->GetState() & InfoContentPanel::kPressed) != 0; });
                // The same movement left a check row unchanged in the second case. Here the row is
                // chosen all the same and its flag goes from 8 to 10.
                Xdo("mousemove " + ScreenPoint(rows[2], 20, -30) + " mouseup 1");
            },
            wxID_OK, { 1, 2, 10, 8, 0 }, 1 },
        { "a click on the plain row does nothing; \"Don't ask again\" ticked, then Cancel",
            [](wxDialog* dialog, const Rows_& rows) {
                // The dialog has to survive this click for the steps after it to find the box and
                // the Cancel button.
                Click(rows[4]);
                wxWindow* box = wxWindow::FindWindowByName("check", dialog);
                ASSERT_TRUE(box);
                EXPECT_TRUE(dynamic_cast<wxCheckBox*>(box));
                EXPECT_LT(box->GetScreenPosition().x, dialog->FindWindow(wxID_OK)->GetScreenPosition().x)
                    << "the box stands left of the buttons";
                Click(box);
                // The tick must be in place before Cancel ends the dialog, since the case expects
                // 2 for the box even when cancelled.
                WaitFor([&] { return static_cast<wxCheckBox*>(box)->GetValue(); });
                Click(dialog->FindWindow(wxID_CANCEL));
            },
            wxID_CANCEL, { 1, 2, 8, 8, 0 }, 2 },
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        InfoDialog dialog("Rows", "Choose.");
        dialog.AddItem("Use as Input:\nUSB Box", 1);
        dialog.AddItem("Use as Output:\nUSB Box", 2);
        dialog.AddItem("Locate Folder\nLocate the folder containing the missing files.", InfoDialog::kActionRow,
            kLocateFolder);
        dialog.AddItem("Locate Files\nLocate individual files manually.", InfoDialog::kActionRow, kLocateFiles);
        dialog.AddItem("Current Output:\nSpeakers", 0);
        dialog.ShowDontAskAgain();
        const int result = RunWithScript(dialog, [&](wxDialog* shown) {
            const std::vector<InfoContentPanel*> rows = Rows(shown);
            ASSERT_EQ(rows.size(), 5u);
            EXPECT_EQ(wxWindow::FindFocus(), rows[2]) << "the first action row has the focus";
            c.act(shown, rows);
            // Whatever the user did must end the dialog.
            if (!WaitFor([&] { return !FindModalDialog(); }, 10000)) {
                ADD_FAILURE() << "still shown";
                // Neither OK nor Cancel has the value 0, so the check of the result fails too, and
                // the next case can still run.
                shown->EndModal(0);
            }
        });
        EXPECT_EQ(result, c.result);
        // Read after the dialog has ended: the items and their states stay with the dialog object,
        // not with its modal run.
        std::vector<int> flags;
        for (size_t i = 0; i < dialog.GetItems().size(); ++i)
            flags.push_back(dialog.IsChecked(int(i)));
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(dialog.IsChecked(-1), c.dontAskAgain);
        // Otherwise the next case's dialog could open under the pointer with a row already lit.
        Xdo("mousemove 0 0");
    }
}

TEST(InfoDialogForm, TheLayoutHoldsHeadlineMessageRowsAndButtons)
{
    InfoDialog dialog("Audio configuration", "\"Box\" device was discovered.");
    dialog.SetHeading("New device discovered.");
    dialog.AddItem("Use as Input:\nBox", 2);
    dialog.AddItem("Use as Output:\nBox", 1);
    std::vector<std::string> texts;
    wxFont headline;
    // Starts as true, the opposite of what is expected, so the check below cannot pass unless the
    // script has looked.
    bool box = true;
    wxSize size, minimum;
    RunWithScript(dialog, [&](wxDialog* shown) {
        // Looks at the area's direct children only. The first text found is taken as the headline,
        // so the heading has to stand before the message.
        for (wxWindow* child : Area(shown)->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                texts.push_back(text->GetLabel().utf8_string());
                if (texts.size() == 1)
                    headline = text->GetFont();
            }
        box = wxWindow::FindWindowByName("check", shown) != nullptr;
        size = shown->GetSize();
        minimum = shown->GetMinSize();
        EXPECT_EQ(Rows(shown).size(), 2u);
        shown->EndModal(wxID_OK);
    });
    EXPECT_EQ(texts, (std::vector<std::string> { "New device discovered.", "\"Box\" device was discovered." }));
    EXPECT_EQ(headline.GetPointSize(), Resources::GetFont(13).GetPointSize());
    EXPECT_FALSE(box) << "no \"Don't ask again\" unless asked";
    EXPECT_EQ(dialog.IsChecked(-1), 0);
    EXPECT_EQ(size, minimum) << "fitted, and that is its least size";

    // Without rows: headline, message and buttons only. A busy cursor is set aside while it is
    // shown and comes back when it goes; activated off every display, it comes back centred.
    wxBeginBusyCursor();
    {
        // The inner block sets the dialog's lifetime: the busy cursor is expected back when the
        // object is destroyed, not when the modal run ends.
        InfoDialog bare("Message", "Nothing to choose.", wxOK);
        bool busyWhileShown = true;
        int display = wxNOT_FOUND;
        RunWithScript(bare, [&](wxDialog* shown) {
            EXPECT_TRUE(Rows(shown).empty());
            EXPECT_TRUE(shown->FindWindow(wxID_OK));
            EXPECT_FALSE(shown->FindWindow(wxID_CANCEL));
            busyWhileShown = wxIsBusy();
            shown->Move(-5000, -5000);
            // The window manager may carry out the move later, so the test waits until the
            // dialog's corner lies on no display.
            EXPECT_TRUE(WaitFor([&] { return wxDisplay::GetFromPoint(shown->GetPosition()) == wxNOT_FOUND; }, 5000)) << shown->GetPosition().x;
            wxActivateEvent activated(wxEVT_ACTIVATE, true);
            activated.SetEventObject(shown);
            // The event is handled before this call returns, so the position read next already
            // shows where the dialog was put.
            shown->ProcessWindowEvent(activated);
            display = wxDisplay::GetFromPoint(shown->GetPosition());
            shown->EndModal(wxID_OK);
        });
        EXPECT_FALSE(busyWhileShown);
        EXPECT_NE(display, wxNOT_FOUND);
        EXPECT_FALSE(wxIsBusy()) << "until the dialog goes";
    }
    // The object is gone, so the cursor begun before the block is busy again; the call below ends
    // that one and leaves none.
    EXPECT_TRUE(wxIsBusy());
    wxEndBusyCursor();
    EXPECT_FALSE(wxIsBusy());
}

TEST(InfoDialogForm, CloseEndsItAsCancelled)
{
    InfoDialog dialog("Audio configuration", "Your device setup has changed.");
    dialog.AddItem("", 0);
    wxTimer timer;
    // Polls as RunWithScript does, but closes the dialog object itself as soon as it is modal,
    // without waiting for it to show on the screen.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (FindModalDialog()) {
            timer.Stop();
            dialog.Close();
        }
    });
    timer.Start(20);
    // Closing gives the same result as Cancel, so WasClosed is checked as well.
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_TRUE(dialog.WasClosed());
}

TEST(InfoDialogForm, ChooseEndsItWithTheRowChosen)
{
    InfoDialog dialog("Missing Audio Files", "2 files belonging to the session could not be located.", wxCANCEL);
    dialog.m_header = "Locate missing audio files.";
    dialog.AddItem("Locate Folder\nLocate the folder containing the missing files.", InfoDialog::kActionRow, kLocateFolder);
    dialog.AddItem("Locate Files\nLocate individual files manually.", InfoDialog::kActionRow, kLocateFiles);
    std::vector<std::string> rows;
    RunWithScript(dialog, [&](wxDialog* shown) {
        // An item's text is split at the line break: what stands before it becomes the label, the
        // rest the value.
        for (InfoContentPanel* row : Rows(shown))
            rows.push_back((row->GetItem()->label + "|" + row->GetItem()->value).utf8_string());
        // Ends the modal loop by itself, so this script needs no EndModal. Row 1 goes from 8 to 10
        // while row 0 stays at 8.
        dialog.Choose(1);
    });
    const std::vector<std::string> expected = {
        "Locate Folder|Locate the folder containing the missing files.",
        "Locate Files|Locate individual files manually.",
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(dialog.IsChecked(0), 8);
    EXPECT_EQ(dialog.IsChecked(1), 10);
}

TEST(InfoDialogForm, RowsShowTheirIcons)
{
    TempDir dir;
    TestPackage::Write(dir.File("Quillstone.res"), { { 51, 2, TestPackage::Encode(TestPackage::Solid(16, 12, 0, 200, 0)) } });
    Resources::LoadFrom(wxString::FromUTF8(dir.File("Quillstone.res")));
    InfoDialog dialog("Missing files", "Some files were not found.");
    // The shift binds tighter than the |, so this is 2 * 65536 + 51 = 131123, the one icon in the
    // package.
    dialog.AddItem("Found:\nintro.wav", 0, 51 | 2 << 16);
    dialog.AddItem("Missing:\noutro.wav", 0);
    dialog.AddItem("Unknown:\nbed.wav", 0, 51 | 9 << 16); // not in the package: no icon
    std::vector<wxSize> shown;
    RunWithScript(dialog, [&](wxDialog* modal) {
        // The size is asked only of a valid icon; an empty wxSize stands for a row without one.
        // Both the row given no icon and the row whose id is not found must end up that way.
        for (InfoContentPanel* row : Rows(modal))
            shown.push_back(row->GetIcon().IsOk() ? row->GetIcon().GetSize() : wxSize());
        modal->EndModal(wxID_OK);
    });
    EXPECT_EQ(shown, (std::vector<wxSize> { wxSize(16, 12), wxSize(), wxSize() }));
}
