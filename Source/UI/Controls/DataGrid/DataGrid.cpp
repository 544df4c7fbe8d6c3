#include "UI/Controls/DataGrid/DataGrid.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkElementFactory.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/DataGrid/DataGridCellsPresenter.h"
#include "UI/Controls/DataGrid/DataGridColumn.h"
#include "UI/Controls/DataGrid/DataGridRow.h"
#include "UI/Controls/DataGrid/DataGridRowsPresenter.h"
#include "UI/Controls/Presenters/ScrollContentPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Controls/Templates/TemplateValues.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Pen.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <unordered_set>
#include <vector>

using N::Property;
using N::Ref;

namespace {

QS_NAME(ColumnsName, "Columns")
QS_NAME(HeadersVisibilityName, "HeadersVisibility")
QS_NAME(GridLinesVisibilityName, "GridLinesVisibility")
QS_NAME(FrozenColumnCountName, "FrozenColumnCount")
QS_NAME(HorizontalGridLinesBrushName, "HorizontalGridLinesBrush")
QS_NAME(VerticalGridLinesBrushName, "VerticalGridLinesBrush")
QS_NAME(SelectedIndexName, "SelectedIndex")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(VisibilityName, "Visibility")
QS_NAME(ContentName, "Content")
QS_NAME(MarginName, "Margin")
QS_NAME(ItemsPanelName, "ItemsPanel")
QS_NAME(BrushName, "Brush")
QS_NAME(ThicknessName, "Thickness")

class DataGridTypeImpl : public ControlTypeImpl {
public:
    DataGridTypeImpl() : ControlTypeImpl(UString("DataGrid"), GetSelectorType()) { }
    Property* CreateInstance() const override { return new DataGrid; }
};

ItemsPanelTemplate* GetRowsPanelTemplate()
{
    static ItemsPanelTemplate* panel
        = new ItemsPanelTemplate(Ref<FrameworkElementFactory>(new FrameworkElementFactory(GetDataGridRowsPresenterType())).get());
    return panel;
}

Style* GetDefaultCellStyle()
{
    static Style* style = [] {
        auto* made = new Style;
        made->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(3)).get());
        return made;
    }();
    return style;
}

Style* GetDefaultColumnHeaderStyle()
{
    static Style* style = [] {
        auto* made = new Style;
        made->AddSetter(UString("Padding"), Ref<Thickness>(new Thickness(3)).get());
        made->AddSetter(UString("Background"), TemplateValues::Theme("SystemControlBackgroundBaseLowBrush"));
        return made;
    }();
    return style;
}

void DeclareProperties()
{
    N::PropertyType* type = GetDataGridType();
    new N::PropertyDescriptor(type, "Columns", N::GetEmptyCollection());
    new N::PropertyDescriptor(type, "HeadersVisibility", DataGridHeadersVisibility::GetType()->Find("All"));
    new N::PropertyDescriptor(type, "ItemContainerStyle", static_cast<const N::PropertyType*>(GetStyleType()));
    new N::PropertyDescriptor(type, "ItemsPanel", GetRowsPanelTemplate());
    new N::PropertyDescriptor(type, "Background", SolidColorBrush::GetWhite());
    new N::PropertyDescriptor(type, "BorderThickness", Ref<Thickness>(new Thickness(1)).get());
    new N::PropertyDescriptor(type, "GridLinesVisibility", DataGridGridLinesVisibility::GetType()->Find("All"));
    new N::PropertyDescriptor(type, "CellStyle", GetDefaultCellStyle());
    new N::PropertyDescriptor(type, "ColumnHeaderStyle", GetDefaultColumnHeaderStyle());
}

Style* BuildDefaultStyle()
{
    auto* style = new Style;
    style->AddSetter(HorizontalGridLinesBrushName(), TemplateValues::Theme("SystemControlForegroundBaseMediumHighBrush"));
    style->AddSetter(VerticalGridLinesBrushName(), TemplateValues::Theme("SystemControlForegroundBaseMediumHighBrush"));
    return style;
}

// The brush a grid-line value names: a brush, or a colour text (the names are not registered, so
// markup and style setters leave text).
Ref<Property> BrushOf(Property* value)
{
    if (!value || dynamic_cast<Brush*>(value))
        return Ref<Property>::Share(value);
    if (value->GetType() != N::GetStringType())
        return Ref<Property>();
    Property* taken = Property::Acquire(value);
    Property* made = GetBrushType()->Convert(taken);
    if (!made)
        taken->Release();
    return Ref<Property>(made);
}

