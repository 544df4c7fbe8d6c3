// The text box base's visual states, the least text box and the search box around it: typed
// characters through the keyboard's event path, the focus handed to the inner box, the delete
// button, a template without the inner box, and text content in markup.
#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/TextBoxes/SearchBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Selection/CaretElement.h"
#include "UI/Text/Selection/TextSelection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Grid.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "TextPixels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using N::Property;
using N::Ref;

namespace {

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

void SetText(N::Element* element, const char* name, const char* text)
{
    element->SetValue(UString(name), Ref<Property>(new Property(text)).get());
}

class QueryCounter : public SearchBox {
public:
    QueryCounter() { AddHandler(&QueryTextChangedEvent, ToRoutedEventHandler(&QueryCounter::OnQuery)); }
    void OnQuery(N::Element*, RoutedEventArgs*) { seen.push_back(Text(this, "QueryText")); }
    std::vector<std::string> seen;
};

void Type(const char* text) { Keyboard::ProcessKeyEvent(new TextCompositionEventArgs(UString(text))); }

std::string Visibility(N::Element* element)
{
    return element ? Property::ToString(element->GetValue(UString("Visibility"))).c_str() : "missing";
}

const char* Current(N::Collection* groups, size_t i)
{
    auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i));
    VisualState* state = group ? group->GetCurrentState() : nullptr;
    return state ? Property::ToString(state->GetValue(UString("x:Name"))).c_str() : "none";
}

struct SearchBoxes : TextPixels::WithIconFont {
    void TearDown() override { Keyboard::Focus(nullptr); }
};

} // namespace

TEST_F(SearchBoxes, AReadOnlyEnabledUnfocusedTextBoxGoesToReadOnlyThenNormal)
{
    // Three groups: one holding only "ReadOnly", one only "Normal", and one holding both, where
    // the control's own step is the one that stays.
    Ref<Grid> root(new Grid);
    Ref<N::Collection> groups(
        dynamic_cast<N::Collection*>(N::PropertyType::CreateByName(UString("VisualStateGroups"))));
    Ref<VisualStateGroup> readOnly(new VisualStateGroup(UString("A"))), normal(new VisualStateGroup(UString("B"))),
        both(new VisualStateGroup(UString("C")));
    readOnly->AddState(UString("ReadOnly"));
    normal->AddState(UString("Normal"));
    both->AddState(UString("ReadOnly"));
    both->AddState(UString("Normal"));
    groups->Add(readOnly.get());
    groups->Add(normal.get());
    groups->Add(both.get());
    root->SetValue(UString("VisualStateGroups"), groups.get());
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), root.get());

    Ref<TextBox> box(new TextBox);
    box->SetValue(UString("Template"), tmpl.get());
    box->SetValue(UString("IsReadOnly"), N::GetTrue());
    TextPixels::Draw(box.get(), 200, 40);
    auto* copied = dynamic_cast<N::Collection*>(box->GetTemplateRoot()->GetValue(UString("VisualStateGroups")));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(Current(copied, 0), "ReadOnly");
    EXPECT_STREQ(Current(copied, 1), "Normal");
    EXPECT_STREQ(Current(copied, 2), "Normal");
    EXPECT_EQ(box->GetRequestedState(), UString("Normal"));
}

TEST_F(SearchBoxes, TypingIntoAFocusedSearchBoxFollowsEveryKeystroke)
{
    Ref<QueryCounter> search(new QueryCounter);
    TextPixels::Draw(search.get(), 200, 40);
    UIElement* inner = search->GetSearchTextBox();
    ASSERT_NE(inner, nullptr);
    Keyboard::Focus(search.get());
    EXPECT_EQ(Keyboard::GetFocusedElement(), inner);
    Type("a");
    EXPECT_EQ(Text(search.get(), "QueryText"), "a");
    Type("b");
    EXPECT_EQ(Text(search.get(), "QueryText"), "ab");
    EXPECT_EQ(search->seen, (std::vector<std::string> { "a", "ab" }));
    // Backspace removes the last character.
    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, 8));
    EXPECT_EQ(Text(search.get(), "QueryText"), "a");
    EXPECT_EQ(search->seen.size(), 3u);
}

