/*
 * Draws a text caret as an element hung on its owner's "Deco" value and keeps it in view
 * horizontally. SetPosition takes the caret's place, height and visibility in the owner's space,
 * marks the owner for rendering and scrolls the surrounding viewer; OnRender then draws the line.
 * The owner and viewer are plain pointers, so ForgetOwner has to be called before they become
 * invalid.
 */
#include "UI/Text/Selection/CaretElement.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Presenters/ScrollViewer.h"

#include <wx/graphics.h>

#include <algorithm>

using N::Property;
using N::Ref;

namespace {

QS_NAME(DecoName, "Deco")
QS_NAME(HorizontalOffsetName, "HorizontalOffset")
QS_NAME(ViewportWidthName, "ViewportWidth")

class CaretElementTypeImpl : public FrameworkElementTypeImpl {
public:
    CaretElementTypeImpl() : FrameworkElementTypeImpl(UString("CaretElement"), GetFrameworkElementType()) { }
    // A caret needs an owner, so none can be made from the type alone.
    Property* CreateInstance() const override { return nullptr; }
};

// Runs the getter when the program loads, so the type exists before any caret is made.
const bool s_registered = (GetCaretElementType(), true);

} // namespace

N::PropertyType* GetCaretElementType()
{
    // Made on the first call, so the order in which static objects are set up does not matter.
    static N::PropertyType* type = new CaretElementTypeImpl;
    return type;
}

CaretElement::CaretElement(FrameworkElement* owner)
    : FrameworkElement(GetCaretElementType())
    , m_owner(owner)
{
    SetRenderSize(m_width, m_height);
    if (!m_owner)
        return;
    m_owner->SetValue(DecoName(), this);
    // Looked up once, here; without a scroll viewer above the owner this stays null and scrolling
    // is skipped.
    m_viewer = dynamic_cast<FrameworkElement*>(m_owner->FindAncestor(GetScrollViewerType()));
}

CaretElement::~CaretElement() = default;

void CaretElement::SetPosition(bool visible, double x, double y, double height)
{
    // Must be compared before SetOffset overwrites the old position.
    const bool moved = x != GetOffsetX() || y != GetOffsetY();
    SetOffset(x, y);
    if (height != m_height) {
        m_height = height;
        m_shown = visible;
    } else if (visible != m_shown) {
        m_shown = visible;
    } else if (!moved) {
        // Nothing changed: a repeated call neither renders again nor pulls the view back to the
        // caret.
        return;
    }
    SetRenderSize(m_width, m_height);
    if (m_owner)
        SetFlag(m_owner, kFlagRenderInvalid, true);
    ScrollIntoView(HRect(x, y, 1, height));
}

void CaretElement::ScrollIntoView(const HRect& rect)
{
    if (!m_viewer || !m_owner)
        return;
    // The viewport is the viewer's content presenter, inside the viewer's padding; positions in
    // its space are content positions, before the offset shifts them.
    auto* viewer = dynamic_cast<ScrollViewer*>(m_viewer);
    FrameworkElement* presenter = viewer ? viewer->GetPresenter() : nullptr;
    const HRect r = m_owner->TransformToAncestor(rect, presenter ? presenter : m_viewer);
    const double offset = Property::ToDouble(m_viewer->GetValue(HorizontalOffsetName()));
    const double viewport = Property::ToDouble(m_viewer->GetValue(ViewportWidthName()));
    double target;
    // The left side keeps a margin of 10: with offset 50 and the caret at 55 the target is 45, and
    // near the start it is held at 0. The right side has no margin: a caret at 150, 1 wide, in a
    // viewport of 100 at offset 0 gives 51.
    if (offset > r.x - 10)
        target = std::max(0.0, r.x - 10);
    else if (r.x + r.width - offset > viewport)
        target = r.x + r.width - viewport;
    else
        return;
    m_viewer->SetValue(HorizontalOffsetName(), Ref<Property>(new Property(target)).get());
}

void CaretElement::Detach()
{
    if (!m_owner)
        return;
    // Another adorner (the focus visual) may have taken the slot since: leave that one.
    if (m_owner->GetLocalValue(nullptr, DecoName()) == this)
        m_owner->SetValue(DecoName(), N::GetNull());
    SetFlag(m_owner, kFlagMeasureInvalid, true);
}

// Drops both pointers without touching the owner. Afterwards SetPosition updates only the caret
// itself, and Detach and ScrollIntoView return at once.
void CaretElement::ForgetOwner()
{
    m_owner = nullptr;
    m_viewer = nullptr;
}

// Empty so that an arrange pass leaves the offset and size set by SetPosition alone.
void CaretElement::ArrangeCore(const HRect&) { }

void CaretElement::OnRender(wxGraphicsContext* gc, const HRect&)
{
    if (!m_shown || !gc)
        return;
    const wxColour& colour = IsDarkTheme() ? *wxWHITE : *wxBLACK;
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour, m_width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
    // The line overshoots the height by the pen width at both ends: with width 1 and height 16 it
    // runs from -1 to 17, plus the round caps.
    gc->StrokeLine(0, -m_width, 0, m_height + m_width);
    // Keeps shapes drawn later on the same context from being outlined with the caret's pen.
    gc->SetPen(*wxTRANSPARENT_PEN);
}
