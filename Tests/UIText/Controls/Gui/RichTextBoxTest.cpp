// The rich text box as the transcript editor drives it: a flow document with one text block per
// paragraph in the box's own children, replaced and cleared through the box; the stack that lays
// those children out; a selection over several paragraphs drawn by each block for its part.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include "TextPixels.h"

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// A document of paragraphs of one run each, and a box showing it as the transcript editor does:
// one wrapping text block per paragraph, on a pointer at its start.
struct Shown {
    Ref<RichTextBox> box { new RichTextBox };
    Ref<FlowDocument> document { new FlowDocument };
    std::vector<TextBlock*> blocks;

    explicit Shown(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            auto* paragraph = new ::Paragraph;
            paragraph->AddChild(new ::Run(UString(text)));
            paragraph->SetValue(UString("FontFamily"), Ref<Property>(new Property("DejaVu Sans")).get());
            paragraph->SetValue(UString("FontSize"), Ref<Property>(new Property(14.0)).get());
            document->AddChild(paragraph);
        }
        FrameworkContentElement::UpdateChildParents(document.get());
        box->SetDocument(document.get());
        for (size_t i = 0; i < Paragraphs()->GetCount(); ++i) {
            Ref<TextBlock> block(new TextBlock(Pointer(i, 0).get(), nullptr));
            block->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find("Wrap"));
            box->GetChildren(true)->Add(block.get());
            blocks.push_back(block.get());
        }
    }
    N::Collection* Paragraphs() const { return document->GetChildren(false); }
    N::Element* Paragraph(size_t i) const { return dynamic_cast<N::Element*>(Paragraphs()->Item(i)); }
    Ref<TextPointer> Pointer(size_t paragraph, int32_t offset) const
    {
        return box->GetContainer()->CreatePointer(Paragraph(paragraph), offset);
    }
};

size_t Count(N::Collection* collection) { return collection ? collection->GetCount() : 0; }

bool IsFill(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 211 && image.GetGreen(x, y) == 229 && image.GetBlue(x, y) == 255;
}

} // namespace

TEST(RichTextBox, IsMadeByNameWithItsProperties)
{
    Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName("RichTextBox")));
    auto* box = dynamic_cast<RichTextBox*>(made.get());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(N::PropertyType::IsKindOf(box->GetType(), GetTextBoxBaseType()));
    EXPECT_FALSE(Property::ToBool(box->GetValue(UString("IsFocused"))));
    EXPECT_FALSE(Property::ToBool(box->GetValue(UString("IsReadOnly"))));
    EXPECT_EQ(box->GetValue(UString("KeyboardNavigation.TabNavigation")),
        KeyboardNavigationMode::Get(KeyboardNavigationMode::kOnce));
    EXPECT_EQ(box->GetDocument(), nullptr);
    EXPECT_EQ(box->GetSelection(), nullptr);
}

TEST(RichTextBox, ClearWithoutADocumentChangesNothing)
{
    Ref<RichTextBox> box(new RichTextBox);
    box->GetChildren(true)->Add(Ref<TextBlock>(new TextBlock).get());
    EXPECT_FALSE(box->Clear());
    EXPECT_EQ(Count(box->GetChildren(false)), 1u);
    EXPECT_EQ(box->GetDocument(), nullptr);
    EXPECT_EQ(box->GetContainer(), nullptr);
}

TEST(RichTextBox, ClearEmptiesBoxAndDocumentAndDropsTheContainersEnds)
{
    Shown shown { "one", "two" };
    TextContainer* container = shown.box->GetContainer();
    ASSERT_EQ(container, shown.document->GetTextContainer());
    shown.box->GetSelection()->Select(shown.Pointer(0, 1).get(), shown.Pointer(1, 2).get());
    Ref<TextPointer> start = Ref<TextPointer>::Share(container->GetStart());
    ASSERT_EQ(start->GetElement(), shown.document.get());
    ASSERT_NE(container->GetEnd(), nullptr);

    EXPECT_TRUE(shown.box->Clear());
    EXPECT_EQ(Count(shown.box->GetChildren(false)), 0u);
    EXPECT_EQ(Count(shown.Paragraphs()), 0u);
    // The document stays attached, with the same container.
    EXPECT_EQ(shown.box->GetDocument(), shown.document.get());
    EXPECT_EQ(shown.box->GetContainer(), container);
    // The container let go of its start: only this test holds the old one; asked again, it makes
    // a new one.
    EXPECT_EQ(start->GetCount(), 1u);
    EXPECT_NE(container->GetStart(), start.get());
    // A second clear still has a document to clear.
    EXPECT_TRUE(shown.box->Clear());
}