TEST_F(SearchBoxes, PlaceholderAndQueryTextAreCopiedOnceAndThePlaceholderShowsOnlyWhileEmptyAndUnfocused)
{
    Ref<SearchBox> search(new SearchBox);
    SetText(search.get(), "PlaceholderText", "Search");
    SetText(search.get(), "QueryText", "old");
    TextPixels::Draw(search.get(), 200, 40);
    auto* inner = dynamic_cast<TextBox*>(search->GetSearchTextBox());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Text(inner, "PlaceholderText"), "Search");
    EXPECT_EQ(Text(inner, "Text"), "old");
    N::Element* placeholder = inner->GetTemplateChild(UString("PlaceholderTextContentPresenter"));
    EXPECT_EQ(Visibility(placeholder), "Hidden");
    SetText(search.get(), "QueryText", "later");
    EXPECT_EQ(Text(inner, "Text"), "old");
    SetText(inner, "Text", "");
    EXPECT_EQ(Visibility(placeholder), "Visible");
    Keyboard::Focus(inner);
    EXPECT_EQ(Visibility(placeholder), "Hidden");
}

TEST_F(SearchBoxes, TheDeleteButtonShowsWhileTheInnerBoxHasFocusAndClearsIt)
{
    Ref<QueryCounter> search(new QueryCounter);
    SetText(search.get(), "QueryText", "term");
    TextPixels::Draw(search.get(), 200, 40);
    auto* inner = dynamic_cast<TextBox*>(search->GetSearchTextBox());
    ASSERT_NE(inner, nullptr);
    N::Element* button = inner->GetTemplateChild(UString("DeleteButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Visibility(button), "Collapsed");
    Keyboard::Focus(search.get());
    EXPECT_EQ(Visibility(button), "Visible");
    static_cast<UIElement*>(button)->RaiseEvent(new RoutedEventArgs(&ButtonBase::ClickEvent));
    EXPECT_EQ(Text(inner, "Text"), "");
    EXPECT_EQ(Text(search.get(), "QueryText"), "");
    // The copy into the inner box when the template was applied was a change of its text too.
    EXPECT_EQ(search->seen, (std::vector<std::string> { "term", "" }));
    Keyboard::Focus(nullptr);
    EXPECT_EQ(Visibility(button), "Collapsed");
}

TEST_F(SearchBoxes, ATemplateWithoutTheInnerBoxKeepsQueryTextAndIgnoresFocus)
{
    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(UString("VisualTreeRootNode"), Ref<Grid>(new Grid).get());
    Ref<SearchBox> search(new SearchBox);
    search->SetValue(UString("Template"), tmpl.get());
    SetText(search.get(), "QueryText", "kept");
    TextPixels::Draw(search.get(), 200, 40);
    EXPECT_EQ(search->GetSearchTextBox(), nullptr);
    Keyboard::Focus(search.get());
    EXPECT_EQ(Keyboard::GetFocusedElement(), search.get());
    Type("x");
    EXPECT_EQ(Text(search.get(), "QueryText"), "kept");
}

TEST_F(SearchBoxes, TextContentInMarkupSetsQueryText)
{
    const char markup[] = "<SearchBox>find me</SearchBox>";
    XmlElementParser parser;
    ASSERT_TRUE(parser.ParseBuffer("search.xml", sizeof(markup) - 1, markup));
    ASSERT_NE(parser.GetRoot(), nullptr);
    EXPECT_EQ(Text(parser.GetRoot(), "QueryText"), "find me");
}

namespace {

// The pixels where two pictures of the same size differ, as a box: the columns and rows from
// the first to the last one that differs; empty (left > right) when none does.
struct Changed {
    int left = 1, right = 0, top = 1, bottom = 0;
    wxColour darkest = *wxWHITE;
};

Changed Difference(const wxImage& a, const wxImage& b)
{
    Changed box;
    box.left = a.GetWidth(), box.top = a.GetHeight(), box.right = -1, box.bottom = -1;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y)
                || a.GetBlue(x, y) != b.GetBlue(x, y)) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                const int sum = b.GetRed(x, y) + b.GetGreen(x, y) + b.GetBlue(x, y);
                if (sum < box.darkest.Red() + box.darkest.Green() + box.darkest.Blue())
                    box.darkest = wxColour(b.GetRed(x, y), b.GetGreen(x, y), b.GetBlue(x, y));
            }
    return box;
}

