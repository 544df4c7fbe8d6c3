// The chapters pane's picture area: the current chapter's picture framed by its marker's offset,
// zoom and rotation, or the session's cover picture. A fast bitmap (the whole picture stretched to
// display size) is drawn at once; the visible part is rendered at full quality once the picture
// has been still for a moment. The user pans by dragging, zooms with Ctrl+wheel or the zoom
// commands, rotates in quarter turns, and sets, pastes, drops or clears the picture.
#include "Panes/Chapters/ChaptersView.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Text/TextUtils.h"
#include "TrackView/Import/TrackViewDropTarget.h"
#include "UI/Visuals/Input/DataObjectImpl.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/translation.h>

#include <algorithm>
#include <cmath>

namespace {

// At zoom 1.0 RebuildScaledBitmap makes the picture just large enough to cover a frame of the
// area's height and m_aspect times that width. A smaller factor would leave part of the frame
// bare, so ZoomAt clamps to this range before it does anything else.
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 5.0;

// Adds a half and cuts off the fraction, which rounds correctly for the non-negative offsets
// ClampImageOffset produces: 12.4 becomes 12 and 12.5 becomes 13.
wxPoint RoundedOffset(double x, double y) { return wxPoint(int(x + 0.5), int(y + 0.5)); }

} // namespace

bool ChaptersView::IsOwnImageShown() const
{
    // wxImage copies share their pixel data and IsSameAs compares that shared data, not the
    // pixels. ShowImage assigns m_sessionImage itself to show the cover, so the two compare as the
    // same exactly then.
    return m_picture.IsOk() && !m_picture.IsSameAs(m_sessionImage);
}

// A row outside the list, a marker without a picture and a picture that is not valid all end in
// the same call with a null picture, which shows the session's cover. Zoom and offset come from
// the marker, so this also restores the framing after an undo.
void ChaptersView::ShowRowImage(int row)
{
    Marker* marker = row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)]->marker : nullptr;
    const wxImage* picture = marker ? marker->GetImage() : nullptr;
    if (picture && picture->IsOk()) {
        const wxPoint offset = marker->GetImageOffset();
        ShowImage(picture, marker->GetImageZoom(), offset.x, offset.y);
    } else {
        ShowImage(nullptr, 1.0, 0.0, 0.0);
    }
}

// A null picture asks for the session's cover. The offsets are in pixels of the unscaled picture,
// so they keep their meaning when the pane's size changes. The caller may pass a local wxImage,
// since the assignment shares its data.
void ChaptersView::ShowImage(const wxImage* picture, double zoom, double x, double y)
{
    if (picture) {
        m_picture = *picture;
    } else if (m_sessionRefreshPending) {
        // The session picture is shown once the refresh has read it; a chapter's picture must
        // not stay meanwhile.
        m_picture = wxImage();
    } else {
        m_picture = m_sessionImage;
        if (m_picture.IsOk()) {
            const int w = m_picture.GetWidth();
            const int h = m_picture.GetHeight();
            // Centres the largest square along the longer side. A cover of 1600 by 900 gets x =
            // (1600 - 900) / 2 = 350, which leaves 350 pixels on either side of a 900 pixel
            // square.
            if (w >= h)
                x = (w - h) / 2;
            else
                y = (h - w) / 2;
        }
    }
    // The zoom must be set before the rebuild, which reads it, and the rebuild must come before
    // the clamp, which needs the new bitmap's size and m_scale.
    m_zoom = zoom;
    m_offsetX = x;
    m_offsetY = y;
    RebuildScaledBitmap();
    ClampImageOffset();
    Refresh(false);
}

