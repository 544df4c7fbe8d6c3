/*
 * Lays children out in cells formed by column and row definitions. MeasureOverride first resets
 * the definitions, then measures children in two passes that widen columns and heighten rows to
 * fit, and returns the sum. ArrangeOverride turns those measured sizes into final sizes and
 * offsets through ArrangeTracks, then gives each child its cell or span. The results live in the
 * definition objects themselves, which is how they get from measuring to arranging. Only the Track
 * lists are rebuilt each time.
 */
#include "UI/Visuals/Layout/Grid.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <algorithm>
#include <vector>

using N::Collection;
using N::Property;
using N::Ref;

namespace {

// The flag lets the same template serve an abstract type: with creates false, CreateInstance gives
// null and T is never constructed.
template <class T> class DefinitionTypeImpl : public N::ElementTypeImpl {
public:
    DefinitionTypeImpl(const char* name, const N::PropertyType* base, bool creates)
        : ElementTypeImpl(UString(name), base)
        , m_creates(creates)
    {
    }
    Property* CreateInstance() const override { return m_creates ? new T(this) : nullptr; }

private:
    bool m_creates;
};

class GridTypeImpl : public FrameworkElementTypeImpl {
public:
    GridTypeImpl()
        : FrameworkElementTypeImpl(UString("Grid"), GetPanelType())
    {
    }
    Property* CreateInstance() const override { return new Grid; }
};


QS_NAME(ColumnDefinitionsName, "ColumnDefinitions")
QS_NAME(RowDefinitionsName, "RowDefinitions")
QS_NAME(WidthName, "Width")
QS_NAME(HeightName, "Height")
QS_NAME(MinWidthName, "MinWidth")
QS_NAME(MaxWidthName, "MaxWidth")
QS_NAME(ColumnName, "Grid.Column")
QS_NAME(RowName, "Grid.Row")
QS_NAME(ColumnSpanName, "Grid.ColumnSpan")
QS_NAME(RowSpanName, "Grid.RowSpan")
QS_NAME(ZIndexName, "Canvas.ZIndex")

// One definition with its length, read once per pass.
struct Track {
    // Neither pointer is counted, so a Track is valid only while the grid keeps the definition and
    // the definition keeps its length. That is why the lists are local to one layout call.
    DefinitionBase* definition;
    const GridLength* length; // null when the definition holds no length
    // A track that is neither star nor pixel is sized by its content; one with no length falls
    // into that group too.
    bool IsStar() const { return length && length->IsStar(); }
    bool IsPixel() const { return length && length->IsPixel(); }
    double Stars() const { return length ? length->GetValue() : 0; }
};

std::vector<Track> ReadTracks(Collection* definitions, const UString& lengthName)
{
    std::vector<Track> tracks;
    for (size_t i = 0; definitions && i < definitions->GetCount(); ++i)
        if (auto* definition = dynamic_cast<DefinitionBase*>(definitions->Item(i)))
            tracks.push_back(
                { definition, dynamic_cast<const GridLength*>(definition->GetValue(lengthName)) });
    return tracks;
}

// The column's upper limit, read from "MaxWidth" the first time (0 there means none).
double ColumnMaximum(DefinitionBase* column)
{
    // The result is cached in the definition. With MaxWidth 0 it becomes 2147483647, large enough
    // that the std::min calls using it leave ordinary widths alone.
    if (column->maximum == 0) {
        const double limit = Property::ToDouble(column->GetValue(MaxWidthName()));
        column->maximum = limit == 0 ? 2147483647.0 : limit;
    }
    return column->maximum;
}

Collection* Definitions(const Grid* grid, const UString& name)
{
    return dynamic_cast<Collection*>(grid->GetLocalValue(N::GetCollectionType(), name));
}

Collection* CreateDefinitions(Grid* grid, const UString& name)
{
    Ref<Collection> made(new Collection(N::GetCollectionType()));
    // The grid's value keeps the collection alive after the local reference ends, so the returned
    // pointer is not the caller's to release.
    grid->SetValue(name, made.get());
    return made.get();
}

// The attached index clamped from above to the last definition; -1 for none.
int CellIndex(const N::Element* child, const UString& name, size_t count)
{
    if (count == 0)
        return -1;
    const int index = Property::ToInt(child->GetValue(name));
    // Example: column 5 in a grid of 3 becomes 2. A negative index passes through unchanged, and
    // both layout steps skip such a child.
    return std::min(index, int(count) - 1);
}

int CellSpan(const N::Element* child, const UString& name, int index, size_t count)
{
    // Cuts the span at the last definition, which keeps index + span within the list. Example:
    // index 1, span 5 and 3 columns give 2. Zero or negative spans come through as they are, and
    // the loops that test for at least 2 treat them as a single cell.
    return std::min(Property::ToInt(child->GetValue(name)), int(count) - index);
}

// Arranged sizes and offsets of one axis: star definitions share what the others leave.
void ArrangeTracks(std::vector<Track>& tracks, double size, bool limitStars)
{
    double stars = 0, remaining = size, offset = 0;
    // The first loop places every track at its measured size, which already is the final layout
    // when there are no stars or no space left for them.
    for (Track& track : tracks) {
        if (track.IsStar())
            stars += track.Stars();
        else
            remaining -= track.definition->measured;
        track.definition->arranged = track.definition->measured;
        track.definition->offset = offset;
        offset += track.definition->arranged;
    }
    // Also guards the division below against a star total of zero.
    if (stars <= 0 || remaining <= 0)
        return;
    offset = 0;
    // Offsets are computed again because a star's size moves every track after it. Example: size
    // 400 with tracks 100 pixels, 1 star and 2 stars leaves 300. The stars get 100 and 200, and
    // the offsets are 0, 100 and 200.
    for (Track& track : tracks) {
        if (track.IsStar()) {
            double share = track.Stars() * (remaining / stars);
            if (limitStars)
                share = std::min(share, ColumnMaximum(track.definition));
            track.definition->arranged = share;
        }
        track.definition->offset = offset;
        offset += track.definition->arranged;
    }
}

double SpannedSize(const std::vector<Track>& tracks, int index, int span)
{
    double size = tracks[size_t(index)].definition->arranged;
    // Bounded by the list as well as the span, because the caller passes the attached span without
    // limiting it first.
    for (int i = index + 1; span >= 2 && i < index + span && i < int(tracks.size()); ++i)
        size += tracks[size_t(i)].definition->arranged;
    return size;
}

} // namespace

