/*
 * Draws the dialog's area and its rows, and turns mouse and key input on a row into changes of the
 * dialog's own Item. The constructor loads the picture and settles the minimum height once; after
 * that, input moves the kOver and kPressed bits, and Draw works out the look from those bits and
 * the item's state. A press captures the mouse, and its release toggles a check row, or marks an
 * action row and ends the modal loop, so that the answer is already in the items when ShowModal
 * returns.
 */
#include "Foundation/Prompts/InfoContentPanel.h"
#include "Foundation/Files/Resources.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// One flag for the whole process. Relaxed access is enough because no other data is published
// through it.
std::atomic<int> g_scheme { 0 };

struct ColourRole {
    int role;
    unsigned char light[3];
    unsigned char dark[3];
};

// Roles 4 and 6 have no entry, so the role is searched for and must not be used as an index.
const ColourRole kColours[] = {
    { 0, { 255, 255, 255 }, { 16, 16, 16 } },
    { 1, { 0, 0, 0 }, { 255, 255, 255 } },
    { 2, { 0, 51, 153 }, { 136, 170, 238 } },
    { 3, { 216, 216, 216 }, { 72, 72, 72 } },
    { 5, { 221, 238, 255 }, { 32, 32, 32 } },
    { 7, { 248, 248, 248 }, { 24, 24, 24 } },
    { 8, { 204, 221, 255 }, { 48, 48, 48 } },
};

// A picture of the package that is really there: a missing entry comes back as a 1 x 1
// stand-in.
bool IsPicture(const wxBitmap& bitmap)
{
    return bitmap.IsOk() && (bitmap.GetWidth() > 1 || bitmap.GetHeight() > 1);
}

} // namespace

wxColour GetInfoDialogColour(int role)
{
    const bool dark = g_scheme.load(std::memory_order_relaxed) != 0;
    for (const ColourRole& entry : kColours)
        if (entry.role == role) {
            const unsigned char* rgb = dark ? entry.dark : entry.light;
            return wxColour(rgb[0], rgb[1], rgb[2]);
        }
    return *wxBLACK;
}

void SetInfoDialogScheme(int scheme)
{
    g_scheme.store(scheme != 0 ? 1 : 0, std::memory_order_relaxed);
}

int GetInfoDialogScheme()
{
    return g_scheme.load(std::memory_order_relaxed);
}

InfoContentPanel::InfoContentPanel(wxWindow* parent, InfoDialog::Item* item)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
    , m_item(item)
{
    Bind(wxEVT_PAINT, &InfoContentPanel::OnPaint, this);
    // The area gets no input handlers. Those handlers use m_item without a null check, so they may
    // be bound only for a row.
    if (!m_item) {
        SetBackgroundColour(GetInfoDialogColour(0));
        return;
    }
    // The row paints all of itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_item->icon != 0) {
        // Unpacked as unsigned, so that the shift brings in no sign bits; the cast to int16_t then
        // restores the id's sign. For example, 0xFFFE0003 gives type 3 and id -2.
        const uint32_t icon = uint32_t(m_item->icon);
        const wxBitmap bitmap = Resources::GetBitmap(int(icon & 0xFFFF), int(int16_t(icon >> 16)), -1, 1);
        if (IsPicture(bitmap))
            m_icon = bitmap;
    }
    // At least 45 pixels and the icon with its margins; taller when the title and the details
    // need it, so that no text is cut off at the bottom.
    int height = std::max(45, 10 + (m_icon.IsOk() ? m_icon.GetHeight() : 0));
    {
        wxClientDC dc(this);
        int text = 5;
        if (!m_item->label.empty()) {
            dc.SetFont(Resources::GetFont(14));
            text += dc.GetTextExtent("Xg").GetHeight() + 2;
        }
        if (!m_item->value.empty()) {
            dc.SetFont(GetFont());
            text += dc.GetMultiLineTextExtent(m_item->value).GetHeight();
        }
        height = std::max(height, text + 5);
    }
    SetMinSize(wxSize(360, height));
    Bind(wxEVT_ENTER_WINDOW, &InfoContentPanel::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &InfoContentPanel::OnLeave, this);
    Bind(wxEVT_MOTION, &InfoContentPanel::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &InfoContentPanel::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a button down; without
    // this binding that click would not toggle the row.
    Bind(wxEVT_LEFT_DCLICK, &InfoContentPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &InfoContentPanel::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &InfoContentPanel::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &InfoContentPanel::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &InfoContentPanel::OnKeyUp, this);
}

