/*
 * Shows the chapter markers as a time-sorted list under a header with the session's album and
 * title, below or beside a square picture area. Marker changes arrive in OnMarkerChanged and lead
 * to Update, which rebuilds the rows, while metadata changes only set a flag that the follow timer
 * turns into RefreshSessionInfo. The same timer moves the current row along with the transport;
 * clicks and keys work the other way, through SelectRow, which can move the transport. Painting,
 * hit testing and in-place editing share the list area, column offsets and first visible row that
 * LayoutPane and the scrolling code maintain. An edit runs from BeginEdit through
 * InlineEditDoneEvent to OnEditDone, and a deletion is recorded in a MarkerCommand before the
 * markers go.
 */
#include "Panes/Chapters/ChaptersView.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Text/TextUtils.h"
#include "Session/Document/Session.h"
#include "UI/Controls/Widgets/ScrollBarEx.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/translation.h>

#include <algorithm>

namespace {

// The rows are sorted by time; chapters at the same time keep no particular order.
bool EarlierChapter(const Marker* a, const Marker* b) { return CompareMarkersByTime(a, b) < 0; }

} // namespace

// Both timers lead to OnTimer, which tells them apart by id. The menu ids are reached from the
// context menus as well as from SendCommand, so a key and its menu entry end in the same handler.
// Id 6021 has no entry here because SendCommand passes it to the main window.
wxBEGIN_EVENT_TABLE(ChaptersView, PaneView)
    EVT_PAINT(ChaptersView::OnPaint)
    EVT_ERASE_BACKGROUND(ChaptersView::OnEraseBackground)
    EVT_SIZE(ChaptersView::OnSize)
    EVT_TIMER(ChaptersView::kFollowTimerId, ChaptersView::OnTimer)
    EVT_TIMER(ChaptersView::kQualityTimerId, ChaptersView::OnTimer)
    EVT_LEFT_DOWN(ChaptersView::OnLeftDown)
    EVT_LEFT_UP(ChaptersView::OnLeftUp)
    EVT_LEFT_DCLICK(ChaptersView::OnLeftDouble)
    EVT_RIGHT_DOWN(ChaptersView::OnRightDown)
    EVT_MOUSEWHEEL(ChaptersView::OnMouseWheel)
    EVT_MOTION(ChaptersView::OnMotion)
    EVT_SET_FOCUS(ChaptersView::OnSetFocus)
    EVT_KILL_FOCUS(ChaptersView::OnKillFocus)
    EVT_MOUSE_CAPTURE_LOST(ChaptersView::OnCaptureLost)
    EVT_COMMAND_SCROLL(ChaptersView::kScrollBarId, ChaptersView::OnScroll)
    EVT_KEY_DOWN(ChaptersView::OnKeyDown)
    EVT_KEY_UP(ChaptersView::OnKeyUp)
    EVT_CONTEXT_MENU(ChaptersView::OnContextMenu)
    EVT_COMMAND(wxID_ANY, InlineEditDoneEvent, ChaptersView::OnEditDone)
    EVT_NAVIGATION_KEY(ChaptersView::OnNavigationKey)
    EVT_MENU(6131, ChaptersView::OnRename)
    EVT_UPDATE_UI(6131, ChaptersView::OnUpdateHasRow)
    EVT_MENU(5038, ChaptersView::OnDelete)
    EVT_UPDATE_UI(5038, ChaptersView::OnUpdateHasRow)
    EVT_UPDATE_UI(6006, ChaptersView::OnUpdateHasRow)
    EVT_MENU(6501, ChaptersView::OnCopyText)
    EVT_MENU(6006, ChaptersView::OnExportSelection)
    EVT_MENU(6023, ChaptersView::OnExport)
    EVT_MENU(6000, ChaptersView::OnImport)
    EVT_MENU(5137, ChaptersView::OnZoom)
    EVT_MENU(5138, ChaptersView::OnZoom)
    EVT_UPDATE_UI(5137, ChaptersView::OnUpdateZoom)
    EVT_UPDATE_UI(5138, ChaptersView::OnUpdateZoom)
    EVT_MENU(6402, ChaptersView::OnRotate)
    EVT_MENU(6403, ChaptersView::OnRotate)
    EVT_UPDATE_UI(6402, ChaptersView::OnUpdatePictureCommand)
    EVT_UPDATE_UI(6403, ChaptersView::OnUpdatePictureCommand)
    EVT_UPDATE_UI(6405, ChaptersView::OnUpdatePictureCommand)
    EVT_MENU(6404, ChaptersView::OnSetImage)
    EVT_MENU(6405, ChaptersView::OnClearImage)
    EVT_MENU(6406, ChaptersView::OnPasteImage)
wxEND_EVENT_TABLE()

ChaptersView::ChaptersView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : PaneView(parent, id, position, size, style | wxWANTS_CHARS)
    , m_followTimer(this, kFollowTimerId)
    , m_qualityTimer(this, kQualityTimerId)
{
    // wxAutoBufferedPaintDC requires this style. It leaves the whole client area to OnPaint, which
    // therefore has to fill the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    m_placeholderThumbnail = Resources::GetBitmap(43, 1, -1, -1);
    m_rowFont = Resources::GetFont(6);
    if (!m_rowFont.IsOk())
        m_rowFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The top window's frame activation ends a picture drag like a lost capture.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Bind(wxEVT_ACTIVATE, &ChaptersView::OnActivate, this);
    // The window owns its drop target once SetDropTarget has been called, so the destructor
    // doesn't delete it; m_dropTarget is just a pointer for later use.
    m_dropTarget = new DropTarget(this);
    SetDropTarget(m_dropTarget);
    // The transport is polled twice a second. The same tick also carries out a pending session
    // refresh, so a metadata change can take up to half a second to show.
    m_followTimer.Start(500);
    Update();
}

ChaptersView::~ChaptersView()
{
    // The timers stop before anything they use is torn down, because a tick reads the rows and the
    // metadata.
    m_followTimer.Stop();
    m_qualityTimer.Stop();
    // The handler was bound on the top window, which can outlive this pane, so it has to be
    // unbound here or a later activation would call into a destroyed object.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Unbind(wxEVT_ACTIVATE, &ChaptersView::OnActivate, this);
    if (InlineEdit* editor = m_editor.get())
        editor->Close();
    // Passing null removes the three listeners and gives back the reference taken in SetMetaData.
    SetMetaData(nullptr);
    // The history goes with the pane: its steps must not reach back into it.
    m_openCommand = nullptr;
    // The view owns the Row objects but not the markers they point at, so only the rows are
    // deleted.
    for (Row* row : m_rows)
        delete row;
    m_rows.clear();
}

