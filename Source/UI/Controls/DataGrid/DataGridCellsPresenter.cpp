#include "UI/Controls/DataGrid/DataGridCellsPresenter.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridColumn.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/DataTemplate.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <wx/graphics.h>

#include <algorithm>

using N::Property;
using N::Ref;

namespace {

QS_NAME(CellStyleName, "CellStyle")
QS_NAME(ColumnHeaderStyleName, "ColumnHeaderStyle")
QS_NAME(HeaderTemplateName, "HeaderTemplate")
QS_NAME(HeaderName, "Header")
QS_NAME(TextBlockName, "TextBlock")
QS_NAME(TextName, "Text")

class CellsPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    CellsPresenterTypeImpl() : FrameworkElementTypeImpl(UString("DataGridCellsPresenter"), GetPanelType()) { }
    Property* CreateInstance() const override { return new DataGridCellsPresenter; }
};

class HeadersPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    HeadersPresenterTypeImpl()
        : FrameworkElementTypeImpl(UString("DataGridColumnHeadersPresenter"), GetDataGridCellsPresenterType())
    {
    }
    Property* CreateInstance() const override { return new DataGridColumnHeadersPresenter; }
};

void SetStyleIfNone(N::Element* element, N::Property* style)
{
    auto* framework = dynamic_cast<FrameworkElement*>(element);
    auto* own = dynamic_cast<Style*>(style);
    if (framework && own && !framework->GetStyle())
        framework->SetStyle(own);
}

} // namespace

DataGridCellsPresenter::DataGridCellsPresenter(DataGrid* owner, size_t firstColumn, const N::PropertyType* type)
    : Panel(type ? type : GetDataGridCellsPresenterType()), m_first(firstColumn)
{
    SetOwner(owner);
}

DataGridCellsPresenter::~DataGridCellsPresenter()
{
    if (m_owner)
        m_owner->Release();
}

DataGrid* DataGridCellsPresenter::GetOwner() const
{
    if (m_owner)
        if (auto* grid = dynamic_cast<DataGrid*>(m_owner->Get()))
            return grid;
    return dynamic_cast<DataGrid*>(FindAncestor(GetDataGridType()));
}

void DataGridCellsPresenter::SetOwner(DataGrid* owner)
{
    if (m_owner)
        m_owner->Release();
    m_owner = owner ? N::WeakReference::GetWeakReference(owner) : nullptr;
}

void DataGridCellsPresenter::Fill(Property* item)
{
    DataGrid* grid = GetOwner();
    const size_t count = grid ? grid->GetColumnCount() : 0;
    N::Collection* children = GetChildren(true);
    for (size_t i = m_first; i < count; ++i) {
        Ref<N::Element> element(CreateElement(grid->GetColumn(i), item));
        children->Add(element.get());
        if (auto* visual = dynamic_cast<Visual*>(element.get()))
            Visual::SetVisualParent(visual, this);
    }
}

N::Element* DataGridCellsPresenter::CreateElement(DataGridColumn* column, Property* item)
{
    if (!column)
        return nullptr;
    N::Element* element = column->GenerateElement(nullptr, item);
    if (DataGrid* grid = GetOwner())
        SetStyleIfNone(element, grid->GetValue(CellStyleName()));
    return element;
}

Size DataGridCellsPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    N::Collection* children = GetChildren(false);
    DataGrid* grid = GetOwner();
    if (!children || children->IsEmpty() || !grid)
        return Size(0, 1);
    double total = 0, tallest = 0;
    for (size_t i = 0; i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        DataGridColumn* column = grid->GetColumn(m_first + i);
        if (!column || column->IsCollapsed())
            continue;
        // A column without a cell keeps its place in the row.
        if (!children->Item(i)) {
            if (i < m_handedOn)
                total += column->actualWidth;
            continue;
        }
        if (!child)
            continue;
        const GridLength* width = column->GetWidth();
        double base = available.width;
        if (width->IsStar())
            base = column->actualWidth;
        else if (width->IsPixel())
            base = width->GetValue();
        const double cellWidth = base - 1.0;
        double desiredWidth, desiredHeight;
        if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
            auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
            if (!stored)
                continue;
            desiredWidth = stored->width, desiredHeight = stored->height;
        } else {
            const Size desired = child->MeasureCore(gc, Size(cellWidth, available.height), incremental);
            desiredWidth = desired.width, desiredHeight = desired.height;
        }
        double contribution = cellWidth;
        if (width->IsStar())
            contribution = column->actualWidth;
        else if (width->IsAuto())
            contribution = desiredWidth;
        if (contribution > column->actualWidth)
            column->actualWidth = contribution;
        if (child->GetVisualParent() == this)
            total += column->actualWidth;
        tallest = std::max(tallest, desiredHeight);
    }
    return Size(total, tallest + 1.0);
}

