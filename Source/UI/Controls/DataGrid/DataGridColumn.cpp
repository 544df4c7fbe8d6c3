#include "UI/Controls/DataGrid/DataGridColumn.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Buttons/CheckBox.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/DataTemplate.h"
#include "UI/Visuals/Layout/GridLength.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(HeaderName, "Header")
QS_NAME(WidthName, "Width")
QS_NAME(MinWidthName, "MinWidth")
QS_NAME(MaxWidthName, "MaxWidth")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(BindingName, "Binding")
QS_NAME(ElementStyleName, "ElementStyle")
QS_NAME(EditingElementStyleName, "EditingElementStyle")
QS_NAME(CellTemplateName, "CellTemplate")
QS_NAME(TextBlockName, "TextBlock")
QS_NAME(TextName, "Text")
QS_NAME(InlinesName, "Inlines")
QS_NAME(NavigateUriName, "NavigateUri")
QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")

template <class Column> class ColumnTypeImpl : public N::ElementTypeImpl {
public:
    ColumnTypeImpl(const char* name, const N::PropertyType* base) : ElementTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override { return new Column(this); }
};

bool HasValue(const Property* value)
{
    return value && value != N::GetNullType() && value->GetType() != N::GetNullType()
        && value->GetType() != N::GetTypeType();
}

// A new text block, made by name: the text library registers it.
Ref<FrameworkElement> NewTextBlock()
{
    return Ref<FrameworkElement>(N::TakeAs<FrameworkElement>(N::PropertyType::CreateByName(TextBlockName())));
}

void DeclareColumnProperties()
{
    N::PropertyType* type = GetDataGridColumnType();
    new N::PropertyDescriptor(type, "HeaderTemplate", static_cast<const N::PropertyType*>(GetDataTemplateType()));
    const Property maximum(int32_t(5000));
    new N::PropertyDescriptor(type, "MaxWidth", &maximum);
    new N::PropertyDescriptor(type, "Width", GridLength::GetAuto());
    new N::PropertyDescriptor(type, "Visibility", GetVisibilityType()->Find("Visible"));
}

void DeclareBoundColumnProperties()
{
    N::PropertyType* type = GetDataGridBoundColumnType();
    new N::PropertyDescriptor(type, "Binding", static_cast<const N::PropertyType*>(GetBindingType()));
    new N::PropertyDescriptor(type, "EditingElementStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    new N::PropertyDescriptor(type, "ElementStyle", static_cast<const N::PropertyType*>(GetStyleType()));
}

void DeclareTemplateColumnProperties()
{
    N::PropertyType* type = GetDataGridTemplateColumnType();
    new N::PropertyDescriptor(type, "CellTemplate", static_cast<const N::PropertyType*>(GetDataTemplateType()));
    new N::PropertyDescriptor(type, "CellEditingTemplate", static_cast<const N::PropertyType*>(GetDataTemplateType()));
}

Style* BuildCheckBoxElementStyle()
{
    auto* style = new Style;
    style->AddSetter(UString("Margin"), Ref<Thickness>(new Thickness(10, 0, 0, 0)).get());
    style->AddSetter(UString("MinWidth"), Ref<Property>(new Property(0.0)).get());
    style->AddSetter(UString("HorizontalAlignment"), GetHorizontalAlignmentType()->Find("Center"));
    style->AddSetter(UString("VerticalAlignment"), GetVerticalAlignmentType()->Find("Center"));
    return style;
}

} // namespace

DataGridColumn::DataGridColumn(const N::PropertyType* type) : N::Element(type ? type : GetDataGridColumnType())
{
    static const bool declared = (DeclareColumnProperties(), true);
    (void)declared;
}

N::Element* DataGridColumn::GenerateElement(N::Element*, Property*)
{
    Ref<FrameworkElement> block = NewTextBlock();
    if (!block)
        return nullptr;
    if (Property* header = GetValue(HeaderName()); HasValue(header))
        block->SetValue(TextName(), header);
    return block.Detach();
}

N::Element* DataGridColumn::GenerateEditingElement(N::Element*, Property*) { return nullptr; }

const GridLength* DataGridColumn::GetWidth() const
{
    auto* width = dynamic_cast<const GridLength*>(GetValue(WidthName()));
    return width ? width : GridLength::GetAuto();
}

bool DataGridColumn::IsCollapsed() const
{
    return N::IsSameObject(GetValue(VisibilityName()), GetVisibilityType()->Find("Collapsed"));
}

double DataGridColumn::ReadMinWidth() const { return Property::ToDouble(GetValue(MinWidthName())); }

double DataGridColumn::ReadMaxWidth() const { return Property::ToDouble(GetValue(MaxWidthName())); }

DataGridBoundColumn::DataGridBoundColumn(const N::PropertyType* type)
    : DataGridColumn(type ? type : GetDataGridBoundColumnType())
{
    static const bool declared = (DeclareBoundColumnProperties(), true);
    (void)declared;
}

Style* DataGridBoundColumn::GetDefaultElementStyle() { return nullptr; }

void DataGridBoundColumn::ApplyElementStyle(bool editing, bool defaultAllowed, N::Element* element)
{
    auto* framework = dynamic_cast<FrameworkElement*>(element);
    if (!framework)
        return;
    if (auto* style = dynamic_cast<Style*>(GetValue(editing ? EditingElementStyleName() : ElementStyleName())))
        framework->SetStyle(style);
    else if (defaultAllowed)
        framework->SetStyle(GetDefaultElementStyle());
}

