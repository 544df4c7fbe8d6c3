#include "UI/Text/Selection/Highlights.h"

#include "ObjectModel/Text/TextElement.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Document/TextRange.h"
#include "UI/Text/Selection/HighlightLayer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"

#include <gtest/gtest.h>

#include <vector>

using N::Element;
using N::Property;
using N::Ref;

namespace {

constexpr LogicalDirection kForward = LogicalDirection::Forward;

Ref<TextPointer> At(Element* element, int32_t offset)
{
    return Ref<TextPointer>(new TextPointer(nullptr, element, offset, kForward));
}

// A section of paragraphs, each holding one run.
struct Document {
    explicit Document(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            auto* paragraph = new Paragraph;
            paragraph->AddChild(new ::Run(text));
            root->AddChild(paragraph);
            paragraphs.push_back(paragraph);
        }
    }
    Ref<Section> root { new Section };
    std::vector<Paragraph*> paragraphs;
};

// A layer over a plain range that paints nothing: boundaries only.
class MarkLayer : public HighlightLayer {
public:
    explicit MarkLayer(TextRange* range) : HighlightLayer(range, nullptr) { }
    TextDecoration* GetBrush(const TextPointer*, wxGraphicsContext*) override { return nullptr; }
};

Ref<TextRange> Range(Element* a, int32_t from, Element* b, int32_t to)
{
    Ref<TextRange> range(new TextRange);
    range->SetStart(At(a, from).get());
    range->SetEnd(At(b, to).get());
    return range;
}

struct Counter {
    void OnChanged(Element*, Property*) { ++calls; }
    int calls = 0;
};

// The offset of a boundary in `element`, -1 for none, -2 for one in another element.
int OffsetIn(const TextPointer* boundary, const Element* element)
{
    if (!boundary)
        return -1;
    return boundary->GetElement() == element ? boundary->GetOffset() : -2;
}

} // namespace

TEST(Highlights, BoundariesOfASelection)
{
    Document doc { "abcdefgh", "ijkl" };
    Paragraph* p1 = doc.paragraphs[0];
    Paragraph* p2 = doc.paragraphs[1];
    Ref<Highlights> highlights(new Highlights);
    Ref<TextSelection> selection(new TextSelection);
    highlights->SetSelection(selection.get());
    highlights->SetSelection(selection.get());
    ASSERT_EQ(highlights->GetLayers()->GetCount(), 1u); // replaced, not added
    EXPECT_NE(dynamic_cast<TextSelectionHighlightLayer*>(highlights->GetLayers()->Item(0)), nullptr);
    highlights->SetSelection(nullptr);
    EXPECT_EQ(highlights->GetLayers()->GetCount(), 1u);

    Counter changes;
    highlights->Changed.Add(N::EventHandler(&changes, &Counter::OnChanged));

    // An empty selection gives no boundary, and moving it tells nobody.
    selection->Select(At(p1, 1).get());
    selection->Select(At(p1, 4).get());
    EXPECT_EQ(changes.calls, 0);
    EXPECT_EQ(highlights->GetNextChangePosition(At(p1, 0).get()), nullptr);

    selection->Select(At(p1, 2).get(), At(p1, 5).get());
    EXPECT_EQ(changes.calls, 1);
    const struct {
        int32_t from;
        int boundary;
    } within[] = { { 0, 2 }, { 2, 5 }, { 3, 5 }, { 5, -1 }, { 7, -1 }, { 1, 2 } };
    for (const auto& c : within)
        EXPECT_EQ(OffsetIn(highlights->GetNextChangePosition(At(p1, c.from).get()), p1), c.boundary) << c.from;
    // A selection within one element has no boundary in another.
    EXPECT_EQ(highlights->GetNextChangePosition(At(p2, 0).get()), nullptr);

    // Across two paragraphs: the start from before it, the end (in the second) from after it.
    selection->Select(At(p1, 3).get(), At(p2, 1).get());
    EXPECT_EQ(changes.calls, 2);
    EXPECT_EQ(OffsetIn(highlights->GetNextChangePosition(At(p1, 0).get()), p1), 3);
    EXPECT_EQ(OffsetIn(highlights->GetNextChangePosition(At(p1, 4).get()), p2), 1);
    EXPECT_EQ(highlights->GetNextChangePosition(At(p2, 1).get()), nullptr);

    // Collapsing tells once, then no more.
    selection->Select(At(p2, 2).get());
    selection->Select(At(p2, 3).get());
    EXPECT_EQ(changes.calls, 3);
    highlights->Changed.Remove(N::EventHandler(&changes));
}

