// The view's drop target: reading a drag by its format, the translucent picture of the item
// that follows the mouse (drawn by the view), and the drop that places the item.
#include "TrackView/Import/TrackViewDropTarget.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/app.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Key under which a dragged collection carries the horizontal grab offset that ReadDragData hands
// to MakePreview.
QS_NAME(StartOffsetName, "StartOffset")

// The dragged object of an in-process drag's collection when it is one the view places.
Region* PlaceableItem(N::Property* value)
{
    // The view's own published clip (the manuscript drags the clipboard's data object).
    if (auto* region = dynamic_cast<Region*>(value))
        return region;
    // Of a collection the first item alone counts. An empty collection, or a first item that is
    // not a region, gives null, and ReadDragData then refuses the drag.
    auto* collection = dynamic_cast<N::Collection*>(value);
    if (!collection || collection->IsEmpty())
        return nullptr;
    return dynamic_cast<Region*>(collection->Item(0));
}

// The rebuild of the picture, run on the UI thread with the item it was queued for.
class PreviewNotice : public DispatcherOperation {
public:
    // The shared reference keeps the item alive until the notice has run, even when EndDrag has
    // dropped m_item meanwhile. It also keeps the item's address from being reused, so the pointer
    // comparison in RebuildPreview cannot match a different, newer item.
    explicit PreviewNotice(Region* item) : DispatcherOperation(2), m_item(N::Ref<Region>::Share(item)) { }
    void Invoke() override
    {
        // The view and its target are looked up when the notice runs instead of being stored,
        // because either may have gone while it waited in the queue.
        if (TrackView* view = TrackView::Get())
            if (TrackView::DropTarget* target = view->GetDropTargetOfView())
                target->RebuildPreview(m_item.get());
    }

private:
    N::Ref<Region> m_item;
};

// Tells whether peaks announced for the cookie concern the dragged item. A clip is searched
// recursively through its regions, a virtual region one level deep by plain pointer comparison,
// and a null on either side gives false.
bool RefersTo(Region* item, const N::Element* cookie)
{
    if (!item || !cookie)
        return false;
    if (item == cookie)
        return true;
    if (auto* clip = dynamic_cast<Clip*>(item))
        return std::any_of(clip->GetRegions().begin(), clip->GetRegions().end(),
            [cookie](Region* part) { return RefersTo(part, cookie); });
    if (auto* virtualRegion = dynamic_cast<VRegion*>(item))
        return std::any_of(virtualRegion->GetRegions().begin(), virtualRegion->GetRegions().end(),
            [cookie](Region* part) { return part == cookie; });
    return false;
}

} // namespace

bool IsImageFile(const UString& path)
{
    // wxFileName gives the extension without its dot, so "Cover.JPG" becomes "jpg" and matches,
    // while a file called just "jpg" has an empty extension and does not.
    const wxString extension = wxFileName(path.ToWxString()).GetExt().Lower();
    return extension == "bmp" || extension == "gif" || extension == "png" || extension == "jpg" || extension == "jpeg";
}

TrackView::DropTargetHooks& TrackView::GetDropTargetHooks()
{
    // Created on the first call and shared by all drop targets. The caller gets a reference, so a
    // hook assigned through it stays in force until it is assigned again.
    static DropTargetHooks hooks;
    return hooks;
}

TrackView::DropTarget::DropTarget(TrackView* view) : wxDropTarget(new DataObjectEx), m_view(view)
{
    // The cast relies on the constructor having just passed a DataObjectEx to the base class. The
    // pointer is an alias and must not be deleted here.
    m_formats = static_cast<DataObjectEx*>(wxDropTarget::GetDataObject());
}

TrackView::DropTarget::~DropTarget() = default;

wxDataFormat TrackView::DropTarget::GetOfferedFormat()
{
    // A hook that is set takes precedence over what wx reports, so a hover can be run without a
    // real drag.
    if (GetDropTargetHooks().offeredFormat)
        return GetDropTargetHooks().offeredFormat();
    return GetMatchingPair();
}

