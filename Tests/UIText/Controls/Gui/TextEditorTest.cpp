// The text box's editing while focused, through the keyboard's event path: caret moves and
// selection by the key table, typing with and without the command key, undo and redo by both
// redo keys, the delete button, read-only boxes, and what focus loss leaves behind (text written
// back, no bindings, no caret, restored trimming, a released capture).
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/CaretElement.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include "TextPixels.h"

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// Modifiers are bits, so kBoth is 2 + 4.
constexpr uint32_t kCtrl = 2, kShift = 4, kBoth = 6;
// Letter keys need no constants here: tests pass the capital character itself, such as 'Z'.
constexpr uint32_t kBackspace = 8, kDelete = 127, kEnd = 312, kHome = 313, kLeft = 314, kRight = 316;

std::string Text(const N::Element* element)
{
    // The conversion to std::string copies the characters before the temporary string they belong
    // to is destroyed.
    return Property::ToString(element->GetValue(UString("Text"))).c_str();
}

void SetText(N::Element* element, const char* text)
{
    element->SetValue(UString("Text"), Ref<Property>(new Property(text)).get());
}

// The modifiers are state of the whole keyboard, not of the event, so they are set before it and
// cleared after it; otherwise they would apply to the next key too. The event names no target, so
// what it reaches depends on the focus.
void Key(uint32_t code, uint32_t modifiers = 0)
{
    Keyboard::SetModifiers(modifiers);
    Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, code));
    Keyboard::SetModifiers(0);
}

// Characters arrive as composition events, apart from key-down events. Type("q", kCtrl) therefore
// tests only the text path, while Key('Z', kCtrl) tests the bindings.
void Type(const char* text, uint32_t modifiers = 0)
{
    Keyboard::SetModifiers(modifiers);
    Keyboard::ProcessKeyEvent(new TextCompositionEventArgs(UString(text)));
    Keyboard::SetModifiers(0);
}

// Stores the text as it stands at each TextChanged, so one vector shows how many events came, in
// which order, and what a handler could read at that moment.
class CountingBox : public TextBox {
public:
    CountingBox() { AddHandler(&TextChangedEvent, ToRoutedEventHandler(&CountingBox::OnChanged)); }
    void OnChanged(N::Element*, RoutedEventArgs*) { seen.push_back(Text(this)); }
    std::vector<std::string> seen;
};

// A box in a panel, laid out and drawn once so its template applied, then focused.
struct Editing : TextPixels::WithIconFont {
    Ref<StackPanel> panel { new StackPanel };
    Ref<CountingBox> box { new CountingBox };

    void Start(const char* text, bool focus = true)
    {
        // The order matters. The text is in place before the focus, which selects all of it; the
        // draw applies the template before an editor or template part is asked for; and the record
        // is cleared last so that the setup does not count as a change.
        SetText(box.get(), text);
        panel->GetChildren(true)->Add(box.get());
        TextPixels::Draw(panel.get(), 300, 60);
        if (focus)
            Keyboard::Focus(box.get());
        box->seen.clear();
    }
    void TearDown() override
    {
        // Focus and modifiers are static and outlive the test, so they are reset here. Dropping
        // the focus also ends the editor while the box still exists.
        Keyboard::Focus(nullptr);
        Keyboard::SetModifiers(0);
    }
    // Works only while the box is focused, because GetEditor returns null otherwise.
    TextSelection* Selection() const { return box->GetEditor()->GetSelection(); }
    // "anchor..active" offsets of the selection.
    std::string Ends() const
    {
        return std::to_string(Selection()->GetAnchor()->GetOffset()) + ".."
            + std::to_string(Selection()->GetActiveEnd()->GetOffset());
    }
    // Offsets count within the paragraph at the container's start. The anchor may be the larger
    // one: (5, 2) makes a selection whose active end lies before its anchor.
    void SelectOffsets(int32_t anchor, int32_t active)
    {
        TextContainer* container = box->GetContainer();
        N::Element* paragraph = container->GetStart()->GetElement();
        Selection()->Select(container->CreatePointer(paragraph, anchor).get(), container->CreatePointer(paragraph, active).get());
    }
};

} // namespace