DefinitionBase::DefinitionBase(const N::PropertyType* type)
    : FrameworkContentElement(type)
{
}

ColumnDefinition::ColumnDefinition(const N::PropertyType* type)
    : DefinitionBase(type ? type : GetColumnDefinitionType())
{
    // A column without a "Width" counts as one star and so takes a share of the space left over.
    static const bool declared
        = (new N::PropertyDescriptor(GetColumnDefinitionType(), "Width", GridLength::GetStar()), true);
    (void)declared;
}

ColumnDefinition::~ColumnDefinition() = default;

RowDefinition::RowDefinition(const N::PropertyType* type)
    : DefinitionBase(type ? type : GetRowDefinitionType())
{
    static const bool declared
        = (new N::PropertyDescriptor(GetRowDefinitionType(), "Height", GridLength::GetStar()), true);
    (void)declared;
}

RowDefinition::~RowDefinition() = default;

Grid::Grid(const N::PropertyType* type)
    : Panel(type ? type : GetGridType())
{
    // Declared on the UI element type because children of any class carry these values. The
    // defaults, index 0 and span 1, put an unmarked child in the first cell. Changing any of the
    // four affects both measuring and arranging.
    static const bool declared = [] {
        constexpr int kLayout
            = N::FrameworkPropertyMetadata::kAffectsMeasure | N::FrameworkPropertyMetadata::kAffectsArrange;
        N::Property zero(0), one(1);
        new N::PropertyDescriptor(
            GetUIElementType(), "Grid.Column", &zero, new N::FrameworkPropertyMetadata(kLayout));
        new N::PropertyDescriptor(
            GetUIElementType(), "Grid.Row", &zero, new N::FrameworkPropertyMetadata(kLayout));
        new N::PropertyDescriptor(
            GetUIElementType(), "Grid.ColumnSpan", &one, new N::FrameworkPropertyMetadata(kLayout));
        new N::PropertyDescriptor(
            GetUIElementType(), "Grid.RowSpan", &one, new N::FrameworkPropertyMetadata(kLayout));
        return true;
    }();
    (void)declared;
}

