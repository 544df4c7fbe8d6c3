/*
 * Shows the session's markers as a list, one row per marker in the order of the shared Markers
 * object, and edits them through it. Keys, mouse and row menu act on the selected row. Renaming
 * and renumbering open a small edit field whose result comes back as an event, with the row and
 * the kind of edit remembered in between. After a change the marker callbacks bring the row count
 * up to date and repaint. Keys the list has no use for are handed to the main window.
 */
#include "Panes/MarkerList.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Text/TextUtils.h"
#include "Panes/PaneHooks.h"
#include "UI/Controls/Widgets/InlineEdit.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The row layout, computed once for the process from the interface scale.
struct Metrics {
    // Pixel sizes, cut to whole numbers: at scale 1.5 a row is 39 high and the name starts at 67
    // (67.5 cut). idEdge is the right edge of the number, and timeMargin the gap after the time.
    int row, nameColumn, idEdge, offset, timeMargin, icon, menuOffset;
};

const Metrics& GetMetrics()
{
    // Being static, the sizes keep the scale of the first call; a later change of the interface
    // scale does not reach them.
    static const Metrics metrics = [] {
        const double s = GetInterfaceScale();
        return Metrics { int(26 * s), int(45 * s), int(40 * s), int(6 * s), int(8 * s), int(12 * s),
            int(13 * s) };
    }();
    return metrics;
}

// Empty when the hook is not set, which leaves the file dialogs without a starting folder.
wxString SessionFolder()
{
    const PaneHooks& hooks = GetPaneHooks();
    return hooks.GetSessionPath ? hooks.GetSessionPath() : wxString();
}

} // namespace

MarkerList::MarkerList(wxWindow* parent, wxWindowID id, const wxSize& size)
    : m_font(Resources::GetFont(6))
    , m_markers(Markers::Get())
{
    // Painted whole by the list box's own paint handler.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, "wxVListBox");
    SetInitialSize(size);
    SetBackgroundForTheme();

    const int side = GetMetrics().icon;
    std::unique_ptr<wxBitmap[]> frames;
    int count = 3, width = side, height = side;
    SimpleButton::LoadFrames(frames, 17, count, width, height);
    for (int k = 0; k < count && k < 3; ++k)
        m_icons[k] = frames[size_t(k)];
    // With any other number of frames the rows are drawn without icons, so OnDrawItem never picks
    // a missing one.
    m_iconsLoaded = count == 3;

    SetItemCount(m_markers ? m_markers->GetCount() : 0);

    Bind(wxEVT_KEY_DOWN, &MarkerList::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &MarkerList::OnKeyUp, this);
    Bind(InlineEditDoneEvent, &MarkerList::OnEditDone, this);
    Bind(wxEVT_LISTBOX, &MarkerList::OnSelect, this, GetId());
    Bind(wxEVT_LEFT_DOWN, &MarkerList::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &MarkerList::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &MarkerList::OnDoubleClick, this);
    Bind(wxEVT_CONTEXT_MENU, &MarkerList::OnContextMenu, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &MarkerList::OnSysColourChanged, this);
    Bind(wxEVT_MENU, &MarkerList::OnRename, this, kRenameCommand);
    Bind(wxEVT_MENU, &MarkerList::OnRenumber, this, kRenumberCommand);
    Bind(wxEVT_MENU, &MarkerList::OnDelete, this, wxID_DELETE);
    Bind(wxEVT_MENU, &MarkerList::OnChapter, this, kChapterCommand);
    Bind(wxEVT_MENU, &MarkerList::OnSetImage, this, kImageCommand);
    Bind(wxEVT_MENU, &MarkerList::OnImport, this, kImportCommand);
    Bind(wxEVT_MENU, &MarkerList::OnExport, this, kExportCommand);
    Bind(wxEVT_UPDATE_UI, &MarkerList::OnUpdateRename, this, kRenameCommand);
    Bind(wxEVT_UPDATE_UI, &MarkerList::OnUpdateSelected, this, kRenumberCommand);
    Bind(wxEVT_UPDATE_UI, &MarkerList::OnUpdateSelected, this, wxID_DELETE);
    // The rest of the row menu is always offered; answered here, so that the main window's
    // rules for its own menu items of these ids (Export while recording) stay out of it.
    for (int command : { kChapterCommand, kImageCommand, kImportCommand, kExportCommand })
        Bind(wxEVT_UPDATE_UI, &MarkerList::OnUpdateAlways, this, command);
}

