// ToggleSwitch: the on/off switch, a control (not a button) with a header, the state "IsOn", a
// content for each state and the event "Toggled". Its template draws a rounded 44 x 20 track
// with a 20 x 20 knob that sits 24 to the right while the switch is on; a transparent thumb over
// the switch area lets the knob be dragged, and the end of every drag, a plain click too, flips
// the switch. Space flips it as well. While the switch is disabled nothing flips it.
#pragma once

#include "UI/Controls/Templates/Control.h"

#include <cstdint>

class Style;

class ToggleSwitch : public Control {
public:
    static const RoutedEvent ToggledEvent; // "Toggled", Bubble

    // Flag bits.
    enum : uint8_t {
        kDragging = 1, // between the thumb's "DragStarted" and "DragCompleted"
        kPressed = 2, // between a "MouseDown" and a "MouseUp" that pass the switch
    };

    explicit ToggleSwitch(const N::PropertyType* type = nullptr);

    // "Disabled", "Pressed", "PointerOver" or "Normal"; then "On" and "OnContent", or "Off"
    // and "OffContent".
    bool ChangeVisualState(bool useTransitions) override;
    // The first states, then the header's visibility.
    void OnApplyTemplate() override;
    // The change callbacks of "Header" (shows the header presenter while there is a header)
    // and "IsOn" (the visual state).
    virtual void OnHeaderChanged(const N::PropertyChangeRecord* change);
    virtual void OnIsOnChanged(const N::PropertyChangeRecord* change);
    // Flips "IsOn" and raises "Toggled"; nothing while the switch is disabled.
    virtual void Toggle();

    uint8_t GetFlags() const { return m_flags; }

    // The one style of all switches, built on the first call and kept for the process.
    static Style* GetDefaultStyle();

    // The class handlers.
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragStarted(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragDelta(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragCompleted(N::Element* sender, RoutedEventArgs* args);

private:
    bool HasHeader() const;

    uint8_t m_flags = 0;
};

N::PropertyType* GetToggleSwitchType(); // "ToggleSwitch", base "Control"