ColumnDefinition* Grid::AddColumnDefinition(const GridLength* width)
{
    Collection* columns = Definitions(this, ColumnDefinitionsName());
    if (!columns)
        columns = CreateDefinitions(this, ColumnDefinitionsName());
    Ref<ColumnDefinition> column(new ColumnDefinition);
    column->SetValue(WidthName(), width);
    columns->Add(column.get());
    // The collection holds the reference that keeps the column alive; the returned pointer is for
    // immediate use and is not counted.
    return column.get();
}

RowDefinition* Grid::AddRowDefinition(const GridLength* height)
{
    Collection* rows = Definitions(this, RowDefinitionsName());
    if (!rows)
        rows = CreateDefinitions(this, RowDefinitionsName());
    Ref<RowDefinition> row(new RowDefinition);
    row->SetValue(HeightName(), height);
    rows->Add(row.get());
    return row.get();
}

void Grid::AddChild(UIElement* child, uint32_t column, uint32_t row)
{
    if (!child)
        return;
    // Index 0 is the default, so it is not written as a local value. A child that already has
    // another column therefore keeps it.
    if (column != 0)
        child->SetValue(ColumnName(), Ref<Property>(new Property(int(column))).get());
    if (row != 0)
        child->SetValue(RowName(), Ref<Property>(new Property(int(row))).get());
    Visual::SetVisualParent(child, this);
    GetChildren(true)->Add(child);
    // Marks the grid itself for measuring, since the new child can change the size of any track.
    UIElement::SetFlag(this, kFlagMeasureInvalid, true);
}