wxImage DrawSearch(const char* query, double width, bool focusAndType = false)
{
    Ref<SearchBox> search(new SearchBox);
    search->SetValue(UString("Width"), Ref<Property>(new Property(width)).get());
    search->SetValue(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    // A foreground of its own, so the text's colour is known.
    search->SetValue(UString("Foreground"), Ref<SolidColorBrush>(new SolidColorBrush(0xFF, 0, 0, 0xFF)).get());
    SetText(search.get(), "QueryText", query);
    TextPixels::Draw(search.get(), 300, 40);
    if (focusAndType) {
        Keyboard::Focus(search.get());
        Type("W");
        Type("W");
        Keyboard::Focus(nullptr);
    }
    return TextPixels::Draw(search.get(), 300, 40);
}

} // namespace

TEST_F(SearchBoxes, TheTextShowsOnOneLineInTheForegroundClippedToTheBox)
{
    const wxImage empty = DrawSearch("", 150);
    // Typed text shows, in the box's foreground, within the text area.
    const Changed typed = Difference(empty, DrawSearch("", 150, true));
    ASSERT_LE(typed.left, typed.right) << "typed text drew nothing";
    EXPECT_GT(typed.left, 20); // right of the search glyph and the padding
    EXPECT_LT(typed.right, 150);
    EXPECT_GT(typed.top, 4);
    EXPECT_LT(typed.bottom, 36);
    EXPECT_GT(typed.darkest.Red(), 150);
    EXPECT_LT(typed.darkest.Green() + typed.darkest.Blue(), 120);
    // The same text set as the query draws the same.
    const Changed set = Difference(empty, DrawSearch("WW", 150));
    EXPECT_EQ(set.left, typed.left);
    EXPECT_EQ(set.right, typed.right);
    // A text longer than the box is cut at the box's right edge.
    const Changed longer = Difference(empty, DrawSearch("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 150));
    ASSERT_LE(longer.left, longer.right);
    EXPECT_EQ(longer.left, typed.left);
    EXPECT_GT(longer.right, typed.right);
    EXPECT_LT(longer.right, 150);
}

namespace {

// What a search box in its own default look shows in its text area (the inner box's scroll
// viewer, right of the search glyph and left of the delete button): the columns holding pixels of the box's text colour, and the
// columns holding pixels that stand out from the box's background at all (the placeholder's
// lighter ones too).
struct TextArea {
    int textColumns = 0;
    int markColumns = 0;
};

wxColour Solid(const Property* brush)
{
    auto* solid = dynamic_cast<const SolidColorBrush*>(brush);
    return solid && solid->GetColor() ? solid->GetColor()->ToWxColour() : wxColour();
}

int Distance(const wxColour& a, const wxColour& b)
{
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

// The picture's columns that the inner box's "ContentElement" covers, as laid out.
std::pair<int, int> ContentColumns(TextBox* inner)
{
    auto* content = dynamic_cast<Visual*>(inner->GetTemplateChild(UString("ContentElement")));
    if (!content)
        return { 0, -1 };
    const HRect rect = content->TransformToRoot(
        HRect(0, 0, content->GetRenderSize().width, content->GetRenderSize().height));
    return { int(std::ceil(rect.x)), int(rect.x + rect.width) - 1 };
}

TextArea ReadTextArea(const wxImage& image, const wxColour& text, std::pair<int, int> columns)
{
    TextArea area;
    EXPECT_LT(columns.first, columns.second) << "no text area laid out";
    // A blank spot inside the box, above the line, gives its background as drawn.
    const wxColour background(image.GetRed(columns.first, 4), image.GetGreen(columns.first, 4),
        image.GetBlue(columns.first, 4));
    for (int x = columns.first; x <= columns.second && x < image.GetWidth(); ++x) {
        bool textColoured = false, marked = false;
        for (int y = 2; y < 38; ++y) {
            const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            marked = marked || Distance(pixel, background) > 60;
            // Small letters are smoothed: a pixel of theirs lies clearly nearer the text colour
            // than the background, where the placeholder's lighter ones do not.
            textColoured = textColoured || Distance(pixel, text) + 60 < Distance(pixel, background);
        }
        area.textColumns += textColoured;
        area.markColumns += marked;
    }
    return area;
}

} // namespace

// The default look, without a foreground of the test's own: the placeholder while empty and
// unfocused, the typed text drawn while the box still has the focus (and after it lost it), the
// caret alone once the text is cleared, and the placeholder again when the focus goes.
TEST_F(SearchBoxes, TheDefaultLookShowsThePlaceholderOrTheTypedTextInAColourThatStandsOut)
{
    Ref<SearchBox> search(new SearchBox);
    search->SetValue(UString("Width"), Ref<Property>(new Property(200.0)).get());
    search->SetValue(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    SetText(search.get(), "PlaceholderText", "Search...");
    TextPixels::Draw(search.get(), 300, 40);
    auto* inner = dynamic_cast<TextBox*>(search->GetSearchTextBox());
    ASSERT_NE(inner, nullptr);

    const wxColour text = Solid(search->GetValue(UString("Foreground")));
    ASSERT_TRUE(text.IsOk());
    // The text colour stands out from the box's background, at rest and focused.
    for (bool focused : { false, true }) {
        Keyboard::Focus(focused ? search.get() : nullptr);
        const wxImage image = TextPixels::Draw(search.get(), 300, 40);
        const wxColour background(image.GetRed(30, 4), image.GetGreen(30, 4), image.GetBlue(30, 4));
        EXPECT_GT(Distance(text, background), 300) << "focused " << focused;
    }
    Keyboard::Focus(nullptr);

    struct Step {
        const char* what;
        void (*act)(SearchBox*);
        const char* query;
        bool textShown, placeholderShown;
    };
    const Step steps[] = {
        { "empty and unfocused", [](SearchBox*) { }, "", false, true },
        { "focused", [](SearchBox* box) { Keyboard::Focus(box); }, "", false, false },
        { "ra typed", [](SearchBox*) { Type("r"), Type("a"); }, "ra", true, false },
        { "cleared by backspace",
            [](SearchBox*) {
                for (int i = 0; i < 2; ++i)
                    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, 8));
            },
            "", false, false },
        { "typed again", [](SearchBox*) { Type("r"), Type("a"); }, "ra", true, false },
        { "focus gone with text", [](SearchBox*) { Keyboard::Focus(nullptr); }, "ra", true, false },
        { "cleared from outside", [](SearchBox* box) { SetText(box->GetSearchTextBox(), "Text", ""); }, "", false,
            true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(search.get());
        EXPECT_EQ(Text(search.get(), "QueryText"), step.query);
        const wxImage image = TextPixels::Draw(search.get(), 300, 40);
        const TextArea area = ReadTextArea(image, text, ContentColumns(inner));
        // Two letters span several columns; the caret alone spans at most two.
        if (step.textShown)
            EXPECT_GE(area.textColumns, 6);
        else
            EXPECT_LE(area.textColumns, 2);
        // The placeholder's lighter letters; without text or placeholder the area is blank but
        // for the caret.
        if (step.placeholderShown)
            EXPECT_GE(area.markColumns, 20);
        else if (!step.textShown)
            EXPECT_LE(area.markColumns, 2);
    }
}

namespace {

// One turn of the program's event loop after a burst of keystrokes: the idle passes run the
// queue (at most a bounded number of them, for a queue that keeps refilling), then the view
// paints as a markup view does: layout, its own pass of the queue, drawing.
void RunEventLoop(FrameworkElement* root)
{
    for (int pass = 0; pass < 50 && Dispatcher::Get()->GetQueuedCount() > 0; ++pass)
        Dispatcher::Get()->ProcessPending();
    TextPixels::PaintImage(300, 40, *wxWHITE, [&](wxGraphicsContext* gc) {
        FrameworkElement::UpdateLayout(root, gc, wxRect(0, 0, 300, 40), false);
        Dispatcher::Get()->ProcessHighPriority();
        FrameworkElement::RenderRoot(root, gc, wxRect(0, 0, 300, 40));
    });
}

void PressKey(uint32_t code) { Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, code)); }

// The caret's x in the inner line's space, and where a caret after `count` characters of the
// line's text belongs there: the line's own left plus the width of those characters as laid out.
struct CaretPlace {
    double caret = -1, expected = -2;
    bool shown = false;
};

CaretPlace PlaceOf(TextBox* inner, int32_t count)
{
    CaretPlace place;
    TextBlock* line = inner->GetTextLine();
    TextSelection* selection = inner->GetEditor() ? inner->GetEditor()->GetSelection() : nullptr;
    if (!line || !selection || !selection->GetCaret() || !selection->GetActiveEnd())
        return place;
    place.caret = selection->GetCaret()->GetOffsetX();
    place.shown = selection->GetCaret()->IsShown();
    Ref<TextPointer> start = selection->GetActiveEnd()->GetPositionAtOffset(
        -selection->GetActiveEnd()->GetOffset(), LogicalDirection::Forward);
    Ref<TextPointer> at = start ? start->GetPositionAtOffset(count, LogicalDirection::Forward) : Ref<TextPointer>();
    HRect rect;
    if (at && line->GetRectFromPosition(at.get(), rect, false))
        place.expected = rect.x;
    return place;
}

} // namespace

// Keystrokes that come faster than the view paints: the caret follows the text once the loop
// has run, after typing at the end, after Backspace and after typing in the middle, and stays
// there through later turns of the loop.
TEST_F(SearchBoxes, TheCaretFollowsKeystrokesThatArriveBeforeThePaint)
{
    Ref<SearchBox> search(new SearchBox);
    search->SetValue(UString("Width"), Ref<Property>(new Property(200.0)).get());
    search->SetValue(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Left"));
    RunEventLoop(search.get());
    auto* inner = dynamic_cast<TextBox*>(search->GetSearchTextBox());
    ASSERT_NE(inner, nullptr);
    Keyboard::Focus(search.get());
    RunEventLoop(search.get());

    struct Step {
        const char* what;
        void (*act)();
        const char* query;
        int32_t caretAfter;
    };
    const Step steps[] = {
        { "r then a", [] { Type("r"), Type("a"); }, "ra", 2 },
        { "three more", [] { Type("d"), Type("i"), Type("o"); }, "radio", 5 },
        { "backspace twice", [] { PressKey(8), PressKey(8); }, "rad", 3 },
        { "left twice then typing in the middle", [] { PressKey(314), PressKey(314), Type("e"), Type("W"); },
            "reWad", 3 },
        { "backspace in the middle", [] { PressKey(8); }, "read", 2 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Text(search.get(), "QueryText"), step.query);
        // Several turns: the first paint places the caret, later ones keep it there.
        for (int turn = 0; turn < 3; ++turn) {
            RunEventLoop(search.get());
            const CaretPlace place = PlaceOf(inner, step.caretAfter);
            EXPECT_TRUE(place.shown) << "turn " << turn;
            EXPECT_NEAR(place.caret, place.expected, 0.5) << "turn " << turn;
        }
    }
    // At the end of the text the caret stands right of the whole line, not inside it.
    PressKey(312), Type("s");
    EXPECT_EQ(Text(search.get(), "QueryText"), "reads");
    RunEventLoop(search.get());
    TextBlock* line = inner->GetTextLine();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetLineCount(), 1u);
    const CaretPlace end = PlaceOf(inner, 5);
    EXPECT_NEAR(end.caret, line->GetOriginX() + line->GetLine(0)->GetWidth(), 1.0);
}
