/*
 * Checks TextEdit as a live wx control: its multiple-values placeholder, its read-only label form,
 * its best and minimum sizes, its hint and its delete command. Tests that need focus, typing or
 * pixels open a Frame and wait with WaitFor until a change has arrived before they go on, because
 * GTK delivers it through the event loop. The size and command tests ask the control directly and
 * leave the frame closed. Interface scale and theme are shared state, so a test that changes one
 * puts it back.
 */
#include "UI/Controls/Widgets/TextEdit.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "WidgetTestFrame.h"

#include <wx/intl.h>

#include <string>

using namespace WidgetTest;

namespace {

// The member initialiser of previous runs before the constructor body, so it reads the old scale
// before the new one is set. Scopes may nest: they end in reverse order, and each restores what it
// found.
struct ScaleScope {
    double previous = GetInterfaceScale();
    explicit ScaleScope(double scale) { SetInterfaceScale(scale); }
    ~ScaleScope() { SetInterfaceScale(previous); }
};

// Whether some pixel of the rectangle is near the colour.
bool Shows(const wxImage& image, const wxRect& rect, const wxColour& colour, int tolerance = 12)
{
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x) {
            // Each channel must lie within the tolerance on its own: with white and 40, a pixel
            // needs at least 215 in red, green and blue.
            const wxColour c = At(image, x, y);
            if (std::abs(c.Red() - colour.Red()) <= tolerance && std::abs(c.Green() - colour.Green()) <= tolerance
                && std::abs(c.Blue() - colour.Blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

TEST(TextEdit, MultipleValuesPlaceholderFollowsTheFocus)
{
    // The controls are children of host.panel and go when Frame deletes its window, so the test
    // does not delete them.
    Frame host;
    auto* field = new TextEdit(host.panel, wxID_ANY, "#*", wxPoint(10, 10), wxSize(200, -1));
    auto* other = new wxTextCtrl(host.panel, wxID_ANY, "", wxPoint(10, 60), wxSize(200, -1));
    const wxString placeholder = _("(Multiple Values)");
    EXPECT_EQ(field->GetValue(), placeholder);
    EXPECT_TRUE(field->IsMultipleValues());
    host.Open();
    // The focus is parked on the other control first, since opening the frame may have put it on
    // the field, which would empty the placeholder.
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == other; }));
    EXPECT_EQ(field->GetValue(), placeholder);
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    EXPECT_EQ(field->GetValue(), "");
    // Leaving without typing must bring the placeholder back; the empty text seen during the focus
    // is not taken as a value.
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == other; }));
    EXPECT_EQ(field->GetValue(), placeholder);
    EXPECT_TRUE(field->IsMultipleValues());
    // A typed value stays and ends the state.
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    // The keys go to the frame and end up in whichever window has the focus, so the wait above has
    // to succeed first.
    Type(host.frame, "Jazz");
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == other; }));
    EXPECT_EQ(field->GetValue(), "Jazz");
    EXPECT_FALSE(field->IsMultipleValues());
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    EXPECT_EQ(field->GetValue(), "Jazz");
}