// The pen of thickness 1 that strokes with the brush; an invalid pen without a brush.
wxPen PenOf(Property* brush)
{
    if (!dynamic_cast<Brush*>(brush))
        return wxPen();
    Ref<Pen> pen(new Pen);
    pen->SetValue(BrushName(), brush);
    pen->SetValue(ThicknessName(), Ref<Property>(new Property(1.0)).get());
    return pen->ToWxPen();
}

Ref<Binding> TwoWayBinding(const char* path, N::Element* source)
{
    return Ref<Binding>(new Binding(Ref<Property>(new Property(path)).get(), source, true));
}

// Moves the elements from the position on into the other presenter; the first keeps them in its
// list but no longer draws, arranges or counts them, since it is no longer their visual parent.
void MoveChildren(DataGridCellsPresenter* from, size_t first, DataGridCellsPresenter* to)
{
    if (from)
        from->SetHandedOnFrom(first);
    N::Collection* children = from ? from->GetChildren(false) : nullptr;
    N::Collection* target = to->GetChildren(true);
    for (size_t i = first; children && i < children->GetCount(); ++i) {
        Property* child = children->Item(i);
        target->Add(child);
        if (auto* visual = dynamic_cast<Visual*>(child))
            Visual::SetVisualParent(visual, to);
    }
}

} // namespace

DataGrid::DataGrid(const N::PropertyType* type) : Selector(type ? type : GetDataGridType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
    SetDefaultStyle(GetDefaultStyle());
}

DataGrid::~DataGrid()
{
    if (m_followed) {
        m_followed->CollectionChanged.Remove(N::EventHandler(this));
        m_followed->Release();
    }
    if (m_twinRows)
        m_twinRows->Release();
}

Style* DataGrid::GetDefaultStyle()
{
    static Style* style = BuildDefaultStyle();
    return style;
}

bool DataGrid::IsItemItsOwnContainer(Property* item)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), GetDataGridRowType());
}

UIElement* DataGrid::GetContainerForItem() { return new DataGridRow; }

N::Collection* DataGrid::GetColumns() const
{
    auto* columns = dynamic_cast<N::Collection*>(GetValue(ColumnsName()));
    return columns && columns != N::GetEmptyCollection() ? columns : nullptr;
}

size_t DataGrid::GetColumnCount() const
{
    N::Collection* columns = GetColumns();
    return columns ? columns->GetCount() : 0;
}

DataGridColumn* DataGrid::GetColumn(size_t index) const
{
    N::Collection* columns = GetColumns();
    return columns && index < columns->GetCount() ? dynamic_cast<DataGridColumn*>(columns->Item(index)) : nullptr;
}

bool DataGrid::ShowsHorizontalGridLines() const
{
    const Property* lines = GetValue(GridLinesVisibilityName());
    N::EnumTypeImpl* type = DataGridGridLinesVisibility::GetType();
    return N::IsSameObject(lines, type->Find("All")) || N::IsSameObject(lines, type->Find("Horizontal"));
}

bool DataGrid::ShowsVerticalGridLines() const
{
    const Property* lines = GetValue(GridLinesVisibilityName());
    N::EnumTypeImpl* type = DataGridGridLinesVisibility::GetType();
    return N::IsSameObject(lines, type->Find("All")) || N::IsSameObject(lines, type->Find("Vertical"));
}

Size DataGrid::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (GetTemplateRoot())
        return ItemsControl::MeasureOverride(gc, available, incremental);
    BuildTree(gc, available, incremental);
    // The tree was measured with these arguments just now: what is still valid is taken as it is.
    return ItemsControl::MeasureOverride(gc, available, true);
}