TEST(Highlights, CachedBoundariesAnswerAsFreshQueriesDo)
{
    Document doc { "The quick brown fox jumps over the lazy dog", "tail" };
    Paragraph* p = doc.paragraphs[0];
    Paragraph* tail = doc.paragraphs[1];
    const int32_t length = At(p, TextPointer::kEnd)->GetOffset();

    // Overlapping ranges, one running on into the next paragraph, and an empty one.
    std::vector<Ref<TextRange>> ranges = {
        Range(p, 4, p, 9), Range(p, 6, p, 20), Range(p, 30, tail, 2), Range(p, 25, p, 26),
    };
    Ref<TextRange> empty(new TextRange);
    Ref<TextPointer> spot = At(p, 12);
    empty->SetStart(spot.get());
    empty->SetEnd(spot.get());
    ranges.push_back(empty);

    Ref<Highlights> cached(new Highlights);
    for (const Ref<TextRange>& range : ranges)
        cached->AddLayer(Ref<HighlightLayer>(new MarkLayer(range.get())).get());

    // A fresh object per query answers without any cache.
    auto fresh = [&](int32_t offset) {
        Highlights once;
        for (const Ref<TextRange>& range : ranges)
            once.AddLayer(Ref<HighlightLayer>(new MarkLayer(range.get())).get());
        Ref<TextPointer> at = At(p, offset);
        TextPointer* found = once.GetNextChangePosition(at.get());
        return found ? std::make_pair(found->GetElement(), found->GetOffset()) : std::make_pair<Element*, int32_t>(nullptr, -1);
    };
    std::vector<std::pair<Element*, int32_t>> expected;
    for (int32_t offset = 0; offset <= length; ++offset)
        expected.push_back(fresh(offset));
    EXPECT_EQ(expected[0], std::make_pair(static_cast<Element*>(p), 4));
    EXPECT_EQ(expected[26], std::make_pair(static_cast<Element*>(p), 30));
    EXPECT_EQ(expected[31], std::make_pair(static_cast<Element*>(tail), 2));

    // Sweeps forward through the paragraph, as the line drawing does, past the point where
    // the query counter makes the cache rebuild.
    int mismatches = 0;
    for (int sweep = 0; sweep * (length + 1) < Highlights::kCacheQueries + 3 * (length + 1); ++sweep)
        for (int32_t offset = 0; offset <= length; ++offset) {
            TextPointer* found = cached->GetNextChangePosition(At(p, offset).get());
            const auto got = found ? std::make_pair(found->GetElement(), found->GetOffset())
                                   : std::make_pair<Element*, int32_t>(nullptr, -1);
            if (got != expected[size_t(offset)] && ++mismatches < 5)
                ADD_FAILURE() << "sweep " << sweep << " offset " << offset;
        }
    EXPECT_EQ(mismatches, 0);

    // A layer added or removed is seen at once.
    EXPECT_EQ(OffsetIn(cached->GetNextChangePosition(At(p, 21).get()), p), 25);
    Ref<HighlightLayer> extra(new MarkLayer(Range(p, 22, p, 23).get()));
    cached->AddLayer(extra.get());
    EXPECT_EQ(OffsetIn(cached->GetNextChangePosition(At(p, 21).get()), p), 22);
    EXPECT_EQ(OffsetIn(cached->GetNextChangePosition(At(p, 21).get()), p), 22);
    cached->RemoveLayer(extra.get());
    EXPECT_EQ(OffsetIn(cached->GetNextChangePosition(At(p, 21).get()), p), 25);
}