double ChaptersView::Scale() const { return GetInterfaceScale(); }

// The product is cut, not rounded: at a scale of 1.25, S(38) is 47.5 and gives 47. Sums of scaled
// parts can therefore differ by a pixel from the scaled sum.
int ChaptersView::S(double length) const { return int(length * Scale()); }

// The result is never below 1 because hit testing, scrolling and the scroll bar divide by it.
int ChaptersView::RowHeight() const { return std::max(1, S(38)); }

// ---------------------------------------------------------------------------------------------
// The marker list and the session

void ChaptersView::OnMarkerChanged(int time, Marker* marker)
{
    // A time of -1 without a marker stands for a change of the whole list. A valid time with a
    // marker is a change to a single one and only forgets the last transport position, so that the
    // next tick looks up the current chapter again even if the transport stands still.
    if (time == -1 && !marker) {
        // A session was loaded or emptied: the steps point at markers of another list.
        m_openCommand = nullptr;
        m_openMarker = nullptr;
        ClearCommands();
        m_sessionRefreshPending = true;
        m_picture = wxImage();
    } else if (time >= 0 && marker) {
        m_lastPosition = -1;
    }
    Update();
}

void ChaptersView::OnPropertyChanged(N::Element*, const UString&, N::Property*)
{
    // The work is left to the next follow tick, so several property changes in a row cost a single
    // refresh.
    m_sessionRefreshPending = true;
    RefreshRect(m_listArea, false);
}

void ChaptersView::SetMetaData(MetaData* metaData)
{
    // Adopting the same object again has to be a no-op: otherwise the Release below could drop the
    // last reference before AddRef takes a new one.
    if (metaData == m_metaData)
        return;
    // Listeners and reference are kept in step: whatever was added for the old object is removed
    // while the reference still keeps it alive. A property added to one list must be added to the
    // other.
    if (m_metaData) {
        m_metaData->RemoveListener(MetaDataNames::Title(), this);
        m_metaData->RemoveListener(MetaDataNames::Album(), this);
        m_metaData->RemoveListener(MetaDataNames::Image(), this);
        m_metaData->Release();
    }
    m_metaData = metaData;
    if (m_metaData) {
        m_metaData->AddRef();
        m_metaData->AddListener(MetaDataNames::Title(), this);
        m_metaData->AddListener(MetaDataNames::Album(), this);
        m_metaData->AddListener(MetaDataNames::Image(), this);
    }
}

// Called from the follow timer when a refresh is pending. It adopts the current session's
// metadata, takes its picture and rebuilds the small header thumbnail only if that picture is a
// different one. Without a session the metadata becomes null and the picture an empty image.
void ChaptersView::RefreshSessionInfo()
{
    m_sessionRefreshPending = false;
    Session* session = Session::GetCurrent();
    SetMetaData(session ? session->GetMetaData() : nullptr);
    wxImage* picture = session ? session->GetImage() : nullptr;
    // The address of the pixel data serves as the picture's identity, which makes the comparison
    // cheap; null stands for no usable picture.
    const void* key = picture && picture->IsOk() ? static_cast<const void*>(picture->GetData()) : nullptr;
    // Assigning a wxImage shares its pixels by reference count, so this copies no pixel data. It
    // also keeps the buffer alive, so a later picture can't turn up at the same address and be
    // taken for this one.
    m_sessionImage = key ? *picture : wxImage();
    // The header shows the metadata just adopted.
    RefreshRect(m_listArea, false);
    const bool changed = key != m_sessionPicture;
    if (changed) {
        m_sessionPicture = key;
        m_sessionThumbnail = wxBitmap();
        if (key)
            ScaleImageToFitEx(*picture, m_sessionThumbnail, S(32));
    }
    // A picture asked for while the refresh was pending is shown now.
    if (changed || !m_picture.IsOk())
        ShowRowImage(m_currentRow);
}

// ---------------------------------------------------------------------------------------------
// Rows

void ChaptersView::Update()
{
    // The rows are merged rather than built from scratch: a marker that already had a row keeps
    // that Row object, and with it the selected flag and the cached thumbnail.
    std::vector<Marker*> chapters;
    if (Markers* markers = Markers::Get())
        for (Marker* marker : markers->GetList())
            if (marker->IsChapter())
                chapters.push_back(marker);
    std::sort(chapters.begin(), chapters.end(), EarlierChapter);

    // The current row is remembered as an object, since its index can shift. If it is row 1 and a
    // chapter is inserted before it, the loop below finds the same object again at index 2.
    const Row* current = m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size() ? m_rows[size_t(m_currentRow)] : nullptr;
    std::vector<Row*> old;
    old.swap(m_rows);
    // The count is taken before the loop erases the reused rows from the old list, as it is
    // compared with the new count further down.
    const size_t oldCount = old.size();
    m_currentRow = -1;
    for (Marker* marker : chapters) {
        Row* row = nullptr;
        auto it = std::find_if(old.begin(), old.end(), [marker](const Row* r) { return r->marker == marker; });
        if (it != old.end()) {
            row = *it;
            old.erase(it);
        } else {
            row = new Row;
            row->marker = marker;
        }
        // The row hasn't been appended yet, so the present size of m_rows is the index it is about
        // to get.
        if (row == current)
            m_currentRow = int(m_rows.size());
        m_rows.push_back(row);
    }
    // What is left in the old list belongs to markers that are gone or are no longer chapters.
    for (Row* row : old)
        delete row;

    // The current chapter has vanished, or there was none, so the first one takes over. No seek is
    // made: a rebuild of the list must not move the transport.
    if (m_currentRow < 0 && !m_rows.empty())
        SelectRow(0, 0, false);
    // The bar's visibility and range depend on the number of rows, so a mere renaming or
    // reordering leaves it alone.
    if (m_rows.size() != oldCount)
        UpdateScrollBar();
    m_currentRow = std::min(m_currentRow, int(m_rows.size()) - 1);
    if (m_editRow >= int(m_rows.size()))
        m_editRow = -1;

    // The chapter's picture keeps the framing stored in its marker, so that a drag or a zoom
    // after the rebuild goes on from there.
    ShowRowImage(m_currentRow);
    Refresh(false);
    // This marks the cached span as unknown. No position below INT_MAX lies inside it, so the next
    // tick with a new position searches the rows again instead of relying on old chapter times.
    m_spanStart = INT_MAX;
    m_spanEnd = INT_MAX;
}

