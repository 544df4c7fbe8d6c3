// ChaptersView: the chapters pane ("Chapters"): a header row with the session's cover thumbnail,
// album and title, then one row per chapter marker of the session (thumbnail, start time, name,
// link title and link address) in time order, and an area for the current chapter's picture.
// The rows point at the session's markers and are rebuilt whenever the marker list reports a
// change; the current row follows the transport while it plays, and clicking or the arrow keys
// move the transport to a chapter. Names and links are edited in place; every change the pane
// makes to a marker is a step of the pane's own undo history (MarkerCommand), stored after the
// change is prepared and never executed by the history itself.
//
// Keys the pane has no use for (Escape, the transport keys) go on to the main window.
#pragma once

#include "AudioFiles/Markers/Markers.h"
#include "Docking/PaneView.h"
#include "ObjectModel/Elements/Element.h"
#include "UI/Controls/Widgets/InlineEdit.h"

#include <wx/bitmap.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/cmdproc.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <climits>
#include <cstdint>
#include <vector>

class MetaData;
class DataObjectEx;
class ScrollBarEx;
class wxDC;

class ChaptersView : public PaneView, public Markers::Listener, public N::PropertyListener {
public:
    static constexpr int kFollowTimerId = 5001;
    static constexpr int kQualityTimerId = 5002;
    static constexpr int kScrollBarId = 8;
    // A column position of a column that is not laid out.
    static constexpr int kNoColumn = INT_MAX;
    // The fields of a row that can be edited in place.
    enum Field { kFieldName = 0, kFieldLink = 3, kFieldLinkTitle = 4, kFieldMaps = 5, kFieldWiki = 6 };
    enum Column { kColumnLinkTitle = 0, kColumnLink = 1, kColumnMaps = 2, kColumnWiki = 3 };
    static constexpr uint32_t kRowSelected = 1;

    // One chapter of the list: the marker (not counted: the marker list owns it while the row
    // exists), the picture its thumbnail was made from (compared only) and the thumbnail.
    struct Row {
        Marker* marker = nullptr;
        const void* picture = nullptr;
        wxBitmap thumbnail;
        uint32_t flags = 0;
    };

    // The undo step of the pane: the markers a change swapped state with, and the markers a
    // delete removed, each holding one reference.
    class MarkerCommand : public wxCommand {
    public:
        MarkerCommand(ChaptersView* pane, const wxString& label);
        ~MarkerCommand() override;
        // Records a marker's state before it changes; false when it is recorded already.
        bool AddChanged(Marker* marker);
        // Records a marker that is about to be removed; false when it is recorded already.
        bool AddDeleted(Marker* marker);
        bool Do() override;
        bool Undo() override;
        bool CanUndo() const override { return true; }
        wxString GetName() const override;

        const Marker::List& GetChanged() const { return m_changed; }
        const Marker::List& GetDeleted() const { return m_deleted; }

    private:
        void Swap();

        ChaptersView* m_pane;
        Marker::List m_changed;
        Marker::List m_copies;
        Marker::List m_deleted;
    };

    // Takes chapter pictures dropped from the file manager: exactly one picture file, never the
    // program's own audio regions. While the drag hovers, the row it would land on is framed.
    class DropTarget : public wxDropTarget {
    public:
        explicit DropTarget(ChaptersView* pane);
        wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
        wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
        void OnLeave() override;
        wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
        // Whether data of the format (and, for a file list, the files) can be dropped: a file
        // list of exactly one picture file; while hovering the names are not known yet.
        bool IsAcceptable(const wxDataFormat& format, const wxArrayString* files) const;
        // The format of the drag being offered; tests replace it.
        virtual wxDataFormat GetOfferedFormat();
        // Fetches the dropped data into the data object; tests replace it.
        virtual bool FetchData();
        DataObjectEx* GetFormats() const { return m_formats; }

    private:
        ChaptersView* m_pane;
        DataObjectEx* m_formats; // owned by the base class
        bool m_accepted = false;
        int m_leftRow = -1; // the drop row when GTK reported the leave that precedes a drop
    };

    ChaptersView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~ChaptersView() override;

    // After every change of the marker list; (-1, null): the whole list changed.
    virtual void OnMarkerChanged(int time, Marker* marker) override;
    // The session's "Title", "Album" or "Image" changed.
    virtual void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    void OnMarkerChanging(int, Marker*) override { }

    bool AcceptsFocus() const override { return true; }
    // Rebuilds the rows from the marker list.
    void Update() override;

