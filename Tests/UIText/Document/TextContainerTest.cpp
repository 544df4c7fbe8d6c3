/*
 * Exercises editing through a text container: inserting, deleting, joining and splitting, plus the
 * undo steps, caret and cached lengths that follow each edit. A small fixture builds a section of
 * paragraphs from string shapes, makes pointers into it and hands them to the container. Results
 * are then read back as a compact shape, as plain text or as XML. Later tests drive an undo unit
 * directly, without a container, and check the edit stamps that decide when a cached paragraph
 * length is counted again. Length cache and stamps are reached through static calls, so they
 * outlive a single document.
 */
#include "UI/Text/Document/TextContainer.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextUndoUnit.h"
#include "UI/Text/Selection/TextSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Collection;
using N::Element;
using N::Property;
using N::Ref;

namespace {

constexpr LogicalDirection kForward = LogicalDirection::Forward;
constexpr LogicalDirection kBackward = LogicalDirection::Backward;

// A compact picture of an element's children: runs quoted, line breaks "/", containers by type
// with their children in brackets.
std::string Shape(const Element* element)
{
    // A paragraph with "ab", a break and a bold "z" gives 'ab' / Bold['z']. Adjacent runs stay
    // separate in the picture, so 'ab' 'cd' and 'abcd' are different results even though their
    // text is equal.
    std::string out;
    Collection* children = element ? element->GetChildren() : nullptr;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<Element*>(children->Item(i));
        if (!out.empty())
            out += " ";
        // A child that is not an Element shows as "?", so an unexpected object in the list makes
        // the comparison fail instead of vanishing from it.
        if (!child)
            out += "?";
        else if (child->GetType() == GetRunType())
            out += "'" + std::string(Property::ToString(child->GetValue("Text")).c_str()) + "'";
        else if (child->GetType() == GetLineBreakType())
            out += "/";
        else
            out += std::string(child->GetTypeName().c_str()) + "[" + Shape(child) + "]";
    }
    return out;
}

// Every child names its container as logical parent, all the way down.
bool ParentsHold(const Element* element)
{
    // A null element or one without children holds trivially. Children that are not
    // FrameworkContentElement objects are passed over, as the cast gives null for them.
    Collection* children = element ? element->GetChildren() : nullptr;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkContentElement*>(children->Item(i));
        if (child && (child->GetParent() != element || !ParentsHold(child)))
            return false;
    }
    return true;
}

// The element XML form of a tree, for exact comparisons.
std::string Xml(const Element* element)
{
    // Attributes and nesting both reach this string, so it tells apart trees that Shape() would
    // draw alike.
    UString out;
    Element::DumpXml(element, out, 0);
    return out.c_str();
}

// A container over a section of paragraphs, each built from a shape: runs given as text, "/"
// for a line break, "*text" for a bold span holding a run.
struct Document {
    // Each inner list makes one paragraph, and an empty inner list makes a paragraph with no runs.
    // The member initialisers have already run, so root and container exist when the body uses
    // them.
    explicit Document(std::initializer_list<std::vector<std::string>> paragraphs)
    {
        for (const auto& items : paragraphs) {
            auto* paragraph = new Paragraph;
            for (const std::string& item : items) {
                // Only an item that is exactly "/" is a break. An empty string fails the next test
                // before its first character is read and becomes an empty run.
                if (item == "/")
                    paragraph->AddChild(new LineBreak);
                else if (!item.empty() && item[0] == '*') {
                    // The asterisk is skipped by the + 1, so "*cd" becomes a bold span holding the
                    // run "cd".
                    auto* bold = new Bold;
                    bold->AddChild(new ::Run(UString(item.c_str() + 1)));
                    paragraph->AddChild(bold);
                } else
                    paragraph->AddChild(new ::Run(UString(item.c_str())));
            }
            root->AddChild(paragraph);
            this->paragraphs.push_back(paragraph);
        }
        // Puts the caret at the start of the first paragraph, so a test that expects it elsewhere
        // has to move it or let the edit do so.
        if (!this->paragraphs.empty())
            container->GetSelection()->Select(At(0, 0).get());
    }
    Ref<TextPointer> At(size_t paragraph, int32_t offset, LogicalDirection direction = kForward)
    {
        // Uses the paragraphs as they were built, not the current children of root. The returned
        // Ref owns the pointer, so a temporary passed with get() lives until the end of the full
        // expression.
        return container->CreatePointerWithDirection(paragraphs[paragraph], offset, direction);
    }
    // Reads the live children, so after a join or a split the index counts the paragraphs that are
    // there now.
    Paragraph* P(size_t i) { return static_cast<Paragraph*>(root->GetChildren()->Item(i)); }
    size_t Count() { return root->GetChildren()->GetCount(); }
    TextPointer* Caret() { return container->GetSelection()->GetActiveEnd(); }