Size Grid::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    Collection* columnDefinitions = Definitions(this, ColumnDefinitionsName());
    Collection* rowDefinitions = Definitions(this, RowDefinitionsName());
    Collection* children = GetChildren(false);
    if (!columnDefinitions && !rowDefinitions && (!children || children->IsEmpty()))
        return Size(0, 0);
    // A missing collection gets one star definition, which stays in the grid for later passes. A
    // collection that exists but is empty gets none, and the children then have no cell.
    if (!columnDefinitions)
        AddColumnDefinition(GridLength::GetStar());
    if (!rowDefinitions)
        AddRowDefinition(GridLength::GetStar());
    // Looked up again because the calls above may just have created the collections.
    std::vector<Track> columns = ReadTracks(Definitions(this, ColumnDefinitionsName()), WidthName());
    std::vector<Track> rows = ReadTracks(Definitions(this, RowDefinitionsName()), HeightName());

    double columnStars = 0, fixedWidth = 0;
    for (Track& column : columns) {
        DefinitionBase* definition = column.definition;
        // Clears the previous measure's result, so a column can shrink again when its content
        // does. Growth starts from "MinWidth"; rows below start from 0.
        definition->measured = definition->arranged
            = Property::ToDouble(definition->GetValue(MinWidthName()));
        if (column.IsStar()) {
            columnStars += column.Stars();
        } else if (column.IsPixel()) {
            // A pixel column is settled here, and setting maximum too means ColumnMaximum never
            // reads "MaxWidth" for it.
            definition->measured = definition->maximum = column.length->GetValue();
            // fixedWidth is the space the stars cannot have. It starts with the pixel columns and
            // grows as content-sized columns widen during the passes.
            fixedWidth += column.length->GetValue();
        }
    }
    double rowStars = 0, fixedHeight = 0;
    for (Track& row : rows) {
        row.definition->measured = row.definition->arranged = 0;
        if (row.IsStar()) {
            rowStars += row.Stars();
        } else if (row.IsPixel()) {
            row.definition->measured = row.length->GetValue();
            fixedHeight += row.length->GetValue();
        }
    }

    const double width = available.width, height = available.height;
    for (int pass = 1; pass <= 2 && children; ++pass) {
        for (size_t i = 0; i < children->GetCount(); ++i) {
            auto* child = dynamic_cast<FrameworkElement*>(children->Item(i));
            if (!child)
                continue;
            const int columnIndex = CellIndex(child, ColumnName(), columns.size());
            const int rowIndex = CellIndex(child, RowName(), rows.size());
            if (columnIndex < 0 || rowIndex < 0)
                continue;
            // Limited by CellSpan, so the indexing in the loop below stays within the columns.
            const int span = CellSpan(child, ColumnSpanName(), columnIndex, columns.size());
            const Track& first = columns[size_t(columnIndex)];
            const Track& row = rows[size_t(rowIndex)];

            // A span reaching a star column sizes that column; the columns passed on the way
            // (not the first) count as already taken.
            int targetIndex = columnIndex;
            // Example: columns Auto, Auto measured at 30, then a star, with span 3. The loop adds
            // 30, reaches the star and makes it the target. When no star is met, the target stays
            // the first column and spanSum covers all the others.
            double spanSum = 0;
            for (int c = columnIndex + 1; span >= 2 && c < columnIndex + span; ++c) {
                const Track& spanned = columns[size_t(c)];
                if (spanned.IsStar() && !first.IsPixel()) {
                    targetIndex = c;
                    break;
                }
                spanSum += spanned.definition->measured;
            }
            const Track& target = columns[size_t(targetIndex)];
            // Star children in star rows wait for the second pass, when the others have claimed
            // their space.
            if ((target.IsStar() && row.IsStar()) != (pass == 2))
                continue;

            double dw = 0, dh = 0;
            // The stored size still goes through the track updates below, because the tracks were
            // reset at the start of this call.
            if (incremental && !(child->GetStateFlags() & kMeasureFlags)) {
                auto* stored
                    = dynamic_cast<const Size*>(child->GetLocalValue(GetSizeType(), DesiredSizeName()));
                if (!stored)
                    continue;
                dw = stored->width, dh = stored->height;
            } else {
                Visual::SetVisualParent(child, this);
                double aw = width;
                // A child across every column may use the full width. So may any child when the
                // fixed part already takes the whole width, which avoids offering zero or less.
                if (span < int(columns.size()) && fixedWidth > 0 && fixedWidth < width)
                    aw -= fixedWidth;
                if (target.IsPixel()) {
                    if (span == 1)
                        aw = target.length->GetValue();
                } else if (target.IsStar()) {
                    // Negative star values can cancel out: no share of a total that is not positive.
                    double share = columnStars > 0 ? aw / columnStars * target.Stars() : 0;
                    // The share is raised to what the column already needs and then capped, so the
                    // maximum wins when the two conflict.
                    share = std::min(
                        std::max(share, target.definition->measured), ColumnMaximum(target.definition));
                    aw = spanSum + share;
                }
                // Same idea as for the width: fixed rows are taken off only while something
                // remains.
                double ah = fixedHeight < height ? height - fixedHeight : height;
                if (row.IsStar())
                    ah = rowStars > 0 ? ah / rowStars * row.Stars() : 0;
                const Size desired = child->MeasureCore(gc, Size(aw, ah), incremental);
                dw = desired.width, dh = desired.height;
                if (child->GetLocalValue(nullptr, ZIndexName()))
                    InvalidateZOrder();
            }

            if (!target.IsPixel()) {
                // What the target column must supply after the other spanned columns gave theirs.
                // Example: a child 120 wide over two Auto columns, the second at 30, needs 90 from
                // the first.
                const double need = dw - spanSum;
                if (need > target.definition->measured) {
                    // Only the growth is added, so later children in either pass see the smaller
                    // space for stars. Star columns are left out because they are what that space
                    // is divided among.
                    if (!target.IsStar())
                        fixedWidth += need - target.definition->measured;
                    target.definition->measured = need;
                }
            }
            // Rows only ever grow here, to the tallest child seen; pixel rows keep their given
            // height.
            if (!row.IsPixel() && dh > row.definition->measured) {
                if (!row.IsStar())
                    fixedHeight += dh - row.definition->measured;
                row.definition->measured = dh;
            }
        }
    }

    // Star tracks count with the size their content asked for, not with the share they were
    // offered.
    double totalWidth = 0, totalHeight = 0;
    for (const Track& column : columns)
        totalWidth += column.definition->measured;
    for (const Track& row : rows)
        totalHeight += row.definition->measured;
    return Size(totalWidth, totalHeight);
}

