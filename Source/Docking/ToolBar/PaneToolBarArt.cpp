#include "Docking/ToolBar/PaneToolBarArt.h"

#include "Docking/ArtColours.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>

wxBitmap BitmapFromBits(const unsigned char bits[], int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    const int stride = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool set = (bits[y * stride + x / 8] >> (x % 8)) & 1;
            if (set)
                image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            else
                image.SetRGB(x, y, 255, 255, 255);
        }
    image.SetMaskColour(colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

PaneDefaultToolBarArt::PaneDefaultToolBarArt()
    : m_baseColour(180, 180, 180)
    , m_font(*wxSMALL_FONT)
    , m_separatorSize(int(16 * GetInterfaceScale()))
{
    // A downward triangle 5, 3 and 1 pixels wide from the top row down.
    static const unsigned char arrowBits[] = { 0xE0, 0xF1, 0xFB };
    m_dropDownBitmap = BitmapFromBits(arrowBits, 5, 3, wxColour(123, 123, 123));
}

PaneDefaultToolBarArt::~PaneDefaultToolBarArt() = default;

PaneToolBarArt* PaneDefaultToolBarArt::Clone() { return new PaneDefaultToolBarArt; }

void PaneDefaultToolBarArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    wxRect area = rect;
    area.height++;
    dc.GradientFillLinear(area, StepColour(m_baseColour, 150), StepColour(m_baseColour, 90), wxSOUTH);
}

void PaneDefaultToolBarArt::DrawLabel(wxDC& dc, wxWindow*, const PaneToolBarItem& item, const wxRect& rect)
{
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    int tw = 0, th = 0;
    dc.GetTextExtent("ABCDHgj", &tw, &th);
    dc.SetClippingRegion(rect.x, rect.y, rect.width - 1, rect.height);
    dc.DrawText(item.label, rect.x + 1, rect.y + (rect.height - th) / 2);
    dc.DestroyClippingRegion();
}

void PaneDefaultToolBarArt::DrawButton(wxDC&, wxWindow*, const PaneToolBarItem&, const wxRect&) { }

void PaneDefaultToolBarArt::DrawDropDownButton(
    wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect)
{
    DrawButton(dc, wnd, item, rect);
}

void PaneDefaultToolBarArt::DrawControlLabel(
    wxDC& dc, wxWindow*, const PaneToolBarItem& item, const wxRect& rect)
{
    if (!(m_flags & TB_TEXT) || m_textOrientation != 3)
        return;
    dc.SetFont(m_font);
    int ignored = 0, th = 0, tw = 0;
    dc.GetTextExtent("ABCDHgj", &ignored, &th);
    dc.GetTextExtent(item.label, &tw, &ignored);
    if (tw > rect.width)
        return;
    dc.SetTextForeground(*wxBLACK);
    if (!item.label.empty())
        dc.DrawText(item.label, rect.x + rect.width / 2 - tw / 2 + 1, rect.y + rect.height - th - 1);
}

// Separators are plain space and the overflow button is invisible (it still takes clicks).
void PaneDefaultToolBarArt::DrawSeparator(wxDC&, wxWindow*, const wxRect&) { }
void PaneDefaultToolBarArt::DrawGripper(wxDC&, wxWindow*, const wxRect&) { }
void PaneDefaultToolBarArt::DrawOverflowButton(wxDC&, wxWindow*, const wxRect&, int) { }

wxSize PaneDefaultToolBarArt::GetLabelSize(wxDC& dc, wxWindow*, const PaneToolBarItem& item)
{
    dc.SetFont(m_font);
    int width = 0, height = 0, labelWidth = 0, ignored = 0;
    dc.GetTextExtent("ABCgj", &width, &height);
    if (!item.label.empty())
        dc.GetTextExtent(item.label, &labelWidth, &ignored);
    return wxSize(std::max(labelWidth, width), height);
}

wxSize PaneDefaultToolBarArt::GetToolSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item)
{
    // Every icon gets the same space, so tools line up whatever their pictures' widths.
    static const int iconSpace = int(32 * GetInterfaceScale());
    const bool valid = item.bitmap.IsOk();
    if (!valid && !(m_flags & TB_TEXT))
        return wxSize(16, 16);
    int width = valid && item.bitmap.GetWidth() >= 1 ? iconSpace : 0;
    if (item.dropDown)
        width += 14;
    int height = valid ? int(item.bitmap.GetScaledHeight()) : 0;
    if (!(m_flags & TB_TEXT))
        return wxSize(width, height);
    dc.SetFont(m_font);
    if (m_textOrientation == 1) {
        if (!item.label.empty()) {
            int tw = 0, th = 0;
            dc.GetTextExtent(item.label, &tw, &th);
            width += tw + 12;
            height = std::max(height, th);
        }
    } else if (m_textOrientation == 3) {
        const wxSize label = GetLabelSize(dc, wnd, item);
        height += label.y;
        width = std::max(width, label.x);
    }
    return wxSize(width, height);
}

int PaneDefaultToolBarArt::GetElementSize(int id)
{
    switch (id) {
    case TOOLBAR_ELEMENT_SEPARATOR:
        return m_separatorSize;
    case TOOLBAR_ELEMENT_GRIPPER:
        return m_gripperSize;
    case TOOLBAR_ELEMENT_OVERFLOW:
        return m_overflowSize;
    default:
        return 0;
    }
}

void PaneDefaultToolBarArt::SetElementSize(int id, int size)
{
    switch (id) {
    case TOOLBAR_ELEMENT_SEPARATOR:
        m_separatorSize = size;
        break;
    case TOOLBAR_ELEMENT_GRIPPER:
        m_gripperSize = size;
        break;
    case TOOLBAR_ELEMENT_OVERFLOW:
        m_overflowSize = size;
        break;
    default:
        break;
    }
}

int PaneDefaultToolBarArt::ShowDropDown(wxWindow* wnd, const std::vector<PaneToolBarItem>& items)
{
    wxMenu menu;
    bool anyItem = false;
    for (const PaneToolBarItem& item : items) {
        if (item.kind == wxITEM_NORMAL) {
            wxString text = !item.shortHelp.empty() ? item.shortHelp
                : !item.label.empty()               ? item.label
                                                    : wxString(" ");
            auto* menuItem = new wxMenuItem(&menu, item.id, text, item.shortHelp);
            if (item.bitmap.IsOk())
                menuItem->SetBitmap(item.bitmap);
            menu.Append(menuItem);
            anyItem = true;
        } else if (item.kind == wxITEM_SEPARATOR && anyItem) {
            menu.AppendSeparator();
        }
    }
    wxPoint position = wnd->ScreenToClient(wxGetMousePosition());
    position.y = wnd->GetClientSize().y;
    // The chosen command comes back here instead of going to the window's handlers.
    auto* capture = new ToolbarCommandCapture;
    wnd->PushEventHandler(capture);
    wnd->PopupMenu(&menu, position);
    const int chosen = capture->GetCommandId();
    wnd->PopEventHandler(true);
    return chosen;
}