    Ref<TextContainer> container { new TextContainer };
    Ref<Section> root { new Section };
    // Unowned pointers, filled once by the constructor. Edits do not update them: after a join an
    // entry can name a paragraph that root no longer lists, so refill the vector before reusing
    // At() across such edits.
    std::vector<Paragraph*> paragraphs;
};

} // namespace

TEST(TextContainer, InsertsText)
{
    // The expected caret is the offset plus the characters inserted, with a line break counting as
    // one. "one\ntwo\nthree" has 3 + 1 + 3 + 1 + 5 = 13, so typing it at offset 1 leaves the caret
    // at 14.
    const struct {
        std::vector<std::string> items;
        int32_t offset;
        LogicalDirection direction;
        const char* text;
        const char* shape;
        int32_t caret;
    } cases[] = {
        { { "abcd" }, 2, kBackward, "x", "'abxcd'", 3 },
        { { "ab" }, 1, kForward, "one\ntwo\nthree", "'aone' / 'two' / 'threeb'", 14 },
        { { "ab", "*z" }, 1, kForward, "one\ntwo\nthree", "'aone' / 'two' / 'threeb' Bold['z']", 14 },
        { { "ab" }, 2, kBackward, "x\n", "'abx' / ''", 4 }, // an empty run for the caret
        { { "ab" }, 1, kForward, "x\ry", "'ax\ryb'", 4 }, // "\r" inside longer text is a character
        { { "ab", "/" }, 3, kForward, "z", "'ab' / 'z'", 4 }, // after a trailing break: a new run
        { { "/", "ab" }, 0, kForward, "z", "/ 'zab'", 1 }, // the first run at or after the offset
        { {}, 0, kForward, "new", "'new'", 3 },
        { { "ab", "*cd" }, 2, kBackward, "x", "'abx' Bold['cd']", 3 }, // Backward: the text before
        { { "ab", "*cd" }, 2, kForward, "x", "'ab' Bold['xcd']", 3 }, // Forward: the text after
    };
    for (const auto& c : cases) {
        // A fresh document per case keeps the undo count below down to the one edit under test.
        Document doc { c.items };
        ASSERT_TRUE(doc.container->InsertText(UString(c.text), doc.At(0, c.offset, c.direction).get())) << c.text;
        EXPECT_EQ(Shape(doc.P(0)), c.shape) << c.text;
        EXPECT_TRUE(ParentsHold(doc.root.get())) << c.text;
        ASSERT_NE(doc.Caret(), nullptr);
        EXPECT_EQ(doc.Caret()->GetOffset(), c.caret) << c.text;
        // The caret faces back to the text just typed, whichever direction the insertion pointer
        // had.
        EXPECT_EQ(doc.Caret()->GetDirection(), kBackward) << c.text;
        // Text of several lines creates several runs and breaks but must still undo in one step.
        EXPECT_EQ(doc.container->GetUndoManager()->GetStackCount(), 1u) << c.text;
    }

    // A lone "\r" splits the paragraph.
    Document doc { { "abcd" } };
    EXPECT_TRUE(doc.container->InsertText(UString("\r"), doc.At(0, 2).get()));
    ASSERT_EQ(doc.Count(), 2u);
    EXPECT_EQ(Shape(doc.P(0)), "'ab'");
    EXPECT_EQ(Shape(doc.P(1)), "'cd'");
    // The caret follows the split into the second paragraph, to the place before "cd".
    EXPECT_EQ(doc.Caret()->GetElement(), doc.P(1));
    EXPECT_EQ(doc.Caret()->GetOffset(), 0);
    // Without a container a pointer types nothing.
    Ref<TextPointer> loose(new TextPointer(nullptr, doc.P(0), 0, kForward));
    EXPECT_FALSE(loose->InsertText("x"));
}