    // Selects a row: mode 0 a plain selection, wxMOD_CONTROL toggles the row in a multiple
    // selection, any other mode only moves the current row. With seek the transport moves to
    // the chapter. Returns whether the selection changed.
    bool SelectRow(int row, int mode, bool seek);
    void EnsureVisible(int row);
    // The row under a point of the client area; -1 when none.
    int HitTestRow(const wxPoint& point) const;
    // Opens the in-place editor over a field of a row.
    void BeginEdit(int row, int field);
    // Opens or joins the change step of a marker before the pane changes it; null forgets the
    // marker of the open change.
    void BeginChange(Marker* marker);
    // Shows what a swap of marker states did.
    void RefreshMarker(Marker* marker);
    // Rereads the session's metadata element and picture.
    void RefreshSessionInfo();
    // One tick of the transport following.
    void FollowTransport();
    // Removes the selected chapters in one undo step.
    void DeleteSelection();

    // What the tests and the picture area read.
    size_t GetRowCount() const { return m_rows.size(); }
    const Row& GetRow(size_t index) const { return *m_rows[index]; }
    int FindRow(const Marker* marker) const;
    int GetCurrentRow() const { return m_currentRow; }
    int GetFirstVisibleRow() const { return m_firstVisibleRow; }
    bool IsMultipleSelection() const { return m_multipleSelection; }
    const wxRect& GetPictureArea() const { return m_pictureArea; }
    const wxRect& GetListArea() const { return m_listArea; }
    int GetColumn(int column) const { return m_columns[column]; }
    int GetScrollBarWidth() const { return m_scrollBarWidth; }
    ScrollBarEx* GetScrollBar() const { return m_scrollBar; }
    int GetEditRow() const { return m_editRow; }
    int GetEditField() const { return m_editField; }
    InlineEdit* GetEditor() const { return m_editor.get(); }
    bool IsSessionRefreshPending() const { return m_sessionRefreshPending; }
    // The text of a field of a row (name, link, link title, "MapsURL", "WikiURL").
    wxString GetFieldText(int row, int field) const;
    // The next or previous field that Tab or Shift+Tab reach from a field; false when none.
    bool NextField(int row, int field, bool forward, int& nextRow, int& nextField) const;
    // Draws the header and rows meeting the rectangle (client coordinates).
    void DrawList(wxDC& dc, const wxRect& update);

    // The picture area. ShowImage shows a chapter's picture framed by zoom and offset (picture
    // pixels), or with null the session picture centred as a square.
    void ShowImage(const wxImage* picture, double zoom, double x, double y);
    // Zooms about a point of the client area, keeping the picture point under it (1.0 to 5.0).
    void ZoomAt(const wxPoint& point, double zoom);
    void RotateImage(bool right);
    // The commands of the picture: set from a file, clear, paste from the clipboard.
    void SetImageFromFile(const wxString& path);
    void ClearImage();
    bool PasteImage();
    // Renders the visible part of the picture at full quality (the quality timer).
    void RenderQuality();
    void DrawPicture(wxDC& dc);
    // Whether the chapter's own picture is shown (not the session picture).
    bool IsOwnImageShown() const;
    const wxImage& GetShownImage() const { return m_picture; }
    const wxBitmap& GetFastBitmap() const { return m_fastBitmap; }
    const wxBitmap& GetQualityBitmap() const { return m_qualityBitmap; }
    double GetImageScale() const { return m_scale; }
    double GetImageZoom() const { return m_zoom; }
    wxPoint2DDouble GetImageOffset() const { return wxPoint2DDouble(m_offsetX, m_offsetY); }
    bool IsDraggingImage() const { return m_dragging; }
    int GetDropRow() const { return m_dropRow; }
    void SetDropRow(int row);
    DropTarget* GetDropTarget() const { return m_dropTarget; }

    // The chapter list for show notes: one line per chapter (time, name, quoted link title,
    // address in angle brackets), each ended by a carriage return alone; empty without rows.
    wxString WriteText() const;
    // The chapter document: "version" and "chapters" with "startTime", "title" and "url".
    UString WriteJson() const;
    // Writes the list to a file, the document when the extension is "json" in any case, the text
    // otherwise; through a temporary file renamed over the target. False when writing failed.
    bool SaveList(const wxString& path) const;

