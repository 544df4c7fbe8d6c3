#include "UI/Text/Document/TextPointer.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextRange.h"

#include <gtest/gtest.h>

#include <string>

using N::Element;
using N::Property;
using N::Ref;

namespace {

constexpr LogicalDirection kForward = LogicalDirection::Forward;
constexpr LogicalDirection kBackward = LogicalDirection::Backward;

template <class T> T* Add(FrameworkContentElement* parent, T* child)
{
    parent->AddChild(child);
    return child;
}

Ref<TextPointer> At(Element* element, int32_t offset, LogicalDirection direction = kForward)
{
    return Ref<TextPointer>(new TextPointer(nullptr, element, offset, direction));
}

std::string Str(const UString& text) { return text.c_str(); }

// A paragraph holding 'ab', a line break and 'cd'.
struct MixedParagraph {
    MixedParagraph()
    {
        ab = Add(paragraph.get(), new ::Run("ab"));
        lineBreak = Add(paragraph.get(), new LineBreak);
        cd = Add(paragraph.get(), new ::Run("cd"));
    }
    Ref<Paragraph> paragraph { new Paragraph };
    ::Run* ab;
    LineBreak* lineBreak;
    ::Run* cd;
};

// A section of paragraphs, each holding one run.
struct Document {
    explicit Document(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            Paragraph* paragraph = Add(root.get(), new Paragraph);
            Add(paragraph, new ::Run(text));
            paragraphs.push_back(paragraph);
        }
    }
    Ref<Section> root { new Section };
    std::vector<Paragraph*> paragraphs;
};

} // namespace