TEST_F(Editing, FocusSelectsAllAndTypingReplacesItOneTextChangedPerCharacter)
{
    Start("hello world");
    ASSERT_NE(box->GetEditor(), nullptr);
    // Taking the focus selected all eleven characters, so the first typed one replaces them and
    // the rest are inserted after it.
    EXPECT_EQ(Ends(), "0..11");
    EXPECT_EQ(TextEditor::FromElement(box.get()), box->GetEditor());
    for (const char* c : { "G", "r", "\xC3\xBC", "\xF0\x9F\x98\x80", "e", "\xCC\x81" })
        Type(c);
    EXPECT_EQ(Text(box.get()), "Gr\xC3\xBC\xF0\x9F\x98\x80"
                               "e\xCC\x81");
    // Each piece raises one event, including the first, which both removes the selection and
    // inserts.
    EXPECT_EQ(box->seen.size(), 6u);
    // Offsets count characters, not bytes: the six pieces take 11 bytes in UTF-8. The four-byte
    // character counts as one, and the combining accent counts separately from its "e".
    EXPECT_EQ(Ends(), "6..6");
    EXPECT_TRUE(Selection()->IsEmpty());
}

TEST_F(Editing, CaretKeysMoveAndExtendByTheKeyTable)
{
    // "ab cd ef": words start at 0, 3 and 6; the paragraph ends at 8.
    const struct {
        // The selection set before the key, then the key with its modifiers, then the expected
        // "anchor..active" after it.
        int32_t anchor, active;
        uint32_t key, modifiers;
        const char* ends;
    } cases[] = {
        { 2, 2, kLeft, 0, "1..1" },
        { 2, 2, kRight, 0, "3..3" },
        // A selection moved without Shift collapses one character beyond its active end.
        { 0, 5, kLeft, 0, "4..4" },
        { 5, 2, kRight, 0, "3..3" },
        // At the document's edges: Left collapses a selection at its active end, Shift+Left and
        // Shift+Right change nothing.
        { 5, 0, kLeft, 0, "0..0" },
        { 0, 0, kLeft, kShift, "0..0" },
        { 8, 8, kRight, kShift, "8..8" },
        { 2, 2, kLeft, kShift, "2..1" },
        { 2, 2, kRight, kShift, "2..3" },
        // Words: Ctrl moves by words, not to the line's ends.
        { 0, 0, kRight, kCtrl, "3..3" },
        { 8, 8, kLeft, kCtrl, "6..6" },
        { 4, 4, kLeft, kCtrl, "3..3" },
        { 4, 4, kRight, kBoth, "4..6" },
        { 4, 4, kLeft, kBoth, "4..3" },
        { 8, 8, kRight, kCtrl, "8..8" },
        // Home and End go to the paragraph's ends.
        { 4, 4, kHome, 0, "0..0" },
        { 4, 4, kEnd, 0, "8..8" },
        { 4, 4, kHome, kShift, "4..0" },
        { 4, 4, kEnd, kShift, "4..8" },
        // Ctrl+A selects all.
        { 4, 4, 'A', kCtrl, "0..8" },
    };
    Start("ab cd ef");
    for (const auto& c : cases) {
        // Sets the selection anew for each row, so rows do not depend on each other and can be
        // added or moved freely.
        SelectOffsets(c.anchor, c.active);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Ends(), c.ends) << c.anchor << ".." << c.active << " key " << c.key << " mods " << c.modifiers;
        // None of these keys may edit, not even when a selection was present.
        EXPECT_EQ(Text(box.get()), "ab cd ef");
    }
}

