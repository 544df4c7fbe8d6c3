#include "UI/Text/Selection/TextSelection.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/CaretElement.h"

#include <gtest/gtest.h>

#include <vector>

using N::Element;
using N::Property;
using N::Ref;

namespace {

constexpr LogicalDirection kForward = LogicalDirection::Forward;
constexpr LogicalDirection kBackward = LogicalDirection::Backward;

Ref<TextPointer> At(Element* element, int32_t offset, LogicalDirection direction = kForward)
{
    return Ref<TextPointer>(new TextPointer(nullptr, element, offset, direction));
}

Ref<Paragraph> MakeParagraph(const char* text)
{
    Ref<Paragraph> paragraph(new Paragraph);
    paragraph->AddChild(new ::Run(text));
    return paragraph;
}

Ref<FrameworkElement> MakeOwner() { return Ref<FrameworkElement>(new FrameworkElement(GetFrameworkElementType())); }

// Records the selection's change calls and its "Selection" notifications.
struct Recorder : N::PropertyListener {
    void OnChanged(Element* sender, Property* argument)
    {
        senders.push_back(sender);
        arguments.push_back(argument);
    }
    void OnPropertyChanged(Element*, const UString& name, Property*) override { names.push_back(name); }
    std::vector<Element*> senders;
    std::vector<Property*> arguments;
    std::vector<UString> names;
};

// Runs the high-priority queue until the selection's caret update is no longer pending; the
// number of passes it took.
int RunCaretUpdates(TextSelection& selection)
{
    int passes = 0;
    while (selection.IsCaretUpdatePending() && passes < 100) {
        Dispatcher::Get()->ProcessHighPriority();
        ++passes;
    }
    return passes;
}

} // namespace

TEST(TextSelection, SelectKeepsTheRangeInOrderAndTellsOnlyOfChanges)
{
    Ref<Paragraph> p = MakeParagraph("abcdef");
    Ref<TextSelection> selection(new TextSelection);
    Recorder recorder;
    selection->Changed.Add(N::EventHandler(&recorder, &Recorder::OnChanged));
    selection->AddListener("Selection", &recorder);

    Ref<TextPointer> five = At(p.get(), 5), two = At(p.get(), 2);
    EXPECT_TRUE(selection->Select(five.get(), two.get()));
    EXPECT_EQ(selection->GetStart(), two.get());
    EXPECT_EQ(selection->GetEnd(), five.get());
    EXPECT_EQ(selection->GetAnchor(), five.get());
    EXPECT_EQ(selection->GetActiveEnd(), two.get());
    ASSERT_EQ(recorder.arguments.size(), 1u);
    EXPECT_EQ(recorder.senders[0], selection.get());
    EXPECT_EQ(recorder.arguments[0], two.get());
    EXPECT_EQ(recorder.names, std::vector<UString> { UString("Selection") });

    // The same places in other pointers and other directions: no change, nobody told.
    EXPECT_FALSE(selection->Select(At(p.get(), 5, kBackward).get(), At(p.get(), 2, kBackward).get()));
    EXPECT_EQ(recorder.arguments.size(), 1u);
    EXPECT_EQ(recorder.names.size(), 1u);

    // Forward order; at one place the start is the active end.
    EXPECT_TRUE(selection->Select(two.get(), five.get()));
    EXPECT_EQ(selection->GetStart(), two.get());
    EXPECT_EQ(selection->GetEnd(), five.get());
    Ref<TextPointer> otherThree = At(p.get(), 3, kBackward), three = At(p.get(), 3);
    EXPECT_TRUE(selection->Select(otherThree.get(), three.get()));
    EXPECT_EQ(selection->GetStart(), three.get());
    EXPECT_EQ(selection->GetEnd(), otherThree.get());
    EXPECT_FALSE(selection->Select(three.get())); // already both at 3
    EXPECT_TRUE(selection->Select(two.get()));
    EXPECT_TRUE(selection->IsEmpty());
    // Without an anchor the start is missing.
    EXPECT_TRUE(selection->Select(nullptr, five.get()));
    EXPECT_EQ(selection->GetStart(), nullptr);
    EXPECT_EQ(selection->GetEnd(), five.get());
    EXPECT_FALSE(selection->Select(nullptr, At(p.get(), 5).get()));

    selection->Clear();
    EXPECT_EQ(selection->GetAnchor(), nullptr);
    EXPECT_EQ(selection->GetActiveEnd(), nullptr);
    EXPECT_EQ(selection->GetStart(), nullptr);
    EXPECT_EQ(selection->GetEnd(), nullptr);
    selection->RemoveListener("Selection", &recorder);
    EXPECT_EQ(N::PropertyType::CreateByName("TextSelection"), nullptr);
    EXPECT_EQ(GetTextSelectionType()->GetBase(), GetTextRangeType());
}

