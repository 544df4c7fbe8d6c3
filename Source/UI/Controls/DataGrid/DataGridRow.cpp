#include "UI/Controls/DataGrid/DataGridRow.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridCellsPresenter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Controls/Triggers/Trigger.h"

using N::FrameworkPropertyMetadata;
using N::Property;
using N::Ref;

namespace {

QS_NAME(HeightName, "Height")
QS_NAME(PaddingName, "Padding")
QS_NAME(TriggersName, "Triggers")

class DataGridRowTypeImpl : public ControlTypeImpl {
public:
    DataGridRowTypeImpl() : ControlTypeImpl(UString("DataGridRow"), GetSelectorItemType()) { }
    Property* CreateInstance() const override { return new DataGridRow; }
};

class DataGridCellTypeImpl : public ControlTypeImpl {
public:
    DataGridCellTypeImpl() : ControlTypeImpl(UString("DataGridCell"), GetContentControlType()) { }
    Property* CreateInstance() const override { return new DataGridCell; }
};

void DeclareRowProperties()
{
    N::PropertyType* type = GetDataGridRowType();
    const Property item("Item");
    new N::PropertyDescriptor(type, "DefaultProperty", &item);
    new N::PropertyDescriptor(type, "Item", N::GetNull(),
        new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure,
            static_cast<N::PropertyChangedCallback>(&DataGridRow::OnItemChanged)));
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(0, 0, 0, 1)).get());
}

void DeclareCellProperties()
{
    N::PropertyType* type = GetDataGridCellType();
    new N::PropertyDescriptor(type, "IsSelected", N::GetFalse(), new FrameworkPropertyMetadata(0));
    new N::PropertyDescriptor(type, "Padding", Ref<Thickness>(new Thickness(5, 3)).get());
    new N::PropertyDescriptor(type, "HorizontalContentAlignment", GetHorizontalAlignmentType()->Find("Left"));
}

Style* BuildRowStyle()
{
    auto* style = new Style;
    Ref<Trigger> selected(new Trigger(UString("IsSelected"), N::GetTrue()));
    selected->AddSetter(UString("Background"), TemplateValues::Theme("ListViewItemBackgroundSelected"));
    Ref<N::Collection> triggers(new N::Collection(N::GetCollectionType()));
    triggers->Add(selected.get());
    style->SetValue(TriggersName(), triggers.get());
    return style;
}

} // namespace

DataGridRow::DataGridRow(const N::PropertyType* type) : SelectorItem(type ? type : GetDataGridRowType())
{
    static const bool declared = (DeclareRowProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

Style* DataGridRow::GetDefaultStyle()
{
    static Style* style = BuildRowStyle();
    return style;
}

DataGridCellsPresenter* DataGridRow::GetCellsPresenter() const
{
    return dynamic_cast<DataGridCellsPresenter*>(GetTemplateRoot());
}

void DataGridRow::OnItemChanged(const N::PropertyChangeRecord* change)
{
    Ref<DataGridRow> keep = Ref<DataGridRow>::Share(this);
    SetTemplateRoot(nullptr);
    // The items control parents a container to the grid before it gives it its item.
    auto* grid = dynamic_cast<DataGrid*>(GetVisualParent());
    if (!grid)
        grid = dynamic_cast<DataGrid*>(ItemsControl::ItemsControlFromContainer(this));
    Ref<DataGridCellsPresenter> cells(new DataGridCellsPresenter(grid, 0));
    cells->Fill(change ? change->newValue : nullptr);
    SetTemplateRoot(cells.Detach());
}

Size DataGridRow::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    const Size measured = Control::MeasureOverride(gc, available, incremental);
    if (m_twin && !m_twin->GetLocalValue(nullptr, HeightName())) {
        // The twin stands beside this row: it takes the row's whole height, padding included.
        double height = measured.height;
        if (auto* padding = dynamic_cast<const Thickness*>(GetValue(PaddingName())))
            height += padding->GetTop() + padding->GetBottom();
        m_twin->SetValue(HeightName(), Ref<Property>(new Property(height)).get());
    }
    return measured;
}

void DataGridRow::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    Control::OnRender(gc, clip);
}

DataGridCell::DataGridCell(const N::PropertyType* type) : ContentControl(type ? type : GetDataGridCellType())
{
    static const bool declared = (DeclareCellProperties(), true);
    (void)declared;
}

N::PropertyType* GetDataGridRowType()
{
    static N::PropertyType* type = new DataGridRowTypeImpl;
    return type;
}

N::PropertyType* GetDataGridCellType()
{
    static N::PropertyType* type = new DataGridCellTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataGridRowType(), GetDataGridCellType(), true);
}
