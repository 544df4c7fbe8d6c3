// The view's drop target: single audio files from the file manager, regions and clips dragged
// inside the program, and plug-ins dragged between the slots of the effects panel. While a drag
// moves over the view, a translucent picture of the item is drawn by the view at the place where
// it would land; the drop places the item at the track and time under the picture's left edge.
//
// A drag from another program carries its data only at the drop: while it hovers, a file list is
// accepted on its format alone (no picture), and the file is read, refused or imported when it is
// dropped. Drags inside the program carry their data at once and get the picture.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "TrackView/State/TrackView.h"

#include <wx/bitmap.h>
#include <wx/dnd.h>

#include <memory>
#include <mutex>

class DataObjectEx;

class TrackView::DropTarget : public wxDropTarget {
public:
    // The event id of a preview to rebuild on the UI thread (waveform peaks of the item arrived).
    static constexpr int kPreviewEventId = 0x10000004;

    explicit DropTarget(TrackView* view);
    ~DropTarget() override;
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    // Reads the drag into the drag item when it enters; false refuses it.
    virtual bool ReadDragData();
    // The format of the drag being offered, as wx knows it while hovering; tests replace it.
    virtual wxDataFormat GetOfferedFormat();
    // Whether the drag started inside this program; tests replace it.
    virtual bool IsInProcessDrag();

    // Builds or rebuilds the picture of the drag item for a grab offset in pixels.
    void MakePreview(int grab);
    // The waveform of the item arrived: the picture is rebuilt (UI thread).
    void RebuildPreview(Region* item);

    bool IsAccepted() const { return m_accepted; }
    Region* GetDragItem() const { return m_item.get(); }
    const wxBitmap& GetPreview() const { return m_preview; }
    const wxPoint& GetHotSpot() const { return m_hotSpot; }
    int GetCropOffset() const { return m_crop; }
    // Where the view draws the picture (client coordinates), or an empty rectangle.
    wxRect GetPreviewRect() const;
    DataObjectEx* GetFormats() const { return m_formats; }

    // Draws the picture at its place when it is shown (called by the view's paint).
    void DrawPreview(wxDC& dc);

    class WaveUpdate;

private:
    // Moves the shown picture to the mouse, repainting where it was and where it goes.
    void MovePreview(int x, int y, bool show);
    // Ends the drag: the listener, the picture and the item go.
    void EndDrag();
    // Reads the files of a drop from another program and imports the one file into a region.
    Region* ImportDroppedFile(int track, int time);
    // The effect slot under y inside the effects panel.
    int SlotAt(int y) const;

    TrackView* m_view;
    DataObjectEx* m_formats; // owned by the base class
    bool m_accepted = false;
    bool m_outsideFiles = false; // an outside file list hovers; its data comes at the drop
    N::Ref<Region> m_item;
    wxBitmap m_preview;
    wxRect m_previewRect; // where the picture is shown; empty when hidden
    std::mutex m_mutex;
    wxPoint m_hotSpot;
    int m_crop = 0;
    int m_grab = 0;
    std::unique_ptr<WaveUpdate> m_wave;
};

// Told by the waveform cache's worker that peaks arrived; when they are the drag item's, the
// item's brush is reset and the rebuild is queued to the UI thread with a counted reference.
class TrackView::DropTarget::WaveUpdate : public WaveCache::Listener {
public:
    explicit WaveUpdate(DropTarget* target) : m_target(target) { }
    ~WaveUpdate() override { StopListening(); }
    WaveUpdate(const WaveUpdate&) = delete;
    WaveUpdate& operator=(const WaveUpdate&) = delete;
    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;

private:
    DropTarget* m_target;
};

// True when the lower-case extension is "bmp", "gif", "png", "jpg" or "jpeg".
bool IsImageFile(const UString& path);