TEST(TextSelection, WordsParagraphsAndExtending)
{
    Ref<Section> root(new Section);
    Paragraph* p = static_cast<Paragraph*>(MakeParagraph("one two").Detach());
    root->AddChild(p);
    Ref<TextSelection> selection(new TextSelection);

    const struct {
        int32_t at;
        int32_t start, end;
    } words[] = { { 4, 4, 7 }, { 5, 4, 7 }, { 1, 0, 4 }, { 0, 0, 4 } };
    for (const auto& c : words) {
        selection->SelectWord(At(p, c.at).get());
        EXPECT_EQ(selection->GetStart()->GetOffset(), c.start) << c.at;
        EXPECT_EQ(selection->GetEnd()->GetOffset(), c.end) << c.at;
    }

    EXPECT_TRUE(selection->SelectParagraph(At(p, 3).get()));
    EXPECT_EQ(selection->GetStart()->GetElement(), p);
    EXPECT_EQ(selection->GetStart()->GetOffset(), 0);
    EXPECT_EQ(selection->GetStart()->GetDirection(), kForward);
    EXPECT_EQ(selection->GetEnd()->GetOffset(), 7);
    EXPECT_EQ(selection->GetEnd()->GetDirection(), kBackward);

    // Extending keeps the anchor; without one it starts at the position.
    selection->Clear();
    EXPECT_TRUE(selection->ExtendTo(At(p, 2).get()));
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_TRUE(selection->ExtendTo(At(p, 6).get()));
    EXPECT_EQ(selection->GetAnchor()->GetOffset(), 2);
    EXPECT_EQ(selection->GetEnd()->GetOffset(), 6);

    // Extending while a caret shows drops the owner and the caret.
    Ref<FrameworkElement> owner = MakeOwner();
    selection->Select(At(p, 1).get());
    selection->SetOwner(owner.get());
    RunCaretUpdates(*selection);
    ASSERT_NE(selection->GetCaret(), nullptr);
    EXPECT_EQ(owner->GetValue("Deco"), selection->GetCaret());
    EXPECT_TRUE(selection->ExtendTo(At(p, 4).get()));
    EXPECT_EQ(selection->GetOwner(), nullptr);
    EXPECT_EQ(selection->GetCaret(), nullptr);
    EXPECT_EQ(owner->GetLocalValue("Deco"), nullptr);
    RunCaretUpdates(*selection);

    // So does extending before the caret's queued update has made it: none is made after.
    selection->Select(At(p, 1).get());
    selection->SetOwner(owner.get());
    ASSERT_TRUE(selection->IsCaretUpdatePending());
    ASSERT_EQ(selection->GetCaret(), nullptr);
    EXPECT_TRUE(selection->ExtendTo(At(p, 4).get()));
    EXPECT_EQ(selection->GetOwner(), nullptr);
    RunCaretUpdates(*selection);
    EXPECT_EQ(selection->GetCaret(), nullptr);
    EXPECT_EQ(owner->GetLocalValue("Deco"), nullptr);
}

