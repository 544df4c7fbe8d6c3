// FrameworkTemplate: a markup object holding an element tree that is never shown itself but
// copied whenever a control or an item needs visuals. The copy is made with N::Element::Clone;
// framework elements store the current templated parent while it is made, and visual parents
// are then linked through each element's content property ("DefaultProperty").
//
// Two process-wide values (UI thread only) belong to copying: the current templated parent, the
// control whose template is being copied, and the current template item, the data item a data
// template is being loaded for, which bindings without a source take.
#pragma once

#include "ObjectModel/Elements/Element.h"

class FrameworkTemplate : public N::Element {
public:
    explicit FrameworkTemplate(const N::PropertyType* type = nullptr);
    ~FrameworkTemplate() override;

    // A copy of "VisualTree" whose "DataContext" is the item (none removes it); null when the
    // tree is missing or not a framework element. The caller owns the copy. The current
    // template item is the item during the copy and null afterwards.
    virtual N::Element* LoadContent(N::Property* item);

    // Makes each visual held in the element's content property (a collection's items, or a
    // single value) a visual child of the element, and goes on below it.
    static void ConnectVisualParents(N::Element* element);

    // Stores the current templated parent (not counted) and returns the previous one.
    static N::Element* SetCurrentTemplatedParent(N::Element* control);
    static N::Element* GetCurrentTemplatedParent();

    // The current template item (not counted): set only while a data template is loaded.
    static void SetCurrentTemplateItem(N::Property* item);
    static N::Property* GetCurrentTemplateItem();
};

N::PropertyType* GetFrameworkTemplateType(); // "FrameworkTemplate", base "Element"

// Restores the current templated parent when it goes, so that a copy that ends early (nested
// ones too) leaves the value as it found it.
class TemplatedParentScope {
public:
    explicit TemplatedParentScope(N::Element* control)
        : m_previous(FrameworkTemplate::SetCurrentTemplatedParent(control))
    {
    }
    ~TemplatedParentScope() { FrameworkTemplate::SetCurrentTemplatedParent(m_previous); }
    TemplatedParentScope(const TemplatedParentScope&) = delete;
    TemplatedParentScope& operator=(const TemplatedParentScope&) = delete;

private:
    N::Element* m_previous;
};