int ChaptersView::FindRow(const Marker* marker) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->marker == marker)
            return int(i);
    return -1;
}

// The header takes up one row height at the top of the list. With a height of 38, a list starting
// at y 0 and row 5 as the first visible one, row 7 lies at 38 + 2 * 38 = 114. Rows scrolled out at
// the top get a position above the first visible row.
wxRect ChaptersView::RowRect(int row) const
{
    const int h = RowHeight();
    return wxRect(m_listArea.x, m_listArea.y + h + (row - m_firstVisibleRow) * h, m_listArea.width - m_scrollBarWidth, h);
}

// This is the inverse of RowRect. With the same numbers, y 120 gives 5 + (120 - 38) / 38 = 7. The
// header, the space below the last row and points outside the list give -1.
int ChaptersView::HitTestRow(const wxPoint& point) const
{
    const int h = RowHeight();
    const int top = m_listArea.y + h;
    if (!m_listArea.Contains(point) || point.y < top)
        return -1;
    const int row = m_firstVisibleRow + (point.y - top) / h;
    return row < int(m_rows.size()) ? row : -1;
}

// The mode is the modifier mask of the click or key: 0 selects one row and clears the flags, Ctrl
// toggles a row, and other values just move the current row. A row outside the list is left
// without effect, so callers may pass -1 or one past the end.
bool ChaptersView::SelectRow(int row, int mode, bool seek)
{
    const bool changed = row != m_currentRow || mode != 0;
    if (row < 0 || !changed || row >= int(m_rows.size()))
        return changed;
    if (mode == 0) {
        for (Row* r : m_rows)
            r->flags &= ~kRowSelected;
        m_multipleSelection = false;
        m_currentRow = row;
    } else if (mode == wxMOD_CONTROL) {
        // In single selection the current row is highlighted without carrying the flag. The first
        // Ctrl click has to flag it, or it would drop out: with row 2 current, a Ctrl click on row
        // 5 leaves both selected and makes 5 current.
        if (!m_multipleSelection && m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size())
            m_rows[size_t(m_currentRow)]->flags |= kRowSelected;
        m_multipleSelection = true;
        m_rows[size_t(row)]->flags ^= kRowSelected;
        // The current row follows only when the toggle switched a row on; switching one off leaves
        // it where it was.
        if (m_rows[size_t(row)]->flags & kRowSelected)
            m_currentRow = row;
    } else {
        m_currentRow = row;
    }
    if (m_currentRow >= 0)
        ShowRowImage(m_currentRow);
    EnsureVisible(row);
    Refresh(false);
    // Moving the transport is held back while recording. FollowTransport passes false, because the
    // row is then following the transport and must not steer it.
    if (seek && m_currentRow >= 0) {
        CommandCenter* hub = CommandCenter::Get();
        if (hub && hub->GetState() != CommandCenter::kRecord)
            hub->Locate(m_rows[size_t(m_currentRow)]->marker->GetTime());
    }
    return changed;
}

void ChaptersView::EnsureVisible(int row)
{
    if (row < 0)
        return;
    // Scrolls as little as needed. With a list 418 high and rows of 38, (418 - 38) / 38 gives 10
    // visible rows; if row 0 is on top and row 12 is wanted, the first row becomes 12 - 10 + 1 =
    // 3.
    const int h = RowHeight();
    const int visible = std::max(0, int((m_listArea.height - h) / double(h)));
    int first = m_firstVisibleRow;
    if (row < first)
        first = row;
    else if (row >= first + visible)
        first = row - visible + 1;
    ScrollTo(std::max(0, first));
}

