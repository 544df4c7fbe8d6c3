// BulletDecorator: a decorator that draws a short text, "Bullet", in front of its "Child", as in
// a bulleted list. The bullet hangs outside the element's own box, ending 3 units left of it,
// while the child is indented by 3. The bullet is measured and drawn in a 16-pixel "Arial" made
// at the first measure with a bullet, in "Foreground" as it was then (black without one).
#pragma once

#include "UI/Visuals/Layout/Decorator.h"

#include <memory>

class wxGraphicsFont;

class BulletDecorator : public Decorator {
public:
    explicit BulletDecorator(const N::PropertyType* type = nullptr);
    ~BulletDecorator() override;

    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;

    // The bullet's position relative to the arranged position: minus (text width + 3).
    double GetTextOffset() const { return m_textOffset; }
    bool HasFont() const { return m_font != nullptr; }

private:
    // The child of the last measure while "Child" still holds it, else null.
    UIElement* MeasuredChild() const;

    UIElement* m_child = nullptr;
    UString m_bullet;
    const int m_indent = 0;
    const int m_gap = 3;
    std::unique_ptr<wxGraphicsFont> m_font;
    double m_textOffset = 0;
    double m_arrangedX = 0, m_arrangedY = 0;
};

N::PropertyType* GetBulletDecoratorType(); // "BulletDecorator", base "Decorator"