void InfoContentPanel::Draw(wxDC& dc, const wxSize& size)
{
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    if (!m_item) {
        // The area: its background, and a line one pixel above its bottom edge.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetInfoDialogColour(0)));
        dc.DrawRectangle(0, 0, width, height);
        dc.SetPen(wxPen(GetInfoDialogColour(3), 1));
        dc.DrawLine(0, height - 1, width, height - 1);
        return;
    }
    const unsigned flags = unsigned(m_item->state);
    const bool lit = (m_state & (kOver | kPressed)) != 0;
    // Only a press with the pointer still over the row counts as down. Dragged outside, the row
    // stays lit but its contents move back by the one pixel.
    const bool down = (m_state & (kOver | kPressed)) == (kOver | kPressed);
    const int offset = down ? 6 : 5;

    // What shows around the box is the area's background.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetInfoDialogColour(0)));
    dc.DrawRectangle(0, 0, width, height);
    // A plain row has state 0 and gets no box, so it does not react visibly to the pointer.
    if (flags != 0) {
        dc.SetBrush(wxBrush(GetInfoDialogColour(lit ? 5 : 7)));
        dc.SetPen(lit ? wxPen(GetInfoDialogColour(8), 1) : *wxTRANSPARENT_PEN);
        dc.DrawRoundedRectangle(1, 1, width - 2, height - 2, 3);
    }

    int textX = offset;
    if (m_icon.IsOk()) {
        dc.DrawBitmap(m_icon, offset, offset, true);
        textX = offset + m_icon.GetWidth() + 5;
    }
    int detailsY = offset;
    if (!m_item->label.empty()) {
        dc.SetFont(Resources::GetFont(14));
        dc.SetTextForeground(GetInfoDialogColour(2));
        dc.DrawText(m_item->label, textX, offset);
        detailsY = offset + dc.GetTextExtent("Xg").GetHeight() + 2;
    }
    if (!m_item->value.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetInfoDialogColour(1));
        dc.DrawLabel(m_item->value, wxRect(textX, detailsY, width - textX, height - detailsY),
            wxALIGN_LEFT | wxALIGN_TOP);
    }
    // Compared by value and not by bit: an action row that was chosen reads 10, which contains bit
    // 2 but must show no check image.
    if (flags == 1 || flags == 2) {
        const wxBitmap check = Resources::GetBitmap(42, flags == 2 ? 1 : 0, -1, -1);
        const int shift = down ? 1 : 0;
        dc.DrawBitmap(check, width - 3 - check.GetWidth() + shift, height - 3 - check.GetHeight() + shift, true);
    }
}

void InfoContentPanel::OnPaint(wxPaintEvent&)
{
    // The buffered DC requires wxBG_STYLE_PAINT, which the constructor sets only for a row; the
    // area keeps its normal background style and takes the plain DC.
    if (m_item) {
        wxAutoBufferedPaintDC dc(this);
        Draw(dc, GetClientSize());
    } else {
        wxPaintDC dc(this);
        Draw(dc, GetClientSize());
    }
}

void InfoContentPanel::SetState(unsigned state)
{
    if (state == m_state)
        return;
    m_state = state;
    // No erase is needed, since Draw fills the whole rectangle first.
    Refresh(false);
}

void InfoContentPanel::Toggle()
{
    // States other than 1 and 2 pass through unchanged, so callers may use this on plain and
    // action rows too.
    if (m_item->state == 1)
        m_item->state = 2;
    else if (m_item->state == 2)
        m_item->state = 1;
}

void InfoContentPanel::EndDialog(int result)
{
    // EndModal may be called only on a dialog in its modal loop, hence the check. The result
    // becomes what ShowModal returns in InfoDialog::RunWindow.
    if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this)); dialog && dialog->IsModal())
        dialog->EndModal(result);
}

void InfoContentPanel::OnEnter(wxMouseEvent& event)
{
    SetState(m_state | kOver);
    event.Skip();
}

void InfoContentPanel::OnLeave(wxMouseEvent& event)
{
    SetState(m_state & ~kOver);
    event.Skip();
}

void InfoContentPanel::OnMotion(wxMouseEvent& event)
{
    // While the row holds the mouse the toolkit may not report leaving and coming back: the
    // pointer's place tells.
    if (HasCapture()) {
        const bool over = wxRect(GetClientSize()).Contains(event.GetPosition());
        SetState(over ? m_state | kOver : m_state & ~kOver);
    }
    event.Skip();
}

void InfoContentPanel::OnLeftDown(wxMouseEvent& event)
{
    if (m_item->state == 0) {
        event.Skip();
        return;
    }
    SetFocus();
    // The pointer's position sets kOver here as well, so the pressed look does not depend on an
    // enter event having come first.
    SetState(m_state | kPressed | (wxRect(GetClientSize()).Contains(event.GetPosition()) ? unsigned(kOver) : 0u));
    if (!HasCapture())
        CaptureMouse();
}

void InfoContentPanel::OnLeftUp(wxMouseEvent& event)
{
    // A release without a press that began on this row is not a click, for example when the button
    // went down elsewhere.
    if (m_item->state == 0 || !(m_state & kPressed)) {
        event.Skip();
        return;
    }
    const bool over = wxRect(GetClientSize()).Contains(event.GetPosition());
    unsigned state = m_state & ~kPressed;
    state = over ? state | kOver : state & ~kOver;
    // Releasing outside the row abandons the click on a check row.
    if (over)
        Toggle();
    m_state = state;
    Refresh(false);
    // The capture has to be given back before EndDialog ends the modal loop, or the row would
    // still hold the mouse while its dialog closes.
    if (HasCapture())
        ReleaseMouse();
    // An action row is chosen wherever the button comes up.
    if (m_item->state & InfoDialog::kActionRow) {
        // 8 becomes 10: the kActionRow bit stays and bit 2 marks the row as chosen, the same value
        // InfoDialog::Choose leaves.
        m_item->state += 2;
        EndDialog(wxID_OK);
    }
}

void InfoContentPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
}

void InfoContentPanel::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        EndDialog(wxID_CANCEL);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Return accepts the dialog from a row of any kind, but only an action row is marked as
        // chosen; a check row keeps its tick as it is.
        if (m_item->state & InfoDialog::kActionRow)
            m_item->state += 2;
        EndDialog(wxID_OK);
        return;
    case WXK_SPACE:
        // Key repeat sends further key downs while Space is held; the box changes on key up, so
        // holding the key toggles it once.
        if (!(m_state & kPressed))
            SetState(m_state | kPressed);
        return;
    default:
        event.Skip();
    }
}

void InfoContentPanel::OnKeyUp(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        EndDialog(wxID_CANCEL);
        return;
    case WXK_SPACE:
        Toggle();
        m_state &= ~kPressed;
        // Refreshed directly because SetState skips the repaint when the bits are equal, while the
        // check image may have changed.
        Refresh(false);
        return;
    default:
        event.Skip();
    }
}