TEST(RichTextBox, SetDocumentKeepsTheSameOneAndReplacesAnother)
{
    Shown shown { "one", "two" };
    N::Collection* children = shown.box->GetChildren(false);
    shown.box->SetDocument(shown.document.get());
    EXPECT_EQ(Count(children), 2u);

    Ref<N::WeakReference> old(N::WeakReference::GetWeakReference(shown.document.get()));
    Ref<FlowDocument> other(new FlowDocument);
    shown.box->SetDocument(other.get());
    EXPECT_EQ(Count(children), 0u);
    EXPECT_EQ(shown.box->GetDocument(), other.get());
    EXPECT_EQ(shown.box->GetContainer(), other->GetTextContainer());
    EXPECT_EQ(shown.box->GetSelection(), other->GetTextContainer()->GetSelection());
    // The box no longer holds the old document.
    shown.blocks.clear();
    shown.document = Ref<FlowDocument>();
    EXPECT_EQ(old->Get(), nullptr);

    shown.box->SetDocument(nullptr);
    EXPECT_EQ(shown.box->GetDocument(), nullptr);
    EXPECT_EQ(shown.box->GetSelection(), nullptr);
}

TEST(RichTextBox, TheFirstMeasureStacksTheBoxsOwnChildren)
{
    Shown shown { "first paragraph", "second paragraph, long enough to wrap in a narrow box of text" };
    TextPixels::Draw(shown.box.get(), 400, 200);
    auto* stack = dynamic_cast<StackPanel*>(shown.box->GetTemplateRoot());
    ASSERT_NE(stack, nullptr);
    // One collection, shared: what the owner adds later is laid out by the stack.
    EXPECT_EQ(stack->GetChildren(false), shown.box->GetChildren(false));
    EXPECT_EQ(stack->GetValue(UString("HorizontalAlignment")), GetHorizontalAlignmentType()->Find("Stretch"));
    EXPECT_EQ(stack->GetValue(UString("VerticalAlignment")), GetVerticalAlignmentType()->Find("Stretch"));
    EXPECT_EQ(stack->GetRenderSize().width, 400);
    EXPECT_EQ(shown.blocks[1]->GetLineCount(), 1u);
    EXPECT_EQ(shown.blocks[1]->GetOffsetY(), shown.blocks[0]->GetRenderSize().height);

    // Narrower, the second block wraps; a block added now lands below the others.
    Ref<TextBlock> added(new TextBlock);
    added->SetValue(UString("Text"), Ref<Property>(new Property("added")).get());
    shown.box->GetChildren(false)->Add(added.get());
    TextPixels::Draw(shown.box.get(), 200, 200);
    EXPECT_EQ(shown.box->GetTemplateRoot(), stack);
    EXPECT_GT(shown.blocks[1]->GetLineCount(), 1u);
    EXPECT_EQ(added->GetOffsetY(), shown.blocks[1]->GetOffsetY() + shown.blocks[1]->GetRenderSize().height);
}

TEST(RichTextBox, TextIsRememberedAndMeasuredAgain)
{
    Shown shown { "one" };
    TextPixels::Draw(shown.box.get(), 200, 100);
    ASSERT_FALSE(shown.box->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    shown.box->SetValue(UString("Text"), Ref<Property>(new Property("remembered")).get());
    EXPECT_EQ(shown.box->GetText(), "remembered");
    EXPECT_TRUE(shown.box->GetStateFlags() & UIElement::kFlagMeasureInvalid);
}

TEST(RichTextBox, ASelectionOverSeveralBlocksIsDrawnByEachForItsPart)
{
    // Rows of 20 units; each paragraph one short line.
    struct Case {
        size_t fromParagraph;
        int32_t fromOffset;
        size_t toParagraph;
        int32_t toOffset;
        bool fill[3]; // a point in the middle of each block's line
    };
    const Case cases[] = {
        { 0, 0, 2, 12, { true, true, true } },
        { 1, 0, 1, 12, { false, true, false } },
        { 0, 0, 1, 0, { true, false, false } },
        { 1, 0, 2, 12, { false, true, true } },
        { 2, 0, 2, 1, { false, false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromParagraph) + ":" + std::to_string(c.fromOffset) + ".."
            + std::to_string(c.toParagraph) + ":" + std::to_string(c.toOffset));
        Shown shown { "aaaaaaaaaaaa", "bbbbbbbbbbbb", "cccccccccccc" };
        shown.box->GetSelection()->Select(
            shown.Pointer(c.fromParagraph, c.fromOffset).get(), shown.Pointer(c.toParagraph, c.toOffset).get());
        const wxImage image = TextPixels::Draw(shown.box.get(), 300, 100);
        for (size_t i = 0; i < 3; ++i) {
            const TextBlock* block = shown.blocks[i];
            const int x = int(block->GetLine(0)->GetWidth() / 2);
            // Just below the top of the line, above the glyphs.
            const int y = int(block->GetOffsetY()) + 1;
            EXPECT_EQ(IsFill(image, x, y), c.fill[i]) << "block " << i;
        }
    }
}