void ChaptersView::RebuildScaledBitmap()
{
    // Without a picture or an area both bitmaps are dropped and no render is scheduled. m_scale
    // keeps its last value here, so a positive m_scale alone does not mean that a picture is
    // shown.
    if (!m_picture.IsOk() || m_pictureArea.width <= 0) {
        m_fastBitmap = wxBitmap();
        m_qualityBitmap = wxBitmap();
        return;
    }
    const double w = m_picture.GetWidth();
    const double h = m_picture.GetHeight();
    // The height of the frame after zooming. The picture is scaled to cover the frame, not to fit
    // inside it. With height 300, zoom 1 and aspect 1, a picture of 1600 by 900 is the wider one
    // and becomes 533 by 300. One of 900 by 1600 takes the other branch and becomes 300 by 533.
    // The part that sticks out is what the user can pan over.
    const double t = m_pictureArea.height * m_zoom;
    int d, e;
    if (w >= m_aspect * h) {
        d = int(t * w / h);
        e = int(t);
    } else {
        d = int(t * m_aspect + 0.5);
        e = int(h * t * m_aspect / w + 0.5);
    }
    // A very low area can round a side down to 0, and no bitmap can be made from that.
    d = std::max(d, 1);
    e = std::max(e, 1);
    // Display pixels for one picture pixel, taken from the rounded width: 533 / 1600 gives about
    // 0.333. Mouse distances are divided by it, and offsets are multiplied by it when drawing.
    m_scale = d / w;
    // A plain stretch: each display pixel takes the nearest picture pixel.
    m_fastBitmap = wxBitmap(m_picture.Scale(d, e, wxIMAGE_QUALITY_NORMAL), 24);
    ScheduleQualityRender();
}

void ChaptersView::ScheduleQualityRender()
{
    // Dropping the sharp bitmap makes DrawPicture fall back to the fast one, so a change of
    // framing shows at once and no outdated render stays on screen.
    m_qualityBitmap = wxBitmap();
    // Starting a running timer begins its wait anew, so during a drag the costly render is put off
    // until 300 ms have passed without a change.
    m_qualityTimer.StartOnce(300);
}

void ChaptersView::ClampImageOffset()
{
    if (!m_fastBitmap.IsOk() || m_scale <= 0)
        return;
    // The part of the bitmap that sticks out of the area, turned back into picture pixels. For a
    // bitmap 533 wide in an area 300 wide at scale 0.333 the largest x is about 699.
    const double maxX = (m_fastBitmap.GetWidth() - m_pictureArea.width) / m_scale;
    const double maxY = (m_fastBitmap.GetHeight() - m_pictureArea.height) / m_scale;
    // The comparison with 0 comes last, so a bitmap smaller than the area, whose limit is
    // negative, ends at offset 0.
    m_offsetX = std::max(0.0, std::min(m_offsetX, maxX));
    m_offsetY = std::max(0.0, std::min(m_offsetY, maxY));
}

void ChaptersView::RenderQuality()
{
    if (m_pictureArea.width <= 0)
        return;
    if (m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size()) {
        wxBitmap rendered;
        // The marker renders from its own stored state; the pane's m_zoom and offsets are not
        // passed. StoreFraming must therefore have written them to the marker before the timer
        // fires, or the sharp picture would jump back to the old framing.
        if (m_rows[size_t(m_currentRow)]->marker->DrawImage(rendered, -m_pictureArea.height, m_aspect)
            && rendered.IsOk()) {
            m_qualityBitmap = rendered;
            RefreshRect(m_pictureArea, false);
            return;
        }
    }
    // Reached without a valid current row, or when the marker had nothing to draw. If the scaling
    // fails too, m_qualityBitmap is left as it was and the fast bitmap can still serve.
    if (m_sessionImage.IsOk()) {
        wxBitmap rendered;
        if (ScaleImageToFitEx(m_sessionImage, rendered, -m_pictureArea.height, wxDefaultPosition, 1.0f, m_aspect))
            m_qualityBitmap = rendered;
        RefreshRect(m_pictureArea, false);
    }
}