TEST(TextEdit, ReadOnlyLabelRefusesTheFocusAndTakesTheDarkColours)
{
    // The dark theme is on only while the two controls are made. The pixel checks below run under
    // Default and still expect dark colours, so the label has to take them at construction.
    SystemColors::SetTheme("Dark");
    Frame host;
    // A strong red that neither the label's text nor its background uses, so the panel showing
    // through cannot pass for the label's own colour.
    host.panel->SetBackgroundColour(wxColour(200, 0, 0));
    auto* label = new TextEdit(host.panel, wxID_STATIC, "WWWW WWWW", wxPoint(10, 10), wxSize(200, 60));
    auto* plain = new TextEdit(host.panel, wxID_ANY, "plain", wxPoint(10, 100), wxSize(200, -1));
    SystemColors::SetTheme("Default");
    EXPECT_TRUE(label->HasFlag(wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE));
    EXPECT_FALSE(label->AcceptsFocus());
    EXPECT_TRUE(label->HasTransparentBackground());
    EXPECT_TRUE(plain->AcceptsFocus());
    EXPECT_FALSE(plain->HasTransparentBackground());
    EXPECT_EQ(label->GetValue(), "WWWW WWWW");
    host.Open();
    plain->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == plain; }));
    // Keyboard navigation passes the label by, and asking it directly gives it nothing.
    plain->Navigate(wxNavigationKeyEvent::IsBackward);
    // WaitFor cannot wait for something that must not happen, so the queued events are run out
    // before the focus is checked.
    Settle();
    EXPECT_NE(wxWindow::FindFocus(), label);
    label->SetFocus();
    Settle();
    EXPECT_NE(wxWindow::FindFocus(), label);
    wxImage shot;
    // Repeats the capture until the label is drawn; the last shot is kept for the two checks
    // below. The point (150, 50) lies inside the label but under the strip searched for text.
    ASSERT_TRUE(WaitFor([&] {
        shot = Capture(host.panel);
        return At(shot, 150, 50) == wxColour(32, 32, 32);
    }));
    EXPECT_TRUE(Shows(shot, wxRect(10, 10, 200, 30), *wxWHITE, 40));
    // No black text on the dark background (which itself lies 32 from black).
    EXPECT_FALSE(Shows(shot, wxRect(10, 10, 200, 30), *wxBLACK, 16));
}

TEST(TextEdit, BestSizeGrowsWithTheTextOfMultiLineFields)
{
    Frame host;
    // The heights fit 18 per line, less 2, plus 6, with characters / 50 + 1 lines: 49 give 1 line
    // and 22, 50 give 2 and 40, 1000 give 21 and 382. 4000 would give 81 lines, but the height
    // stops at 25 lines, 454.
    const struct {
        int characters;
        int height;
    } cases[] = { { 0, 22 }, { 49, 22 }, { 50, 40 }, { 1000, 382 }, { 4000, 454 } };
    for (const auto& c : cases) {
        auto* field = new TextEdit(host.panel, wxID_ANY, wxString('x', c.characters), wxPoint(0, 0), wxSize(350, 100),
            wxTE_MULTILINE);
        // Fixes the width and leaves the height open; the cached best size is then dropped so that
        // GetBestSize works it out again.
        field->SetMinSize(wxSize(350, -1));
        field->InvalidateBestSize();
        EXPECT_EQ(field->GetBestSize(), wxSize(350, c.height)) << c.characters;
        delete field;
    }
    // A single-line field: 16 + 6, as wide as its minimum width (the width it was made with),
    // else 306; none of them is tall.
    auto* line = new TextEdit(host.panel, wxID_ANY, "x");
    EXPECT_EQ(line->GetBestSize(), wxSize(250, 22));
    line->SetMinSize(wxSize(-1, -1));
    line->InvalidateBestSize();
    EXPECT_EQ(line->GetBestSize(), wxSize(306, 22));
    // The minimum height was set to -1 above, yet it reads 22 once the best size has been worked
    // out.
    EXPECT_EQ(line->GetMinSize().y, 22);
    // A field narrower than a character holds one per line.
    auto* narrow = new TextEdit(host.panel, wxID_ANY, "abc", wxPoint(0, 0), wxSize(5, 40), wxTE_MULTILINE);
    narrow->SetMinSize(wxSize(5, -1));
    narrow->SetClientSize(5, 40);
    // Three characters at one per line count as 3 / 1 + 1 = 4 lines, so the height is 76.
    EXPECT_EQ(narrow->GetBestSize().y, 18 * 4 - 2 + 6);
}

