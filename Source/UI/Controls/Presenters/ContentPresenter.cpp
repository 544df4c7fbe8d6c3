#include "UI/Controls/Presenters/ContentPresenter.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Templates/TemplateBinding.h"

#include <utility>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

class ContentPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    ContentPresenterTypeImpl()
        : FrameworkElementTypeImpl(UString("ContentPresenter"), GetFrameworkElementType())
    {
    }
    Property* CreateInstance() const override { return new ContentPresenter; }
};

QS_NAME(ContentName, "Content")
QS_NAME(ContentSourceName, "ContentSource")
QS_NAME(ContentPropertyName, "ContentProperty")
QS_NAME(TextBlockName, "TextBlock")
QS_NAME(TextName, "Text")
QS_NAME(InlinesName, "Inlines")
QS_NAME(OpacityName, "Opacity")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(HorizontalContentAlignmentName, "HorizontalContentAlignment")
QS_NAME(VerticalContentAlignmentName, "VerticalContentAlignment")

N::PropertyChangedCallback Callback(void (ContentPresenter::*member)(const N::PropertyChangeRecord*))
{
    return static_cast<N::PropertyChangedCallback>(member);
}

void DeclareProperties()
{
    N::PropertyType* type = GetContentPresenterType();
    const Property content("Content");
    new N::PropertyDescriptor(type, "DefaultProperty", &content);
    new N::PropertyDescriptor(type, "Content", N::GetNullType(),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsMeasure, Callback(&ContentPresenter::OnContentChanged)));
    new N::PropertyDescriptor(type, "ContentSource", &content,
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsMeasure, Callback(&ContentPresenter::OnContentSourceChanged)));
    new N::PropertyDescriptor(type, "DataContext", static_cast<const Property*>(nullptr),
        new FrameworkPropertyMetadata(
            FrameworkPropertyMetadata::kAffectsMeasure, Callback(&ContentPresenter::OnDataContextChanged)));
    new N::PropertyDescriptor(type, "TextWrapping", GetTextWrappingType()->Find("NoWrap"));
}

// No content: nothing, the Null value or the Null type object (the unset "Content").
bool IsNothing(const Property* value)
{
    return !value || value == N::GetNullType() || value->GetType() == N::GetNullType();
}

bool IsTextBlock(const N::Element* element)
{
    return element && N::PropertyType::IsKindOfName(element->GetType(), "TextBlock");
}

// The templated parent of the element, else of its nearest visual ancestor that has one.
N::Element* FindTemplatedParent(const Visual* visual)
{
    for (; visual; visual = visual->GetVisualParent())
        if (auto* framework = dynamic_cast<const FrameworkElement*>(visual))
            if (N::Element* parent = framework->GetTemplatedParent())
                return parent;
    return nullptr;
}

} // namespace