void ChaptersView::DrawPicture(wxDC& dc)
{
    const bool dark = IsDarkTheme();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(dark ? wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER) : wxColour(238, 238, 238)));
    dc.DrawRectangle(m_pictureArea);
    // The sharp bitmap holds just the visible part and is drawn at the area's corner without an
    // offset. The fast one holds the whole picture, so the offset is scaled and used as the place
    // to copy from: 350 at scale 0.333 starts at column 116.
    if (m_qualityBitmap.IsOk()) {
        dc.DrawBitmap(m_qualityBitmap, m_pictureArea.GetTopLeft(), false);
    } else if (m_picture.IsOk() && m_fastBitmap.IsOk()) {
        wxMemoryDC fast(m_fastBitmap);
        dc.Blit(m_pictureArea.x, m_pictureArea.y, m_pictureArea.width, m_pictureArea.height, &fast,
            int(m_offsetX * m_scale), int(m_offsetY * m_scale), wxCOPY);
    }
}

void ChaptersView::StoreFraming(bool zoom)
{
    if (m_currentRow < 0 || size_t(m_currentRow) >= m_rows.size())
        return;
    Row& row = *m_rows[size_t(m_currentRow)];
    // Must come before the setters, because the undo step copies the marker as it is now. Further
    // calls for the same marker find the step still open and add nothing, so a whole drag is
    // undone in one go.
    BeginChange(row.marker);
    if (zoom)
        row.marker->SetImageZoom(float(m_zoom));
    row.marker->SetImageOffset(RoundedOffset(m_offsetX, m_offsetY));
    // The row's cached thumbnail was made with the old framing.
    row.thumbnail = wxBitmap();
    row.picture = nullptr;
    Markers::MarkSessionModified();
}

// ---------------------------------------------------------------------------------------------
// Pan, zoom, rotate

void ChaptersView::OnMotion(wxMouseEvent& event)
{
    if (!m_dragging || m_scale <= 0) {
        event.Skip();
        return;
    }
    const wxPoint point = event.GetPosition();
    const double oldX = m_offsetX;
    const double oldY = m_offsetY;
    // Dragging left moves the view right over the picture, hence old position minus new. At scale
    // 0.333 a drag of 10 display pixels shifts the offset by about 30 picture pixels.
    m_offsetX += (m_mousePosition.x - point.x) / m_scale;
    m_offsetY += (m_mousePosition.y - point.y) / m_scale;
    ClampImageOffset();
    // At the picture's edge neither offset changes, so nothing is stored and the session is not
    // marked as modified. m_mousePosition also stays where it was, and the picture moves again
    // once the pointer has come back past that point.
    if (m_offsetX == oldX && m_offsetY == oldY)
        return;
    m_mousePosition = point;
    StoreFraming(false);
    RefreshRect(m_pictureArea, false);
    ScheduleQualityRender();
}

void ChaptersView::ZoomAt(const wxPoint& point, double zoom)
{
    // Clamped before the comparison, so a zoom command at either limit ends here without an undo
    // step.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom || m_scale <= 0)
        return;
    const wxPoint p = point - m_pictureArea.GetTopLeft();
    const double x = p.x / m_scale * m_aspect + m_offsetX;
    // Remembers which picture row lies under the point, and this has to happen before the rebuild
    // changes m_scale. With p.y = 150, scale 0.333 and offset 0 that is row 450. At double zoom
    // the scale is 0.667, and an offset of 450 - 225 = 225 puts row 450 back under the point.
    const double y = p.y / m_scale + m_offsetY;
    m_zoom = zoom;
    RebuildScaledBitmap();
    if (m_scale > 0) {
        m_offsetX = x - p.x / m_scale * m_aspect;
        m_offsetY = y - p.y / m_scale;
    }
    ClampImageOffset();
    StoreFraming(true);
    RefreshRect(m_pictureArea, false);
}

void ChaptersView::OnZoom(wxCommandEvent& event)
{
    if (!IsOwnImageShown())
        return;
    const wxPoint centre(m_pictureArea.x + m_pictureArea.width / 2, m_pictureArea.y + m_pictureArea.height / 2);
    // Multiplying and dividing by the same factor lets zooming out retrace the steps of zooming
    // in: 1.0, 1.1, 1.21 and back. From 1.0 the 17th step would pass 5.0 and is clamped there.
    ZoomAt(centre, event.GetId() == 5137 ? m_zoom * 1.1 : m_zoom / 1.1);
}