bool TrackView::DropTarget::IsInProcessDrag() { return DragDrop::GetDragData() != nullptr; }

// The result and m_accepted say different things: false refuses the drag, while m_accepted makes
// OnEnter, OnDragOver and OnData answer with a copy instead of the action wx proposed. Both flags
// are reset first, since EndDrag leaves them as they were.
bool TrackView::DropTarget::ReadDragData()
{
    m_accepted = false;
    m_outsideFiles = false;
    if (DataObject* data = DragDrop::GetDragData()) {
        Region* item = PlaceableItem(data->GetValue());
        if (!item)
            return false;
        // The drag works on a clone, because MakePreview may shorten the item and the drop hands
        // it to PlaceClip; the source region must not change through either.
        m_item = N::Ref<Region>(item->Clone(dynamic_cast<VRegion*>(item) != nullptr));
        m_view->AdoptPoolFiles(m_item.get());
        // A region dragged without a collection has no grab offset, so its picture starts with its
        // left edge at the mouse.
        auto* collection = dynamic_cast<N::Collection*>(data->GetValue());
        const int grab = collection ? N::Property::ToInt(collection->GetValue(StartOffsetName())) : 0;
        MakePreview(grab);
        m_accepted = DragDrop::GetDragSource() != nullptr;
        return true;
    }
    // From another program the data comes only at the drop: a file list is taken on its format.
    const wxDataFormat offered = GetOfferedFormat();
    if (offered == wxDataFormat(wxDF_FILENAME)) {
        m_outsideFiles = true;
        m_accepted = true;
        return true;
    }
    // A plug-in is taken only from the view's own drag of a panel effect; the picture shows its slot.
    if (offered == TransferTokens::PluginFormat()) {
        if (!m_view->GetPluginDrag())
            return false;
        const wxBitmap picture = m_view->MakePluginDragImage();
        // The picture is changed under the mutex because OnPeaksReady tests m_preview on the
        // cache's worker thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hotSpot = wxPoint(m_view->GetLastPointer().x - GetMetrics().headerWidth, GetMetrics().buttonHeight / 2);
        m_preview = picture;
        return true;
    }
    // The private formats carry tokens of this process only; from elsewhere they name nothing.
    if (offered == TransferTokens::ClipFormat() || offered == TransferTokens::ElementFormat())
        return false;
    // Any other format is let in without an item and without m_accepted. OnDragOver then reads the
    // drag again on each move over a track and answers wxDragNone as long as no item turns up.
    return true;
}