void DataGrid::BuildTree(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    Ref<DataGrid> keep = Ref<DataGrid>::Share(this);
    const int frozen = std::max(0, Property::ToInt(GetValue(FrozenColumnCountName())));

    Ref<DataGridColumnHeadersPresenter> headers(new DataGridColumnHeadersPresenter(this, 0));
    m_headers.push_back(headers);
    // The header row keeps the point below it for its grid line, as rows do with their padding;
    // the presenter around it clips there.
    const Ref<Thickness> lineBelow(new Thickness(0, 0, 0, 1));
    headers->SetValue(MarginName(), lineBelow.get());
    headers->Fill(nullptr);
    headers->MeasureCore(gc, available, incremental);
    const Property* shown = GetValue(HeadersVisibilityName());
    N::EnumTypeImpl* visibility = DataGridHeadersVisibility::GetType();
    if (N::IsSameObject(shown, visibility->Find("None")) || N::IsSameObject(shown, visibility->Find("Row")))
        headers->SetValue(VisibilityName(), GetVisibilityType()->Find("Collapsed"));

    // The items control's own tree: the rows panel from "ItemsPanel" with one row per item, inside
    // a scroll viewer. It is measured once, below, when the whole tree stands.
    if (ApplyTemplate())
        return;
    Ref<Panel> rows;
    if (auto* panel = dynamic_cast<ItemsPanelTemplate*>(GetValue(ItemsPanelName())))
        rows.Reset(N::TakeAs<Panel>(panel->LoadContent(nullptr)));
    if (!rows)
        rows.Reset(new DataGridRowsPresenter);
    SetItemsPanel(rows.get());
    Ref<ScrollViewer> viewer(new ScrollViewer);
    viewer->SetValue(ContentName(), rows.get());
    SetTemplateRoot(Ref<ScrollViewer>::Share(viewer.get()).Detach());

    Ref<Grid> layout(new Grid);
    Visual::SetVisualParent(layout.get(), this);
    layout->AddColumnDefinition(GridLength::GetAuto());
    layout->AddColumnDefinition(GridLength::GetStar());
    layout->AddRowDefinition(GridLength::GetAuto());
    layout->AddRowDefinition(GridLength::GetStar());

    Ref<ScrollContentPresenter> headerRow(new ScrollContentPresenter);
    layout->AddChild(headerRow.get(), 1, 0);
    headerRow->SetBinding(HorizontalOffsetName(), TwoWayBinding("HorizontalOffset", viewer.get()).get());

    if (frozen == 0) {
        headerRow->SetValue(ContentName(), headers.get());
    } else {
        m_frozen = size_t(frozen);
        layout->AddChild(headers.get(), 0, 0);
        Ref<DataGridColumnHeadersPresenter> scrolled(new DataGridColumnHeadersPresenter(this, m_frozen));
        m_headers.push_back(scrolled);
        scrolled->SetValue(MarginName(), lineBelow.get());
        headerRow->SetValue(ContentName(), scrolled.get());
        headerRow->SetValue(VisibilityName(), headers->GetValue(VisibilityName()));
        MoveChildren(headers.get(), m_frozen, scrolled.get());

        m_twinRows = new DataGridRowsPresenter(nullptr, m_frozen);
        if (N::Collection* children = rows->GetChildren(false))
            for (size_t i = 0; i < children->GetCount(); ++i)
                if (auto* row = dynamic_cast<DataGridRow*>(children->Item(i)))
                    MakeTwin(row);

        Ref<ScrollContentPresenter> frozenRows(new ScrollContentPresenter);
        layout->AddChild(frozenRows.get(), 0, 1);
        frozenRows->SetValue(ContentName(), rows.get());
        frozenRows->SetBinding(VerticalOffsetName(), TwoWayBinding("VerticalOffset", viewer.get()).get());
        viewer->SetValue(ContentName(), m_twinRows);

        if (N::Collection* items = GetItemsCollection()) {
            items->AddRef();
            m_followed = items;
            items->CollectionChanged.Add(N::EventHandler(this, &DataGrid::OnItemsChanged));
        }
    }
    m_built = true;

    layout->AddChild(viewer.get(), 1, 1);
    DataBindEngine::CommitAll(this);
    Grid* root = layout.get();
    SetTemplateRoot(layout.Detach());
    root->MeasureCore(gc, available, incremental);

    const int index = Property::ToInt(GetValue(SelectedIndexName()));
    if (index >= 0)
        SelectIndex(index);
}

void DataGrid::WidenColumnsToHeaders(size_t firstColumn)
{
    for (const Ref<DataGridColumnHeadersPresenter>& headers : m_headers)
        if (headers->GetFirstColumn() == firstColumn && !headers->IsCollapsed())
            headers->WidenAutoColumns();
}