TEST(TextContainer, DeletesAndJoins)
{
    {
        Document doc { { "ab" }, { "cd" } };
        // The sign of the count gives the direction and the result carries the same sign. The
        // boundary between two paragraphs counts as one character, so the join returns -1.
        EXPECT_EQ(doc.container->DeleteText(-1, doc.At(1, 0).get()), -1);
        ASSERT_EQ(doc.Count(), 1u);
        EXPECT_EQ(Shape(doc.P(0)), "'ab' 'cd'");
        EXPECT_EQ(doc.Caret()->GetElement(), doc.P(0));
        // Offset 2 is the seam, where the first paragraph used to end. The runs on both sides stay
        // separate.
        EXPECT_EQ(doc.Caret()->GetOffset(), 2);
        EXPECT_TRUE(ParentsHold(doc.root.get()));
    }
    {
        Document doc { { "ab" }, { "cd" } };
        EXPECT_EQ(doc.container->DeleteText(1, doc.At(0, 2).get()), 1);
        ASSERT_EQ(doc.Count(), 1u);
        EXPECT_EQ(TextElement::GetText(doc.P(0)), "abcd");
    }
    {
        // Backspace at the very start: nothing, and nothing recorded.
        Document doc { { "ab" }, { "cd" } };
        EXPECT_EQ(doc.container->DeleteText(-1, doc.At(0, 0).get()), 0);
        EXPECT_EQ(doc.Count(), 2u);
        EXPECT_FALSE(doc.container->GetUndoManager()->CanUndo());
        // A depth of zero shows that no change is left open after a call that had nothing to
        // delete.
        EXPECT_EQ(doc.container->GetChangeDepth(), 0u);
        // A break at the start is after the caret: a backspace leaves it.
        Document breaks { { "/", "ab" } };
        EXPECT_EQ(breaks.container->DeleteText(-1, breaks.At(0, 0).get()), 0);
        EXPECT_EQ(Shape(breaks.P(0)), "/ 'ab'");
    }

    // Positions run through breaks as well as text. In the last case "ab", break, "cd" is deleted
    // back from 4 by 3, which takes "c", the break and "b" and leaves 'a' 'd' with the caret at 1.
    const struct {
        std::vector<std::string> items;
        int32_t offset, count, result;
        const char* shape;
        int32_t caret;
    } cases[] = {
        { { "abcd" }, 3, -2, -2, "'ad'", 1 },
        { { "abcd" }, 1, 2, 2, "'ad'", 1 }, // forward: the caret stays
        { { "ab", "/", "cd" }, 3, -1, -1, "'ab' 'cd'", 2 },
        { { "ab", "/", "cd" }, 2, 1, 1, "'ab' 'cd'", 2 },
        { { "ab", "/", "cd" }, 4, -3, -3, "'a' 'd'", 1 },
    };
    for (const auto& c : cases) {
        Document doc { c.items };
        // The fixture leaves the caret at 0, so it is moved to the edit first. Otherwise the case
        // of a forward delete with a staying caret would prove nothing.
        doc.container->GetSelection()->Select(doc.At(0, c.offset).get());
        EXPECT_EQ(doc.container->DeleteText(c.count, doc.At(0, c.offset, kBackward).get()), c.result) << c.shape;
        EXPECT_EQ(Shape(doc.P(0)), c.shape);
        EXPECT_EQ(doc.Caret()->GetOffset(), c.caret) << c.shape;
        EXPECT_TRUE(ParentsHold(doc.root.get()));
    }

    // A range from the middle of the first paragraph to the middle of the third.
    Document doc { { "abc" }, { "def" }, { "ghi" } };
    // Removes "bc", all of "def" and "gh", leaving "a" and "i" in one paragraph. The result of 0
    // is therefore not a count of what was removed.
    EXPECT_EQ(doc.container->DeleteRange(doc.At(0, 1).get(), doc.At(2, 2).get()), 0);
    ASSERT_EQ(doc.Count(), 1u);
    EXPECT_EQ(TextElement::GetText(doc.P(0)), "ai");
    EXPECT_TRUE(ParentsHold(doc.root.get()));
    EXPECT_EQ(doc.container->GetUndoManager()->GetStackCount(), 1u); // one step
}