// Paints the item into an opaque bitmap over a key colour, then turns that into an image with
// alpha. ReadDragData calls it for the first picture and RebuildPreview for later ones. It takes
// m_mutex itself, so a caller must not hold it.
void TrackView::DropTarget::MakePreview(int grab)
{
    if (!m_item)
        return;
    Region* item = m_item.get();
    // A plain region longer than its file is cut to the file's length. The limit is applied in 64
    // bits before the cast, so a very long file cannot wrap to a negative length.
    if (!dynamic_cast<Clip*>(item) && !dynamic_cast<VRegion*>(item) && item->GetFile()
        && item->GetLength() > item->GetFile()->GetLength())
        item->SetLength(int(std::min<int64_t>(item->GetFile()->GetLength(), INT_MAX)));

    const double zoom = m_view->GetZoom();
    const int trackHeight = std::max(m_view->GetDefaultTrackHeight(), 1);
    auto* clip = dynamic_cast<Clip*>(item);
    int low = item->GetTrack(), high = item->GetTrack();
    int rows = 1;
    if (clip && !clip->GetRegions().empty())
        rows = std::max(clip->GetTrackSpan(&low, &high), 1);
    const double exact = double(item->GetLength()) * zoom;
    // Rounds half away from zero, so 10.5 pixels become 11. The upper limit of INT_MAX / 4 leaves
    // room for the additions below without overflow.
    int width = int(std::clamp(std::trunc(exact + (exact >= 0 ? 0.5 : -0.5)), 0.0, double(INT_MAX / 4)));
    const int height = rows * trackHeight + 1;
    const int client = std::max(m_view->GetClientSize().x, 1);
    int crop = 0;
    // Cuts off the far left of a very wide item. With a client width of 1000, an item of 5000 and
    // a grab at 3000, crop is 2000, the width becomes 3000 and the grab 1000. OnData subtracts
    // both hot spot and crop, which gives the 3000 back.
    if (width > 2 * client) {
        crop = grab - client;
        width -= crop;
        grab = client;
    }
    // With the mouse inside the view, nothing further right than one client width past the grab
    // point can be seen. In the example above the bitmap is 2002 pixels wide. The lower limit of 2
    // keeps the bitmap valid for an item of no length.
    width = std::max(std::min(width, client + grab) + 2, 2);

    wxImage image;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.SetBackground(wxBrush(TrackViewColours::Get(TrackViewColours::DropPreviewBack)));
            memory.Clear();
            wxGCDC dc(memory);
            TrackView::ResetRegionStyles();
            // The region painter draws right of the header column: the picture is shifted by it.
            const int header = GetMetrics().headerWidth;
            // Without this shift the painted region would begin one header width too far right in
            // the bitmap.
            dc.GetGraphicsContext()->Translate(-header, 0);
            const wxRect all(header, 0, width, height);
            const auto draw = [&](Region* region, int row) {
                const int x = m_view->LengthToPixels(region->GetStart() - item->GetStart()) - crop;
                if (x >= width)
                    return;
                // At least one pixel, so that a very short region still shows at a low zoom.
                const int w = std::max(m_view->LengthToPixels(region->GetLength()), 1);
                m_view->DrawRegion(1.0, dc, wxPoint(header + x, row * trackHeight + 2), wxSize(w, trackHeight - 5), region,
                    nullptr, nullptr, all, 2, nullptr);
            };
            if (clip) {
                for (Region* region : clip->GetRegions())
                    draw(region, region->GetTrack() - low);
            } else {
                draw(item, 0);
            }
            TrackView::ResetRegionStyles();
        }
        image = bitmap.ConvertToImage();
        // The background key becomes transparent, the rest translucent.
        image.InitAlpha();
        const unsigned char* rgb = image.GetData();
        unsigned char* alpha = image.GetAlpha();
        const size_t pixels = size_t(width) * size_t(height);
        // The key is recognised by red and green alone. The value 153 of 255 gives 60 percent
        // opacity.
        for (size_t i = 0; i < pixels; ++i)
            alpha[i] = rgb[3 * i] == 255 && rgb[3 * i + 1] == 254 ? 0 : 153;
        // Must be read before m_preview is assigned. The hot spot is set for the first picture
        // only, so a rebuild, which passes a grab of 0, does not move the point held by the mouse.
        const bool rebuilt = m_preview.IsOk();
        m_preview = wxBitmap(image, 32);
        m_crop = crop;
        m_grab = grab;
        if (!rebuilt) {
            int homeRow = 0;
            // Puts the mouse on the clip's own track row. With a track height of 40, a clip on
            // track 3 and its lowest track 2, homeRow is 1 and the hot spot lies at y = 20 + 40 =
            // 60.
            if (clip && rows > 1)
                homeRow = std::clamp(clip->GetTrack() - low, 0, rows - 1);
            m_hotSpot = wxPoint(grab, trackHeight / 2 + homeRow * trackHeight);
        }
    }
    if (!m_wave)
        m_wave = std::make_unique<WaveUpdate>(this);
    // During the first build the rectangle is still empty and MovePreview shows the picture
    // afterwards. On a rebuild both the old and the new area are repainted, as the size may
    // differ.
    if (!m_previewRect.IsEmpty()) {
        // A rebuilt picture replaces the shown one in place.
        m_view->RefreshRect(m_previewRect.x, m_previewRect.y, m_previewRect.width, m_previewRect.height);
        m_previewRect.SetSize(m_preview.GetSize());
        m_view->RefreshRect(m_previewRect.x, m_previewRect.y, m_previewRect.width, m_previewRect.height);
    }
}

