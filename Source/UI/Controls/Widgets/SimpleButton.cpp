/*
 * Loads a strip of pictures and draws the current one, with an optional fill below it and a label
 * above it. The constructor loads the strip first, because the frames found decide the size of the
 * rectangle; SetFrame and HitTest then change only the frame number and the bitmap that the base
 * class draws. Nothing here asks for a repaint, so the host refreshes the rectangle after a
 * change. The DC form of Draw keeps the wrapped label between calls, while the graphics context
 * form places it afresh each time.
 */
#include "UI/Controls/Widgets/SimpleButton.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "UI/Visuals/Graphics/KeptText.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>

SimpleButton::SimpleButton(wxWindow* parent, int x, int y, int imageType, int keyCode, int frameCount, int width,
    int height, UString label)
    : SimpleControl(parent),
      m_imageType(imageType),
      m_frameCount(frameCount),
      m_keyCode(keyCode),
      m_label(std::move(label)),
      textColour(204, 204, 204, 255)
{
    // LoadFrames raises width and height, here the constructor's own copies, to the largest frame
    // and lowers m_frameCount when the strip ends early, so SetRect has to come after it.
    if (m_imageType >= 1)
        LoadFrames(m_imageType, m_frameCount, width, height);
    else
        height = 15;
    SetRect(wxRect(x, y, width, height));
    // The strip may have come back empty, and then there is no frame 0 to take.
    if (m_imageType >= 1 && m_frameCount > 0)
        m_bitmap = m_frames[0];
}

struct SimpleButton::PlacedLabel {
    FontKey font;
    UString label;
    wxSize size { -1, -1 };
    // A scale of 0 matches no real DC, so the first draw finds a difference and lays the label
    // out.
    double scaleX = 0, scaleY = 0, contentScale = 0;
    bool shown = false;
    wxString block;
    wxRect place; // relative to the button's origin
};

// Defined after PlacedLabel, because destroying the unique_ptr needs the complete type.
SimpleButton::~SimpleButton() = default;

bool SimpleButton::LoadFrames(int imageType, int& count, int& width, int& height)
{
    return LoadFrames(m_frames, imageType, count, width, height);
}

bool SimpleButton::LoadFrames(
    std::unique_ptr<wxBitmap[]>& frames, int imageType, int& count, int& width, int& height)
{
    count = std::max(count, 0);
    frames.reset(new wxBitmap[size_t(count)]);
    // Each frame is looked up with the original request: width and height grow inside the loop and
    // would ask for another size from the second frame on.
    const int requestedWidth = width, requestedHeight = height;
    for (int k = 0; k < count; ++k) {
        // An entry that the package holds but cannot turn into a picture is a frame that cannot
        // be made; an entry it does not hold is a 1 x 1 frame like any other.
        const Resources::Entry* entry
            = imageType != 0 ? Resources::Find(imageType, k, requestedWidth, requestedHeight) : nullptr;
        wxBitmap frame;
        if (!entry || (entry->object && entry->object->IsOk()))
            frame = Resources::GetBitmap(imageType, k, requestedWidth, requestedHeight);
        if (!frame.IsOk()) {
            count = k;
            break;
        }
        frames[size_t(k)] = frame;
        // Pixels become logical units, truncated: a frame 61 pixels wide at scale 2 counts as 30.
        const double scale = frame.GetScaleFactor();
        width = std::max(width, int(frame.GetWidth() / scale));
        height = std::max(height, int(frame.GetHeight() / scale));
    }
    return true;
}

void SimpleButton::ReloadFrames(int width)
{
    // A button without an image keeps drawing none: type 0 would only give 1 x 1 frames.
    if (m_imageType < 1)
        return;
    m_frames.reset();
    int w = width == 0 ? m_width : width;
    int h = m_height;
    LoadFrames(m_imageType, m_frameCount, w, h);
    // When the new strip is too short for the current frame number, the old picture stays.
    if (m_frame < m_frameCount)
        m_bitmap = m_frames[size_t(m_frame)];
}