Size Grid::ArrangeOverride(const HRect& rect)
{
    // Lengths are read again, but the measured sizes come from the definitions as the last measure
    // left them.
    std::vector<Track> columns = ReadTracks(Definitions(this, ColumnDefinitionsName()), WidthName());
    std::vector<Track> rows = ReadTracks(Definitions(this, RowDefinitionsName()), HeightName());
    ArrangeTracks(columns, rect.width, true);
    // Rows pass false because the limit is read from "MaxWidth", which concerns columns only.
    ArrangeTracks(rows, rect.height, false);
    Collection* children = GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<UIElement*>(children->Item(i));
        // No stored desired size means the child was never measured, and it is not arranged.
        if (!child || !child->GetLocalValue(GetSizeType(), DesiredSizeName()))
            continue;
        const int column = CellIndex(child, ColumnName(), columns.size());
        const int row = CellIndex(child, RowName(), rows.size());
        if (column < 0 || row < 0)
            continue;
        const double w = SpannedSize(columns, column, Property::ToInt(child->GetValue(ColumnSpanName())));
        const double h = SpannedSize(rows, row, Property::ToInt(child->GetValue(RowSpanName())));
        // Track offsets start at 0, so the rectangle's origin is added to reach the parent's
        // coordinates.
        child->ArrangeCore(HRect(columns[size_t(column)].definition->offset + rect.x,
            rows[size_t(row)].definition->offset + rect.y, w, h));
    }
    return Size(rect.width, rect.height);
}

N::PropertyType* GetDefinitionBaseType()
{
    // ColumnDefinition only fills the template parameter; with false no instance is ever made from
    // this type.
    static N::PropertyType* type
        = new DefinitionTypeImpl<ColumnDefinition>("DefinitionBase", GetFrameworkContentElementType(), false);
    return type;
}

N::PropertyType* GetColumnDefinitionType()
{
    static N::PropertyType* type
        = new DefinitionTypeImpl<ColumnDefinition>("ColumnDefinition", GetDefinitionBaseType(), true);
    return type;
}

N::PropertyType* GetRowDefinitionType()
{
    static N::PropertyType* type
        = new DefinitionTypeImpl<RowDefinition>("RowDefinition", GetDefinitionBaseType(), true);
    return type;
}

N::PropertyType* GetGridType()
{
    static N::PropertyType* type = new GridTypeImpl;
    return type;
}

namespace {
// Builds the types and the two collection names at startup, the base type ahead of those derived
// from it.
const bool s_registered = (GetDefinitionBaseType(), GetColumnDefinitionType(), GetRowDefinitionType(),
    GetGridType(), ColumnDefinitionsName(), RowDefinitionsName(), true);
}