MarkerList::~MarkerList() = default;

void MarkerList::SetFocus()
{
    SetCanFocus(true);
    wxWindow::SetFocus();
}

void MarkerList::SetBackgroundForTheme()
{
    SetBackgroundColour(IsDarkTheme() ? wxColour(34, 34, 34) : wxColour(252, 252, 252));
}

// Nothing to do before a change: the rows are read from the markers at drawing time, so the
// repaint afterwards is enough.
void MarkerList::OnMarkerChanging(int, Marker*) { }

// Which marker changed does not matter, since a change may also reorder the rows; the whole list
// is repainted. The count is set only when it differs, as a rename leaves it alone.
void MarkerList::OnMarkerChanged(int, Marker*)
{
    const size_t count = m_markers ? m_markers->GetCount() : 0;
    if (GetItemCount() != count)
        SetItemCount(count);
    Refresh();
}

// Milliseconds to minutes and seconds, with hours from 3600000 on. Fractions are cut, not rounded:
// 65900 gives " 1:05", 3599999 gives "59:59" and 3600000 gives "1:00:00".
wxString MarkerList::FormatTime(int ms)
{
    const int seconds = ms / 1000;
    if (ms < 3600000)
        return wxString::Format("%2d:%02d", seconds / 60, seconds % 60);
    return wxString::Format("%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Reads the leading number and ignores what follows it: "12abc" gives 12. Text without a number,
// an overflow or a value below 3 gives -1. Ids 1 and 2 are refused because this list uses them for
// the In and Out markers.
int MarkerList::ParseRenumberText(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise make a good number look
    // out of range.
    errno = 0;
    const long long value = std::strtoll(utf8.data(), &end, 10);
    if (end == utf8.data() || errno == ERANGE || value < 3 || value > INT_MAX)
        return -1;
    return int(value);
}

// Row numbers and marker indexes are the same, so the selection can be looked up directly. Null
// when no row is selected.
Marker* MarkerList::GetSelectedMarker() const
{
    const int row = GetSelection();
    return m_markers && row != wxNOT_FOUND ? m_markers->GetAt(row) : nullptr;
}

// Compares the pointer only and never reads through it, so it can be asked about a marker that may
// already have been deleted.
bool MarkerList::IsListed(const Marker* marker) const
{
    if (!m_markers)
        return false;
    const Marker::List& list = m_markers->GetList();
    return std::find(list.begin(), list.end(), marker) != list.end();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void MarkerList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    // The list box calls this before OnDrawItem with the same device context, so the text colour
    // chosen here is the one the row's texts are drawn in.
    const bool dark = IsDarkTheme();
    wxColour fill;
    if (IsSelected(n)) {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        // A selected row turns grey when the list loses the focus, which shows that keys no longer
        // go to it.
        if (HasFocus())
            fill = dark ? wxColour(31, 96, 148) : wxColour(127, 167, 222);
        else
            fill = dark ? wxColour(128, 128, 128) : wxColour(204, 204, 204);
    } else {
        dc.SetTextForeground(dark ? wxColour(221, 221, 221) : wxColour(34, 34, 34));
        fill = dark ? wxColour(40, 40, 40) : wxColour(242, 242, 242);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(rect);
}

void MarkerList::OnDrawItem(wxDC& dc, const wxRect& r, size_t n) const
{
    int id = -1;
    // GetAt also fills in the id. Without a marker at this index the row stays plain background.
    Marker* marker = m_markers ? m_markers->GetAt(int(n), &id) : nullptr;
    if (!marker)
        return;
    const Metrics& m = GetMetrics();
    const bool dark = IsDarkTheme();

    if (m_iconsLoaded) {
        // Frame 2 marks a chapter whatever the theme. Other markers take frame 0 on a dark or
        // selected row and frame 1 on a light one.
        const int frame = marker->IsChapter() ? 2 : (dark || IsSelected(n)) ? 0 : 1;
        dc.DrawBitmap(m_icons[frame], r.x + m.offset, r.y + m.offset, true);
    }

    dc.SetFont(m_font);
    const int y = r.y + m.offset + 1;
    // A negative id is left undrawn. Others end at idEdge, so that one- and two-digit numbers line
    // up on the right: at scale 1 a number 14 wide starts at 26.
    if (id >= 0) {
        const wxString text = wxString::Format("%d", id);
        dc.DrawText(text, r.x + m.idEdge - dc.GetTextExtent(text).x, y);
    }
    const wxString time = FormatTime(marker->GetTime());
    const int timeWidth = dc.GetTextExtent(time).x;
    dc.DrawText(time, r.x + r.width - m.timeMargin - timeWidth, y);
    // The time ends 8s before the row's end, so the name's room ends that much and 4 pixels
    // before the time: a name cut only to the time's width would run 4 pixels into it.
    const int room = r.width - (m.nameColumn + timeWidth) - m.timeMargin - 4;
    // At scale 1, in a row 200 wide with a time 30 wide, the room is 200 - 75 - 8 - 4 = 113. The
    // name then ends by 158 and the time starts at 162.
    dc.DrawText(EllipsizeToWidth(dc, marker->GetName().ToWxString(), room), r.x + m.nameColumn, y);

    dc.SetPen(wxPen(dark ? wxColour(100, 100, 100) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
    // The separator takes the last pixel line inside the row, as the next row's background would
    // paint over anything lower.
    const int lineY = r.y + m.row - 1;
    dc.DrawLine(r.x, lineY, r.x + r.width, lineY);
}

// All rows have the same height. BeginEdit and OnContextMenu rely on this when they multiply a row
// number by it to find its position.
wxCoord MarkerList::OnMeasureItem(size_t) const { return GetMetrics().row; }

void MarkerList::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    SetBackgroundForTheme();
    Refresh();
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Keys

void MarkerList::PassToMainWindow(const wxKeyEvent& event, int keyCode)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top)
        return;
    // A copy is sent, so the main window's handling changes neither the key nor the skipped state
    // of the caller's event.
    wxKeyEvent copy(event);
    if (keyCode) {
        // Both codes are replaced, because a handler may read either the key code or the
        // character.
        copy.m_keyCode = keyCode;
        copy.m_uniChar = keyCode;
    }
    top->GetEventHandler()->ProcessEvent(copy);
}

// A key handled here is not skipped and so does not reach the list box's own key handling. The
// modifier test is for Control alone (Command on macOS); with Shift added, Return no longer
// locates.
void MarkerList::OnKeyDown(wxKeyEvent& event)
{
    Marker* marker = GetSelectedMarker();
    const bool onlyCommand = event.GetModifiers() == wxMOD_CONTROL;
    switch (event.GetKeyCode()) {
    case 'I':
    case 'O':
        // Sets the In (id 1) or Out (id 2) marker at the time of the selected one. Without a
        // selection the key has no effect, but is still used up.
        if (marker && m_markers) {
            const bool in = event.GetKeyCode() == 'I';
            m_markers->Add(marker->GetTime(), in ? 1 : 2, in ? _("In") : _("Out"), false);
        }
        break;
    case WXK_DELETE:
    case WXK_BACK:
        if (marker && m_markers)
            m_markers->Remove(marker);
        break;
    // Control+Return goes to the marker's time, Shift+Return renumbers and plain Return renames.
    // Without a selection BeginEdit returns without opening a field.
    case WXK_RETURN:
        if (onlyCommand && marker)
            Locate(marker);
        else
            BeginEdit(event, event.ShiftDown());
        break;
    case WXK_NUMPAD_ENTER:
        if (onlyCommand && marker)
            Locate(marker);
        else
            BeginEdit(event, false);
        break;
    case WXK_F2:
        BeginEdit(event, event.ControlDown());
        break;
    case WXK_ESCAPE:
        PassToMainWindow(event);
        break;
    // The main window receives this key as Escape.
    case ';':
        PassToMainWindow(event, WXK_ESCAPE);
        break;
    default:
        // The key goes both ways: to the main window for its shortcuts and, by Skip, to the list
        // box, whose arrow keys move the selection.
        PassToMainWindow(event);
        event.Skip();
        break;
    }
}

// Keys that OnKeyDown used itself are held back on release too, since the main window never saw
// them pressed. A key added to one switch needs its place in the other.
void MarkerList::OnKeyUp(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case 'I':
    case 'O':
    case WXK_DELETE:
    case WXK_F2:
    case WXK_NUMPAD_ENTER:
    case WXK_BACK:
    case WXK_RETURN:
        break;
    default:
        PassToMainWindow(event);
        break;
    }
}

void MarkerList::Locate(const Marker* marker)
{
    if (CommandCenter* hub = CommandCenter::Get())
        hub->Locate(marker->GetTime());
}

// ---------------------------------------------------------------------------------------------
// Editing in place

void MarkerList::BeginEdit(wxKeyEvent& event, bool renumber)
{
    // A key with Meta held opens no field and is left to other handlers.
    if (event.MetaDown()) {
        event.Skip();
        return;
    }
    Marker* marker = GetSelectedMarker();
    if (!marker || marker->IsTag())
        return;
    const int row = GetSelection();
    // OnEditDone finds its marker by this row, as the selection may have moved by the time the
    // edit ends.
    m_editRow = row;
    // Scrolling has to come before the position is worked out, because y counts from the first
    // visible row: at scale 1, row 12 with row 10 on top gives (12 - 10) * 26 = 52.
    if (!IsVisible(size_t(row)))
        ScrollToRow(size_t(row));
    const Metrics& m = GetMetrics();
    const int y = (row - int(GetVisibleRowsBegin())) * m.row;
    m_renumber = renumber;
    // No pointer to the field is kept: it is a child of the list, and its text arrives through
    // InlineEditDoneEvent. The name field starts 6 pixels left of the name column.
    if (renumber)
        new InlineEdit(
            this, wxPoint(20, y), wxSize(30, -1), wxString::Format("%d", marker->GetId()), &m_font);
    else
        new InlineEdit(
            this, wxPoint(m.nameColumn - 6, y), wxDefaultSize, marker->GetName().ToWxString(), &m_font);
}

void MarkerList::OnEditDone(wxCommandEvent& event)
{
    const wxString text = event.GetString();
    // An empty text leaves the marker as it was, for a name as well as a number.
    if (text.empty()) {
        event.Skip();
        return;
    }
    Marker* marker = m_markers && m_editRow >= 0 ? m_markers->GetAt(m_editRow) : nullptr;
    if (marker) {
        bool changed = false;
        if (m_renumber) {
            const int id = ParseRenumberText(text);
            // A text that gives no valid number comes back as -1, and the marker keeps its id.
            if (id >= 3) {
                m_markers->SetId(marker, id);
                changed = true;
            }
        } else {
            m_markers->Rename(marker, UString(text));
            // Ids below 3, such as In and Out, take the new name without marking the session as
            // modified.
            changed = marker->GetId() >= 3;
        }
        // The list's rename and renumber tell only the views; an ordinary marker changed here
        // must still be saved, so the session is marked as a move would mark it.
        if (changed)
            Markers::MarkSessionModified();
    }
    Refresh();
    m_editRow = -1;
}

// ---------------------------------------------------------------------------------------------
// Selection and mouse

void MarkerList::OnSelect(wxCommandEvent& event)
{
    const int row = event.GetSelection();
    // Selecting another row with Control held (Command on macOS) sets In and Out around the
    // previous and the new marker.
    if (row != m_lastSelection && wxGetKeyState(WXK_CONTROL) && m_markers) {
        const Marker* last = m_markers->GetAt(m_lastSelection);
        const Marker* now = m_markers->GetAt(row);
        if (last && now) {
            // Both times are read before the first Add, which may change the list. The earlier one
            // becomes In whatever the order of the clicks: 90000 then 30000 gives In at 30000 and
            // Out at 90000.
            const int a = last->GetTime(), b = now->GetTime();
            m_markers->Add(std::min(a, b), 1, _("In"), false);
            m_markers->Add(std::max(a, b), 2, _("Out"), false);
        }
    }
    m_lastSelection = row;
    // The selection event goes on to handlers outside the list.
    event.Skip();
}

// Skipping lets the list box select the row after the focus has been taken.
void MarkerList::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    event.Skip();
}

void MarkerList::OnRightDown(wxMouseEvent& event)
{
    if (event.GetY() > 0) {
        const int row = VirtualHitTest(event.GetY());
        // The row menu works on the selection, so the row under the pointer is selected before the
        // menu opens. SetSelection sends no event itself; the explicit one lets OnSelect remember
        // the row.
        if (row != wxNOT_FOUND && row != GetSelection()) {
            SetSelection(row);
            SendSelectedEvent();
        }
    }
    event.Skip();
}

void MarkerList::OnDoubleClick(wxMouseEvent& event)
{
    if (const Marker* marker = GetSelectedMarker())
        Locate(marker);
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Row menu and its commands

wxMenu* MarkerList::BuildContextMenu(const wxPoint& point)
{
    // A point below the last row gets no menu. Otherwise the caller owns the returned menu.
    if (VirtualHitTest(point.y) == wxNOT_FOUND)
        return nullptr;
    auto* menu = new wxMenu;
    menu->Append(kRenameCommand, _("&Rename\tEnter"));
    menu->Append(kRenumberCommand, _("Re&number\tShift+Enter"));
    menu->Append(wxID_DELETE, _("&Delete\tDelete"));
    const Marker* marker = GetSelectedMarker();
    // Only ordinary markers, with ids from 3 on, can be chapters, and only a chapter offers an
    // image.
    if (marker && marker->GetId() >= 3) {
        menu->AppendSeparator();
        menu->AppendCheckItem(kChapterCommand, _("&Chapter"))->Check(marker->IsChapter());
        if (marker->IsChapter()) {
            const UString& image = marker->GetImagePath();
            // The item shows the file name without folder and extension: for "cover.png" it reads
            // "Image: cover".
            if (!image.IsEmpty())
                menu->Append(kImageCommand,
                    wxString::Format(_("Image: %s"), wxFileName(image.ToWxString()).GetName()));
            else
                menu->Append(kImageCommand, _("Set &Image..."));
        }
    }
    menu->AppendSeparator();
    menu->Append(kImportCommand, _("&Import...\tCtrl+T"));
    menu->Append(kExportCommand, _("&Export...\tCtrl+E"));
    return menu;
}

void MarkerList::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint point = event.GetPosition();
    // A menu asked for by keyboard has no position and opens on the selected row, or not at all
    // when that row is scrolled out of view. At scale 1, the third visible row gives y = 2 * 26 +
    // 13 = 65. A real position comes in screen coordinates and is converted.
    if (point == wxDefaultPosition) {
        const int row = GetSelection();
        if (row == wxNOT_FOUND || !IsVisible(size_t(row)))
            return;
        const Metrics& m = GetMetrics();
        point = wxPoint(m.menuOffset, (row - int(GetVisibleRowsBegin())) * m.row + m.menuOffset);
    } else {
        point = ScreenToClient(point);
    }
    std::unique_ptr<wxMenu> menu(BuildContextMenu(point));
    if (menu)
        PopupMenu(menu.get(), point);
}

// BeginEdit expects a key event, of which it reads only the Meta state; a new one has no modifiers
// set, so the edit is not turned away.
void MarkerList::OnRename(wxCommandEvent&)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_F2;
    BeginEdit(key, false);
}