void DataGridCellsPresenter::WidenAutoColumns()
{
    N::Collection* children = GetChildren(false);
    DataGrid* grid = GetOwner();
    for (size_t i = 0; children && grid && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        DataGridColumn* column = grid->GetColumn(m_first + i);
        if (!child || !column || column->IsCollapsed() || !column->GetWidth()->IsAuto())
            continue;
        if (auto* stored = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName())))
            if (stored->width > column->actualWidth)
                column->actualWidth = stored->width;
    }
}

Size DataGridCellsPresenter::ArrangeOverride(const HRect& rect)
{
    N::Collection* children = GetChildren(false);
    DataGrid* grid = GetOwner();
    double x = rect.x + 1.0;
    for (size_t i = 0; children && grid && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
        DataGridColumn* column = grid->GetColumn(m_first + i);
        if (column && !children->Item(i) && i < m_handedOn) {
            x += column->actualWidth;
            continue;
        }
        if (!child || !column || child->GetVisualParent() != this)
            continue;
        if (!child->GetLocalValue(GetSizeType(), DesiredSizeName()))
            continue;
        child->ArrangeCore(HRect(x, rect.y, column->actualWidth, rect.height));
        x += column->actualWidth;
    }
    return Size(rect.width, rect.height);
}

void DataGridCellsPresenter::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    Panel::OnRender(gc, clip);
    DataGrid* grid = GetOwner();
    if (!gc || !grid || !grid->ShowsHorizontalGridLines() || !grid->GetHorizontalGridLinePen().IsOk())
        return;
    const Size& size = GetRenderSize();
    gc->SetPen(gc->CreatePen(grid->GetHorizontalGridLinePen()));
    gc->StrokeLine(0, size.height, size.width - 2, size.height);
    gc->SetPen(wxNullGraphicsPen);
}

DataGridColumnHeadersPresenter::DataGridColumnHeadersPresenter(DataGrid* owner, size_t firstColumn)
    : DataGridCellsPresenter(owner, firstColumn, GetDataGridColumnHeadersPresenterType())
{
}

N::Element* DataGridColumnHeadersPresenter::CreateElement(DataGridColumn* column, Property* item)
{
    if (!column)
        return nullptr;
    Property* value = column->GetValue(HeaderTemplateName());
    if (value && value->GetType() && N::PropertyType::IsKindOf(value->GetType(), GetDataTemplateType()))
        if (auto* found = dynamic_cast<DataTemplate*>(value))
            return found->LoadContent(item);
    Ref<FrameworkElement> block(N::TakeAs<FrameworkElement>(N::PropertyType::CreateByName(TextBlockName())));
    if (!block)
        return nullptr;
    if (Property* header = column->GetValue(HeaderName()); header && header->GetType() != N::GetTypeType())
        block->SetValue(TextName(), header);
    if (DataGrid* grid = GetOwner())
        SetStyleIfNone(block.get(), grid->GetValue(ColumnHeaderStyleName()));
    return block.Detach();
}

N::PropertyType* GetDataGridCellsPresenterType()
{
    static N::PropertyType* type = new CellsPresenterTypeImpl;
    return type;
}

N::PropertyType* GetDataGridColumnHeadersPresenterType()
{
    static N::PropertyType* type = new HeadersPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataGridCellsPresenterType(), GetDataGridColumnHeadersPresenterType(), true);
}