TEST(TextContainer, SplitsParagraphs)
{
    Document doc { { "ab", "*cd" } };
    // Offset 3 lies one character into the bold span, after the 2 of "ab". The span is divided
    // too, so both halves remain bold.
    EXPECT_TRUE(doc.container->InsertParagraphBreak(doc.At(0, 3).get(), UString("\r")));
    ASSERT_EQ(doc.Count(), 2u);
    EXPECT_EQ(Shape(doc.P(0)), "'ab' Bold['c']");
    EXPECT_EQ(Shape(doc.P(1)), "Bold['d']");
    EXPECT_TRUE(ParentsHold(doc.root.get()));
    EXPECT_EQ(doc.Caret()->GetElement(), doc.P(1));

    // At the start: a new empty paragraph before.
    EXPECT_TRUE(doc.container->InsertParagraphBreak(doc.At(0, 0).get(), UString("\r")));
    ASSERT_EQ(doc.Count(), 3u);
    EXPECT_EQ(Shape(doc.P(0)), "''");
    EXPECT_EQ(Shape(doc.P(1)), "'ab' Bold['c']");

    // A list item's copy keeps its properties but not its tag, id or children.
    Ref<N::List> list(new N::List);
    auto* item = new ListItem;
    Property tag("dt"), id("first"), look("x");
    item->SetValue("Tag", &tag);
    item->SetValue("id", &id);
    item->SetValue("Look", &look);
    item->AddChild(new ::Run("onetwo"));
    list->AddChild(item);
    Ref<TextContainer> container(new TextContainer);
    // The list belongs to no document of this container, and the container has no selection yet.
    // The split works from the pointer's element alone: offset 3 divides "onetwo" into "one" and
    // "two".
    EXPECT_TRUE(container->InsertParagraphBreak(container->CreatePointer(item, 3).get(), UString()));
    ASSERT_EQ(list->GetChildren()->GetCount(), 2u);
    auto* second = static_cast<Element*>(list->GetChildren()->Item(1));
    EXPECT_EQ(second->GetTypeName(), "ListItem");
    EXPECT_EQ(Property::ToString(second->GetValue("Look")), "x");
    // GetLocalValue sees just what is stored on the element itself, so null here means the copy
    // did not receive the property. GetValue could answer with a default of the class.
    EXPECT_EQ(second->GetLocalValue("Tag"), nullptr);
    EXPECT_EQ(second->GetLocalValue("id"), nullptr);
    EXPECT_EQ(Shape(second), "'two'");

    // Neither other elements nor a paragraph without a parent are split.
    EXPECT_FALSE(container->InsertParagraphBreak(container->CreatePointer(list.get(), 0).get(), UString()));
    // SetText makes a paragraph that has no parent, which leaves no list of siblings to put a
    // second half into.
    container->SetText("plain");
    EXPECT_FALSE(container->InsertParagraphBreak(container->CreatePointer(container->GetStart()->GetElement(), 2).get(), UString()));
    EXPECT_EQ(container->GetText(), "plain");
    // The refused splits must not leave a change open either.
    EXPECT_EQ(container->GetChangeDepth(), 0u);
}

TEST(TextContainer, ABoldSpanComesBackWhenTypingResumes)
{
    Document doc { { "ab", "*c" } };
    // "ab" takes two positions and "c" the third, so this removes the span's only character. The
    // emptied span leaves the tree, but the container keeps it as the pending inline.
    EXPECT_EQ(doc.container->DeleteText(-1, doc.At(0, 3, kBackward).get()), -1);
    EXPECT_EQ(Shape(doc.P(0)), "'ab'");
    ASSERT_NE(doc.container->GetPendingInline(), nullptr);
    // Typing at the caret uses up the pending inline: the new text lands in a bold span instead of
    // in 'ab', and the pending inline is null afterwards.
    EXPECT_TRUE(doc.container->InsertText("x", doc.Caret()));
    EXPECT_EQ(Shape(doc.P(0)), "'ab' Bold['x']");
    EXPECT_EQ(doc.container->GetPendingInline(), nullptr);
    EXPECT_TRUE(ParentsHold(doc.root.get()));
}

TEST(TextContainer, EveryEditUndoesAndRedoesExactly)
{
    using Edit = void (*)(Document&);
    // Offsets refer to the document built in the loop. The first paragraph is 2 + 1 + 2 = 5 long,
    // so "delete join" starts at its end. In the second, offset 4 is the end of the bold "gh", and
    // deleting two back empties that span.
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        { "type", [](Document& d) { d.container->InsertText("x", d.At(0, 1).get()); } },
        { "lines", [](Document& d) { d.container->InsertText("1\n2\n", d.At(0, 2).get()); } },
        { "backspace join", [](Document& d) { d.container->DeleteText(-1, d.At(1, 0).get()); } },
        { "delete join", [](Document& d) { d.container->DeleteText(1, d.At(0, 5).get()); } },
        { "range", [](Document& d) { d.container->DeleteRange(d.At(0, 1).get(), d.At(2, 1).get()); } },
        { "split", [](Document& d) { d.container->InsertParagraphBreak(d.At(0, 3).get(), UString()); } },
        { "empty span", [](Document& d) { d.container->DeleteText(-2, d.At(1, 4, kBackward).get()); } },
    };
    for (const auto& e : edits) {
        Document doc { { "ab", "/", "cd" }, { "ef", "*gh" }, { "ij" } };
        const std::string before = Xml(doc.root.get());
        e.edit(doc);
        const std::string after = Xml(doc.root.get());
        EXPECT_NE(before, after) << e.name;
        UndoManager* undo = doc.container->GetUndoManager();
        ASSERT_EQ(undo->GetStackCount(), 1u) << e.name;
        // The second round undoes a state that Redo produced, so it fails if redoing does not
        // leave the unit ready to be undone again.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(undo->Undo());
            EXPECT_EQ(Xml(doc.root.get()), before) << e.name << " undo " << round;
            // Parent links are checked apart from the XML, since a child put back into the list
            // must also name its container again.
            EXPECT_TRUE(ParentsHold(doc.root.get())) << e.name;
            EXPECT_TRUE(undo->Redo());
            EXPECT_EQ(Xml(doc.root.get()), after) << e.name << " redo " << round;
            EXPECT_TRUE(ParentsHold(doc.root.get())) << e.name;
        }
    }
}