void ChaptersView::ScrollTo(int firstVisible)
{
    if (firstVisible != m_firstVisibleRow) {
        m_firstVisibleRow = firstVisible;
        if (m_scrollBar && m_scrollBar->IsShown())
            m_scrollBar->SetThumbPosition(m_firstVisibleRow);
    }
    RefreshRect(m_listArea, false);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void ChaptersView::OnSize(wxSizeEvent& event)
{
    LayoutPane();
    event.Skip();
}

void ChaptersView::LayoutPane()
{
    // At scale 1 a client area of 1000 by 600 gives a square of 594 at (3, 3). The list is first
    // placed below it, but as 594 + 100 is less than 1000 it moves beside the picture instead, to
    // x 600 with a width of 400 and the full height.
    const wxSize client = GetClientSize();
    const int w = client.x;
    const int h = client.y;
    const double s = Scale();
    const int m = S(3);
    const int first = std::max(int(w - 6 * s), S(20));
    const int second = std::max(int(h - 6 * s), S(20));
    const int side = std::min(first, second);
    m_pictureArea = wxRect(m, m, side, side);
    // A wide pane centres the picture for the layout with the list below; if the list ends up
    // beside it, the picture goes back to the left margin.
    if (first > second)
        m_pictureArea.x += (first - side) / 2;
    // The picture is given up when the longer side of the pane is under 500 scaled pixels, which
    // leaves the space to the list.
    if ((w < h && h < S(500)) || (h < w && w < S(500)))
        m_pictureArea = wxRect();
    // A hidden picture leaves no room beside it: its width counts as 0.
    const int pictureBottom = m_pictureArea.GetBottom() + 1;
    const int listTop = (m_pictureArea.IsEmpty() ? 0 : pictureBottom) + S(3);
    m_listArea = wxRect(0, listTop, w, h - listTop);
    if (m_pictureArea.width + 100 < w) {
        const int x = m_pictureArea.width + S(6);
        m_listArea = wxRect(x, 0, w - x, h);
        if (!m_pictureArea.IsEmpty())
            m_pictureArea.x = m;
    }
    // Maps and Wiki keep kNoColumn, so painting, clicks and forward tabbing pass over them. The
    // link column may start beyond the list's right edge: a list 400 wide has the title column at
    // 350, while the one at 530 is out of reach. Users of the offsets therefore compare them with
    // the width.
    std::fill(std::begin(m_columns), std::end(m_columns), kNoColumn);
    if (m_listArea.width > S(350) + 20) {
        m_columns[kColumnLinkTitle] = S(350);
        m_columns[kColumnLink] = S(530);
    }
    RebuildScaledBitmap();
    ClampImageOffset();
    // This has to follow the new list area, whose height decides whether a bar is needed, and come
    // before the bar is placed below, as it also sets m_scrollBarWidth.
    UpdateScrollBar();
    if (m_scrollBar && m_scrollBar->IsShown()) {
        const int top = m_listArea.y + S(38) + 1;
        m_scrollBar->SetSize(m_listArea.GetRight() + 1 - m_scrollBarWidth, top, m_scrollBarWidth,
            std::max(1, m_listArea.height - S(38) - 1));
    }
    Refresh(false);
}

void ChaptersView::UpdateScrollBar()
{
    const int h = RowHeight();
    const int visible = m_listArea.height - S(38);
    // The bar appears when the rows don't fit. A list 418 high leaves 380 below the header, enough
    // for 10 rows of 38, so the eleventh row brings it up.
    if (visible >= 6 && double(m_rows.size()) > visible / double(h)) {
        // The bar is created when first needed and is afterwards only hidden and shown. As a child
        // window it is destroyed along with the pane.
        if (!m_scrollBar) {
            m_scrollBar = new ScrollBarEx(this, kScrollBarId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
            m_scrollBarWidth = m_scrollBar->GetBestSize().x;
            const int top = m_listArea.y + S(38) + 1;
            m_scrollBar->SetSize(m_listArea.GetRight() + 1 - m_scrollBarWidth, top, m_scrollBarWidth,
                std::max(1, m_listArea.height - S(38) - 1));
        }
        // Hiding the bar sets its width to 0, so the width has to be restored before the bar is
        // shown again, because RowRect takes it off the rows.
        if (m_scrollBarWidth == 0)
            m_scrollBarWidth = m_scrollBar->GetBestSize().x;
        m_scrollBar->Show();
        m_scrollBar->SetScrollbar(m_firstVisibleRow, int(visible / double(h)), int(m_rows.size()), 1);
    } else {
        // Everything fits: the rows get the bar's strip back and the list returns to the top, as
        // there would be no bar left to scroll it with.
        m_scrollBarWidth = 0;
        m_firstVisibleRow = 0;
        if (m_scrollBar)
            m_scrollBar->Hide();
    }
}

void ChaptersView::OnScroll(wxScrollEvent& event)
{
    const int h = RowHeight();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP) {
        m_firstVisibleRow = std::max(0, m_firstVisibleRow - 1);
    } else if (type == wxEVT_SCROLL_LINEDOWN) {
        // Scrolling stops once the last row is in view. With 12 rows and room for 10, the first
        // row goes from 0 to 1 to 2, where 2 + 10 is no longer below 12.
        if (m_firstVisibleRow + (m_listArea.height - h) / h < int(m_rows.size()))
            ++m_firstVisibleRow;
    } else if (m_scrollBar) {
        m_firstVisibleRow = m_scrollBar->GetThumbPosition();
    }
    RefreshRect(m_listArea, false);
}

void ChaptersView::OnMouseWheel(wxMouseEvent& event)
{
    // Ctrl with the wheel zooms around the mouse position, but just over a picture that belongs to
    // the chapter itself. A wheel step of 120 asks for a zoom 1.2 higher.
    if (m_pictureArea.Contains(event.GetPosition()) && event.GetModifiers() == wxMOD_CONTROL && IsOwnImageShown()) {
        ZoomAt(event.GetPosition(), m_zoom + event.GetWheelRotation() / 100.0);
        return;
    }
    if (!m_listArea.Contains(event.GetPosition())) {
        event.Skip();
        return;
    }
    const int h = RowHeight();
    // Each wheel event moves the list by one row, however large its rotation is.
    if (event.GetWheelRotation() > 0)
        m_firstVisibleRow = std::max(0, m_firstVisibleRow - 1);
    else if (event.GetWheelRotation() < 0 && m_firstVisibleRow + (m_listArea.height - h) / h < int(m_rows.size()))
        ++m_firstVisibleRow;
    if (m_scrollBar)
        m_scrollBar->SetThumbPosition(m_firstVisibleRow);
    RefreshRect(m_listArea, false);
}

// ---------------------------------------------------------------------------------------------
// Timers

void ChaptersView::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kFollowTimerId)
        FollowTransport();
    else
        RenderQuality();
}

void ChaptersView::FollowTransport()
{
    // This comes before the returns below, so that new metadata and pictures show up even while
    // the transport stands still.
    if (m_sessionRefreshPending)
        RefreshSessionInfo();
    CommandCenter* hub = CommandCenter::Get();
    if (!hub)
        return;
    const int position = hub->GetPosition();
    if (position == m_lastPosition)
        return;
    m_lastPosition = position;
    // The span holds the times from the current chapter up to the next one. While the position
    // stays inside it, the row is already right and the search is saved.
    if (position >= m_spanStart && position < m_spanEnd)
        return;
    // Looks for the first chapter later than the position; the one before it is current. With
    // chapters at 10000 and 60000 ms, position 30000 sets the span to 10000 up to 60000 and
    // selects row 0. Position 5000 lies before the first chapter and asks for row -1, which
    // SelectRow ignores, so the old row stays.
    int previous = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int time = m_rows[i]->marker->GetTime();
        if (time > position && position >= previous) {
            m_spanStart = previous;
            m_spanEnd = time;
            SelectRow(int(i) - 1, 0, false);
            m_qualityTimer.StartOnce(50);
            return;
        }
        previous = time;
    }
    // The position is at or past the last chapter, so the span stays open towards the end. With no
    // rows it covers all positions from 0 until Update resets it.
    m_spanStart = m_rows.empty() ? 0 : m_rows.back()->marker->GetTime();
    m_spanEnd = INT_MAX;
    SelectRow(int(m_rows.size()) - 1, 0, false);
}

// ---------------------------------------------------------------------------------------------
// Mouse and focus

void ChaptersView::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    m_mousePosition = event.GetPosition();
    if (m_pictureArea.Contains(m_mousePosition) && IsOwnImageShown()) {
        m_dragging = true;
        // The capture keeps the drag going when the mouse leaves the pane. A double click runs
        // this handler as well, and wxWidgets wants captures and releases in pairs, hence the
        // check.
        if (!HasCapture())
            CaptureMouse();
    } else {
        // A click on the header or below the last row yields -1 here and leaves the selection as
        // it is.
        SelectRow(HitTestRow(m_mousePosition), event.GetModifiers(), true);
    }
    Refresh(false);
    event.Skip();
}

