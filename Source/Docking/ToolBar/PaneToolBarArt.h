// The art of a PaneToolBar: the toolbar measures and paints its items only through it, so the
// look can be replaced as a whole. PaneDefaultToolBarArt is the plain art every toolbar starts
// with: a grey gradient, black labels, separators and overflow button left as plain space. The
// toolbar owns its art and deletes it when another is set.
#pragma once

#include "Docking/ToolBar/PaneToolBar.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <vector>

class wxDC;
class wxWindow;

// The ids of GetElementSize and SetElementSize.
enum PaneToolBarElement {
    TOOLBAR_ELEMENT_SEPARATOR = 0,
    TOOLBAR_ELEMENT_GRIPPER = 1,
    TOOLBAR_ELEMENT_OVERFLOW = 2,
};

class PaneToolBarArt {
public:
    virtual ~PaneToolBarArt() = default;

    virtual PaneToolBarArt* Clone() = 0;
    virtual void SetFlags(unsigned int flags) = 0;
    virtual void SetFont(const wxFont& font) = 0;
    virtual void SetTextOrientation(int orientation) = 0;

    virtual void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) = 0;
    virtual void DrawLabel(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) = 0;
    virtual void DrawButton(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) = 0;
    virtual void DrawDropDownButton(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect)
        = 0;
    virtual void DrawControlLabel(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect)
        = 0;
    virtual void DrawSeparator(wxDC& dc, wxWindow* wnd, const wxRect& rect) = 0;
    virtual void DrawGripper(wxDC& dc, wxWindow* wnd, const wxRect& rect) = 0;
    virtual void DrawOverflowButton(wxDC& dc, wxWindow* wnd, const wxRect& rect, int state) = 0;

    virtual wxSize GetLabelSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item) = 0;
    virtual wxSize GetToolSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item) = 0;
    virtual int GetElementSize(int id) = 0;
    virtual void SetElementSize(int id, int size) = 0;

    // Pops up a menu of the normal items (and the separators between them) at the mouse, below
    // the window, and returns the chosen command id, or 0 when the menu was dismissed.
    virtual int ShowDropDown(wxWindow* wnd, const std::vector<PaneToolBarItem>& items) = 0;
};

// A bitmap from monochrome rows (least significant bit first, a set bit black) whose black
// pixels become the colour, which is then made the mask: the cleared bits stay white.
wxBitmap BitmapFromBits(const unsigned char bits[], int width, int height, const wxColour& colour);

class PaneDefaultToolBarArt : public PaneToolBarArt {
public:
    PaneDefaultToolBarArt();
    ~PaneDefaultToolBarArt() override;

    PaneToolBarArt* Clone() override;
    void SetFlags(unsigned int flags) override { m_flags = flags; }
    void SetFont(const wxFont& font) override { m_font = font; }
    void SetTextOrientation(int orientation) override { m_textOrientation = orientation; }

    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawLabel(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) override;
    void DrawDropDownButton(
        wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) override;
    void DrawControlLabel(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) override;
    void DrawSeparator(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawGripper(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawOverflowButton(wxDC& dc, wxWindow* wnd, const wxRect& rect, int state) override;

    wxSize GetLabelSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item) override;
    wxSize GetToolSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item) override;
    int GetElementSize(int id) override;
    void SetElementSize(int id, int size) override;

    int ShowDropDown(wxWindow* wnd, const std::vector<PaneToolBarItem>& items) override;

    const wxFont& GetFont() const { return m_font; }
    unsigned int GetFlags() const { return m_flags; }
    int GetTextOrientation() const { return m_textOrientation; }
    const wxBitmap& GetDropDownBitmap() const { return m_dropDownBitmap; }

protected:
    wxBitmap m_dropDownBitmap;
    wxColour m_baseColour;
    wxFont m_font;
    unsigned int m_flags = 0;
    int m_textOrientation = 3;
    int m_separatorSize;
    int m_gripperSize = 7;
    int m_overflowSize = 16;
};
