// The base of the program's dock art: the metrics (scaled by the interface scale read once at
// construction), the colour and font table, sashes, caption buttons and the gradient fill of
// captions. Captions and grippers are left to the art that derives from it.
#pragma once

#include "Docking/PaneDockArt.h"

#include <wx/brush.h>
#include <wx/pen.h>

class DefaultDockArt : public PaneDockArt {
public:
    DefaultDockArt();

    int GetMetric(int id) const override;
    void SetFont(int id, const wxFont& font) override;
    wxFont GetFont(int id) const override;
    wxColour GetColour(int id) const override;
    void SetColour(int id, const wxColour& colour) override;

    void DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, const PaneInfo& pane) override;
    void DrawPaneButton(wxDC& dc, wxWindow* window, int button, int state, const wxRect& rect,
        const PaneInfo& pane) override;

    // Fills the rectangle with one-pixel lines running from colour first to colour last: rows
    // top to bottom for PaneGradientVertical, columns left to right otherwise.
    static void DrawGradientRectangle(wxDC& dc, const wxRect& rect, const wxColour& first, const wxColour& last,
        int direction);

protected:
    wxPen m_borderPen;
    wxBrush m_sashBrush;
    wxBrush m_backgroundBrush;
    wxBrush m_gripperBrush;
    wxFont m_captionFont;
    wxFont m_buttonFont;
    wxColour m_activeCaptionColour;
    wxColour m_activeCaptionGradientColour;
    wxColour m_activeCaptionTextColour;
    wxColour m_inactiveCaptionColour;
    wxColour m_inactiveCaptionGradientColour;
    wxColour m_inactiveCaptionTextColour;
    int m_borderSize = 0;
    int m_captionSize;
    int m_sashSize;
    int m_buttonSize;
    int m_gripperSize = 7;
    int m_gradientType = PaneGradientVertical;
    double m_scale;
};
