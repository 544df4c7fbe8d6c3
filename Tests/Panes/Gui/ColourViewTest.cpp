// The colour pane: swatches numbered and coloured from the markup, the marks of the followed
// selection, and a click through the display that asks the top window to apply the colour.
#include "Panes/Colour/ColourView.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "TrackView/State/TrackView.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <fstream>
#include <string>

using N::Property;
using N::Ref;

namespace {

std::string SwatchMarkup(int count)
{
    std::string markup = "<UserControl><WrapPanel x:Class=\"ColourView\">";
    for (int i = 0; i < count; ++i)
        markup += "<Border Width=\"20\" Height=\"20\" Margin=\"1\" BorderThickness=\"2\" MouseDown=\"OnColour\"/>";
    return markup + "</WrapPanel></UserControl>";
}

// QUILLSTONE_RESOURCES for the life of the object: the build's resources, or a folder of the
// test's own holding "XAML/Colours.baml" compiled from the given markup.
struct Resources {
    explicit Resources(const std::string& markup = {})
    {
        const char* previous = std::getenv("QUILLSTONE_RESOURCES");
        saved = previous ? previous : "";
        hadValue = previous != nullptr;
        if (markup.empty())
            return;
        wxFileName::Mkdir(wxString::FromUTF8(folder.File("XAML")), 0700, wxPATH_MKDIR_FULL);
        wxStringInputStream in(wxString::FromUTF8(markup));
        XamlParser parser;
        EXPECT_TRUE(parser.ParseStream(in));
        wxFileOutputStream out(wxString::FromUTF8(folder.File("XAML/Colours.baml")));
        BamlWriter writer(&out);
        EXPECT_TRUE(writer.WriteElement(parser.GetRoot()) && out.Close());
        setenv("QUILLSTONE_RESOURCES", folder.Path().c_str(), 1);
    }
    ~Resources()
    {
        if (hadValue)
            setenv("QUILLSTONE_RESOURCES", saved.c_str(), 1);
        else
            unsetenv("QUILLSTONE_RESOURCES");
    }
    TempDir folder;
    std::string saved;
    bool hadValue = false;
};

Ref<N::Element> Selected(int colour)
{
    Ref<N::Element> region(new N::Element(UString("Region")));
    const Ref<Property> value(new Property(colour));
    region->SetValue(UString("Colour"), value.get());
    return region;
}

bool Marked(N::Element* swatch)
{
    auto* brush = dynamic_cast<SolidColorBrush*>(swatch->GetValue(UString("BorderBrush")));
    const Ref<Color> outline(Color::FromText(UString("#FFF8")));
    return brush && brush->GetColor() && brush->GetColor()->GetArgb() == outline->GetArgb();
}

struct ColourPane : testing::Test {
    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Colours", wxPoint(100, 100), wxSize(400, 300));
        wxTheApp->SetTopWindow(frame);
        other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 200), wxSize(200, 30));
        view = new ColourView(frame, wxSize(400, 190));
        view->SetSize(0, 0, 400, 190);
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { applied.push_back(event.GetInt()); }, 6145);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
        ASSERT_NE(view->GetContent(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return view->GetContent()->GetRenderSize().width > 0; }));
    }
    void TearDown() override
    {
        ColourView::SetTarget(nullptr);
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(ColourView::GetCurrent(), nullptr);
    }
    N::Collection* Swatches() { return view->GetContent()->GetChildren(); }
    N::Element* Swatch(size_t n) { return dynamic_cast<N::Element*>(Swatches()->Item(n)); }

    wxFrame* frame = nullptr;
    wxTextCtrl* other = nullptr;
    ColourView* view = nullptr;
    std::vector<int> applied;
};

} // namespace

// The installed markup: 18 swatches whose pixels are the colours of their hues.
TEST_F(ColourPane, InstalledSwatchesShowTheirHues)
{
    Resources resources;
    Open();
    ASSERT_EQ(Swatches()->GetCount(), 18u);
    EXPECT_EQ(ColourView::GetCurrent(), view);
    const wxImage image = Capture(view);
    for (size_t n : { 0u, 1u, 17u }) {
        const int number = 1 + 20 * int(n);
        EXPECT_EQ(Property::ToInt(Swatch(n)->GetValue(UString("Colour"))), number);
        auto* element = dynamic_cast<UIElement*>(Swatch(n));
        const HRect box = element->GetRootBounds();
        const Color expected(Color::HsvToArgb(number % 360, 0.43, 1.0, 1.0));
        EXPECT_TRUE(Near(PixelAt(image, int(box.x + box.width / 2), int(box.y + box.height / 2)), expected.ToWxColour()))
            << "swatch " << n;
    }
}