void ChaptersView::OnUpdateZoom(wxUpdateUIEvent& event)
{
    const bool own = IsOwnImageShown();
    event.Enable(own && (event.GetId() == 5137 ? m_zoom < kMaxZoom : m_zoom > kMinZoom));
}

void ChaptersView::RotateImage(bool right)
{
    if (!IsOwnImageShown() || m_currentRow < 0 || size_t(m_currentRow) >= m_rows.size())
        return;
    Row& row = *m_rows[size_t(m_currentRow)];
    Marker* marker = row.marker;
    BeginChange(marker);
    // The sum is handed on as it is: a left turn from 0 passes -90 and a right turn from 270
    // passes 360.
    marker->SetImageRotation(marker->GetImageRotation() + (right ? 90 : -90));
    const wxPoint offset = marker->GetImageOffset();
    // A quarter turn exchanges the picture's width and height, so the two offsets change places as
    // well. ShowImage below gets them in the same exchanged order.
    marker->SetImageOffset(wxPoint(offset.y, offset.x));
    row.thumbnail = wxBitmap();
    row.picture = nullptr;
    Markers::MarkSessionModified();
    ShowImage(marker->GetImage(), marker->GetImageZoom(), offset.y, offset.x);
}

void ChaptersView::OnRotate(wxCommandEvent& event) { RotateImage(event.GetId() == 6403); }

void ChaptersView::OnUpdatePictureCommand(wxUpdateUIEvent& event)
{
    Marker* marker = m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size() ? m_rows[size_t(m_currentRow)]->marker : nullptr;
    bool enabled = marker && marker->GetImage();
    // Clearing needs just a picture on the marker, even one that is not valid and for which the
    // cover is shown instead. The other commands work on what is visible, so they also need the
    // marker's own picture to be on screen.
    if (event.GetId() != 6405)
        enabled = enabled && IsOwnImageShown();
    event.Enable(enabled);
}

// ---------------------------------------------------------------------------------------------
// Set, clear, paste

void ChaptersView::ShowPictureMenu(const wxPoint& point)
{
    wxMenu menu;
    menu.Append(6404, _("Set &Image..."));
    bool paste = false;
    // The clipboard is closed again before the menu opens, as the menu waits for the user and
    // would otherwise keep other programs from the clipboard.
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_BITMAP)) {
            paste = true;
        } else if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
            wxFileDataObject files;
            // Copied files count as a picture when there is exactly one and its name is that of an
            // image file, the same test PasteImage makes.
            paste = wxTheClipboard->GetData(files) && files.GetFilenames().size() == 1
                && IsImageFile(UString(files.GetFilenames()[0]));
        }
        wxTheClipboard->Close();
    }
    if (paste)
        menu.Append(6406, _("&Paste Image"));
    menu.Append(6405, _("&Clear Image"));
    menu.AppendSeparator();
    menu.Append(6402, _("Rotate &Left\tShift+Ctrl+R"));
    menu.Append(6403, _("Rotate &Right\tCtrl+R"));
    Marker* marker = m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size() ? m_rows[size_t(m_currentRow)]->marker : nullptr;
    const bool loaded = marker && marker->GetImage();
    for (int id : { 6405, 6402, 6403 })
        menu.Enable(id, loaded);
    PopupMenu(&menu, point);
}