void ChaptersView::OnLeftUp(wxMouseEvent& event)
{
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void ChaptersView::OnLeftDouble(wxMouseEvent& event)
{
    OnLeftDown(event);
    const wxPoint point = event.GetPosition();
    if (!m_listArea.Contains(point))
        return;
    if (point.y < m_listArea.y + RowHeight()) {
        SendCommand(6021);
        return;
    }
    const int row = HitTestRow(point);
    if (row < 0 || m_currentRow < 0)
        return;
    const int x = point.x - m_listArea.x;
    // The columns are tested from right to left, since each test has a lower bound only and the
    // first hit wins. With columns at 350 and 530, x 560 is the link, x 400 its title and x 110
    // the name, while x 60 falls on the time and picture cells and opens no editor.
    int field = -1;
    if (m_columns[kColumnWiki] != kNoColumn && x > m_columns[kColumnWiki])
        field = kFieldWiki;
    else if (m_columns[kColumnMaps] != kNoColumn && x > m_columns[kColumnMaps])
        field = kFieldMaps;
    else if (m_columns[kColumnLink] != kNoColumn && x > m_columns[kColumnLink])
        field = kFieldLink;
    else if (m_columns[kColumnLinkTitle] != kNoColumn && x > m_columns[kColumnLinkTitle])
        field = kFieldLinkTitle;
    else if (x > S(100))
        field = kFieldName;
    if (field >= 0)
        BeginEdit(row, field);
}

void ChaptersView::OnRightDown(wxMouseEvent& event)
{
    SetFocus();
    event.Skip();
}

void ChaptersView::OnSetFocus(wxFocusEvent& event)
{
    // The editor that handed the focus back may still have its text to deliver.
    if (!m_editor.get() || m_editor->IsEnded())
        m_editRow = -1;
    RefreshRect(m_listArea, false);
    event.Skip();
}

void ChaptersView::OnKillFocus(wxFocusEvent& event)
{
    RefreshRect(m_listArea, false);
    event.Skip();
}

void ChaptersView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone when this event arrives, so ReleaseMouse must not be called
    // here.
    m_dragging = false;
    Refresh(false);
}

void ChaptersView::OnActivate(wxActivateEvent& event)
{
    // This runs on activation as well as on deactivation. The event is skipped so that the top
    // window's own handling still takes place.
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh(false);
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Editing in place

wxString ChaptersView::GetFieldText(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return wxString();
    const Marker* marker = m_rows[size_t(row)]->marker;
    switch (field) {
    case kFieldName:
        return marker->GetName().ToWxString();
    case kFieldLink:
        return marker->GetURL().ToWxString();
    case kFieldLinkTitle:
        return marker->GetTitle().ToWxString();
    case kFieldMaps:
        return N::Property::ToString(marker->GetValue(MarkerNames::MapsURL())).ToWxString();
    case kFieldWiki:
        return N::Property::ToString(marker->GetValue(MarkerNames::WikiURL())).ToWxString();
    default:
        return wxString();
    }
}

int ChaptersView::FieldColumnX(int field) const
{
    switch (field) {
    case kFieldLink:
        return m_columns[kColumnLink];
    case kFieldLinkTitle:
        return m_columns[kColumnLinkTitle];
    case kFieldMaps:
        return m_columns[kColumnMaps];
    case kFieldWiki:
        return m_columns[kColumnWiki];
    default:
        return S(100);
    }
}

void ChaptersView::BeginEdit(int row, int field)
{
    CloseOpenChange();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // An editor still open is committed while m_editRow and m_editField name its cell, because
    // OnEditDone uses them to decide where the text goes. They may be overwritten only afterwards.
    if (InlineEdit* editor = m_editor.get()) {
        editor->Commit();
        editor->Close();
    }
    m_editRow = row;
    m_editField = field;
    // Tabbing needs its own copy of the cell: m_editRow falls back to -1 as soon as the text is
    // delivered, and OnNavigationKey would then no longer know where to go on from.
    m_navRow = row;
    m_navField = field;
    // Selecting can scroll the list, so this has to happen before the editor's position is worked
    // out from m_firstVisibleRow.
    SelectRow(row, 0, true);
    const int h = RowHeight();
    const int x = m_listArea.x + FieldColumnX(field) + 4;
    const int y = m_listArea.y + h + (row - m_firstVisibleRow) * h + 12;
    m_editor = new InlineEdit(this, wxPoint(x, y), wxSize(S(80), -1), GetFieldText(row, field), &m_rowFont);
    RefreshRect(m_listArea, false);
}

void ChaptersView::OnEditDone(wxCommandEvent& event)
{
    wxString text = event.GetString();
    text.Trim(true).Trim(false);
    // A row of -1 means that no edit is waiting for its text, so a late or repeated event changes
    // nothing.
    if (m_editRow < 0 || m_editRow >= int(m_rows.size()))
        return;
    Marker* marker = m_rows[size_t(m_editRow)]->marker;
    BeginChange(marker);
    const UString value(text);
    switch (m_editField) {
    case kFieldName:
        if (Markers* markers = Markers::Get())
            markers->Rename(marker, value);
        break;
    case kFieldLink:
        // SetLink takes address and title together, so the half that wasn't edited is passed back
        // unchanged, here and in the next case.
        marker->SetLink(value, marker->GetTitle());
        break;
    case kFieldLinkTitle:
        marker->SetLink(marker->GetURL(), value);
        break;
    case kFieldMaps:
    case kFieldWiki: {
        N::Property property(value);
        marker->SetValue(m_editField == kFieldMaps ? MarkerNames::MapsURL() : MarkerNames::WikiURL(), &property);
        break;
    }
    default:
        break;
    }
    m_editRow = -1;
    Markers::MarkSessionModified();
    RefreshRect(m_listArea, false);
}

bool ChaptersView::NextField(int row, int field, bool forward, int& nextRow, int& nextField) const
{
    // A column counts when it has an offset and starts inside the list. In a list 400 wide with
    // columns at 350 and 530, Tab goes from the link title straight to the name in the next row.
    auto laid = [this](int column) { return m_columns[column] != kNoColumn && m_columns[column] < m_listArea.width; };
    nextRow = row;
    if (forward) {
        if (field == kFieldName && laid(kColumnLinkTitle))
            nextField = kFieldLinkTitle;
        else if (field == kFieldLinkTitle && laid(kColumnLink))
            nextField = kFieldLink;
        else if (field == kFieldLink && laid(kColumnMaps))
            nextField = kFieldMaps;
        else if (field == kFieldMaps && laid(kColumnWiki))
            nextField = kFieldWiki;
        else {
            nextRow = row + 1;
            nextField = kFieldName;
        }
    } else {
        if (field == kFieldLink)
            nextField = kFieldLinkTitle;
        else if (field == kFieldLinkTitle)
            nextField = kFieldName;
        else if (field == kFieldMaps)
            nextField = kFieldLink;
        else if (field == kFieldWiki)
            nextField = kFieldMaps;
        else {
            // Going back from the name leads to the rightmost column laid out in the row above.
            nextRow = row - 1;
            if (laid(kColumnWiki))
                nextField = kFieldWiki;
            else if (laid(kColumnMaps))
                nextField = kFieldMaps;
            else if (laid(kColumnLink))
                nextField = kFieldLink;
            else if (laid(kColumnLinkTitle))
                nextField = kFieldLinkTitle;
            else
                nextField = kFieldName;
        }
    }
    // False means there is no cell to go to, as before the first or after the last row, and the
    // caller then leaves the present editor open.
    return nextRow >= 0 && nextRow < int(m_rows.size()) && (nextRow != row || nextField != field);
}

void ChaptersView::OnNavigationKey(wxNavigationKeyEvent& event)
{
    // A switch between windows, or a Tab before any cell has been edited, keeps its normal
    // meaning. In other cases the key is used up here, even if there is no next cell.
    if (event.IsWindowChange() || m_navRow < 0) {
        event.Skip();
        return;
    }
    int row = 0;
    int field = 0;
    if (NextField(m_navRow, m_navField, event.GetDirection(), row, field))
        BeginEdit(row, field);
}

// ---------------------------------------------------------------------------------------------
// Keys and commands

void ChaptersView::SendToMainWindow(wxKeyEvent& event)
{
    // The comparison with this keeps the event from being sent back to the pane that is handling
    // it.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (top && top != this)
        top->GetEventHandler()->ProcessEvent(event);
}

void ChaptersView::SendCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    // The other commands start at this pane's own event table and, being command events, travel up
    // through the parents if nothing here handles them.
    if (id == 6021) {
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (top && top != this)
            top->GetEventHandler()->ProcessEvent(command);
        return;
    }
    GetEventHandler()->ProcessEvent(command);
}