TEST(TextContainer, TypingOverASelectionIsOneStep)
{
    // Offsets 1 to 3 cover "b" in the first run and "c" in the second. Typing "x" over them gives
    // "axd" with the caret at 2, after the new character.
    Document doc { { "ab", "cd" } }; // the selection spans two runs
    TextSelection* selection = doc.container->GetSelection();
    Ref<TextPointer> anchor = doc.At(0, 1), active = doc.At(0, 3);
    selection->Select(anchor.get(), active.get());
    int changes = 0;
    struct Counter {
        int* calls;
        void On(Element*, Property*) { ++*calls; }
    } counter { &changes };
    // The handler points at a local counter that is destroyed before doc, so it has to be removed
    // again before the test ends.
    doc.P(0)->Changed.Add(N::EventHandler(&counter, &Counter::On));

    EXPECT_TRUE(selection->InsertText("x"));
    EXPECT_EQ(TextElement::GetText(doc.P(0)), "axd");
    EXPECT_EQ(doc.Caret()->GetOffset(), 2);
    // Replacing a selection is a delete and an insert, yet listeners of the paragraph hear of it
    // once.
    EXPECT_EQ(changes, 1); // one paragraph told once
    UndoManager* undo = doc.container->GetUndoManager();
    EXPECT_EQ(undo->GetStackCount(), 1u);
    undo->Undo();
    EXPECT_EQ(TextElement::GetText(doc.P(0)), "abcd");
    // Compares the pointer objects themselves: undo brings back the very anchor and active end
    // that were selected, not new ones at equal positions.
    EXPECT_EQ(selection->GetAnchor(), anchor.get());
    EXPECT_EQ(selection->GetActiveEnd(), active.get());
    undo->Redo();
    EXPECT_EQ(TextElement::GetText(doc.P(0)), "axd");
    doc.P(0)->Changed.Remove(N::EventHandler(&counter));

    // Deleting a selection collapses it at its start.
    selection->Select(doc.At(0, 0).get(), doc.At(0, 2).get());
    EXPECT_EQ(selection->Delete(-1), 2); // the range, whatever the count
    EXPECT_EQ(TextElement::GetText(doc.P(0)), "d");
    EXPECT_TRUE(selection->IsEmpty());
    // With the selection collapsed and a count of 0 there is nothing to remove.
    EXPECT_EQ(selection->Delete(0), 0);
    // After Clear the selection has no place to edit at, so deleting returns 0 and typing is
    // refused.
    selection->Clear();
    EXPECT_EQ(selection->Delete(-1), 0);
    EXPECT_FALSE(selection->InsertText("x"));
}