    // One chapter to export as a file of its own.
    struct Segment {
        wxString name;
        int number = 0;
        int32_t start = 0;
        int32_t length = 0;
        Marker* marker = nullptr;
    };
    // The selected chapters (the current one outside multiple selection), each up to the next
    // counted chapter; chapters whose name begins with "-" are not counted. The last ends at the
    // session's length, or at an ordinary marker up to 5 s after it.
    std::vector<Segment> CollectSegments() const;
    // Exports the selected chapters; false when nothing was handed to the engine.
    bool ExportSelection();
    // The file name of a chapter from the pattern ("SessionName-#1 ChapterName" while none was
    // learnt), made usable as one file name; the chapter's number when nothing usable is left.
    static wxString FormatChapterFileName(const wxString& session, int number, const wxString& chapter);
    // Learns the pattern from a chosen name; false (the old pattern kept) when the name holds
    // neither the chapter's name nor its number.
    static bool LearnChapterFileNamePattern(
        wxString chosen, const wxString& session, int number, const wxString& chapter);
    static wxString& ChapterFileNamePattern();

    // The step name of a label and the marker it names, with ", ..." for more than one marker.
    static wxString MakeStepName(const wxString& label, const UString& name, size_t markers);

private:
    friend class MarkerCommand;

    double Scale() const;
    int S(double length) const;
    int RowHeight() const;
    wxRect RowRect(int row) const;
    void LayoutPane();
    void UpdateScrollBar();
    void ScrollTo(int firstVisible);
    // Shows the picture of a row's marker with the marker's framing, or the session picture
    // when it has none.
    void ShowRowImage(int row);
    void RebuildScaledBitmap();
    void ScheduleQualityRender();
    void ClampImageOffset();
    // Stores the shown framing in the current row's marker inside its change step.
    void StoreFraming(bool zoom);
    void ShowPictureMenu(const wxPoint& point);
    void CloseOpenChange();
    void SendToMainWindow(wxKeyEvent& event);
    void SendCommand(int id);
    int FieldColumnX(int field) const;
    const wxBitmap& GetRowThumbnail(Row& row);
    void DrawHeader(wxDC& dc, const wxRect& rect);
    void DrawRow(wxDC& dc, int index, const wxRect& rect);
    void ShowContextMenu(const wxPoint& point, bool fromKeyboard);
    void SetMetaData(MetaData* metaData);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDouble(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnEditDone(wxCommandEvent& event);
    void OnNavigationKey(wxNavigationKeyEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUpdateHasRow(wxUpdateUIEvent& event);
    void OnCopyText(wxCommandEvent& event);
    void OnExportSelection(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnUpdateZoom(wxUpdateUIEvent& event);
    void OnRotate(wxCommandEvent& event);
    void OnUpdatePictureCommand(wxUpdateUIEvent& event);
    void OnSetImage(wxCommandEvent& event);
    void OnClearImage(wxCommandEvent& event);
    void OnPasteImage(wxCommandEvent& event);

    wxTimer m_followTimer;
    wxTimer m_qualityTimer;
    wxRect m_pictureArea;
    wxRect m_listArea;
    int m_scrollBarWidth = 0;
    wxImage m_picture;
    wxImage m_sessionImage;
    wxBitmap m_fastBitmap;
    wxBitmap m_qualityBitmap;
    double m_scale = 1.0;
    double m_zoom = 1.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_aspect = 1.0;
    bool m_dragging = false;
    const void* m_sessionPicture = nullptr;
    DropTarget* m_dropTarget = nullptr; // owned by the window
    wxBitmap m_sessionThumbnail;
    wxBitmap m_placeholderThumbnail;
    MetaData* m_metaData = nullptr;
    int m_lastPosition = -1;
    int m_spanStart = INT_MAX;
    int m_spanEnd = INT_MAX;
    ScrollBarEx* m_scrollBar = nullptr;
    int m_columns[4] = { kNoColumn, kNoColumn, kNoColumn, kNoColumn };
    wxFont m_rowFont;
    int m_currentRow = -1;
    int m_firstVisibleRow = 0;
    int m_editRow = -1;
    int m_editField = 0;
    int m_dropRow = -1;
    bool m_multipleSelection = false;
    bool m_sessionRefreshPending = true;
    std::vector<Row*> m_rows;
    MarkerCommand* m_openCommand = nullptr;
    Marker* m_openMarker = nullptr;
    // The editor while it is open, and the field it edits (kept for Tab after it closed).
    wxWeakRef<InlineEdit> m_editor;
    int m_navRow = -1;
    int m_navField = 0;
    wxPoint m_mousePosition;

    wxDECLARE_EVENT_TABLE();
};
