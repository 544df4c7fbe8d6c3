// MarkerList: the marker list pane ("Markers"): one row per marker of the session's marker list,
// each with an icon (chapter or plain marker), the id, the name and the time. In it the user
// renames and renumbers markers in place, deletes them, turns them into chapters and back, gives
// a chapter a picture, sets the In and Out markers, moves the play position to a marker, and
// imports and exports the list.
//
// The pane keeps no copy of the markers: row n is drawn from the list's marker n, and a change
// the list announces only adjusts the row count and repaints. It makes no undo steps of its own.
// Keys it does not use go to the main window first, so that the transport keys and Escape work
// while it has the focus. UI thread only.
#pragma once

#include "AudioFiles/Markers/Markers.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/vlbox.h>

class MarkerList : public wxVListBox, public Markers::Listener {
public:
    // Command ids of the row menu besides the toolkit's Delete (5038).
    static constexpr int kImportCommand = 6000;
    static constexpr int kExportCommand = 6005;
    static constexpr int kRenameCommand = 6131;
    static constexpr int kRenumberCommand = 6132;
    static constexpr int kChapterCommand = 6345;
    static constexpr int kImageCommand = 6404;

    MarkerList(wxWindow* parent, wxWindowID id, const wxSize& size);
    ~MarkerList() override;

    bool AcceptsFocus() const override { return true; }
    // The list itself takes the focus, also while the in-place editor that just closed is still
    // its child: as a panel with a child it would not take the focus itself but hand it on.
    void SetFocus() override;

    void OnMarkerChanging(int time, Marker* marker) override;
    void OnMarkerChanged(int time, Marker* marker) override;

    // The row's time text: minutes and seconds below an hour ("%2d:%02d"), else hours, minutes
    // and seconds; milliseconds are cut off.
    static wxString FormatTime(int ms);
    // The id a renumbering text gives: its leading decimal number; -1 when it has none or it is
    // below 3 (ids 1 and 2 belong to In and Out) or beyond an int.
    static int ParseRenumberText(const wxString& text);

    // The row being edited in place (-1 none) and whether that edit renumbers (tests).
    int GetEditRow() const { return m_editRow; }
    bool IsRenumbering() const { return m_renumber; }
    // The row menu for a point of the window (the context menu shows it; tests read it);
    // null when no row lies under the point.
    wxMenu* BuildContextMenu(const wxPoint& point);

protected:
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    // The selected row's marker, null when none.
    Marker* GetSelectedMarker() const;
    // Whether the marker is still in the list (after a dialog's event loop).
    bool IsListed(const Marker* marker) const;
    // Hands a key event to the main window's handler at once (a copy, so that what it does
    // with the event's skip flag leaves this one alone).
    static void PassToMainWindow(const wxKeyEvent& event, int keyCode = 0);
    // Opens the in-place editor on the selected row; with the meta modifier held the event is
    // only skipped.
    void BeginEdit(wxKeyEvent& event, bool renumber);
    void Locate(const Marker* marker);
    void SetBackgroundForTheme();

    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnEditDone(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnRenumber(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnChapter(wxCommandEvent& event);
    void OnSetImage(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnUpdateRename(wxUpdateUIEvent& event);
    void OnUpdateSelected(wxUpdateUIEvent& event);
    void OnUpdateAlways(wxUpdateUIEvent& event);

    wxFont m_font;
    wxBitmap m_icons[3];
    bool m_iconsLoaded = false;
    Markers* m_markers;
    int m_editRow = -1;
    bool m_renumber = false;
    int m_lastSelection = 0;
};