TEST(TextContainer, CountsCodePointsAndFindsTheirBytes)
{
    // "né😀": 1 + 2 + 4 bytes.
    const UString text("n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(TextContainer::CountCharacters(text), 3u);
    EXPECT_EQ(TextContainer::CountCharacters(UString()), 0u);
    const struct {
        int64_t index;
        size_t byte;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 7 }, { 5, 7 }, { 7, 7 }, { 100, 7 }, { -1, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ(TextContainer::CodePointToByteIndex(text, c.index), c.byte) << c.index;
    EXPECT_EQ(TextContainer::CodePointToByteIndex(UString(), 0), 0u);
}

TEST(TextPointer, ResolvesOffsetsToLeaves)
{
    MixedParagraph m;
    EXPECT_EQ(At(m.paragraph.get(), TextPointer::kEnd)->GetOffset(), 5);
    EXPECT_EQ(At(m.paragraph.get(), 0)->GetElementLength(), 5);
    Ref<Paragraph> empty(new Paragraph);
    EXPECT_EQ(At(empty.get(), TextPointer::kEnd)->GetOffset(), 0);
    // Only paragraphs, list items and spans have an element length; a pointer on a run has none.
    EXPECT_EQ(At(m.ab, 0)->GetElementLength(), 0);
    EXPECT_EQ(At(m.ab, TextPointer::kEnd)->GetOffset(), 0);

    const struct {
        int32_t offset;
        LogicalDirection direction;
        bool runsOnly;
        const Element* leaf;
        int32_t local;
    } cases[] = {
        { 0, kForward, false, m.ab, 0 },
        { 0, kBackward, false, m.ab, 0 },
        { 2, kBackward, false, m.ab, 2 }, // the end of the run before the boundary
        { 2, kForward, false, m.lineBreak, 0 }, // the start of the leaf after it
        { 3, kBackward, false, m.lineBreak, 1 },
        { 3, kForward, false, m.cd, 0 },
        { 2, kForward, true, m.cd, 0 }, // runs only: the line break is passed over
        { 5, kBackward, false, m.cd, 2 },
        { 5, kForward, false, m.cd, 5 }, // beyond every leaf: the last, offset unchanged
        { 9, kForward, true, m.cd, 9 },
        { -3, kForward, false, m.ab, 0 },
    };
    for (const auto& c : cases) {
        int32_t offset = c.offset;
        EXPECT_EQ(At(m.paragraph.get(), 0)->FindLeaf(offset, c.direction, c.runsOnly), c.leaf)
            << c.offset << " " << int(c.direction) << " " << c.runsOnly;
        EXPECT_EQ(offset, c.local) << c.offset << " " << int(c.direction) << " " << c.runsOnly;
    }
    int32_t offset = 0;
    EXPECT_EQ(At(empty.get(), 0)->FindLeaf(offset, kForward, false), nullptr);
    EXPECT_EQ(At(m.ab, 0)->FindRun(offset, kForward), nullptr);

    // A run of multi-byte characters counts code points.
    Ref<Paragraph> wide(new Paragraph);
    Add(wide.get(), new ::Run("n\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(At(wide.get(), TextPointer::kEnd)->GetOffset(), 3);
    EXPECT_EQ(TextElement::GetTextLength(wide.get()), 3u);
}

TEST(TextPointer, TextInRunAndPointersAtElements)
{
    MixedParagraph m;
    const struct {
        int32_t offset;
        const char* text;
        int32_t count;
    } cases[] = { { 0, "ab\ncd", 5 }, { 1, "b\ncd", 4 }, { 2, "\ncd", 3 }, { 3, "cd", 2 }, { 5, "", 0 }, { 8, "", 0 } };
    for (const auto& c : cases) {
        int32_t count = -1;
        EXPECT_EQ(Str(At(m.paragraph.get(), c.offset)->GetTextInRun(count)), c.text) << c.offset;
        EXPECT_EQ(count, c.count) << c.offset;
    }

    Ref<TextPointer> start = At(m.paragraph.get(), 0);
    EXPECT_EQ(start->CreatePointerAtElement(m.cd, 1, kBackward)->GetOffset(), 4);
    EXPECT_EQ(start->CreatePointerAtElement(m.cd, 1, kBackward)->GetDirection(), kBackward);
    EXPECT_EQ(start->CreatePointerAtElement(m.lineBreak, 0, kForward)->GetOffset(), 2);
    // A span stands for its first leaf; an element outside the paragraph for its end.
    Span* span = Add(m.paragraph.get(), new Span);
    Add(Add(span, new Span), new ::Run("ef"));
    EXPECT_EQ(start->CreatePointerAtElement(span, 1, kForward)->GetOffset(), 6);
    Ref<::Run> stray(new ::Run("zz"));
    EXPECT_EQ(start->CreatePointerAtElement(stray.get(), 0, kForward)->GetOffset(), 7);
}

TEST(TextPointer, MovesAndComparesAcrossParagraphs)
{
    Document doc { "abcde", "xy" };
    Paragraph* p1 = doc.paragraphs[0];
    Paragraph* p2 = doc.paragraphs[1];

    // Forward at the end of the last paragraph: nothing; inside, one further and Backward.
    EXPECT_FALSE(At(p2, 2)->GetNextPosition(kForward));
    Ref<TextPointer> step = At(p1, 4, kForward)->GetNextPosition(kForward);
    EXPECT_EQ(step->GetOffset(), 5);
    EXPECT_EQ(step->GetDirection(), kBackward);
    EXPECT_EQ(At(p1, 3)->GetNextPosition(kBackward)->GetOffset(), 2);
    // Forward at the end of the first: the start of the second.
    Ref<TextPointer> next = At(p1, 5)->GetNextPosition(kForward);
    EXPECT_EQ(next->GetElement(), p2);
    EXPECT_EQ(next->GetOffset(), 0);
    EXPECT_EQ(next->GetDirection(), kForward);
    // Backward at the start: the same pointer in the first paragraph, the end of the first from
    // the second, nothing without a logical parent.
    Ref<TextPointer> first = At(p1, 0);
    EXPECT_EQ(first->GetNextPosition(kBackward).get(), first.get());
    Ref<TextPointer> back = At(p2, 0)->GetNextPosition(kBackward);
    EXPECT_EQ(back->GetElement(), p1);
    EXPECT_EQ(back->GetOffset(), 5);
    EXPECT_EQ(back->GetDirection(), kBackward);
    EXPECT_FALSE(At(doc.root.get(), 0)->GetNextPosition(kBackward));
    // An element that its parent does not list has no previous sibling.
    Ref<Paragraph> orphan(new Paragraph);
    orphan->SetParent(doc.root.get());
    EXPECT_FALSE(At(orphan.get(), 0)->GetNextPosition(kBackward));

    // Moving by an offset.
    EXPECT_EQ(At(p1, 1)->GetPositionAtOffset(TextPointer::kEnd, kBackward)->GetOffset(), 5);
    Ref<TextPointer> same = At(p1, 2, kBackward);
    EXPECT_EQ(same->GetPositionAtOffset(0, kBackward).get(), same.get());
    EXPECT_EQ(same->GetPositionAtOffset(0, kForward)->GetDirection(), kForward);
    EXPECT_EQ(same->GetPositionAtOffset(40, kForward)->GetOffset(), 42); // no upper bound
    Ref<TextPointer> before = At(p2, 1)->GetPositionAtOffset(-3, kForward);
    EXPECT_EQ(before->GetElement(), p1); // the end of the previous paragraph, nothing carried
    EXPECT_EQ(before->GetOffset(), 5);
    EXPECT_EQ(before->GetDirection(), kForward);
    EXPECT_FALSE(At(p1, 1)->GetPositionAtOffset(-2, kForward));

    // Comparing.
    const struct {
        Ref<TextPointer> a, b;
        int order;
    } cases[] = {
        { At(p1, 5), At(p2, 0), -1 },
        { At(p2, 0), At(p1, 5), 1 },
        { At(p1, 3, kForward), At(p1, 3, kBackward), 0 },
        { At(p1, 2), At(p1, 3), -1 },
        { At(doc.root.get(), 9), At(p1, 0), -1 }, // an ancestor comes first
        { At(p1, 0), Ref<TextPointer>(), 1 },
        { Ref<TextPointer>(), At(p1, 0), -1 },
        { Ref<TextPointer>(), Ref<TextPointer>(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPointer::Compare(c.a.get(), c.b.get()), c.order)
            << (c.a ? c.a->GetOffset() : -1) << " " << (c.b ? c.b->GetOffset() : -1);
    EXPECT_TRUE(At(p1, 3, kForward)->IsAtSamePosition(At(p1, 3, kBackward).get()));
    EXPECT_FALSE(At(p1, 3)->IsAtSamePosition(At(p2, 3).get()));
    EXPECT_TRUE(At(p1, 3)->IsInSameElement(At(p1, 0).get()));
    EXPECT_FALSE(At(p1, 3)->IsInSameElement(nullptr));

    // Element order through nesting: runs inside spans, unrelated trees.
    Span* span = Add(p2, new Span);
    ::Run* inner = Add(span, new ::Run("in"));
    ::Run* r1 = static_cast<::Run*>(p1->GetChildren()->Item(0));
    Ref<Paragraph> elsewhere(new Paragraph);
    EXPECT_EQ(TextPointer::CompareElements(r1, inner), -1);
    EXPECT_EQ(TextPointer::CompareElements(inner, r1), 1);
    EXPECT_EQ(TextPointer::CompareElements(inner, p2), 1);
    EXPECT_EQ(TextPointer::CompareElements(p2, p2), 0);
    EXPECT_EQ(TextPointer::CompareElements(elsewhere.get(), p1), -1);
    EXPECT_EQ(TextPointer::CompareElements(p1, elsewhere.get()), -1);
    EXPECT_EQ(TextPointer::CompareElements(nullptr, p1), -1);
    EXPECT_EQ(TextPointer::CompareElements(p1, nullptr), 1);
}

TEST(TextPointer, NextContextPositionLooksTwoLevels)
{
    // root[ p1, div[ p2, div[p3] ], ul[ li ], div[], p4[ span ] ]
    Ref<Section> root(new Section);
    Paragraph* p1 = Add(root.get(), new Paragraph);
    Add(p1, new ::Run("one"));
    Section* div = Add(root.get(), new Section);
    Paragraph* p2 = Add(div, new Paragraph);
    Add(p2, new ::Run("two"));
    Section* nested = Add(div, new Section);
    Paragraph* p3 = Add(nested, new Paragraph);
    Add(p3, new ::Run("three"));
    N::List* list = Add(root.get(), new N::List);
    ListItem* item = Add(list, new ListItem);
    Add(item, new ::Run("item"));
    Section* emptyDiv = Add(root.get(), new Section);
    Paragraph* p4 = Add(root.get(), new Paragraph);
    Span* span = Add(p4, new Span);
    Add(span, new ::Run("four"));

    const struct {
        Element* from;
        LogicalDirection direction;
        Element* to; // null: nothing
        int32_t offset;
    } cases[] = {
        { p1, kForward, p2, 0 }, // the first paragraph of the next section
        { p2, kBackward, p1, 3 }, // no sibling before it: its parent's sibling
        { p2, kForward, p3, 0 }, // a section whose first child is a paragraph
        { p3, kForward, nullptr, 0 }, // nothing after it or its section: two levels only
        { item, kForward, emptyDiv, 0 }, // an empty section is the target itself
        { p4, kBackward, emptyDiv, 0 }, // the end of a section without leaves
        { span, kForward, nullptr, 0 },
        { p4, kForward, nullptr, 0 },
        { p1, kBackward, nullptr, 0 },
        { root.get(), kForward, nullptr, 0 }, // no logical parent
    };
    for (const auto& c : cases) {
        Ref<TextPointer> found = At(c.from, 1)->GetNextContextPosition(c.direction);
        if (!c.to) {
            EXPECT_FALSE(found) << Str(TextElement::GetText(c.from)) << int(c.direction);
            continue;
        }
        ASSERT_TRUE(found) << Str(TextElement::GetText(c.from)) << int(c.direction);
        EXPECT_EQ(found->GetElement(), c.to) << Str(TextElement::GetText(c.from)) << int(c.direction);
        EXPECT_EQ(found->GetOffset(), c.offset) << Str(TextElement::GetText(c.from)) << int(c.direction);
        EXPECT_EQ(found->GetDirection(), c.direction);
    }
}

TEST(TextPointer, WordBoundariesCountCodePoints)
{
    Document doc { "one two", "\xC3\xA9t\xC3\xA9 \xC3\xBC" "ber" };
    Paragraph* ascii = doc.paragraphs[0];
    Paragraph* accents = doc.paragraphs[1]; // "été über", 8 code points in 11 bytes
    // Two runs that make one word, then a space.
    Paragraph* split = Add(doc.root.get(), new Paragraph);
    Add(split, new ::Run("ab"));
    Add(split, new ::Run("cd ef"));

    const struct {
        Element* element;
        int32_t offset;
        LogicalDirection direction;
        Element* to;
        int32_t result;
    } cases[] = {
        { ascii, 1, kForward, ascii, 4 },
        { ascii, 4, kForward, ascii, 7 }, // to the end of the run
        { ascii, 5, kBackward, ascii, 4 },
        { ascii, 4, kBackward, ascii, 0 },
        { ascii, 7, kBackward, ascii, 4 },
        { ascii, 7, kForward, accents, 0 }, // nothing to skip: the next paragraph
        { ascii, 0, kBackward, ascii, 0 }, // the document's start: the same place
        { accents, 0, kForward, accents, 4 },
        { accents, 2, kForward, accents, 4 },
        { accents, 4, kForward, accents, 8 },
        { accents, 8, kBackward, accents, 4 },
        { accents, 4, kBackward, accents, 0 },
        { accents, 0, kBackward, ascii, 7 },
        { split, 0, kForward, split, 5 }, // the word runs on into the next run
        { split, 5, kBackward, split, 2 }, // backward stays within one run
    };
    for (const auto& c : cases) {
        Ref<TextPointer> found = At(c.element, c.offset, c.direction)->GetWordBoundary(c.direction);
        ASSERT_TRUE(found) << Str(TextElement::GetText(c.element)) << " " << c.offset;
        EXPECT_EQ(found->GetElement(), c.to) << Str(TextElement::GetText(c.element)) << " " << c.offset;
        EXPECT_EQ(found->GetOffset(), c.result) << Str(TextElement::GetText(c.element)) << " " << c.offset;
    }

    const struct {
        Element* element;
        int32_t offset;
        bool atStart;
    } starts[] = {
        { ascii, 0, true }, { ascii, 1, false }, { ascii, 3, false }, { ascii, 4, true }, { ascii, 9, false },
        { accents, 4, true }, { accents, 5, false }, { split, 2, true }, { doc.root.get(), 0, true },
    };
    for (const auto& c : starts)
        EXPECT_EQ(At(c.element, c.offset)->IsAtWordStart(), c.atStart)
            << Str(TextElement::GetText(c.element)) << " " << c.offset;
}

TEST(TextPointer, TextToAnotherPosition)
{
    Document doc { "ab", "cd", "ef" };
    Paragraph* p1 = doc.paragraphs[0];
    Paragraph* p2 = doc.paragraphs[1];
    MixedParagraph m;
    Add(m.paragraph.get(), new ImageElement);
    Ref<ListItem> item(new ListItem);
    Add(item.get(), new ::Run("zz"));

    const struct {
        Ref<TextPointer> from, to;
        const char* text;
    } cases[] = {
        { At(p1, 1), At(p2, 1), "b\r\nc" },
        { At(p1, 0), Ref<TextPointer>(), "ab" }, // without an end: to the end of the element
        { At(p1, 1), At(doc.paragraphs[2], 1), "b\r\ncd\r\ne" },
        { At(p2, 1), At(p1, 1), "d\r\nef" }, // an end never met: to the end of the document
        { At(p2, 2), At(p2, 2), "" },
        { At(m.paragraph.get(), 0), At(m.paragraph.get(), 6), "ab\r\ncd " },
        { At(m.paragraph.get(), 3), At(m.paragraph.get(), 5), "cd" }, // the break lies before
        { At(m.paragraph.get(), 1), At(m.paragraph.get(), 3), "b\r\n" },
        { At(item.get(), 0), Ref<TextPointer>(), "" }, // a list item is no place to start from
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(c.from->GetTextTo(c.to.get())), c.text) << c.text;
}

TEST(TextPointer, KeepsItsElementAndTheLengthCacheAlive)
{
    Ref<TextPointer> pointer;
    Paragraph* kept = nullptr;
    {
        Document doc { "abc", "de" };
        kept = doc.paragraphs[1];
        pointer = At(kept, TextPointer::kEnd);
        EXPECT_EQ(pointer->GetElementLength(), 2);
    }
    // The tree is gone; the pointer and the cache still hold the paragraph.
    EXPECT_EQ(pointer->GetElement(), kept);
    EXPECT_EQ(pointer->GetOffset(), 2);
    EXPECT_EQ(Str(pointer->GetTextTo(nullptr)), "");
    EXPECT_FALSE(pointer->GetNextContextPosition(kForward));
    pointer.Reset();
    EXPECT_EQ(TextPointer::CountPositions(kept), 2); // alive through the cache alone
    TextPointer::ClearLengthCache();

    // An edit by any road is seen once the edit count moved.
    Document doc { "abc" };
    Paragraph* paragraph = doc.paragraphs[0];
    EXPECT_EQ(At(paragraph, 0)->GetElementLength(), 3);
    Property longer("abcdef");
    static_cast<Element*>(paragraph->GetChildren()->Item(0))->SetValue("Text", &longer);
    TextPointer::NoteTextEdited();
    EXPECT_EQ(At(paragraph, 0)->GetElementLength(), 6);
    EXPECT_EQ(At(paragraph, TextPointer::kEnd)->GetOffset(), 6);
    TextPointer::ClearLengthCache();
    EXPECT_EQ(GetTextPointerType()->GetName(), "TextPointer");
    EXPECT_EQ(N::PropertyType::CreateByName("TextPointer"), nullptr);
}

TEST(TextRange, HoldsTwoPositions)
{
    Document doc { "abcd", "efgh" };
    Paragraph* p1 = doc.paragraphs[0];
    Paragraph* p2 = doc.paragraphs[1];
    Ref<TextRange> range(new TextRange);
    EXPECT_TRUE(range->IsEmpty());
    EXPECT_TRUE(TextRange::IsEmpty(nullptr));
    EXPECT_FALSE(range->Contains(At(p1, 0).get()));
    EXPECT_EQ(Str(range->GetText()), "");

    Ref<TextPointer> start = At(p1, 1);
    EXPECT_TRUE(range->SetStart(start.get()));
    EXPECT_FALSE(range->SetStart(start.get()));
    EXPECT_TRUE(range->SetEnd(start.get()));
    EXPECT_TRUE(range->IsEmpty()); // one pointer object at both ends
    EXPECT_FALSE(range->Contains(start.get()));
    Ref<TextPointer> sameSpot = At(p1, 1);
    EXPECT_TRUE(range->SetEnd(sameSpot.get()));
    EXPECT_FALSE(range->IsEmpty());
    EXPECT_FALSE(range->Contains(start.get()));

    // Within one paragraph.
    range->SetEnd(At(p1, 3).get());
    EXPECT_EQ(Str(range->GetText()), "bc");
    const struct {
        Ref<TextPointer> position;
        bool inside;
    } within[] = {
        { At(p1, 0), false }, { At(p1, 1), true }, { At(p1, 2, kBackward), true }, { At(p1, 3), false },
        { At(p2, 2), false }, { At(doc.root.get(), 0), false }, { Ref<TextPointer>(), false },
    };
    for (const auto& c : within)
        EXPECT_EQ(range->Contains(c.position.get()), c.inside) << (c.position ? c.position->GetOffset() : -1);

    // Across paragraphs, positions compare by element order.
    range->SetEnd(At(p2, 2).get());
    EXPECT_EQ(Str(range->GetText()), "bcd\r\nef");
    EXPECT_TRUE(range->Contains(At(p1, 3).get()));
    EXPECT_TRUE(range->Contains(At(p2, 1).get()));
    EXPECT_FALSE(range->Contains(At(p2, 3).get()));
    EXPECT_FALSE(range->Contains(At(p2, 2).get()));
    EXPECT_TRUE(TextRange::Contains(range.get(), At(p2, 0).get()));
    EXPECT_FALSE(TextRange::Contains(nullptr, At(p2, 0).get()));
    range->SetStart(nullptr);
    EXPECT_TRUE(range->IsEmpty());
    EXPECT_EQ(N::PropertyType::CreateByName("TextRange"), nullptr);
    EXPECT_NE(N::PropertyType::FindType("TextRange"), nullptr);
}
