#include "UI/Visuals/Layout/Panel.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <cmath>

using N::Property;
using N::Ref;

namespace {

class PanelTypeImpl : public FrameworkElementTypeImpl {
public:
    PanelTypeImpl() : FrameworkElementTypeImpl(UString("Panel"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return new Panel; }
};

const UString& ArrangeRectName()
{
    static const UString* name = new UString("ArrangeRect");
    return *name;
}

const UString& AnimateName()
{
    static const UString* name = new UString("Animate");
    return *name;
}

const UString& ZIndexName()
{
    static const UString* name = new UString("Canvas.ZIndex");
    return *name;
}

const UString& VisibilityName()
{
    static const UString* name = new UString("Visibility");
    return *name;
}

} // namespace

Panel::Panel(const N::PropertyType* type) : FrameworkElement(type ? type : GetPanelType())
{
    static const bool declared = [] {
        Property children("Children");
        new N::PropertyDescriptor(GetPanelType(), "DefaultProperty", &children);
        new N::PropertyDescriptor(GetPanelType(), "Animate", N::GetFalse());
        return true;
    }();
    (void)declared;
    GetChildren(true);
}

Panel::~Panel()
{
    if (N::Collection* children = GetChildren(false))
        for (size_t i = 0; i < children->GetCount(); ++i)
            Visual::SetVisualParent(N::ValueCast<Visual>(children->Item(i)), nullptr);
    if (m_zSorted)
        m_zSorted->Release();
}

Size Panel::MeasureOverride(wxGraphicsContext*, const Size& available, bool) { return available; }

void Panel::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    FrameworkElement::OnRender(gc, clip);
    if (m_zState & kZOrderDirty) {
        m_zState &= ~kZOrderDirty;
        N::Collection* children = GetChildren(false);
        if (children && children->GetCount() >= 2) {
            auto* sorted = new N::Collection(N::GetCollectionType());
            sorted->AddSortKey(ZIndexName());
            sorted->AddRange(children);
            if (m_zSorted)
                m_zSorted->Release();
            m_zSorted = sorted;
            m_zState |= kZOrderSorted;
        }
    }
    N::Collection* list = GetRenderChildren();
    if (!list)
        return;
    // Held while drawing: a child's drawing may change the collection.
    Ref<N::Collection> keep = Ref<N::Collection>::Share(list);
    const bool stacked = m_stackedDown && list == GetChildren(false);
    size_t first = 0;
    if (stacked) {
        // The first child whose bottom reaches the clip's top.
        size_t low = 0, high = keep->GetCount();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            auto* child = N::ValueCast<UIElement>(keep->Item(middle));
            if (child && child->GetOffsetY() + child->GetRenderSize().height < clip.y)
                low = middle + 1;
            else
                high = middle;
        }
        first = low;
    }
    const double bottom = clip.y + clip.height;
    for (size_t i = first; i < keep->GetCount(); ++i)
        if (auto* child = N::ValueCast<UIElement>(keep->Item(i))) {
            if (stacked && child->GetOffsetY() > bottom)
                break;
            if (child->GetVisualParent() == this)
                child->Render(gc, clip);
        }
}

N::Collection* Panel::GetRenderChildren() const
{
    return m_zSorted ? m_zSorted : const_cast<Panel*>(this)->GetChildren(false);
}

void Panel::ArrangeChild(Panel* panel, UIElement* child, const HRect& rect, N::Element* storyboard)
{
    if (!child)
        return;
    auto animate = GetControlHooks().AddMoveAnimation;
    if (!storyboard || !animate) {
        child->ArrangeCore(rect);
        return;
    }
    if (auto* target = N::ValueCast<HRect>(child->GetLocalValue(GetRectType(), ArrangeRectName())))
        if (target->x == rect.x && target->y == rect.y && target->width == rect.width && target->height == rect.height)
            return;
    child->SetValue(ArrangeRectName(), Ref<HRect>(new HRect(rect)).get());
    const HRect bounds = child->GetBoundsInAncestor(panel);
    if (std::fabs(bounds.x - rect.x) <= 2 && std::fabs(bounds.y - rect.y) <= 2
        && std::fabs(bounds.width - rect.width) <= 2 && std::fabs(bounds.height - rect.height) <= 2) {
        child->ArrangeCore(rect);
        return;
    }
    animate(storyboard, child, bounds, rect);
}

void Panel::GetInsertionIndexAt(const Panel* panel, const Point& p, int& before, int& after)
{
    before = -1;
    after = 0;
    N::Collection* children = panel ? const_cast<Panel*>(panel)->GetChildren(false) : nullptr;
    if (!children)
        return;
    const Property* hidden = GetVisibilityType()->Find("Hidden");
    double lx = 0, ly = 0, lw = 1, lh = 1; // the rectangle of the last child passed
    const int count = int(children->GetCount());
    for (int i = 0; i < count; ++i) {
        auto* visual = N::ValueCast<Visual>(children->Item(size_t(i)));
        if (!visual || N::IsSameObject(visual->GetValue(VisibilityName()), hidden))
            continue;
        const HRect b = visual->GetLayoutBounds();
        if (b.Contains(p)) {
            // A child that starts a new row is split into upper and lower halves.
            const bool lower = b.y > ly ? p.y >= b.y + b.height / 2 : p.x >= b.x + b.width / 2;
            before = lower ? i : i - 1;
            after = lower ? i + 1 : i;
            return;
        }
        const double lastBottom = ly + lh;
        if (b.y > p.y && (lastBottom <= b.y || lastBottom < p.y)) {
            before = i - 1;
            after = i;
            return;
        }
        if (p.x > lx + lw && b.x > p.x) {
            before = i - 1;
            after = i;
            return;
        }
        lx = b.x, ly = b.y, lw = b.width, lh = b.height;
    }
    if (ly > 1 && (p.y > ly + lh || p.x > lx + lw)) {
        before = count - 1;
        after = count;
    }
}

N::PropertyType* GetPanelType()
{
    static N::PropertyType* type = new PanelTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetPanelType(), ArrangeRectName(), AnimateName(), true);
}
