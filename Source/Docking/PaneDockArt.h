// The art interface of the docking frame: the pane manager lays out with the metrics it gives
// and paints every sash, dock background, caption, gripper, border and caption button through
// it, so that the frame's look can be replaced as a whole. The holder of an art deletes it.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxWindow;
class PaneInfo;

// The ids of GetMetric (0-4, 16), GetColour/SetColour (5-14) and GetFont/SetFont (15).
enum PaneArtSetting {
    PaneArtSashSize = 0,
    PaneArtCaptionSize = 1,
    PaneArtGripperSize = 2,
    PaneArtBorderSize = 3,
    PaneArtButtonSize = 4,
    PaneArtBackgroundColour = 5,
    PaneArtSashColour = 6,
    PaneArtActiveCaptionColour = 7,
    PaneArtActiveCaptionGradientColour = 8,
    PaneArtInactiveCaptionColour = 9,
    PaneArtInactiveCaptionGradientColour = 10,
    PaneArtActiveCaptionTextColour = 11,
    PaneArtInactiveCaptionTextColour = 12,
    PaneArtBorderColour = 13,
    PaneArtGripperColour = 14,
    PaneArtCaptionFont = 15,
    PaneArtGradientType = 16,
};

// Values of the gradient-type metric.
enum PaneGradient {
    PaneGradientNone = 0,
    PaneGradientVertical = 1,
    PaneGradientHorizontal = 2,
};

// The state argument of DrawPaneButton.
enum PaneButtonState {
    PaneButtonNormal = 0,
    PaneButtonHover = 2,
    PaneButtonPressed = 4,
};

class PaneDockArt {
public:
    virtual ~PaneDockArt() = default;

    virtual int GetMetric(int id) const = 0;
    virtual void SetFont(int id, const wxFont& font) = 0;
    virtual wxFont GetFont(int id) const = 0;
    // An invalid colour for ids that hold no colour.
    virtual wxColour GetColour(int id) const = 0;
    virtual void SetColour(int id, const wxColour& colour) = 0;

    // Rectangles are in the managed window's coordinates; no art reads the window itself.
    virtual void DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) = 0;
    virtual void DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) = 0;
    virtual void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
        const PaneInfo& pane) = 0;
    virtual void DrawGripper(wxDC& dc, wxWindow* window, const wxRect& rect, const PaneInfo& pane) = 0;
    virtual void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, const PaneInfo& pane) = 0;
    // button: a PaneButtonId; state: a PaneButtonState.
    virtual void DrawPaneButton(wxDC& dc, wxWindow* window, int button, int state, const wxRect& rect,
        const PaneInfo& pane) = 0;
};