void ChaptersView::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int mods = event.GetModifiers();
    const bool command = (mods & wxMOD_CONTROL) != 0;
    switch (key) {
    case '*':
    case '/':
    case WXK_NUMPAD_MULTIPLY: {
        // The main window is to see Escape, so a copy is changed and the original event stays
        // intact.
        wxKeyEvent escape(event);
        escape.m_keyCode = WXK_ESCAPE;
        SendToMainWindow(escape);
        return;
    }
    case WXK_ESCAPE:
    case WXK_LEFT:
    case WXK_RIGHT:
        SendToMainWindow(event);
        return;
    case WXK_UP:
    case WXK_DOWN:
        // At either end of the list the new row is out of range and SelectRow ignores it.
        // EnsureVisible then still brings the current row back if it had been scrolled away.
        SelectRow(m_currentRow + (key == WXK_UP ? -1 : 1), mods, true);
        EnsureVisible(m_currentRow);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (mods == 0)
            BeginEdit(m_currentRow, kFieldName);
        return;
    case WXK_F2:
        BeginEdit(m_currentRow, kFieldName);
        return;
    case WXK_INSERT:
        if (!command)
            SendCommand(6000);
        return;
    case WXK_DELETE:
    case WXK_BACK:
        SendCommand(5038);
        return;
    case 'A':
        if (command) {
            // Every row drawn selected is a row Delete and Export Selection take.
            for (Row* row : m_rows)
                row->flags |= kRowSelected;
            m_multipleSelection = !m_rows.empty();
            RefreshRect(m_listArea, false);
        }
        return;
    case 'R':
        if (command)
            SendCommand((mods & wxMOD_SHIFT) ? 6402 : 6403);
        return;
    case WXK_SPACE:
    case 'P':
    case WXK_NUMPAD0: {
        CommandCenter* hub = CommandCenter::Get();
        const int state = hub ? hub->GetState() : 0;
        if (state == CommandCenter::kRecord)
            return;
        // While playing, P is left to the main window and the other two keys stop the transport
        // here. When not playing, the transport is first moved to the current chapter, and then
        // the key goes to the main window, so the order of the two calls matters.
        if (CommandCenter::IsPlayingState(state)) {
            if (key == 'P')
                SendToMainWindow(event);
            else if (hub)
                hub->Stop();
            return;
        }
        if (hub && m_currentRow >= 0)
            hub->Locate(m_rows[size_t(m_currentRow)]->marker->GetTime());
        SendToMainWindow(event);
        return;
    }
    default:
        event.Skip();
        return;
    }
}

void ChaptersView::OnKeyUp(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // The main window receives the releases of these keys as well as their presses; the pane's
    // default handling continues in either case.
    if (key == WXK_LEFT || key == WXK_RIGHT || key == WXK_NUMPAD0 || key == 'P' || key == WXK_SPACE)
        SendToMainWindow(event);
    event.Skip();
}

void ChaptersView::OnRename(wxCommandEvent&)
{
    // The menu command is turned into an F2 key so that renaming has a single path. F2 works with
    // any modifiers, while Enter requires none.
    wxKeyEvent f2(wxEVT_KEY_DOWN);
    f2.m_keyCode = WXK_F2;
    f2.SetEventObject(this);
    OnKeyDown(f2);
}

void ChaptersView::OnUpdateHasRow(wxUpdateUIEvent& event) { event.Enable(m_currentRow >= 0); }

void ChaptersView::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint point = event.GetPosition();
    const bool fromKeyboard = point == wxDefaultPosition;
    // A menu opened by key has no mouse position. It is placed half a row height into the current
    // row or, without one, into the header, which makes ShowContextMenu offer the header's menu. A
    // mouse position comes in screen coordinates and has to be converted.
    if (fromKeyboard) {
        const int top = m_currentRow >= 0 ? RowRect(m_currentRow).y : m_listArea.y;
        point = wxPoint(m_listArea.x + S(19), top + S(19));
    } else {
        point = ScreenToClient(point);
    }
    ShowContextMenu(point, fromKeyboard);
}