TEST_F(Editing, TheCommandKeyTypesNothingShiftTypesAndDeletionKeysEditAtTheCaret)
{
    Start("abc");
    // Collapses the selection made by the focus; without it the next typed character would replace
    // "abc" instead of following it.
    Key(kEnd);
    Type("q", kCtrl);
    EXPECT_EQ(Text(box.get()), "abc");
    Type("Q", kShift);
    EXPECT_EQ(Text(box.get()), "abcQ");
    // Removes the "Q" before the caret; Home and Delete then take the "a" after it, which leaves
    // "bc".
    Key(kBackspace);
    Key(kHome);
    Key(kDelete);
    EXPECT_EQ(Text(box.get()), "bc");
    // The "q" typed with Ctrl is absent: it raised no event at all, rather than one with unchanged
    // text.
    EXPECT_EQ(box->seen, (std::vector<std::string> { "abcQ", "abc", "bc" }));
}

TEST_F(Editing, UndoAndBothRedoKeysStepThroughOneStepPerAction)
{
    // "one" + "s", then two Backspaces: "ones", "one", "on".
    Start("one");
    Key(kEnd);
    Type("s");
    Key(kBackspace);
    Key(kBackspace);
    EXPECT_EQ(Text(box.get()), "on");
    UndoManager* undo = box->GetContainer()->GetUndoManager();
    // The typed character and the two Backspaces give one step each; moving the caret with End
    // adds none.
    EXPECT_EQ(undo->GetStackCount(), 3u);
    // The history reads "one", "ones", "one", "on". As "one" occurs twice, the row after it shows
    // which of the two was reached: undoing from the later one gives "ones", from the original
    // nothing more.
    const struct {
        uint32_t key, modifiers;
        const char* text;
    } steps[] = {
        { 'Z', kCtrl, "one" },
        { 'Z', kCtrl, "ones" },
        { 'Y', kCtrl, "one" },
        { 'Z', kBoth, "on" },
        { 'Y', kCtrl, "on" }, // nothing left to redo
        { 'Z', kCtrl, "one" },
        { 'Z', kCtrl, "ones" },
        { 'Z', kCtrl, "one" },
        { 'Z', kCtrl, "one" }, // nothing left to undo
        { 'Y', kCtrl, "ones" },
    };
    for (const auto& s : steps) {
        // Rows build on each other, since each key acts on the history the previous one left;
        // their order cannot change.
        Key(s.key, s.modifiers);
        EXPECT_EQ(Text(box.get()), s.text) << s.key << " " << s.modifiers;
    }
}

TEST_F(Editing, TheDeleteButtonClearsTheTextInOneUndoStep)
{
    Start("some words");
    // The part exists only once the template is applied, which the draw in Start has done.
    N::Element* button = box->GetTemplateChild(UString("DeleteButton"));
    ASSERT_NE(button, nullptr);
    // Raises the click directly on the button, so no mouse position or hit test is involved.
    static_cast<UIElement*>(button)->RaiseEvent(new RoutedEventArgs(&ButtonBase::ClickEvent));
    EXPECT_EQ(Text(box.get()), "");
    EXPECT_EQ(box->seen, (std::vector<std::string> { "" }));
    // Clearing is a single step however long the text, so one undo brings all of it back.
    EXPECT_EQ(box->GetContainer()->GetUndoManager()->GetStackCount(), 1u);
    Key('Z', kCtrl);
    EXPECT_EQ(Text(box.get()), "some words");
}

