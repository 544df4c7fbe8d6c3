// MusicReport: the "Music Report" dialog. Its data grid ("DG1" in "XAML/MusicReport.baml")
// lists the music regions of the current session, one row per region in start order, with
// start, duration, title, artist, album and ISRC. Copy (Ctrl+C) puts the list on the clipboard
// as tab-separated text and leaves the dialog open; Delete (or Ctrl+Backspace) drops the
// selected row from the list, never from the session. Close ends the dialog.
#pragma once

#include "Dialogs/CoreDialog.h"
#include "ObjectModel/Elements/Collection.h"

#include <wx/event.h>

class Session;

// The type object "MusicReports" (base "Collection"): made by name, an empty collection of it.
N::PropertyType* GetMusicReportsType();

class MusicReport : public CoreDialog {
public:
    explicit MusicReport(wxWindow* parent);
    ~MusicReport() override;

    // Fills the rows from the current session (created first, sorted by "Start") and returns
    // them.
    N::Collection* CollectRows();
    // The same over a given session: every region of every track that the music rule takes
    // becomes an "Item" row; hasHours is set when a rounded start passes one hour. Rows are added
    // to the collection, which keeps them in "Start" order.
    static void CollectRows(const Session* session, N::Collection* rows, bool& hasHours);
    // The clipboard text of the rows: six tab-separated fields per row, each row ended by a line
    // feed; the starts in hours form when hasHours is set.
    static UString FormatRows(const N::Collection* rows, bool hasHours);

    N::Collection* GetRows() const { return m_rows.get(); }
    N::Element* GetGrid() const { return m_grid; }
    bool HasHours() const { return m_hasHours; }

    // Shows the dialog modally with the window as parent, registered as the modal dialog while
    // it runs; the end code. The main window's Music Report command.
    static int Run(wxWindow* parent);

    void OnCopy(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);

private:
    N::Ref<N::Collection> m_rows;
    N::Element* m_grid = nullptr; // not counted: part of the view's content
    bool m_hasHours = false;
};