ContentPresenter::ContentPresenter(const N::PropertyType* type)
    : FrameworkElement(type ? type : GetContentPresenterType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

ContentPresenter::~ContentPresenter() { SetChild(nullptr); }

UIElement* ContentPresenter::GetPresentedElement() const
{
    return m_child && m_child->GetVisualParent() == this ? m_child : nullptr;
}

UIElement* ContentPresenter::GetSingleVisualChild() const { return GetPresentedElement(); }

void ContentPresenter::SetChild(UIElement* child)
{
    if (child)
        child->AddRef();
    if (UIElement* old = std::exchange(m_child, child)) {
        if (old->GetVisualParent() == this)
            Visual::SetVisualParent(old, nullptr);
        old->Release();
    }
}

UIElement* ContentPresenter::EnsureChild()
{
    if (m_child)
        return m_child;
    SetFlag(this, kFlagNew, false);
    Property* content = GetValue(ContentName());
    if (content && content != N::GetNullType()) {
        NotifyPropertyChanged(ContentName(), content, nullptr);
        return m_child;
    }

    UString source = Property::ToString(GetValue(ContentSourceName()));
    N::Element* parent = FindTemplatedParent(this);
    if (parent && source == ContentName()) {
        const UString named = Property::ToString(parent->GetValue(ContentPropertyName()));
        if (!named.IsEmpty())
            source = named;
    }
    // A binding made by an earlier measure that still reads nothing is kept.
    if (auto* bound = dynamic_cast<TemplateBindingExpression*>(GetLocalValue(nullptr, ContentName())))
        if (bound->GetTarget() == this && bound->GetTemplatedParent() == parent && bound->GetSourceName() == source)
            return m_child;
    Ref<TemplateBindingExpression> binding(new TemplateBindingExpression(source, parent));
    Ref<ContentPresenter> keep = Ref<ContentPresenter>::Share(this);
    SetValue(ContentName(), binding.get());
    binding->Attach(this, ContentName());
    return m_child;
}

void ContentPresenter::OnContentChanged(const N::PropertyChangeRecord* change)
{
    if (GetStateFlags() & kFlagNew)
        return;
    Property* value = change->newValue;
    if (auto* element = dynamic_cast<UIElement*>(value))
        ShowElement(element);
    else
        ShowText(value);
}

void ContentPresenter::ShowElement(UIElement* element)
{
    // The content property holds its own reference, so the same element reported again survives
    // being released here and taken back.
    Ref<UIElement> keep = Ref<UIElement>::Share(element);
    SetChild(nullptr);
    SetChild(element);
    m_textChild = IsTextBlock(element);
    Visual::SetVisualParent(element, this);
    if (!element->GetValue(HorizontalAlignmentName()))
        element->SetValue(HorizontalAlignmentName(), GetValue(HorizontalContentAlignmentName()));
    if (!element->GetValue(VerticalAlignmentName()))
        element->SetValue(VerticalAlignmentName(), GetValue(VerticalContentAlignmentName()));
    SetFlag(this, kFlagMeasureInvalid, true);
}

void ContentPresenter::ShowText(Property* value)
{
    // With no content at all there is nothing to show, and no text block keeps an old text.
    if (IsNothing(value)) {
        SetChild(nullptr);
        m_textChild = false;
        SetFlag(this, kFlagMeasureInvalid, true);
        return;
    }
    m_textChild = true;
    Ref<UIElement> block;
    if (IsTextBlock(m_child)) {
        block = Ref<UIElement>::Share(m_child);
    } else {
        SetChild(nullptr);
        block.Reset(N::TakeAs<UIElement>(N::PropertyType::CreateByName(TextBlockName())));
        if (!block) {
            m_textChild = false;
            return;
        }
    }

    Ref<Property> shown = Ref<Property>::Share(value);
    bool empty = false;
    if (auto* items = dynamic_cast<N::Collection*>(value); items && items->GetCount() > 0) {
        shown = Ref<Property>::Share(items->Item(0));
        empty = !shown;
    }
    if (!empty) {
        // Text and inlines replace each other, so a reused block never shows what came before.
        if (N::PropertyType::IsKindOf(shown->GetType(), GetTextElementType())) {
            Ref<N::Collection> inlines(new N::Collection(N::GetCollectionType()));
            inlines->Add(shown.get());
            block->SetValue(TextName(), N::GetNull());
            block->SetValue(InlinesName(), inlines.get());
        } else if (!IsNothing(shown.get())) {
            block->SetValue(InlinesName(), N::GetNull());
            block->SetValue(TextName(), shown.get());
        }
    }
    block->SetValue(HorizontalAlignmentName(), GetValue(HorizontalContentAlignmentName()));
    block->SetValue(VerticalAlignmentName(), GetValue(VerticalContentAlignmentName()));
    if (block.get() != m_child)
        SetChild(block.get());
    Visual::SetVisualParent(block.get(), this);
}

void ContentPresenter::OnContentSourceChanged(const N::PropertyChangeRecord*) { SetChild(nullptr); }

void ContentPresenter::OnDataContextChanged(const N::PropertyChangeRecord*) { SetChild(nullptr); }

Size ContentPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    UIElement* child = EnsureChild();
    if (!child)
        return Size(4, 4);
    Ref<UIElement> keep = Ref<UIElement>::Share(child);
    Visual::SetVisualParent(child, this);
    // An inherited value that changed here reaches the whole subtree; a request that only
    // climbed from a descendant leaves the unchanged children their stored sizes.
    const bool reuse = incremental && !m_textChild && !(GetStateFlags() & kFlagOwnLayoutPending);
    return child->MeasureCore(gc, available, reuse);
}

Size ContentPresenter::ArrangeOverride(const HRect& rect)
{
    if (m_child)
        m_child->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void ContentPresenter::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (Property* opacity = GetValue(OpacityName()); opacity && Property::ToDouble(opacity) == 0.0)
        return;
    FrameworkElement::OnRender(gc, clip);
    if (UIElement* child = GetPresentedElement())
        child->Render(gc, clip);
}

N::PropertyType* GetContentPresenterType()
{
    static N::PropertyType* type = new ContentPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetContentPresenterType(), true);
}
