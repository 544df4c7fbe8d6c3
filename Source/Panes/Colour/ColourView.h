// ColourView: the colour pane ("Colours"), docked on the main window's right when first shown.
// Its markup ("XAML/Colours.baml") holds the swatches, the content's children in order; the
// pane is their code-behind controller. Swatch n gets the colour number 1 + 20 n ("Colour") and
// the background of hue (number mod 360). A click on a swatch asks the top window to apply the
// number to the track view's selected regions (menu command 6145); the swatches whose number a
// selected region has are outlined. At most one pane exists; the track view tells the pane
// which selection to follow through TrackView::ColourTargetHook, which SetTarget fills.
#pragma once

#include "ObjectModel/Elements/CoreController.h"
#include "Panes/CoreView.h"

#include <wx/timer.h>

class RoutedEventArgs;

// The controller side of the pane. The named handler is registered as a member of this class,
// whose controller part sits at its start, so that the route calls it without adjusting the
// object pointer; it hands the click to the pane.
class ColourController : public CoreController {
public:
    void OnColourClicked(N::Element* sender, RoutedEventArgs* args) { OnColour(sender, args); }
    virtual void OnColour(N::Element* sender, RoutedEventArgs* args) = 0;

protected:
    using CoreController::CoreController;
};

class ColourView : public CoreView, public ColourController {
public:
    static constexpr int kUpdateTimerId = 7028;
    static constexpr int kApplyColourCommand = 6145;

    ColourView(wxWindow* parent, const wxSize& size);
    ~ColourView() override;

    // The pane that exists now, or null.
    static ColourView* GetCurrent();
    // The selection to follow (null for none). A new target moves the change handler from the
    // old collection to the new one and updates the marks at once when a pane exists.
    static void SetTarget(N::Element* target);
    static N::Collection* GetTarget();

    // Outlines ("BorderBrush" "#FFF8") each swatch whose number some target element's "Colour"
    // equals and clears the others' "BorderBrush".
    void UpdateMarks();
    // A change of the target: sets the update-pending flag and posts one timer event, so that
    // any number of changes before it arrives update the marks once.
    void UpdateMarksLater();
    bool IsUpdatePending() const { return m_updatePending; }

    // Never takes the keyboard focus: a click on a swatch leaves it where it was.
    bool AcceptsFocus() const override { return false; }

    // A swatch was clicked.
    void OnColour(N::Element* sender, RoutedEventArgs* args) override;

private:
    void OnUpdateTimer(wxTimerEvent& event);
    // Posts one timer event of the pane's timer, so that the marks are updated when it comes.
    void PostUpdate();

    bool m_updatePending = false;
    wxTimer m_timer;

    wxDECLARE_EVENT_TABLE();
};

// "ColourView", a controller kind that makes no instance: markup naming it as its class gets the
// pane itself as its controller.
N::PropertyType* GetColourViewType();