void MarkerList::OnRenumber(wxCommandEvent&)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_F2;
    key.SetControlDown(true);
    // The second argument, not the Control state set above, makes this a renumbering.
    BeginEdit(key, true);
}

void MarkerList::OnDelete(wxCommandEvent&)
{
    if (Marker* marker = GetSelectedMarker(); marker && m_markers)
        m_markers->Remove(marker);
}

void MarkerList::OnChapter(wxCommandEvent&)
{
    Marker* marker = GetSelectedMarker();
    if (!marker || !m_markers)
        return;
    const uint32_t flags = marker->GetFlags();
    // Switching off clears both chapter flags, so that neither can keep the marker a chapter;
    // switching on sets only kChapter.
    marker->SetFlags(
        marker->IsChapter() ? flags & ~(Marker::kChapter | Marker::kChapterOld) : flags | Marker::kChapter);
    // A move to its own time leaves the marker in place, but reports the change to the views and
    // marks the session as modified.
    m_markers->Move(marker, marker->GetTime());
}

void MarkerList::OnSetImage(wxCommandEvent&)
{
    Marker* marker = GetSelectedMarker();
    if (!marker || !m_markers)
        return;
    FileDialog dialog(this, _("Choose Image"), wxString(), wxString(),
        _("Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp;*.gif|All Files (*.*)|*.*"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Stays empty when the dialog is cancelled. For a marker that has an image this leads to the
    // question whether to remove it.
    wxString path;
    if (dialog.ShowModal() == wxID_OK)
        path = dialog.GetPath();
    // The chooser and the question run event loops: the marker may have gone meanwhile.
    if (!IsListed(marker))
        return;
    // The marker is looked for again after the answer, because the question can stay open long
    // enough for it to be deleted. The test order matters: IsListed has to run after AskQuestion
    // returns.
    if (path.empty() && !marker->GetImagePath().IsEmpty()
        && (AskQuestion(_("Do you want to remove the chapter image?"), _("Message"), wxYES_NO, this) != wxYES
            || !IsListed(marker)))
        return;
    marker->SetImage(UString(path));
    m_markers->Move(marker, marker->GetTime());
}

void MarkerList::OnImport(wxCommandEvent&)
{
    if (!m_markers)
        return;
    FileDialog dialog(this, _("Import Session Markers"), SessionFolder(), wxString(),
        _("Supported Files (*.qstx;*.txt)|*.qstx;*.txt|Quillstone Files (*.qstx)|*.qstx|Text Files "
          "(*.txt)|*.txt"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        m_markers->Import(dialog.GetPath(), false);
}

// The dialog's title is made from the text of the menu item, so both use one translation entry.
void MarkerList::OnExport(wxCommandEvent&)
{
    if (!m_markers)
        return;
    // A plain save panel: the chooser marks itself as the modal dialog (the native panel)
    // while it is shown, and clears the mark afterwards.
    FileDialog dialog(nullptr, StripMenuLabel(_("&Export...\tCtrl+E")), SessionFolder(), wxString(),
        _("Text Files (*.txt)|*.txt"), wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_OK)
        m_markers->ExportText(dialog.GetPath(), false);
}

// The same condition as in BeginEdit, so Rename is offered only where the edit field would open.
void MarkerList::OnUpdateRename(wxUpdateUIEvent& event)
{
    const Marker* marker = GetSelectedMarker();
    event.Enable(marker && !marker->IsTag());
}

void MarkerList::OnUpdateSelected(wxUpdateUIEvent& event) { event.Enable(GetSelectedMarker() != nullptr); }

void MarkerList::OnUpdateAlways(wxUpdateUIEvent& event) { event.Enable(true); }