void DataGrid::MakeTwin(DataGridRow* row)
{
    Ref<DataGridRow> twin(dynamic_cast<DataGridRow*>(row->CloneShallow()));
    if (!twin || !m_twinRows)
        return;
    row->SetFrozenTwin(twin.get());
    if (N::Element* style = row->GetStyle())
        twin->SetStyle(style);
    Ref<DataGridCellsPresenter> cells(new DataGridCellsPresenter(this, m_frozen));
    DataGridCellsPresenter* moved = cells.get();
    twin->SetTemplateRoot(cells.Detach());
    twin->SetDataContext(ItemsControl::ItemFromContainer(row));
    m_twinRows->GetChildren(true)->Add(twin.get());
    twin->SetBinding(IsSelectedName(), TwoWayBinding("IsSelected", row).get());
    MoveChildren(row->GetCellsPresenter(), m_frozen, moved);
    // The row lost cells: its width and its twin's height are measured again.
    SetFlag(row, kFlagMeasureInvalid, true);
}

void DataGrid::OnContainerAdded(UIElement* container, Property* item)
{
    Selector::OnContainerAdded(container, item);
    auto* row = dynamic_cast<DataGridRow*>(container);
    if (!m_built || !m_twinRows || !row || row->GetFrozenTwin())
        return;
    MakeTwin(row);
    SynchronizeTwins();
}

void DataGrid::OnItemClicked(UIElement* container)
{
    if (m_twinRows && container && container->GetVisualParent() == m_twinRows)
        if (UIElement* row = ContainerFromItem(ItemFromContainer(container)))
            container = row;
    Selector::OnItemClicked(container);
}

void DataGrid::OnItemsChanged(N::Element*, Property*) { SynchronizeTwins(); }

void DataGrid::SynchronizeTwins()
{
    Panel* rows = GetItemsPanel();
    if (!m_twinRows || !rows)
        return;
    std::vector<Ref<DataGridRow>> wanted;
    N::Collection* children = rows->GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* row = dynamic_cast<DataGridRow*>(children->Item(i)))
            if (DataGridRow* twin = row->GetFrozenTwin())
                wanted.push_back(Ref<DataGridRow>::Share(twin));
    N::Collection* twins = m_twinRows->GetChildren(true);
    bool same = twins->GetCount() == wanted.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = twins->Item(i) == wanted[i].get();
    if (same)
        return;
    std::unordered_set<const Property*> kept;
    for (const Ref<DataGridRow>& twin : wanted)
        kept.insert(twin.get());
    for (size_t i = 0; i < twins->GetCount(); ++i)
        if (auto* twin = dynamic_cast<Visual*>(twins->Item(i));
            twin && !kept.count(twin) && twin->GetVisualParent() == m_twinRows)
            Visual::SetVisualParent(twin, nullptr);
    twins->Clear();
    for (const Ref<DataGridRow>& twin : wanted) {
        twins->Add(twin.get());
        Visual::SetVisualParent(twin.get(), m_twinRows);
    }
    SetFlag(m_twinRows, kFlagMeasureInvalid, true);
}

Size DataGrid::ArrangeOverride(const HRect& rect)
{
    m_horizontalBrush = BrushOf(GetValue(HorizontalGridLinesBrushName()));
    m_verticalBrush = BrushOf(GetValue(VerticalGridLinesBrushName()));
    m_horizontalPen = PenOf(m_horizontalBrush.get());
    m_verticalPen = PenOf(m_verticalBrush.get());
    return Control::ArrangeOverride(rect);
}

N::EnumTypeImpl* DataGridHeadersVisibility::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "DataGridHeadersVisibility", { { "None", 0 }, { "Column", 1 }, { "Row", 2 }, { "All", 3 } });
    return type;
}

N::EnumTypeImpl* DataGridGridLinesVisibility::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "DataGridGridLinesVisibility", { { "All", 0 }, { "Horizontal", 1 }, { "None", 2 }, { "Vertical", 3 } });
    return type;
}

N::PropertyType* GetDataGridType()
{
    static N::PropertyType* type = new DataGridTypeImpl;
    return type;
}

namespace {
const bool s_registered
    = (GetDataGridType(), DataGridHeadersVisibility::GetType(), DataGridGridLinesVisibility::GetType(), true);
}
