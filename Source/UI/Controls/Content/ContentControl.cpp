#include "UI/Controls/Content/ContentControl.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ControlTemplate.h"
#include "UI/Controls/Templates/TemplateBinding.h"

using N::Property;
using N::Ref;

namespace {

class ContentControlTypeImpl : public ControlTypeImpl {
public:
    ContentControlTypeImpl() : ControlTypeImpl(UString("ContentControl"), GetControlType()) { }
    Property* CreateInstance() const override { return new ContentControl; }
};

class HeaderedContentControlTypeImpl : public ControlTypeImpl {
public:
    HeaderedContentControlTypeImpl() : ControlTypeImpl(UString("HeaderedContentControl"), GetContentControlType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(ContentName, "Content")
QS_NAME(PaddingName, "Padding")
QS_NAME(MarginName, "Margin")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(HorizontalContentAlignmentName, "HorizontalContentAlignment")
QS_NAME(VerticalContentAlignmentName, "VerticalContentAlignment")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(TemplateName, "Template")

void DeclareProperties()
{
    N::PropertyType* type = GetContentControlType();
    const Property content("Content");
    new N::PropertyDescriptor(type, "ContentProperty", &content);
    new N::PropertyDescriptor(type, "DefaultProperty", &content);
    new N::PropertyDescriptor(type, "Content", N::GetNullType());
}

void DeclareOnce()
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

// Stored without attaching: the copy reads the control's value at each read, but is not told
// when it changes.
void BindUnattached(N::Element* element, const UString& target, const UString& source)
{
    Ref<TemplateBindingExpression> binding(new TemplateBindingExpression(source, nullptr));
    element->SetValue(target, binding.get());
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(HorizontalContentAlignmentName(), GetHorizontalAlignmentType()->Find("Left"));
    style->AddSetter(VerticalContentAlignmentName(), GetVerticalAlignmentType()->Find("Top"));

    Ref<ControlTemplate> tmpl(new ControlTemplate);
    tmpl->SetValue(TargetTypeName(), GetContentControlType());
    Ref<ContentPresenter> presenter(new ContentPresenter);
    presenter->SetTemplateBinding(ContentName(), ContentName());
    BindUnattached(presenter.get(), MarginName(), PaddingName());
    BindUnattached(presenter.get(), HorizontalAlignmentName(), HorizontalContentAlignmentName());
    BindUnattached(presenter.get(), VerticalAlignmentName(), VerticalContentAlignmentName());
    tmpl->SetValue(VisualTreeRootNodeName(), presenter.get());
    style->AddSetter(TemplateName(), tmpl.get());
    return style;
}

} // namespace

ContentControl::ContentControl(const N::PropertyType* type)
    : Control(type ? type : GetContentControlType())
{
    DeclareOnce();
    SetDefaultStyle(GetDefaultStyle());
}

ContentControl::ContentControl(const N::PropertyType* type, WithoutDefaultStyle)
    : Control(type ? type : GetContentControlType())
{
    DeclareOnce();
}

Style* ContentControl::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

Size ContentControl::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    auto* root = dynamic_cast<UIElement*>(ApplyTemplate());
    if (!root)
        return Size(2, 2);
    Visual::SetVisualParent(root, this);
    return root->MeasureCore(gc, available, incremental);
}

N::PropertyType* GetContentControlType()
{
    static N::PropertyType* type = new ContentControlTypeImpl;
    return type;
}

N::PropertyType* GetHeaderedContentControlType()
{
    static N::PropertyType* type = new HeaderedContentControlTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetContentControlType(), GetHeaderedContentControlType(), true);
}