// Numbers run 1 + 20 n past 360; the 19th swatch's hue wraps to 1. With no target nothing is
// outlined; a target marks the swatches its elements' colours name.
TEST_F(ColourPane, NumbersWrapAndMarksFollowTheTarget)
{
    Resources resources(SwatchMarkup(19));
    Open();
    ASSERT_EQ(Swatches()->GetCount(), 19u);
    EXPECT_EQ(Property::ToInt(Swatch(18)->GetValue(UString("Colour"))), 361);
    auto colourOf = [&](size_t n) {
        return dynamic_cast<SolidColorBrush*>(Swatch(n)->GetValue(UString("Background")))->GetColor()->GetArgb();
    };
    EXPECT_EQ(colourOf(18), colourOf(0));
    EXPECT_EQ(colourOf(18), Color::HsvToArgb(1, 0.43, 1.0, 1.0));
    for (size_t n = 0; n < 19; ++n)
        EXPECT_FALSE(Marked(Swatch(n))) << n;

    Ref<N::Collection> selection(new N::Collection);
    selection->Add(Selected(21).get());
    selection->Add(Selected(361).get());
    TrackView::ColourTargetHook()(selection.get()); // marks at once
    EXPECT_EQ(ColourView::GetTarget(), selection.get());
    for (size_t n = 0; n < 19; ++n)
        EXPECT_EQ(Marked(Swatch(n)), n == 1 || n == 18) << n;

    TrackView::ColourTargetHook()(nullptr);
    for (size_t n = 0; n < 19; ++n)
        EXPECT_FALSE(Marked(Swatch(n))) << n;
}

// Twenty changes of the selection in a row post one timer event, which updates the marks once.
TEST_F(ColourPane, ManySelectionChangesUpdateTheMarksOnce)
{
    Resources resources;
    Open();
    Ref<N::Collection> selection(new N::Collection);
    ColourView::SetTarget(selection.get());
    int updates = 0;
    view->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++updates; event.Skip(); }, ColourView::kUpdateTimerId);
    for (int i = 0; i < 20; ++i)
        selection->Add(Selected(1 + 20 * (i % 18)).get());
    EXPECT_TRUE(view->IsUpdatePending());
    ASSERT_TRUE(PumpUntil([&] { return !view->IsUpdatePending(); }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(updates, 1);
    for (size_t n = 0; n < 18; ++n)
        EXPECT_TRUE(Marked(Swatch(n))) << n;

    // A change of a collection no longer followed reaches no pane.
    ColourView::SetTarget(nullptr);
    selection->Clear();
    EXPECT_FALSE(view->IsUpdatePending());
}

// A real click on a swatch: the top window gets command 6145 with the swatch's number, the
// swatch is outlined, and the keyboard focus stays where it was.
TEST_F(ColourPane, ClickAppliesTheColourAndKeepsTheFocus)
{
    Resources resources;
    Open();
    // The selection follows the command as the track view's does.
    Ref<N::Collection> selection(new N::Collection);
    selection->Add(Selected(1).get());
    ColourView::SetTarget(selection.get());
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        const Ref<Property> value(new Property(event.GetInt()));
        dynamic_cast<N::Element*>(selection->Item(0))->SetValue(UString("Colour"), value.get());
        event.Skip();
    }, 6145);
    EXPECT_TRUE(Marked(Swatch(0)));
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->HasFocus(); }, 5000));
    EXPECT_FALSE(view->AcceptsFocus());
    auto* swatch = dynamic_cast<UIElement*>(Swatch(2));
    const HRect box = swatch->GetRootBounds();
    const wxPoint at = view->ClientToScreen(wxPoint(int(box.x + box.width / 2), int(box.y + box.height / 2)));
    const std::string move = "xdotool mousemove --sync " + std::to_string(at.x + 5) + " " + std::to_string(at.y + 5)
        + " mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
    ASSERT_EQ(std::system(move.c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !applied.empty(); }, 10000));
    EXPECT_EQ(applied, std::vector<int>{ 41 });
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(Marked(Swatch(2)));
    EXPECT_FALSE(Marked(Swatch(0)));
    EXPECT_TRUE(other->HasFocus());
}
