/*
 * Strokes a thin translucent white rectangle around the element that is its visual parent, or
 * around that control's focus part. The arranged size does not decide the outline: OnRender asks
 * GetFocusRect each time, so the outline follows the adorned element's present size and margin.
 * Without a visual parent the rectangle is empty and sits at the origin.
 */
#include "UI/Visuals/Input/FocusVisualAdorner.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <wx/graphics.h>

namespace {

class FocusVisualAdornerTypeImpl : public FrameworkElementTypeImpl {
public:
    FocusVisualAdornerTypeImpl() : FrameworkElementTypeImpl(UString("FocusVisualAdorner"), GetFrameworkElementType()) { }
    N::Property* CreateInstance() const override { return new FocusVisualAdorner; }
};

QS_NAME(FocusTargetName, "Control.IsTemplateFocusTarget")
QS_NAME(FocusVisualMarginName, "FocusVisualMargin")

} // namespace

// The rectangle marks the element without catching the pointer.
FocusVisualAdorner::FocusVisualAdorner() : FrameworkElement(GetFocusVisualAdornerType())
{
    SetRenderSize(9, 9);
    SetValue(UString("IsHitTestVisible"), N::GetFalse());
}

FocusVisualAdorner::~FocusVisualAdorner() { delete m_pen; }

UIElement* FocusVisualAdorner::GetAdornedElement() const { return dynamic_cast<UIElement*>(GetVisualParent()); }

void FocusVisualAdorner::ArrangeCore(const HRect& rect)
{
    // Only the size of rect is used; the offset stays at zero so that drawing coordinates match
    // those of the adorned element, in which GetFocusRect answers.
    SetOffset(0, 0);
    SetRenderSize(rect.width, rect.height);
}

HRect FocusVisualAdorner::GetFocusRect() const
{
    UIElement* adorned = GetAdornedElement();
    if (!adorned)
        return HRect(0, 0, 0, 0);
    double x = 0, y = 0, width = adorned->GetRenderSize().width, height = adorned->GetRenderSize().height;
    // Each step may come up empty: no Control, no hook, no template root or no marked part. The
    // outline then starts from the adorned element's full render size.
    if (N::PropertyType::IsKindOfName(adorned->GetType(), "Control"))
        if (auto root = GetControlHooks().GetTemplateRoot)
            if (N::Element* templateRoot = root(adorned))
                if (auto* target = dynamic_cast<Visual*>(
                        templateRoot->FindElement(FocusTargetName(), N::GetTrue(), true))) {
                    const HRect part = target->TransformToAncestor(
                        HRect(0, 0, target->GetRenderSize().width, target->GetRenderSize().height), adorned);
                    x = part.x, y = part.y, width = part.width, height = part.height;
                }
    MutableRect rect(x, y, width, height);
    if (auto* margin = dynamic_cast<const Thickness*>(adorned->GetValue(FocusVisualMarginName())))
        rect.Deflate(*margin);
    return HRect(rect.x, rect.y, rect.width, rect.height);
}

void FocusVisualAdorner::OnRender(wxGraphicsContext* gc, const HRect&)
{
    if (!gc)
        return;
    // Made on the first paint, since a pen comes from a graphics context, then reused until the
    // destructor deletes it.
    if (!m_pen)
        m_pen = new wxGraphicsPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(255, 255, 255, 136), 1)));
    const HRect r = GetFocusRect();
    gc->SetPen(*m_pen);
    gc->SetBrush(wxNullGraphicsBrush);
    // For a rectangle at (2, 2) sized 96 by 26 the lines join (2, 2), (98, 2), (98, 28) and (2,
    // 28).
    gc->StrokeLine(r.x, r.y, r.x + r.width, r.y);
    gc->StrokeLine(r.x + r.width, r.y, r.x + r.width, r.y + r.height);
    gc->StrokeLine(r.x + r.width, r.y + r.height, r.x, r.y + r.height);
    gc->StrokeLine(r.x, r.y + r.height, r.x, r.y);
    gc->SetPen(wxNullGraphicsPen);
}

N::PropertyType* GetFocusVisualAdornerType()
{
    static N::PropertyType* type = new FocusVisualAdornerTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetFocusVisualAdornerType(), true);
}