void ChaptersView::OnSetImage(wxCommandEvent&)
{
    FileDialog dialog(this, _("Choose Image"), wxString(), wxString(),
        _("Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp;*.gif|All Files (*.*)|*.*"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SetImageFromFile(dialog.GetPath());
}

void ChaptersView::SetImageFromFile(const wxString& path)
{
    Markers* markers = Markers::Get();
    if (!markers || !IsImageFile(UString(path)))
        return;
    wxImage picture;
    // Shows the picture at once with default framing. A file that cannot be loaded leaves the
    // present picture, and the marker still gets the path below.
    if (LoadImageFromFile(path, picture))
        ShowImage(&picture, 1.0, 0.0, 0.0);
    int row = m_currentRow;
    // Without a current chapter the picture goes to one at time 0: a marker already there is
    // turned into a chapter, otherwise a new one is added.
    if (row < 0) {
        if (Marker* first = markers->FindNear(0, false, 0); first && first->GetTime() == 0) {
            first->SetFlags(first->GetFlags() | Marker::kChapter);
            markers->Move(first, first->GetTime());
        } else {
            markers->Add(0, -1, _("Intro"), true);
        }
        row = 0;
    }
    // Row 0 can be used just if the change above has already reached m_rows.
    if (row >= int(m_rows.size()))
        return;
    m_rows[size_t(row)]->marker->SetImage(UString(path));
    Markers::MarkSessionModified();
    // A selection that does not change would not show the new picture.
    SelectRow(row, 0, true);
    ShowRowImage(row);
}

void ChaptersView::ClearImage()
{
    Markers* markers = Markers::Get();
    if (!markers || m_currentRow < 0 || size_t(m_currentRow) >= m_rows.size())
        return;
    Marker* marker = m_rows[size_t(m_currentRow)]->marker;
    auto* step = new MarkerCommand(this, StripMenuLabel(_("&Clear Image")));
    step->AddChanged(marker);
    // A step still open from panning or zooming ends here. Otherwise the next pan of this marker
    // would count as part of that older step and get no undo step of its own, although this one
    // now lies above it.
    CloseOpenChange();
    // Store files the step without running its Do, so the change itself is made by the lines that
    // follow.
    GetCommandProcessor(true)->Store(step);
    marker->SetImage(UString());
    markers->Move(marker, marker->GetTime());
    ShowImage(nullptr, 1.0, 0.0, 0.0);
}

void ChaptersView::OnClearImage(wxCommandEvent&) { ClearImage(); }

bool ChaptersView::PasteImage()
{
    Markers* markers = Markers::Get();
    // The clipboard is opened as the last condition, so that a return for another reason does not
    // leave it open.
    if (!markers || m_currentRow < 0 || size_t(m_currentRow) >= m_rows.size() || !wxTheClipboard->Open())
        return false;
    Marker* marker = m_rows[size_t(m_currentRow)]->marker;
    MarkerCommand* step = nullptr;
    const wxString label = StripMenuLabel(_("&Paste Image"));
    // File names are tried before a bitmap. If the clipboard offers names but they are not one
    // image file, nothing is pasted and the bitmap is not tried.
    if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
        wxFileDataObject files;
        if (wxTheClipboard->GetData(files) && files.GetFilenames().size() == 1
            && IsImageFile(UString(files.GetFilenames()[0]))) {
            step = new MarkerCommand(this, label);
            step->AddChanged(marker);
            marker->SetImage(UString(files.GetFilenames()[0]));
        }
    } else if (wxTheClipboard->IsSupported(wxDF_BITMAP)) {
        wxBitmapDataObject bitmap;
        if (wxTheClipboard->GetData(bitmap) && bitmap.GetBitmap().IsOk()) {
            step = new MarkerCommand(this, label);
            step->AddChanged(marker);
            marker->SetImageData(new wxImage(bitmap.GetBitmap().ConvertToImage()));
        }
    }
    wxTheClipboard->Close();
    // The step is made just when usable data was found, so a failed paste leaves no empty entry in
    // the undo list.
    if (!step)
        return false;
    CloseOpenChange();
    GetCommandProcessor(true)->Store(step);
    // The pane's m_lastPosition must come out of the move unchanged, whatever the pane does in
    // answer to it.
    const int position = m_lastPosition;
    markers->Move(marker, marker->GetTime());
    m_lastPosition = position;
    // The row is looked up again, since the move may have changed the rows.
    if (const int row = FindRow(marker); row >= 0)
        ShowImage(marker->GetImage(), 1.0, 0.0, 0.0);
    return true;
}

void ChaptersView::OnPasteImage(wxCommandEvent&) { PasteImage(); }

void ChaptersView::SetDropRow(int row)
{
    // Drag events arrive in quick succession; the list is repainted just when the marked row
    // changes.
    if (row == m_dropRow)
        return;
    m_dropRow = row;
    RefreshRect(m_listArea, false);
}

// ---------------------------------------------------------------------------------------------
// Dropping a picture file

ChaptersView::DropTarget::DropTarget(ChaptersView* pane)
    : m_pane(pane)
    , m_formats(new DataObjectEx)
{
    // The drop target owns the data object from here on; m_formats is a plain pointer for reading
    // it.
    SetDataObject(m_formats);
}

wxDataFormat ChaptersView::DropTarget::GetOfferedFormat() { return GetMatchingPair(); }

bool ChaptersView::DropTarget::FetchData() { return GetData(); }

bool ChaptersView::DropTarget::IsAcceptable(const wxDataFormat& format, const wxArrayString* files) const
{
    if (format != wxDataFormat(wxDF_FILENAME))
        return false;
    // A null list means that the names are not known yet, so the format alone decides. With names
    // there must be exactly one, and it must be an image file.
    return !files || (files->size() == 1 && IsImageFile(UString((*files)[0])));
}

wxDragResult ChaptersView::DropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult def)
{
    // A drag from another program brings its names only at the drop: the format decides here.
    m_accepted = IsAcceptable(GetOfferedFormat(), nullptr);
    return m_accepted ? OnDragOver(x, y, def) : wxDragNone;
}