void ChaptersView::ShowContextMenu(const wxPoint& point, bool fromKeyboard)
{
    if (!fromKeyboard && m_pictureArea.Contains(point)) {
        ShowPictureMenu(point);
        return;
    }
    if (!m_listArea.Contains(point))
        return;
    wxMenu menu;
    if (point.y < m_listArea.y + RowHeight()) {
        menu.Append(6501, _("Copy as &Text"));
        menu.Append(6023, _("Save &as Text..."));
        menu.Append(6000, _("&Import...\tCtrl+T"));
        menu.AppendSeparator();
        menu.Append(6021, _("&Properties..."));
    } else {
        const int row = fromKeyboard ? m_currentRow : HitTestRow(point);
        if (row < 0)
            return;
        // A click on a row that is already flagged keeps the multiple selection, so the menu
        // applies to the whole group; any other row is selected by itself first.
        if (!(m_rows[size_t(row)]->flags & kRowSelected))
            SelectRow(row, 0, true);
        menu.Append(6131, _("&Rename\tEnter"));
        menu.Append(5038, _("&Delete\tDelete"));
        menu.AppendSeparator();
        menu.Append(6404, _("Set &Image..."));
        menu.Append(6405, _("&Clear Image"));
        menu.Enable(6405, !m_rows[size_t(row)]->marker->GetImagePath().IsEmpty());
        menu.AppendSeparator();
        menu.Append(6006, _("&Ex&port Selection...\tCtrl+Shift+E"));
    }
    // PopupMenu returns once the menu has been dismissed, so a menu on the stack lives long
    // enough.
    PopupMenu(&menu, point);
}

void ChaptersView::OnDelete(wxCommandEvent&) { DeleteSelection(); }

void ChaptersView::DeleteSelection()
{
    Markers* markers = Markers::Get();
    if (!markers)
        return;
    // The markers are taken first: each removal rebuilds the rows at once, and a rebuild that
    // loses the current row selects anew, which would drop the remaining selected flags.
    std::vector<Marker*> doomed;
    // In multiple selection the flags decide, and the current row is taken only if it is flagged
    // too. In single selection the current row alone counts.
    if (m_multipleSelection) {
        for (const Row* row : m_rows)
            if (row->flags & kRowSelected)
                doomed.push_back(row->marker);
    } else if (m_currentRow >= 0 && size_t(m_currentRow) < m_rows.size()) {
        doomed.push_back(m_rows[size_t(m_currentRow)]->marker);
    }
    if (!doomed.empty()) {
        CloseOpenChange();
        // One step takes in all the removed markers, so the whole deletion is a single entry in
        // the history. Its name comes from the same translated text as the menu entry.
        auto* step = new MarkerCommand(this, StripMenuLabel(_("&Delete\tDelete")));
        GetCommandProcessor(true)->Store(step);
        for (Marker* marker : doomed) {
            // The marker is handed to the step while it is still in the list; Remove must come
            // second.
            step->AddDeleted(marker);
            markers->Remove(marker);
        }
    }
    m_multipleSelection = false;
    for (Row* row : m_rows)
        row->flags &= ~kRowSelected;
    Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Painting

void ChaptersView::OnEraseBackground(wxEraseEvent&) { }

void ChaptersView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const bool dark = IsDarkTheme();
    const wxColour background = dark ? wxColour(53, 53, 53) : wxColour(252, 252, 252);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    // The buffer's old content is undefined, so the full client area is painted before the parts
    // are drawn on it.
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    // The box around the update region lets a refresh of the list alone skip the picture, and the
    // other way round.
    const wxRect update = GetUpdateRegion().GetBox();
    if (m_pictureArea.Intersects(update))
        DrawPicture(dc);
    if (m_listArea.Intersects(update))
        DrawList(dc, update);
}

void ChaptersView::DrawList(wxDC& dc, const wxRect& update)
{
    const bool dark = IsDarkTheme();
    dc.SetFont(m_rowFont);
    const int h = RowHeight();
    const wxRect header(m_listArea.x, m_listArea.y, m_listArea.width, h);
    if (header.Intersects(update))
        DrawHeader(dc, header);
    const int bottom = m_listArea.GetBottom();
    // Painting starts at the first visible row and ends with the first one below the list, so its
    // cost doesn't grow with the number of chapters.
    for (int i = m_firstVisibleRow; i < int(m_rows.size()); ++i) {
        const wxRect r = RowRect(i);
        if (r.y > bottom)
            break;
        if (r.Intersects(update))
            DrawRow(dc, i, r);
    }
    if (m_rows.empty()) {
        wxString hint = _("No chapters defined. Use Ctrl+Shift+Enter to add chapter markers.");
        wxRect box = m_listArea;
        box.Deflate(S(5));
        box.y += h;
        box.height -= h;
        if (box.width > 0 && box.height > 0) {
            dc.SetTextForeground(dark ? wxColour(221, 221, 221) : wxColour(34, 34, 34));
            WrapTextToWidth(dc, hint, box, wxALIGN_CENTER_HORIZONTAL);
        }
    }
}

void ChaptersView::DrawHeader(wxDC& dc, const wxRect& rect)
{
    const bool dark = IsDarkTheme();
    wxRect r = rect;
    r.y += 1;
    r.height -= 1;
    dc.GradientFillLinear(r, dark ? wxColour(35, 35, 35) : wxColour(240, 240, 240),
        dark ? wxColour(32, 32, 32) : wxColour(235, 235, 235), wxDOWN);
    dc.SetPen(wxPen(dark ? wxColour(80, 80, 80) : wxColour(224, 224, 224)));
    // DrawLine leaves out its end point, hence the 1 added to the right edge here and in the row
    // lines.
    dc.DrawLine(r.x, r.y, r.GetRight() + 1, r.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(dark ? wxSYS_COLOUR_INACTIVEBORDER : wxSYS_COLOUR_BTNTEXT)));
    dc.DrawLine(r.x, r.GetBottom(), r.GetRight() + 1, r.GetBottom());
    const wxBitmap& thumbnail = m_sessionThumbnail.IsOk() ? m_sessionThumbnail : m_placeholderThumbnail;
    // Centres the 32 pixel thumbnail in a cell of 40 by 38: at scale 1 it sits 4 pixels from the
    // left and 3 from the top.
    if (thumbnail.IsOk())
        dc.DrawBitmap(thumbnail, r.x + (S(40) - S(32)) / 2, r.y + (S(38) - S(32)) / 2, true);
    dc.SetTextForeground(dark ? wxColour(205, 204, 204) : wxColour(34, 34, 34));
    const wxRect box(r.x + S(50), r.y + S(3), r.width - S(50), r.height - S(5));
    if (m_metaData && box.width > 0) {
        const wxString album = N::Property::ToString(m_metaData->GetValue(MetaDataNames::Album())).ToWxString();
        const wxString title = N::Property::ToString(m_metaData->GetValue(MetaDataNames::Title())).ToWxString();
        if (!album.empty())
            dc.DrawText(EllipsizeToWidth(dc, album, box.width), box.x, box.y);
        if (!title.empty())
            dc.DrawText(EllipsizeToWidth(dc, title, box.width), box.x, box.GetBottom() + 1 - dc.GetCharHeight());
    }
}