void DataGridBoundColumn::ApplyBinding(N::Element* element, const UString& name)
{
    // The Binding itself, not what it evaluates to.
    Property* value = GetLocalValue(nullptr, BindingName());
    if (!element || !value)
        return;
    Ref<Property> converted;
    auto* binding = dynamic_cast<Binding*>(value);
    if (!binding) {
        Property* taken = Property::Acquire(value);
        converted.Reset(GetBindingType()->Convert(taken));
        if (!converted)
            taken->Release();
        binding = dynamic_cast<Binding*>(converted.get());
    }
    if (binding)
        element->SetValue(name, binding->CreateExpression(element, name));
}

DataGridTextColumn::DataGridTextColumn(const N::PropertyType* type)
    : DataGridBoundColumn(type ? type : GetDataGridTextColumnType())
{
}

N::Element* DataGridTextColumn::GenerateElement(N::Element*, Property*)
{
    Ref<FrameworkElement> block = NewTextBlock();
    if (!block)
        return nullptr;
    ApplyElementStyle(false, false, block.get());
    ApplyBinding(block.get(), TextName());
    return block.Detach();
}

DataGridHyperlinkColumn::DataGridHyperlinkColumn(const N::PropertyType* type)
    : DataGridBoundColumn(type ? type : GetDataGridHyperlinkColumnType())
{
}

N::Element* DataGridHyperlinkColumn::GenerateElement(N::Element*, Property*)
{
    Ref<FrameworkElement> block = NewTextBlock();
    if (!block)
        return nullptr;
    block->SetValue(HorizontalAlignmentName(), GetHorizontalAlignmentType()->Find("Left"));
    Ref<Hyperlink> link(new Hyperlink);
    Ref<Run> run(new Run);
    ApplyBinding(run.get(), TextName());
    ApplyBinding(link.get(), NavigateUriName());
    link->AddChild(run.Detach());
    Ref<N::Collection> inlines(new N::Collection);
    inlines->Add(link.get());
    block->SetValue(InlinesName(), inlines.get());
    ApplyElementStyle(false, false, block.get());
    return block.Detach();
}

DataGridCheckBoxColumn::DataGridCheckBoxColumn(const N::PropertyType* type)
    : DataGridBoundColumn(type ? type : GetDataGridCheckBoxColumnType())
{
}

N::Element* DataGridCheckBoxColumn::GenerateElement(N::Element*, Property*)
{
    Ref<CheckBox> box(new CheckBox);
    ApplyElementStyle(false, true, box.get());
    ApplyBinding(box.get(), IsCheckedName());
    return box.Detach();
}

Style* DataGridCheckBoxColumn::GetDefaultElementStyle()
{
    static Style* style = BuildCheckBoxElementStyle();
    return style;
}

DataGridComboBoxColumn::DataGridComboBoxColumn(const N::PropertyType* type)
    : DataGridBoundColumn(type ? type : GetDataGridComboBoxColumnType())
{
}

DataGridTemplateColumn::DataGridTemplateColumn(const N::PropertyType* type)
    : DataGridBoundColumn(type ? type : GetDataGridTemplateColumnType())
{
    static const bool declared = (DeclareTemplateColumnProperties(), true);
    (void)declared;
}

N::Element* DataGridTemplateColumn::GenerateElement(N::Element*, Property* item)
{
    Property* value = GetValue(CellTemplateName());
    if (!HasValue(value) || !N::PropertyType::IsKindOf(value->GetType(), GetDataTemplateType()))
        return nullptr;
    auto* found = dynamic_cast<DataTemplate*>(value);
    return found ? found->LoadContent(item) : nullptr;
}

N::PropertyType* GetDataGridColumnType()
{
    static N::PropertyType* type = new ColumnTypeImpl<DataGridColumn>("DataGridColumn", N::GetElementType());
    return type;
}

N::PropertyType* GetDataGridBoundColumnType()
{
    static N::PropertyType* type = new ColumnTypeImpl<DataGridBoundColumn>("DataGridBoundColumn", GetDataGridColumnType());
    return type;
}

N::PropertyType* GetDataGridTextColumnType()
{
    static N::PropertyType* type
        = new ColumnTypeImpl<DataGridTextColumn>("DataGridTextColumn", GetDataGridBoundColumnType());
    return type;
}

N::PropertyType* GetDataGridHyperlinkColumnType()
{
    static N::PropertyType* type
        = new ColumnTypeImpl<DataGridHyperlinkColumn>("DataGridHyperlinkColumn", GetDataGridBoundColumnType());
    return type;
}

N::PropertyType* GetDataGridCheckBoxColumnType()
{
    static N::PropertyType* type
        = new ColumnTypeImpl<DataGridCheckBoxColumn>("DataGridCheckBoxColumn", GetDataGridBoundColumnType());
    return type;
}

N::PropertyType* GetDataGridComboBoxColumnType()
{
    static N::PropertyType* type
        = new ColumnTypeImpl<DataGridComboBoxColumn>("DataGridComboBoxColumn", GetDataGridBoundColumnType());
    return type;
}

N::PropertyType* GetDataGridTemplateColumnType()
{
    static N::PropertyType* type
        = new ColumnTypeImpl<DataGridTemplateColumn>("DataGridTemplateColumn", GetDataGridBoundColumnType());
    return type;
}

namespace {
const bool s_registered = (GetDataGridColumnType(), GetDataGridBoundColumnType(), GetDataGridTextColumnType(),
    GetDataGridHyperlinkColumnType(), GetDataGridCheckBoxColumnType(), GetDataGridComboBoxColumnType(),
    GetDataGridTemplateColumnType(), true);
}
