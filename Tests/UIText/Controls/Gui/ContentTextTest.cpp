// The content presenter with the real text block: content that is not an element is shown
// through one TextBlock, made by name and reused.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Text/TextElement.h"
#include "UI/Controls/Content/ContentControl.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string Text(const N::Element* element, const char* name)
{
    // The characters are copied into the returned std::string within this statement, so the result
    // does not depend on how long the string from ToString lives.
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

// Goes through MeasureCore, the layout's entry, rather than MeasureOverride, which some tests
// below call directly for the size it returns. There is no graphics context.
void Measure(UIElement* element) { element->MeasureCore(nullptr, Size(300, 200), false); }

// Null both when there is no child and when the child is another kind of element, so one check of
// the result covers both.
TextBlock* ChildBlock(const ContentPresenter* presenter) { return dynamic_cast<TextBlock*>(presenter->GetChild()); }

} // namespace

TEST(TextBlock, IsFoundByNameAndMeasuresItsLine)
{
    Ref<TextBlock> block(N::TakeAs<TextBlock>(N::PropertyType::CreateByName(UString("TextBlock"))));
    ASSERT_TRUE(block);
    EXPECT_EQ(Text(block.get(), "FontFamily"), "HelveticaNeue");
    // The temporary Ref lets go at the end of the statement; from then on the value lives only
    // through what SetValue kept.
    block->SetValue(UString("Text"), Ref<Property>(new Property("Wide text")).get());
    const Size wide = block->MeasureOverride(nullptr, Size(300, 200), false);
    block->SetValue(UString("Text"), Ref<Property>(new Property("W")).get());
    const Size narrow = block->MeasureOverride(nullptr, Size(300, 200), false);
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_GT(narrow.height, 0);
    // Both texts fit on one line within 300, so the height does not depend on the letters; a
    // wrapped "Wide text" would break this.
    EXPECT_EQ(wide.height, narrow.height);
}

TEST(ContentPresenterText, TextAndNumbersShareOneTextBlock)
{
    Ref<ContentControl> control(new ContentControl);
    control->SetValue(UString("Content"), Ref<Property>(new Property("Hello")).get());
    // The template root is read only after this measure, and here it is the presenter itself.
    Measure(control.get());
    auto* presenter = dynamic_cast<ContentPresenter*>(control->GetTemplateRoot());
    ASSERT_TRUE(presenter);
    TextBlock* block = ChildBlock(presenter);
    ASSERT_TRUE(block);
    EXPECT_TRUE(presenter->IsTextChild());
    EXPECT_EQ(Text(block, "Text"), "Hello");
    // The block is aligned by the presenter's content alignment, while the presenter's own
    // alignment stays Left and Top.
    EXPECT_EQ(Text(block, "HorizontalAlignment"), Text(presenter, "HorizontalContentAlignment"));
    EXPECT_EQ(Text(block, "VerticalAlignment"), Text(presenter, "VerticalContentAlignment"));
    EXPECT_EQ(Text(presenter, "HorizontalAlignment"), "Left");
    EXPECT_EQ(Text(presenter, "VerticalAlignment"), "Top");

    // No measure follows, so the presenter must update its child while the value is being set. The
    // same pointer proves reuse, and 42.0 reads "42", without decimals.
    control->SetValue(UString("Content"), Ref<Property>(new Property(42.0)).get());
    EXPECT_EQ(ChildBlock(presenter), block);
    EXPECT_EQ(Text(block, "Text"), "42");

    // An element takes its place; text afterwards releases the element for a new text block.
    Ref<N::WeakReference> gone;
    {
        // The scope ends the test's own hold on the border. The weak reference can then read null
        // only if control and presenter have both let go of it.
        Ref<Border> border(new Border);
        gone.Reset(N::WeakReference::GetWeakReference(border.get()));
        control->SetValue(UString("Content"), border.get());
        EXPECT_EQ(presenter->GetChild(), border.get());
        EXPECT_FALSE(presenter->IsTextChild());
    }
    control->SetValue(UString("Content"), Ref<Property>(new Property("again")).get());
    EXPECT_EQ(gone->Get(), nullptr);
    ASSERT_TRUE(ChildBlock(presenter));
    EXPECT_EQ(Text(ChildBlock(presenter), "Text"), "again");

    // No content at all: no child, and the empty presenter's size.
    control->SetValue(UString("Content"), N::GetNull());
    EXPECT_EQ(presenter->GetChild(), nullptr);
    EXPECT_EQ(presenter->MeasureOverride(nullptr, Size(300, 200), false).width, 4);
}

TEST(ContentPresenterText, CollectionsAndTextElements)
{
    Ref<ContentPresenter> presenter(new ContentPresenter);
    Measure(presenter.get());

    Ref<N::Collection> two(new N::Collection);
    // Of several items only the first is shown: "first" is the whole text, and "second" appears
    // nowhere in it.
    two->Add(Ref<Property>(new Property("first")).get());
    two->Add(Ref<Property>(new Property("second")).get());
    presenter->SetValue(UString("Content"), two.get());
    ASSERT_TRUE(ChildBlock(presenter.get()));
    EXPECT_EQ(Text(ChildBlock(presenter.get()), "Text"), "first");

    // A run becomes the single inline, and the text is gone.
    Ref<::Run> run(new ::Run(UString("running")));
    presenter->SetValue(UString("Content"), run.get());
    TextBlock* block = ChildBlock(presenter.get());
    ASSERT_TRUE(block);
    auto* inlines = dynamic_cast<N::Collection*>(block->GetValue(UString("Inlines")));
    ASSERT_TRUE(inlines);
    ASSERT_EQ(inlines->GetCount(), 1u);
    EXPECT_EQ(inlines->Item(0), run.get());
    EXPECT_EQ(std::string(block->GetShownText().c_str()), "running");
    // Asks for the local value, since GetValue could also answer with a default.
    EXPECT_EQ(block->GetLocalValue(nullptr, UString("Text")), nullptr);

    // An empty collection is handed to "Text" as it is; the inlines go.
    Ref<N::Collection> empty(new N::Collection);
    presenter->SetValue(UString("Content"), empty.get());
    EXPECT_EQ(ChildBlock(presenter.get()), block);
    EXPECT_EQ(block->GetLocalValue(nullptr, UString("Inlines")), nullptr);
    EXPECT_EQ(std::string(block->GetShownText().c_str()).find("running"), std::string::npos);

    // A text block given as content is the child itself and counts as a text child.
    Ref<TextBlock> own(new TextBlock);
    presenter->SetValue(UString("Content"), own.get());
    EXPECT_EQ(presenter->GetChild(), own.get());
    EXPECT_TRUE(presenter->IsTextChild());
}
