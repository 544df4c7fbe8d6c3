#include "UI/Controls/Presenters/ContentPresenter.h"

using N::Property;

namespace {

class ContentPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    ContentPresenterTypeImpl()
        : FrameworkElementTypeImpl(UString("ContentPresenter"), GetFrameworkElementType())
    {
    }
    Property* CreateInstance() const override { return new ContentPresenter; }
};

const UString& ContentName()
{
    static const UString* name = new UString("Content");
    return *name;
}

const UString& ChildName()
{
    static const UString* name = new UString("Child");
    return *name;
}

} // namespace

ContentPresenter::ContentPresenter(const N::PropertyType* type)
    : FrameworkElement(type ? type : GetContentPresenterType())
{
}

ContentPresenter::~ContentPresenter()
{
    if (UIElement* child = GetPresentedElement())
        Visual::SetVisualParent(child, nullptr);
}

UIElement* ContentPresenter::GetPresentedElement() const
{
    auto* child = dynamic_cast<UIElement*>(GetLocalValue(nullptr, ChildName()));
    return child && child->GetVisualParent() == this ? child : nullptr;
}

Size ContentPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    auto* content = dynamic_cast<UIElement*>(GetValue(ContentName()));
    auto* previous = dynamic_cast<UIElement*>(GetLocalValue(nullptr, ChildName()));
    if (previous != content) {
        if (previous && previous->GetVisualParent() == this)
            Visual::SetVisualParent(previous, nullptr);
        SetValue(ChildName(), content ? static_cast<const Property*>(content) : N::GetNull());
    }
    if (!content)
        return Size(4, 4);
    Visual::SetVisualParent(content, this);
    return content->MeasureCore(gc, available, incremental);
}

Size ContentPresenter::ArrangeOverride(const HRect& rect)
{
    if (UIElement* child = GetPresentedElement())
        child->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void ContentPresenter::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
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