TEST_F(Editing, AReadOnlyBoxSelectsButNeitherTypesNorDeletes)
{
    box->SetValue(UString("IsReadOnly"), N::GetTrue());
    Start("fixed");
    ASSERT_NE(box->GetEditor(), nullptr);
    // The focus has selected the whole text, so an edit that slipped through would visibly replace
    // or remove "fixed".
    Type("x");
    for (uint32_t key : { kBackspace, kDelete })
        Key(key);
    // Cutting and pasting are edits too and have to be refused like typing.
    Key('X', kCtrl);
    Key('V', kCtrl);
    EXPECT_EQ(Text(box.get()), "fixed");
    EXPECT_TRUE(box->seen.empty());
    Key(kEnd);
    // Caret and selection keys still work: from 5 the active end moves to 4, which selects the "d"
    // used below.
    Key(kLeft, kShift);
    EXPECT_EQ(Ends(), "5..4");
    // Writable again while focused: the editing keys come back (Backspace takes the selected "d").
    box->SetValue(UString("IsReadOnly"), N::GetFalse());
    Key(kBackspace);
    EXPECT_EQ(Text(box.get()), "fixe");
    // The switch has to work in both directions under the same focus, without a new editor being
    // needed.
    box->SetValue(UString("IsReadOnly"), N::GetTrue());
    Key(kBackspace);
    EXPECT_EQ(Text(box.get()), "fixe");
}

TEST_F(Editing, FocusLossWritesBackUnbindsDropsTheCaretAndRestoresTrimming)
{
    Start("kept");
    TextBlock* line = box->GetTextLine();
    ASSERT_NE(line, nullptr);
    const size_t bindings = box->GetInputBindings() ? box->GetInputBindings()->GetCount() : 0;
    // Counts all the bindings on the box while it is focused. The zero expected after the focus is
    // lost shows that they all come and go with the editing, so a change to the editor's keys has
    // to be matched here.
    EXPECT_EQ(bindings, 21u);
    Key(kEnd);
    Type("!");
    // Lays out the line with the added "!" first; the dispatcher then runs the queued caret update
    // against these new lines.
    TextPixels::Draw(panel.get(), 300, 60);
    Dispatcher::Get()->ProcessHighPriority();
    CaretElement* caret = Selection()->GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->IsShown());
    // The block holds the shown caret in its Deco property, which is how its removal is checked
    // after the focus is lost.
    EXPECT_EQ(line->GetValue(UString("Deco")), caret);
    // A press captured the mouse for the box; the focus goes before the release.
    box->CaptureMouse();

    // Ends the editing: the editor goes, and the text must by then be in both the box and its
    // line, because the line no longer points into the container.
    Keyboard::Focus(nullptr);
    EXPECT_EQ(box->GetEditor(), nullptr);
    EXPECT_EQ(Text(box.get()), "kept!");
    EXPECT_EQ(Text(line), "kept!");
    EXPECT_EQ(line->GetContentPointer(), nullptr);
    EXPECT_EQ(TextEditor::FromElement(box.get()), nullptr);
    EXPECT_EQ(box->GetInputBindings()->GetCount(), 0u);
    // The old caret is only compared by address here and never dereferenced, since its editor is
    // gone.
    EXPECT_NE(line->GetValue(UString("Deco")), static_cast<N::Property*>(caret));
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(line->GetValue(UString("TextTrimming")), GetTextTrimmingType()->Find("None"));
    // The keys do nothing now.
    Key(kBackspace);
    Type("x");
    Key('Z', kCtrl);
    EXPECT_EQ(Text(box.get()), "kept!");

    // Focused again: a fresh history.
    Keyboard::Focus(box.get());
    ASSERT_NE(box->GetEditor(), nullptr);
    // The new editing session starts with no steps, so undo cannot reach back to the "kept" from
    // before the first one.
    EXPECT_EQ(box->GetContainer()->GetUndoManager()->GetStackCount(), 0u);
    Key('Z', kCtrl);
    EXPECT_EQ(Text(box.get()), "kept!");
}