TEST(TextSelection, CaretRetriesAreCountedPerSelection)
{
    Ref<Paragraph> p = MakeParagraph("abc");
    Ref<FrameworkElement> firstOwner = MakeOwner(), secondOwner = MakeOwner();
    Ref<TextSelection> first(new TextSelection), second(new TextSelection);
    for (TextSelection* selection : { first.get(), second.get() })
        selection->Select(At(p.get(), 1).get());

    // An owner that is no text block cannot place the caret: it is made hidden and the update
    // is retried nine times, one each high-priority pass.
    first->SetOwner(firstOwner.get());
    EXPECT_TRUE(first->IsCaretUpdatePending());
    EXPECT_EQ(RunCaretUpdates(*first), 1 + TextSelection::kMaxCaretRetries);
    ASSERT_NE(first->GetCaret(), nullptr);
    EXPECT_FALSE(first->GetCaret()->IsShown());
    EXPECT_EQ(first->GetCaret()->GetOwner(), firstOwner.get());
    EXPECT_EQ(first->GetCaretRetries(), 1 + TextSelection::kMaxCaretRetries); // every failure counts
    // Once the retries ran out, a failure is not retried.
    first->ScheduleCaretUpdate();
    EXPECT_EQ(RunCaretUpdates(*first), 1);

    // The second selection's retries are its own.
    second->SetOwner(secondOwner.get());
    EXPECT_EQ(RunCaretUpdates(*second), 1 + TextSelection::kMaxCaretRetries);

    // Without an owner an update succeeds at once, and nothing is scheduled.
    second->SetOwner(nullptr);
    EXPECT_EQ(second->GetCaret(), nullptr);
    EXPECT_TRUE(second->UpdateCaret());
    second->ScheduleCaretUpdate();
    EXPECT_FALSE(second->IsCaretUpdatePending());

    // An owner that goes away is forgotten without touching it.
    first->ClearOwner();
    firstOwner.Reset();
    first->Clear();
    EXPECT_EQ(first->GetCaret(), nullptr);
}

TEST(CaretElement, ScrollsItselfIntoTheViewerHorizontally)
{
    Ref<Element> viewer(N::TakeAs<Element>(N::PropertyType::CreateByName("ScrollViewer")));
    ASSERT_TRUE(viewer);
    auto* viewerVisual = dynamic_cast<Visual*>(viewer.get());
    Ref<FrameworkElement> owner = MakeOwner();
    Visual::SetVisualParent(owner.get(), viewerVisual);

    Ref<CaretElement> caret(new CaretElement(owner.get()));
    EXPECT_EQ(caret->GetScrollViewer(), viewer.get());
    EXPECT_EQ(owner->GetValue("Deco"), caret.get());
    EXPECT_EQ(caret->GetCaretHeight(), 15);
    EXPECT_EQ(caret->GetCaretWidth(), 1);
    EXPECT_TRUE(caret->IsShown());
    EXPECT_EQ(N::PropertyType::CreateByName("CaretElement"), nullptr);

    const struct {
        double offset, viewport, x;
        double scrolled;
    } cases[] = {
        { 100, 200, 5, 0 }, // left of the viewport: to x - 10, not below 0
        { 100, 200, 150, 100 }, // inside: unchanged
        { 100, 200, 105, 95 }, // within the 10-unit margin
        { 50, 100, 179, 80 }, // the right edge 30 beyond the viewport's
        { 0, 100, 99, 0 },
    };
    auto setNumber = [&](const char* name, double value) {
        viewer->SetValue(name, Ref<Property>(new Property(value)).get());
    };
    for (const auto& c : cases) {
        setNumber("HorizontalOffset", c.offset);
        setNumber("ViewportWidth", c.viewport);
        caret->ScrollIntoView(HRect(c.x, 3, 1, 15));
        EXPECT_EQ(Property::ToDouble(viewer->GetValue("HorizontalOffset")), c.scrolled) << c.x;
    }

    // Placing the caret scrolls too; an unchanged place does nothing.
    setNumber("HorizontalOffset", 100);
    caret->SetPosition(true, 5, 0, 15);
    EXPECT_EQ(Property::ToDouble(viewer->GetValue("HorizontalOffset")), 0);
    EXPECT_EQ(caret->GetOffsetX(), 5);
    setNumber("HorizontalOffset", 100);
    caret->SetPosition(true, 5, 0, 15);
    EXPECT_EQ(Property::ToDouble(viewer->GetValue("HorizontalOffset")), 100);
    caret->SetPosition(false, 5, 0, 15);
    EXPECT_FALSE(caret->IsShown());

    // A caret without a viewer changes nothing; detaching clears the owner's adorner.
    Ref<FrameworkElement> lone = MakeOwner();
    Ref<CaretElement> plain(new CaretElement(lone.get()));
    EXPECT_EQ(plain->GetScrollViewer(), nullptr);
    plain->ScrollIntoView(HRect(-50, 0, 1, 15));
    plain->Detach();
    EXPECT_EQ(lone->GetLocalValue("Deco"), nullptr);
    caret->Detach();
    EXPECT_EQ(owner->GetLocalValue("Deco"), nullptr);
    Visual::SetVisualParent(owner.get(), nullptr);
}