TEST(TextUndoUnit, RecordsOnceAndRemovesWhatTheEditCreated)
{
    Ref<Paragraph> paragraph(new Paragraph);
    // Created by name so that it starts with no stored "Text", which the undo below relies on.
    Ref<Element> run(N::TakeAs<Element>(N::PropertyType::CreateByName("Run")));
    // The other calls give AddChild a newly made object. Here a second reference is detached for
    // it, so the test's own Ref to the run stays valid.
    paragraph->AddChild(Ref<Element>::Share(run.get()).Detach());
    Ref<N::TextUndoUnit> unit(new N::TextUndoUnit("Edit", nullptr));
    Property one("one"), two("two");
    // With a value, the call both records the old state and stores the new value. With null, as
    // for "Children" below, it records and leaves the change to the caller.
    EXPECT_TRUE(unit->RecordChange(run.get(), "Text", &one));
    // A second value for the same property is accepted, but the state kept for undo is the one
    // before the first. Undo therefore removes "Text" and does not return to "one".
    EXPECT_TRUE(unit->RecordChange(run.get(), "Text", &two));
    EXPECT_TRUE(unit->RecordChange(paragraph.get(), "Children", nullptr));
    EXPECT_FALSE(unit->RecordChange(paragraph.get(), "Children", nullptr)); // once per unit
    paragraph->AddChild(new LineBreak);
    // Two elements are listed, the run and the paragraph, however often each was recorded.
    ASSERT_EQ(unit->GetModified()->GetCount(), 2u);

    unit->Undo();
    EXPECT_EQ(run->GetLocalValue("Text"), nullptr); // it did not hold one before
    EXPECT_EQ(paragraph->GetChildren()->GetCount(), 1u);
    unit->Redo();
    EXPECT_EQ(Property::ToString(run->GetLocalValue("Text")), "two");
    EXPECT_EQ(paragraph->GetChildren()->GetCount(), 2u);
    unit->Undo();
    EXPECT_EQ(run->GetLocalValue("Text"), nullptr);
    // The marker for a value that was not there differs from the null value, so undo can tell a
    // missing property from one that holds null.
    EXPECT_NE(N::TextUndoUnit::GetAbsent(), N::GetNull());
    EXPECT_EQ(N::PropertyType::CreateByName("TextUndoUnit"), nullptr);

    // The transcript's edits record through the hook.
    ASSERT_NE(GetTranscriptionHooks().RecordChange, nullptr);
    Ref<N::TextUndoUnit> transcript(new N::TextUndoUnit("Transcribe", nullptr));
    Property word("word");
    // The hook takes the unit as its first argument and, like the direct call, stores the value as
    // well as recording it.
    GetTranscriptionHooks().RecordChange(transcript.get(), run.get(), "Text", &word);
    EXPECT_EQ(Property::ToString(run->GetValue("Text")), "word");
    transcript->Undo();
    EXPECT_EQ(run->GetLocalValue("Text"), nullptr);
}

TEST(TextContainer, EditsKeepCodePointsWhole)
{
    // "añ€😀b": 1, 2, 3, 4 and 1 bytes.
    const char* text = "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
    // Byte offset of each code point, with the total length 11 as a last entry so that starts[at +
    // 1] is valid up to at = 4.
    const size_t starts[] = { 0, 1, 3, 6, 10, 11 };
    const std::string whole(text);
    // At 2 the head is the first 3 bytes. A forward delete then drops bytes 3 to 5, the whole
    // three-byte character, and continues at byte 6.
    for (int32_t at = 0; at <= 5; ++at) {
        const std::string head = whole.substr(0, starts[at]), tail = whole.substr(starts[at]);
        {
            Document doc { { text } };
            doc.container->InsertText("x", doc.At(0, at).get());
            EXPECT_EQ(std::string(TextElement::GetText(doc.P(0)).c_str()), head + "x" + tail) << at;
        }
        if (at < 5) {
            Document doc { { text } };
            EXPECT_EQ(doc.container->DeleteText(1, doc.At(0, at).get()), 1);
            EXPECT_EQ(std::string(TextElement::GetText(doc.P(0)).c_str()), head + whole.substr(starts[at + 1])) << at;
        }
        if (at > 0) {
            Document doc { { text } };
            EXPECT_EQ(doc.container->DeleteText(-1, doc.At(0, at).get()), -1);
            EXPECT_EQ(std::string(TextElement::GetText(doc.P(0)).c_str()), whole.substr(0, starts[at - 1]) + tail) << at;
        }
        // The two ends are left out because this block expects text on both sides of the split.
        if (at > 0 && at < 5) {
            Document doc { { text } };
            EXPECT_TRUE(doc.container->InsertParagraphBreak(doc.At(0, at).get(), UString()));
            EXPECT_EQ(std::string(TextElement::GetText(doc.P(0)).c_str()), head) << at;
            EXPECT_EQ(std::string(TextElement::GetText(doc.P(1)).c_str()), tail) << at;
        }
    }
}

