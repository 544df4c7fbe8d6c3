#include "UI/Controls/Presenters/BulletDecorator.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"

#include <wx/graphics.h>

#include <algorithm>

using N::Property;
using N::Ref;

namespace {

QS_NAME(BulletName, "Bullet")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(BackgroundName, "Background")

class BulletDecoratorTypeImpl : public FrameworkElementTypeImpl {
public:
    BulletDecoratorTypeImpl() : FrameworkElementTypeImpl(UString("BulletDecorator"), GetDecoratorType()) { }
    Property* CreateInstance() const override { return new BulletDecorator; }
};

// The colour word of "Foreground": a colour, or the colour of a solid colour brush; black for
// anything else.
wxColour BulletColour(const Property* value)
{
    if (!value || SolidColorBrush::IsSharedTransparent(value))
        return *wxBLACK;
    const Color* color = dynamic_cast<const Color*>(value);
    if (!color)
        if (auto* brush = dynamic_cast<const SolidColorBrush*>(value))
            color = brush->GetColor();
    return color ? color->ToWxColour() : *wxBLACK;
}

} // namespace

BulletDecorator::BulletDecorator(const N::PropertyType* type) : Decorator(type ? type : GetBulletDecoratorType())
{
    static const bool declared = [] {
        const Property child("Child");
        new N::PropertyDescriptor(GetBulletDecoratorType(), "DefaultProperty", &child);
        return true;
    }();
    (void)declared;
}

BulletDecorator::~BulletDecorator() = default;

UIElement* BulletDecorator::MeasuredChild() const
{
    if (!m_child || GetValue(N::Names::Child()) != m_child)
        return nullptr;
    return m_child;
}

Size BulletDecorator::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    m_bullet = Property::ToString(GetValue(BulletName()));
    double textWidth = 0, textHeight = 0;
    if (!m_bullet.IsEmpty() && gc) {
        if (!m_font)
            m_font = std::make_unique<wxGraphicsFont>(
                gc->CreateFont(16, "Arial", wxFONTFLAG_DEFAULT, BulletColour(GetValue(ForegroundName()))));
        gc->SetFont(*m_font);
        gc->GetTextExtent(m_bullet.ToWxString(), &textWidth, &textHeight);
        m_textOffset = -(textWidth + m_gap);
    }
    m_child = GetChild();
    const double indent = m_indent + m_gap;
    if (m_child) {
        m_child->MeasureCore(gc, Size(std::max(1.0, available.width - indent), available.height), incremental);
        const Size& desired = m_child->GetDesiredSize();
        return Size(indent + desired.width, desired.height);
    }
    return Size(indent, textHeight + 10);
}

Size BulletDecorator::ArrangeOverride(const HRect& rect)
{
    m_arrangedX = rect.x, m_arrangedY = rect.y;
    const double indent = m_indent + m_gap;
    if (UIElement* child = MeasuredChild())
        child->ArrangeCore(HRect(rect.x + indent, rect.y, rect.width - indent, rect.height));
    return Size(rect.width, rect.height);
}

void BulletDecorator::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    Property* background = GetValue(BackgroundName());
    if (background && background->GetType() == GetColorType()) {
        Ref<SolidColorBrush> brush(new SolidColorBrush(static_cast<Color*>(background)));
        SetValue(BackgroundName(), brush.get());
        background = GetValue(BackgroundName());
    }
    if (auto* brush = dynamic_cast<Brush*>(background); brush && !SolidColorBrush::IsSharedTransparent(brush)) {
        wxGraphicsBrush* fill = brush->CreateGraphicsBrush(gc, clip, 1.0);
        if (fill) {
            gc->SetBrush(*fill);
            gc->DrawRectangle(1, -3, GetRenderSize().width, GetRenderSize().height);
            gc->SetBrush(wxNullGraphicsBrush);
            delete fill;
        }
    }
    if (!m_bullet.IsEmpty() && m_font) {
        gc->SetFont(*m_font);
        gc->DrawText(m_bullet.ToWxString(), m_arrangedX + m_textOffset, m_arrangedY);
    }
    if (UIElement* child = MeasuredChild())
        child->Render(gc, clip);
}

N::PropertyType* GetBulletDecoratorType()
{
    static N::PropertyType* type = new BulletDecoratorTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetBulletDecoratorType(), true);
}