TEST(TextEditorTrimming, AnEditedBlockShowsNoEllipsisAndGetsItsTrimmingBack)
{
    Ref<TextBlock> block(new TextBlock);
    const Property* ellipsis = GetTextTrimmingType()->Find("CharacterEllipsis");
    // Starts from a trimming other than the None used during editing, so that taking it away and
    // giving it back can both be seen.
    block->SetValue(UString("TextTrimming"), ellipsis);
    Ref<TextContainer> container(new TextContainer);
    // The block shows the container's content through this pointer, so editor and block work on
    // the same text.
    block->SetContentPointer(container->SetText(UString("long text")));
    {
        // The constructor switches the trimming off, and leaving this scope releases the editor,
        // after which the old value must be back.
        Ref<TextEditor> editor(new TextEditor(container.get(), block.get()));
        EXPECT_EQ(block->GetValue(UString("TextTrimming")), GetTextTrimmingType()->Find("None"));
        EXPECT_EQ(container->GetSelection(), editor->GetSelection());
        EXPECT_EQ(editor->GetSelection()->GetOwner(), block.get());
        editor->SelectAll();
        EXPECT_EQ(editor->GetSelection()->GetText(), UString("long text"));
        editor->Clear();
        EXPECT_EQ(editor->GetText(), UString(""));
        // Filling the container with SetText left no step behind; only the Clear counts.
        EXPECT_EQ(container->GetUndoManager()->GetStackCount(), 1u);
    }
    EXPECT_EQ(block->GetValue(UString("TextTrimming")), ellipsis);
}

TEST(TextBoxText, TrimmedTextKeepsInnerSpaces)
{
    // No layout, template or focus is needed, as the trimmed text follows from the Text property
    // alone.
    Ref<TextBox> box(new TextBox);
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        { "  two words  ", "two words" },
        { "", "" },
        { "   ", "" },
        { "\tx\n", "x" },
    };
    for (const auto& c : cases) {
        SetText(box.get(), c.text);
        EXPECT_EQ(std::string(box->GetTrimmedText().c_str()), c.trimmed) << '"' << c.text << '"';
    }
}

TEST_F(Editing, HeaderAndPlaceholderShowOnlyWhenTheyShould)
{
    box->SetValue(UString("PlaceholderText"), Ref<Property>(new Property("Name")).get());
    Start("", false);
    // Returns "missing" for an absent part, so a template without it fails with a readable message
    // instead of a null access.
    auto visibility = [&](const char* part) {
        N::Element* element = box->GetTemplateChild(UString(part));
        return element ? std::string(Property::ToString(element->GetValue(UString("Visibility"))).c_str()) : "missing";
    };
    EXPECT_EQ(visibility("HeaderContentPresenter"), "Collapsed");
    // The placeholder needs an empty text and no focus; the steps below change one of the two at a
    // time.
    EXPECT_EQ(visibility("PlaceholderTextContentPresenter"), "Visible");
    Keyboard::Focus(box.get());
    EXPECT_EQ(visibility("PlaceholderTextContentPresenter"), "Hidden");
    Type("a");
    Key(kBackspace);
    // Typing and deleting leaves the text empty again, but the focus alone keeps the placeholder
    // hidden.
    EXPECT_EQ(visibility("PlaceholderTextContentPresenter"), "Hidden");
    Keyboard::Focus(nullptr);
    EXPECT_EQ(visibility("PlaceholderTextContentPresenter"), "Visible");
    // Here the text is set from code without any focus, and the placeholder has to follow that as
    // well.
    SetText(box.get(), "set");
    EXPECT_EQ(visibility("PlaceholderTextContentPresenter"), "Hidden");

    Ref<TextBox> headed(new TextBox);
    headed->SetValue(UString("Header"), Ref<Property>(new Property("Title")).get());
    panel->GetChildren(true)->Add(headed.get());
    // Draws again to apply the new box's template, with twice the height so that both boxes have
    // room in the panel.
    TextPixels::Draw(panel.get(), 300, 120);
    N::Element* header = headed->GetTemplateChild(UString("HeaderContentPresenter"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::string(Property::ToString(header->GetValue(UString("Visibility"))).c_str()), "Visible");
    // A box with a header is taller by the header row.
    EXPECT_GT(headed->GetRenderSize().height, box->GetRenderSize().height);
}