TEST(TextContainer, PlainTextStartEndAndLengths)
{
    Ref<TextContainer> container(new TextContainer);
    EXPECT_EQ(container->GetEnd(), nullptr); // no selection yet
    TextPointer* start = container->SetText("hello");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetOffset(), 0);
    EXPECT_EQ(start->GetDirection(), kForward);
    EXPECT_EQ(container->GetSelection()->GetActiveEnd()->GetOffset(), 5);
    EXPECT_EQ(container->GetSelection()->GetActiveEnd()->GetDirection(), kBackward);
    EXPECT_EQ(container->GetText(), "hello");
    Element* paragraph = start->GetElement();
    EXPECT_EQ(static_cast<FrameworkContentElement*>(paragraph)->GetParent(), nullptr);
    EXPECT_EQ(start->GetElementLength(), 5);

    // The cached length follows edits, undo and a new text.
    container->InsertText(" you", container->GetSelection()->GetActiveEnd());
    // " you" adds four characters to the five of "hello". The same pointer sees the new length, so
    // the count cannot be stored once and kept.
    EXPECT_EQ(start->GetElementLength(), 9);
    container->GetUndoManager()->Undo();
    EXPECT_EQ(start->GetElementLength(), 5);
    container->SetText("hi");
    EXPECT_EQ(container->GetStart()->GetElementLength(), 2);
    // Holding a reference keeps this pointer alive while GetEnd is called again, so the address
    // comparison below cannot match by reuse of freed memory.
    Ref<TextPointer> end = Ref<TextPointer>::Share(container->GetEnd());
    EXPECT_EQ(end->GetOffset(), 2);
    EXPECT_NE(container->GetEnd(), end.get()); // recomputed on every call

    // A document over a section: start at the root, end at its last child's end.
    Document doc { { "ab" }, { "cde" } };
    EXPECT_EQ(doc.container->GetStart()->GetElement(), doc.root.get());
    EXPECT_EQ(doc.container->GetEnd()->GetElement(), doc.P(1));
    EXPECT_EQ(doc.container->GetEnd()->GetOffset(), 3);
    // A container cannot be created by its type name, while a FlowDocument can and comes with a
    // container of its own.
    EXPECT_EQ(N::PropertyType::CreateByName("TextContainer"), nullptr);

    Ref<Element> flow(N::TakeAs<Element>(N::PropertyType::CreateByName("FlowDocument")));
    ASSERT_TRUE(flow);
    EXPECT_NE(dynamic_cast<FlowDocument*>(flow.get())->GetTextContainer(), nullptr);
    EXPECT_NE(dynamic_cast<FrameworkContentElement*>(flow.get()), nullptr);
}

TEST(TextUndoUnit, TheTranscriptSpanEditUndoes)
{
    // A source transcript of four timed words with spacers, and one derived from it.
    Ref<Transcription> source(new Transcription(nullptr));
    auto* paragraph = new Paragraph;
    const char* words[] = { "one", "two", "three", "four" };
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            paragraph->AddChild(new ::Run(UString(" ")));
        auto* word = new Word(UString(words[i]));
        // The four words start at 0, 1, 2 and 3 and last 0.5 each, so none overlap.
        Property start(i * 1.0), length(0.5);
        word->SetValue("s", &start);
        word->SetValue("l", &length);
        paragraph->AddChild(word);
    }
    source->AddChild(paragraph);
    Ref<Transcription> derived(new Transcription(source.get()));
    ASSERT_TRUE(derived->Extract(0, 5000));

    // The manuscript retypes "three" and marks it; the edit carries it back into the source.
    Collection* items = Transcription::GetItems(derived.get());
    ASSERT_TRUE(items);
    Element* three = nullptr;
    // The word is looked up by its text because the spacer runs lie between the words in the list.
    for (size_t i = 0; i < items->GetCount(); ++i)
        if (auto* item = dynamic_cast<Element*>(items->Item(i)); item && TextElement::GetText(item) == "three")
            three = item;
    ASSERT_TRUE(three);
    Property typed("THREE");
    // The text is changed on the run inside the word, while the "Edit" mark below goes on the word
    // itself. So far this touches just the derived transcript.
    static_cast<Element*>(three->GetChildren()->Item(0))->SetValue("Text", &typed);
    three->SetValue("Edit", N::GetTrue());

    const std::string before = Xml(source.get());
    Ref<N::TextUndoUnit> unit(new N::TextUndoUnit("Transcribe", nullptr));
    // The last word ends at 3.5, inside the 5.0 given here. The unit is passed in by hand, as no
    // container is there to open a change.
    ASSERT_TRUE(derived->MergeEdits(unit.get(), 0, 0, 5.0));
    EXPECT_EQ(TextElement::GetText(source.get()), "one two THREE four");
    ASSERT_TRUE(unit->GetModified());
    EXPECT_GE(unit->GetModified()->GetCount(), 1u); // recorded through the hook
    unit->Undo();
    EXPECT_EQ(TextElement::GetText(source.get()), "one two three four");
    // Comparing the XML shows that undo restores the stored properties too, not merely the text.
    EXPECT_EQ(Xml(source.get()), before);
    unit->Redo();
    EXPECT_EQ(TextElement::GetText(source.get()), "one two THREE four");
}

