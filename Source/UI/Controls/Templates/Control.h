// Control: the base of every templated markup control. Its visuals are one element tree that it
// owns, the template root, copied from the ControlTemplate in "Template" on the first measure (or
// earlier, when code asks for it) and only once; measure, arrange and render go to that root.
// The three state properties "IsEnabled", "IsFocused" and "IsMouseOver" choose the visual state
// ("Disabled", "Focused", "PointerOver", "Normal"), and a control inside another control's
// template mirrors its focus to that control's "IsKeyboardFocused".
//
// The same file registers the catalogue of control type names markup may use that have no
// behaviour of their own: each creates a plain Control that reports its own type.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class Control : public FrameworkElement {
public:
    // The type is the requesting type object (a catalogue type, a derived control's); null
    // means "Control".
    explicit Control(const N::PropertyType* type = nullptr);
    ~Control() override;

    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    // The template root, so that hit testing and tab navigation descend into the template.
    UIElement* GetSingleVisualChild() const override;

    // Goes to the state the state properties ask for; the result of VisualStateManager::GoToState.
    virtual bool ChangeVisualState(bool useTransitions);
    // Runs when a new template root is installed: enters the first state without transitions.
    virtual void OnApplyTemplate();
    // The change callbacks of "IsEnabled" and "IsMouseOver", "IsFocused" and "RequestedTheme".
    virtual void OnStatePropertyChanged(const N::PropertyChangeRecord* change);
    virtual void UpdateVisualState(const N::PropertyChangeRecord* change);
    virtual void OnIsFocusedChanged(const N::PropertyChangeRecord* change);
    virtual void OnRequestedThemeChanged(const N::PropertyChangeRecord* change);

    // The template root, instantiating "Template" the first time it is a ControlTemplate; null
    // while there is none. At most one instantiation per control.
    N::Element* ApplyTemplate();
    // Installs the root, taking over the caller's reference; the current root again does
    // nothing. The control becomes the root's visual parent and OnApplyTemplate runs.
    void SetTemplateRoot(N::Element* root);
    N::Element* GetTemplateRoot() const { return m_templateRoot; }
    // The element of the template tree (the root first) whose "x:Name" is the name, or null.
    N::Element* GetTemplateChild(const UString& name) const;
    // Shows or collapses the template part "HeaderContentPresenter", when there is one.
    void SetHeaderVisibility(bool visible);
    // Marks every UI element below the element (through "Children", else "Child") as needing a
    // measure, the deepest first; the element itself is not marked.
    static void MarkTemplateForMeasure(N::Element* element);

    // The last state asked of this control through the visual state manager (empty before the
    // first), and whether transitions were asked for.
    const UString& GetRequestedState() const { return m_requestedState; }
    bool GetRequestedTransitions() const { return m_requestedTransitions; }
    void RecordStateRequest(const UString& state, bool useTransitions);

private:
    N::Element* m_templateRoot = nullptr; // owned
    UString m_requestedState;
    bool m_requestedTransitions = false;
};

N::PropertyType* GetControlType(); // "Control", base "FrameworkElement"

// The type objects of Control and of the classes derived from it: created by name they make a
// Control of the requesting type, unless a derived type makes its own class.
class ControlTypeImpl : public FrameworkElementTypeImpl {
public:
    ControlTypeImpl(const UString& name, const N::PropertyType* base) : FrameworkElementTypeImpl(name, base) { }
    N::Property* CreateInstance() const override { return new Control(this); }
};