void TrackView::DropTarget::RebuildPreview(Region* item)
{
    // A notice may arrive after its drag has ended or another has begun, so it counts only for the
    // item still held.
    if (item && item == m_item.get() && m_preview.IsOk())
        MakePreview(0);
}

void TrackView::DropTarget::WaveUpdate::OnPeaksReady(int32_t, int32_t, N::Element* cookie)
{
    // The cache's worker: only the item test under the mutex and a queued notice.
    Region* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_target->m_mutex);
        if (m_target->m_preview.IsOk() && RefersTo(m_target->m_item.get(), cookie))
            item = m_target->m_item.get();
        // Queued while the mutex is still held: EndDrag needs the same mutex to release m_item, so
        // the item is certain to exist when the notice takes its own reference.
        if (item)
            Dispatcher::Get()->Enqueue(new PreviewNotice(item));
    }
}

wxRect TrackView::DropTarget::GetPreviewRect() const { return m_previewRect; }

void TrackView::DropTarget::DrawPreview(wxDC& dc)
{
    if (m_previewRect.IsEmpty() || !m_preview.IsOk())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    dc.DrawBitmap(m_preview, m_previewRect.GetTopLeft(), true);
}

// Hiding and moving are one operation: the new rectangle stays empty when show is false, when
// there is no picture or when the application is not active. An unchanged rectangle returns early,
// so a resting mouse causes no repaint.
void TrackView::DropTarget::MovePreview(int x, int y, bool show)
{
    const wxRect before = m_previewRect;
    wxRect after;
    // With the mouse at (300, 120) and a hot spot of (40, 20), the picture's top left corner goes
    // to (260, 100).
    if (show && m_preview.IsOk() && wxTheApp && wxTheApp->IsActive())
        after = wxRect(wxPoint(x - m_hotSpot.x, y - m_hotSpot.y), m_preview.GetSize());
    if (after == before)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_previewRect = after;
    }
    if (!before.IsEmpty())
        m_view->RefreshRect(before.x, before.y, before.width, before.height);
    if (!after.IsEmpty())
        m_view->RefreshRect(after.x, after.y, after.width, after.height);
}

void TrackView::DropTarget::EndDrag()
{
    // The order matters. The listener goes first and outside the mutex, because its callback locks
    // it. MovePreview locks it too, and a std::mutex cannot be taken twice by one thread, so the
    // lock below comes after that call.
    m_wave.reset();
    MovePreview(0, 0, false);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preview = wxBitmap();
    m_item = N::Ref<Region>();
    m_crop = 0;
    m_hotSpot = wxPoint();
}

// The effects start one and a half slots below the panel's top. With slots of 20 and the top at
// 100, y = 135 gives 5 / 20 and slot 0, and y = 150 gives slot 1. Truncation goes towards zero, so
// y = 115 is still slot 0, while y = 105 gives -1, which OnDragOver refuses.
int TrackView::DropTarget::SlotAt(int y) const
{
    const int slot = TrackView::GetMetrics().buttonHeight;
    return int(std::trunc((double(y - m_view->GetEffectsRect().y) - 1.5 * slot) / std::max(slot, 1)));
}

wxDragResult TrackView::DropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult def)
{
    // OnLeave keeps the item, so a drag that left without dropping is cleared away here before the
    // next one is read.
    EndDrag();
    if (!ReadDragData())
        return wxDragNone;
    MovePreview(x, y, true);
    return m_accepted ? wxDragCopy : def;
}