// Edits are recorded per tree: each road of editing one tree moves that tree's stamp and leaves
// another tree's alone, and the cached length of a paragraph of the edited tree is counted again.
// An edit of unknown tree moves every stamp.
TEST(TextContainer, AnEditMovesTheStampOfItsOwnTreeAlone)
{
    Document a { { "abc" }, { "de" } };
    Document b { { "xyz" } };
    Ref<TextContainer> plain(new TextContainer);
    plain->SetText(UString("typed"));
    Element* plainRoot = plain->GetStart()->GetElement();
    using Edit = void (*)(Document&);
    // The edits run in this order on one document and build on each other. "abc" and "de" are
    // typed into, joined to "axbcde", split into "ax" and "bcde", then cut to "acde". The undo and
    // redo act on that last cut, so moving an entry can leave a later one without its paragraph or
    // its undo step.
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        { "typing", [](Document& d) { d.container->InsertText("x", d.At(0, 1).get()); } },
        { "a backspace that joins", [](Document& d) { d.container->DeleteText(-1, d.At(1, 0).get()); } },
        { "a split", [](Document& d) { d.container->InsertParagraphBreak(d.At(0, 2).get(), UString()); } },
        { "a range deleted",
            [](Document& d) { d.container->DeleteRange(d.At(0, 1).get(), d.At(1, 1).get()); } },
        { "an undo", [](Document& d) { d.container->GetUndoManager()->Undo(); } },
        { "a redo", [](Document& d) { d.container->GetUndoManager()->Redo(); } },
        { "a cancelled change",
            [](Document& d) {
                // Cancelling restores the text, but the tree was changed on the way, so its stamp
                // still has to move.
                d.container->BeginChange("Typing");
                d.container->InsertText("q", d.At(0, 0).get());
                d.container->CancelChange();
            } },
        { "a change told by an element deep in the tree",
            [](Document& d) {
                // SetValue bypasses the container, so the edit must be announced. The run is
                // passed, and its tree has to be found from there.
                Property text("abcdef");
                auto* run = static_cast<Element*>(d.P(0)->GetChildren()->Item(0));
                run->SetValue("Text", &text);
                TextPointer::NoteTextEdited(run);
            } },
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // Joins, splits and undo change the children of root, so the fixture's list is rebuilt
        // before the next edit uses At().
        a.paragraphs.clear();
        for (size_t i = 0; i < a.Count(); ++i)
            a.paragraphs.push_back(a.P(i));
        // Fills the cache on purpose: if the edit failed to move the stamp, the old length would
        // come back in the last check of the loop.
        TextPointer::CountPositions(a.P(0)); // cached before the edit
        const uint64_t before = TextPointer::GetTextEditStamp(a.P(0));
        const uint64_t other = TextPointer::GetTextEditStamp(b.P(0));
        const uint64_t typed = TextPointer::GetTextEditStamp(plainRoot);
        e.edit(a);
        EXPECT_GT(TextPointer::GetTextEditStamp(a.P(0)), before);
        // The stamp belongs to the tree, so the root and a paragraph below it must give the same
        // number.
        EXPECT_EQ(TextPointer::GetTextEditStamp(a.root.get()), TextPointer::GetTextEditStamp(a.P(0)));
        EXPECT_EQ(TextPointer::GetTextEditStamp(b.P(0)), other);
        EXPECT_EQ(TextPointer::GetTextEditStamp(plainRoot), typed);
        const UString text = TextElement::GetText(a.P(0));
        // The paragraph holds runs alone, so its positions equal the code points of its text.
        EXPECT_EQ(TextPointer::CountPositions(a.P(0)), int32_t(TextContainer::CountCharacters(text)))
            << text.c_str();
    }

    // Typing into the plain text moves its stamp alone; so does replacing its text.
    const uint64_t stampA = TextPointer::GetTextEditStamp(a.root.get());
    const uint64_t typed = TextPointer::GetTextEditStamp(plainRoot);
    plain->GetSelection()->InsertText(UString("!"));
    EXPECT_EQ(std::string(plain->GetText().c_str()), "typed!");
    EXPECT_GT(TextPointer::GetTextEditStamp(plainRoot), typed);
    // plainRoot was taken from the earlier text, so from here on just the stamp of the other tree
    // is read.
    plain->SetText(UString("other"));
    EXPECT_EQ(TextPointer::GetTextEditStamp(a.root.get()), stampA);

    // An edit of unknown tree: every stamp moves.
    const uint64_t stampB = TextPointer::GetTextEditStamp(b.root.get());
    TextPointer::NoteTextEdited();
    EXPECT_GT(TextPointer::GetTextEditStamp(a.root.get()), stampA);
    EXPECT_GT(TextPointer::GetTextEditStamp(b.root.get()), stampB);
    // The cache holds references to the paragraphs it counted, so clearing it lets go of this
    // test's elements.
    TextPointer::ClearLengthCache();
}