// The thumbnail is made on first painting and kept in the row, with the address of the image
// object as its key. It is built again when that address changes or when the last attempt gave no
// bitmap. If drawing fails, the placeholder is shown and the next paint tries again. The reference
// returned may point into the row, so it must not be kept beyond a rebuild.
const wxBitmap& ChaptersView::GetRowThumbnail(Row& row)
{
    wxImage* picture = row.marker->GetImage();
    const void* key = picture && picture->IsOk() ? static_cast<const void*>(picture) : nullptr;
    if (key != row.picture || (key && !row.thumbnail.IsOk())) {
        row.picture = key;
        row.thumbnail = wxBitmap();
        if (key && !row.marker->DrawImage(row.thumbnail, S(32), 1.0))
            row.thumbnail = wxBitmap();
    }
    return row.thumbnail.IsOk() ? row.thumbnail : m_placeholderThumbnail;
}

void ChaptersView::DrawRow(wxDC& dc, int index, const wxRect& r)
{
    Row& row = *m_rows[size_t(index)];
    const bool dark = IsDarkTheme();
    // In multiple selection the flags alone decide, so a current row that isn't flagged looks like
    // any other.
    const bool highlighted = (!m_multipleSelection && index == m_currentRow) || (row.flags & kRowSelected);
    // While a cell is being edited the focus is in the editor, not in this pane; the edit row
    // keeps the selection in its active colours.
    const bool active = HasFocus() || m_editRow >= 0;
    wxColour text, placeholder, background, separator;
    if (highlighted) {
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        placeholder = dark ? wxColour(136, 136, 136) : wxColour(221, 221, 232);
        if (active)
            background = dark ? wxColour(31, 96, 148) : wxColour(127, 167, 222);
        else
            background = dark ? wxColour(128, 128, 128) : wxColour(204, 204, 204);
        separator = dark ? (active ? wxColour(68, 101, 146) : wxColour(80, 80, 80)) : wxColour(255, 255, 255);
    } else {
        text = dark ? wxColour(221, 221, 221) : wxColour(34, 34, 34);
        placeholder = dark ? wxColour(119, 119, 119) : wxColour(187, 187, 187);
        background = dark ? wxColour(40, 40, 40) : wxColour(242, 242, 242);
        separator = dark ? wxColour(51, 51, 51) : wxColour(255, 255, 255);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(r);

    dc.SetPen(wxPen(separator));
    const int bottom = r.GetBottom();
    dc.DrawLine(r.x + S(40), r.y, r.x + S(40), bottom + 1);
    dc.DrawLine(r.x + S(100), r.y, r.x + S(100), bottom + 1);
    for (int column : m_columns)
        if (column != kNoColumn && column < r.width)
            dc.DrawLine(r.x + column, r.y, r.x + column, bottom + 1);
    dc.SetPen(wxPen(dark ? wxColour(86, 86, 86) : wxColour(255, 255, 255)));
    dc.DrawLine(r.x, r.y, r.GetRight() + 1, r.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(dark ? wxSYS_COLOUR_INACTIVEBORDER : wxSYS_COLOUR_BTNTEXT)));
    dc.DrawLine(r.x, bottom, r.GetRight() + 1, bottom);

    const Marker* marker = row.marker;
    // Marker times are in milliseconds, and the fraction of a second is dropped: 3723500 gives
    // 3723 seconds and is shown as 01:02:03.
    const int ms = marker->GetTime();
    const int seconds = ms / 1000;
    const wxString start = wxString::Format("%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    dc.SetTextForeground(text);
    dc.DrawLabel(start, wxRect(r.x + S(40), r.y, S(50), r.height), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);

    // Draws one text cell, shortened to its width. An empty value shows the fallback text in the
    // paler colour, and a cell without any width is left out.
    auto field = [&](const wxString& value, const wxString& empty, int x, int width) {
        if (width <= 0)
            return;
        const wxRect box(x, r.y + 5, width, r.height - 10);
        const bool none = value.empty();
        dc.SetTextForeground(none ? placeholder : text);
        dc.DrawLabel(EllipsizeToWidth(dc, none ? empty : value, width), box, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    };
    // With the title column at 350 the name is 350 - 100 - 15 = 235 wide and ends at 345, just
    // before the line. This relies on kNoColumn being larger than any row width, so that the row's
    // own width limits the name if there is no title column.
    field(marker->GetName().ToWxString(), wxString(), r.x + S(110),
        std::min(r.width, m_columns[kColumnLinkTitle]) - S(100) - 15);
    const int linkTitle = m_columns[kColumnLinkTitle];
    if (linkTitle != kNoColumn && linkTitle < r.width)
        field(marker->GetTitle().ToWxString(), _("URL Title"), r.x + linkTitle + S(10),
            std::min(r.width - linkTitle, S(180)) - 15);
    // Each entry pairs a column with its right neighbour, which limits its text. The last one has
    // no neighbour and runs to the end of the row.
    const struct {
        int column, next;
        wxString value, empty;
    } columns[] = {
        { m_columns[kColumnLink], m_columns[kColumnMaps], marker->GetURL().ToWxString(), _("URL") },
        { m_columns[kColumnMaps], m_columns[kColumnWiki], GetFieldText(index, kFieldMaps), _("Google Maps") },
        { m_columns[kColumnWiki], kNoColumn, GetFieldText(index, kFieldWiki), _("Wikipedia") },
    };
    // The distance to the neighbour is worked out in 64 bits because kNoColumn may stand in its
    // place. In a row 700 wide, a link column at 530 without a neighbour gets min(170, that
    // distance) - 15 = 155.
    for (const auto& column : columns)
        if (column.column != kNoColumn && column.column < r.width)
            field(column.value, column.empty, r.x + column.column + S(10),
                int(std::min<int64_t>(r.width - column.column, int64_t(column.next) - column.column)) - 15);

    const wxBitmap& thumbnail = GetRowThumbnail(row);
    const int tx = r.x + (S(40) - S(32)) / 2;
    const int ty = r.y + (S(38) - S(32)) / 2;
    if (thumbnail.IsOk())
        dc.DrawBitmap(thumbnail, tx, ty, true);
    // The row under a dragged picture gets a frame one pixel outside its thumbnail, so the picture
    // itself isn't covered.
    if (index == m_dropRow) {
        dc.SetPen(wxPen(wxColour(251, 253, 6)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(tx - 1, ty - 1, S(32) + 2, S(32) + 2);
    }
}