wxDragResult ChaptersView::DropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult)
{
    if (!m_accepted)
        return wxDragNone;
    int row = m_pane->HitTestRow(wxPoint(x, y));
    // Over the picture or an empty part of the list the drop goes to the current chapter. Without
    // one the row stays negative, no frame is drawn and the drop is refused.
    if (row < 0)
        row = m_pane->GetCurrentRow();
    m_pane->SetDropRow(row);
    return row >= 0 ? wxDragCopy : wxDragNone;
}

void ChaptersView::DropTarget::OnLeave()
{
    // GTK reports a leave just before each drop: the row is kept for the drop, the frame goes.
    m_leftRow = m_pane->GetDropRow();
    m_pane->SetDropRow(-1);
}

wxDragResult ChaptersView::DropTarget::OnData(wxCoord, wxCoord, wxDragResult)
{
    const int row = m_pane->GetDropRow() >= 0 ? m_pane->GetDropRow() : m_leftRow;
    // The drop state is cleared before the first return, so a refused or failed drop leaves
    // neither a frame nor an old row behind.
    m_pane->SetDropRow(-1);
    m_leftRow = -1;
    m_accepted = false;
    if (row < 0 || !FetchData())
        return wxDragNone;
    if (m_formats->GetReceivedFormat() == m_formats->GetRegions()->GetFormat())
        return wxDragError;
    const wxArrayString& files = m_formats->GetFiles()->GetFilenames();
    // The names are known now and are checked for the first time. The row is checked again because
    // the list may have become shorter since the drag passed over it.
    if (!IsAcceptable(m_formats->GetReceivedFormat(), &files) || row >= int(m_pane->GetRowCount()))
        return wxDragNone;
    wxImage picture;
    if (LoadImageFromFile(files[0], picture))
        m_pane->ShowImage(&picture, 1.0, 0.0, 0.0);
    m_pane->GetRow(size_t(row)).marker->SetImage(UString(files[0]));
    Markers::MarkSessionModified();
    m_pane->SelectRow(row, 0, true);
    m_pane->ShowRowImage(row);
    m_pane->RefreshRect(m_pane->GetListArea(), false);
    return wxDragCopy;
}