wxDragResult TrackView::DropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def)
{
    if (m_view->GetPluginDrag()) {
        if (!m_view->GetEffectsRect().Contains(x, y)) {
            MovePreview(x, y, false);
            return wxDragNone;
        }
        const int slot = SlotAt(y);
        if (slot != m_view->m_panel.dropSlot) {
            m_view->m_panel.dropSlot = slot;
            m_view->RefreshRect(m_view->m_panel.effectsRect.x, m_view->m_panel.effectsRect.y, m_view->m_panel.effectsRect.width,
                m_view->m_panel.effectsRect.height);
        }
        if (slot >= kEffectSlots || slot < 0) {
            MovePreview(x, y, false);
            return wxDragNone;
        }
        MovePreview(x, y, true);
        return def;
    }
    const int track = m_view->YToTrack(y);
    const Session::TrackArray& tracks = *m_view->m_tracks;
    if (x < GetMetrics().headerWidth || track < 0 || track >= int(tracks.size())) {
        MovePreview(x, y, false);
        return wxDragNone;
    }
    if (!m_item && !m_outsideFiles && !m_accepted) {
        // Nothing readable entered (or it came in over a header): try again here.
        if (!ReadDragData())
            return wxDragNone;
    }
    MovePreview(x, y, true);
    // Over the master track the picture still follows the mouse, but the drop is refused.
    if (tracks[size_t(track)]->IsMaster())
        return wxDragNone;
    if (m_preview.IsOk())
        return m_accepted ? wxDragCopy : def;
    return m_accepted ? wxDragCopy : (m_item ? def : wxDragNone);
}

void TrackView::DropTarget::OnLeave()
{
    // GTK reports a leave just before each drop: the item stays for it, the picture goes.
    m_wave.reset();
    MovePreview(0, 0, false);
}

// Repeats the position tests of OnDragOver, since the drop may come at a point that no move
// reported. On true, wx goes on to OnData.
bool TrackView::DropTarget::OnDrop(wxCoord x, wxCoord y)
{
    const int track = m_view->YToTrack(y);
    if (m_view->GetPluginDrag())
        return m_view->GetEffectsRect().Contains(x, y);
    return x >= GetMetrics().headerWidth && track >= 0 && track < int(m_view->m_tracks->size())
        && !(*m_view->m_tracks)[size_t(track)]->IsMaster();
}

// Gives a new region, or null when the data cannot be fetched, is not a file list, names several
// files or an image, or when the audio has no length. OnData takes over the region.
Region* TrackView::DropTarget::ImportDroppedFile(int track, int time)
{
    const bool fetched = GetDropTargetHooks().fetchData ? GetDropTargetHooks().fetchData(*m_formats) : GetData();
    if (!fetched || m_formats->GetReceivedFormat() != wxDataFormat(wxDF_FILENAME))
        return nullptr;
    const wxArrayString& names = m_formats->GetFiles()->GetFilenames();
    if (names.size() != 1 || IsImageFile(UString(names[0])))
        return nullptr;
    UString title;
    AudioFile* file = m_view->AddFile(UString(names[0]), &title, true, false);
    if (!file || file->GetLength() == 0)
        return nullptr;
    auto* region = new Region(track, file, time);
    if (!title.IsEmpty())
        m_view->SetObjectName(region, title);
    return region;
}

wxDragResult TrackView::DropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def)
{
    m_view->SetFocus();
    if (m_view->GetPluginDrag()) {
        if (m_view->GetEffectsRect().Contains(x, y))
            m_view->m_panel.dropSlot = SlotAt(y);
        EndDrag();
        return def;
    }
    const int track = m_view->YToTrack(y);
    if (track < 0 || track >= int(m_view->m_tracks->size())) {
        EndDrag();
        return wxDragError;
    }
    // Must be worked out before EndDrag, which clears the hot spot and the crop. An item whose
    // left edge lies before the session's start is placed at 0.
    const int time = std::max(m_view->XToTime(x - m_hotSpot.x - m_crop), 0);
    if (!m_item) {
        Region* region = m_outsideFiles ? ImportDroppedFile(track, time) : nullptr;
        if (!region) {
            EndDrag();
            return wxDragNone;
        }
        m_item = N::Ref<Region>(region);
    }
    // Taken before EndDrag releases m_item; the local reference keeps the item alive through
    // PlaceClip.
    const bool accepted = m_accepted;
    N::Ref<Region> item = m_item;
    EndDrag();
    TrackCommand* step = m_view->m_dragStep ? m_view->m_dragStep : new TrackCommand(m_view, _("Insert"));
    if (!m_view->PlaceClip(step, track, time, item.get(), true, false))
        return wxDragNone;
    return accepted ? wxDragCopy : def;
}