bool SimpleButton::SetFrame(int n)
{
    if (n == m_frame)
        return false;
    m_frame = n;
    if (m_frames && n >= 0 && n < m_frameCount)
        m_bitmap = m_frames[size_t(n)];
    return true;
}

void SimpleButton::SetFont(const wxFont& font)
{
    if (m_font)
        *m_font = font;
    else
        m_font = std::make_unique<wxFont>(font);
}

void SimpleButton::SetBackground(const wxColour& colour)
{
    m_background.reset();
    if (colour.IsOk())
        m_background = std::make_unique<wxBrush>(colour, wxBRUSHSTYLE_SOLID);
}

bool SimpleButton::HitTest(wxPoint point, int flags)
{
    const bool inside = GetRect().Contains(point);
    // A frame other than 0 goes back to 0, so a click on a button at frame 2 shows frame 0, not 3.
    if ((flags & 1) && inside && m_keyCode == 0)
        SetFrame(m_frame == 0 ? 1 : 0);
    return inside;
}

wxFont SimpleButton::LabelFont() const { return m_font ? *m_font : Resources::GetFont(1); }

void SimpleButton::Draw(wxDC& dc, int dx, int dy)
{
    if (m_background) {
        // Only the brush is set, so the outline of the rectangle comes from the pen the DC already
        // holds.
        dc.SetBrush(*m_background);
        dc.DrawRectangle(m_x + 1, m_y + 1, m_width - 3, m_height - 2);
    }
    SimpleControl::Draw(dc, dx, dy);
    if (!m_label.IsEmpty()) {
        const wxFont font = LabelFont();
        dc.SetFont(font);
        dc.SetTextForeground(textColour);
        // What WrapTextToWidth draws, laid out only when its inputs change.
        if (!m_placed)
            m_placed = std::make_unique<PlacedLabel>();
        PlacedLabel& placed = *m_placed;
        double scaleX = 0, scaleY = 0;
        dc.GetUserScale(&scaleX, &scaleY);
        const bool fontChanged = placed.font.Changed(font);
        // The position is not among the inputs: the block is laid out in a rectangle at (0, 0) and
        // moved by m_x and m_y when drawn, so a host can move the button from row to row without a
        // new layout.
        if (fontChanged || placed.label != m_label || placed.size != wxSize(m_width, m_height) || placed.scaleX != scaleX
            || placed.scaleY != scaleY || placed.contentScale != dc.GetContentScaleFactor()) {
            placed.label = m_label;
            placed.size = wxSize(m_width, m_height);
            placed.scaleX = scaleX;
            placed.scaleY = scaleY;
            placed.contentScale = dc.GetContentScaleFactor();
            placed.shown = PlaceWrappedText(dc, m_label.ToWxString(), wxRect(0, 0, m_width, m_height),
                wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, placed.block, placed.place);
        }
        if (placed.shown && !placed.block.empty()) {
            const wxRect place(placed.place.GetPosition() + wxPoint(m_x, m_y), placed.place.GetSize());
            // One line at the top left is what the label draws, without measuring it again.
            if (placed.block.Find('\n') == wxNOT_FOUND)
                DrawKeptLine(dc, placed.block, place.x, place.y);
            else
                dc.DrawLabel(placed.block, wxNullBitmap, place, wxALIGN_LEFT | wxALIGN_TOP);
        }
    }
}

void SimpleButton::Draw(wxGraphicsContext* gc, int dx, int dy)
{
    if (!gc)
        return;
    if (m_background) {
        gc->SetBrush(*m_background);
        gc->DrawRectangle(m_x, m_y, m_width, m_height);
    }
    SimpleControl::Draw(gc, dx, dy);
    if (!m_label.IsEmpty()) {
        gc->SetFont(gc->CreateFont(LabelFont(), textColour));
        DrawAlignedTextInRect(*gc, m_label.ToWxString(), wxRect(m_x, m_y, m_width, m_height),
            wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    }
}