TEST(TextEdit, WidthMinusOneFollowsTheInterfaceScale)
{
    Frame host;
    ScaleScope scale(2.0);
    auto* field = new TextEdit(host.panel, wxID_ANY, "", wxPoint(0, 0), wxSize(-1, -1));
    // The default width of 250 times the scale of 2.0.
    EXPECT_EQ(field->GetSize().x, 500);
    // Tall fields may shrink to 100 times the scale.
    auto* tall = new TextEdit(host.panel, wxID_ANY, wxString('x', 4000), wxPoint(0, 40), wxSize(350, 100),
        wxTE_MULTILINE);
    tall->SetMinSize(wxSize(350, -1));
    EXPECT_EQ(tall->GetBestSize(), wxSize(350, 454));
    // At scale 2.0 the minimum height equals the best height. At 1.0 the best height is the same
    // 454, but the minimum drops to 100.
    EXPECT_EQ(tall->GetMinSize().y, 454);
    ScaleScope normal(1.0);
    // Without this the cached best size could be returned and the minimum height would not be
    // worked out for the new scale.
    tall->InvalidateBestSize();
    EXPECT_EQ(tall->GetBestSize(), wxSize(350, 454));
    EXPECT_EQ(tall->GetMinSize().y, 100);
}

TEST(TextEdit, HintOfAnEmptyMultiLineFieldGoesWithTyping)
{
    Frame host;
    auto* field = new TextEdit(host.panel, wxID_ANY, "", wxPoint(10, 10), wxSize(250, 80), wxTE_MULTILINE);
    field->SetHint("Notes for the show");
    auto* line = new TextEdit(host.panel, wxID_ANY, "", wxPoint(10, 120), wxSize(250, -1));
    line->SetHint("Title");
    host.Open();
    EXPECT_TRUE(field->IsHintShowing());
    EXPECT_EQ(line->GetHint(), "Title");
    wxImage shot;
    ASSERT_TRUE(WaitFor([&] {
        shot = Capture(host.panel);
        // The strip starts 40 pixels into the field, right of where the single typed A will stand,
        // so only the longer hint can colour it. Light grey is 192 per channel, so pure white, 63
        // away, does not match.
        return Shows(shot, wxRect(50, 13, 150, 16), *wxLIGHT_GREY, 40);
    }));
    field->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
    Type(host.frame, "A");
    EXPECT_EQ(field->GetValue(), "A");
    EXPECT_FALSE(field->IsHintShowing());
    ASSERT_TRUE(WaitFor([&] {
        shot = Capture(host.panel);
        return !Shows(shot, wxRect(50, 13, 150, 16), *wxLIGHT_GREY, 40);
    }));
    // The focus stays in the field here, so it is the empty text that brings the hint back, not
    // the loss of focus.
    Tap(host.frame, GDK_KEY_BackSpace);
    EXPECT_TRUE(field->IsHintShowing());
    EXPECT_TRUE(WaitFor([&] { return Shows(Capture(host.panel), wxRect(50, 13, 150, 16), *wxLIGHT_GREY, 40); }));
}

TEST(TextEdit, DeleteCommandIsOffForReadOnlyAndEmptyFields)
{
    Frame host;
    auto* field = new TextEdit(host.panel, wxID_ANY, "12345");
    auto* label = new TextEdit(host.panel, wxID_STATIC, "label");
    // Sends the window the same kind of update event that wx uses to enable menu items and returns
    // the answer its handlers left in it.
    auto enabled = [](wxWindow* window) {
        wxUpdateUIEvent update(wxID_DELETE);
        update.SetEventObject(window);
        window->ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    EXPECT_TRUE(enabled(field));
    EXPECT_FALSE(enabled(label));
    // With a selection the command removes it, \"12\" here; without one it removes the character
    // after the insertion point, the \"3\".
    field->SetSelection(0, 2);
    wxCommandEvent command(wxEVT_MENU, wxID_DELETE);
    field->ProcessWindowEvent(command);
    EXPECT_EQ(field->GetValue(), "345");
    field->SetInsertionPoint(0);
    field->ProcessWindowEvent(command);
    EXPECT_EQ(field->GetValue(), "45");
    field->ChangeValue("");
    EXPECT_FALSE(enabled(field));
}
