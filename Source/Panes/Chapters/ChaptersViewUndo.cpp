// The chapters pane's undo steps. A step records the markers' state before the pane changes
// them; undo and redo swap the recorded state with the live one. A delete step keeps the removed
// markers themselves and adds them back on undo.
#include "Panes/Chapters/ChaptersView.h"

#include "Foundation/Text/TextUtils.h"

#include <wx/translation.h>

ChaptersView::MarkerCommand::MarkerCommand(ChaptersView* pane, const wxString& label)
    : wxCommand(true, label)
    , m_pane(pane)
{
}

ChaptersView::MarkerCommand::~MarkerCommand()
{
    // One reference is dropped for each entry: those of m_changed and m_deleted were taken with
    // AddRef, those of m_copies came with their creation.
    for (Marker::List* list : { &m_changed, &m_copies, &m_deleted })
        for (Marker* marker : *list)
            marker->Release();
}

// Must be called before the marker is changed, because the copy made here is the state that undo
// brings back. A marker added twice keeps its first copy. Entry i of m_copies belongs to entry i
// of m_changed, so the two lists must grow together.
bool ChaptersView::MarkerCommand::AddChanged(Marker* marker)
{
    if (!marker || std::find(m_changed.begin(), m_changed.end(), marker) != m_changed.end())
        return false;
    marker->AddRef();
    m_changed.push_back(marker);
    auto* copy = new Marker(marker->GetTime(), marker->GetName(), marker->GetId());
    *copy = *marker;
    m_copies.push_back(copy);
    return true;
}

bool ChaptersView::MarkerCommand::AddDeleted(Marker* marker)
{
    if (!marker || std::find(m_deleted.begin(), m_deleted.end(), marker) != m_deleted.end())
        return false;
    // The reference keeps the marker and its contents alive after the library of markers has let
    // go of it.
    marker->AddRef();
    m_deleted.push_back(marker);
    return true;
}

// Exchanges live and recorded state, so running it twice restores the start. If the live marker
// has zoom 2 and the copy zoom 1, undo leaves 1 live and 2 in the copy, and redo turns them round
// again. The markers' addresses stay the same.
void ChaptersView::MarkerCommand::Swap()
{
    for (size_t i = m_changed.size(); i-- > 0;) {
        Marker* live = m_changed[i];
        Marker* copy = m_copies[i];
        auto* scratch = new Marker(live->GetTime(), live->GetName(), live->GetId());
        *scratch = *live;
        *live = *copy;
        *copy = *scratch;
        scratch->Release();
        // The other views that show the marker's name hear of it too.
        if (Markers* markers = Markers::Get())
            markers->Rename(live, live->GetName());
        m_pane->RefreshMarker(live);
    }
}

bool ChaptersView::MarkerCommand::Do()
{
    // Looks the markers up by id, since undo has added new objects in place of those held in
    // m_deleted. Store does not call Do, so a step filed that way gets here on redo.
    if (Markers* markers = Markers::Get())
        for (size_t i = m_deleted.size(); i-- > 0;)
            if (Marker* marker = markers->FindById(m_deleted[i]->GetId()))
                markers->Remove(marker);
    Swap();
    // The next edit must start a step of its own and not count as part of one that was open before
    // the redo.
    m_pane->CloseOpenChange();
    return true;
}

bool ChaptersView::MarkerCommand::Undo()
{
    // The reverse order of Do: there the removal comes before the exchange.
    Swap();
    if (Markers* markers = Markers::Get()) {
        for (size_t i = m_deleted.size(); i-- > 0;) {
            Marker* deleted = m_deleted[i];
            // An id another marker took meanwhile is not that marker's to lose: the chapter comes
            // back under a new id, which the redo then removes.
            const int id = markers->FindById(deleted->GetId()) ? -1 : deleted->GetId();
            Marker* marker = markers->Add(deleted->GetTime(), id, deleted->GetName().ToWxString(), false);
            if (!marker)
                continue;
            // The kept marker takes the id the new one received, so that a later redo finds it.
            // This has to come before the assignment below, which copies the kept marker over the
            // new one.
            deleted->SetId(marker->GetId());
            marker->SetFlags(marker->GetFlags() | Marker::kChapter);
            *marker = *deleted;
            markers->Move(marker, deleted->GetTime());
            // The loop runs backwards, so the first marker of the step is the last one to become
            // the current row.
            m_pane->m_currentRow = m_pane->FindRow(marker);
            m_pane->EnsureVisible(m_pane->m_currentRow);
        }
    }
    m_pane->CloseOpenChange();
    m_pane->Refresh(false);
    return true;
}

wxString ChaptersView::MakeStepName(const wxString& label, const UString& name, size_t markers)
{
    wxString text = name.ToWxString();
    // A name of 35 characters stays whole. From 36 on it is cut to 32 plus three dots, which makes
    // 35, so a shortened name is not longer than an uncut one can be.
    if (text.length() >= 36)
        text = text.Left(32) + "...";
    wxString result = label + ": " + text;
    if (markers >= 2)
        result += ", ...";
    return result;
}

wxString ChaptersView::MarkerCommand::GetName() const
{
    const Marker* named = !m_deleted.empty() ? m_deleted.front() : !m_changed.empty() ? m_changed.front() : nullptr;
    if (!named)
        return wxCommand::GetName();
    return MakeStepName(wxCommand::GetName(), named->GetName(), m_deleted.size() + m_changed.size());
}

// ---------------------------------------------------------------------------------------------
// The pane's side

void ChaptersView::CloseOpenChange()
{
    // The command processor owns the step; forgetting the pointers merely ends the grouping and
    // leaves the step in the undo list.
    m_openCommand = nullptr;
    m_openMarker = nullptr;
}

void ChaptersView::BeginChange(Marker* marker)
{
    // Repeated changes to one marker share the step that already holds its first state. A
    // different marker starts a new step, and a null marker just closes the open one.
    if (m_openCommand && marker && marker == m_openMarker)
        return;
    CloseOpenChange();
    if (!marker)
        return;
    auto* step = new MarkerCommand(this, StripMenuLabel(_("Change")));
    // Copies the marker now, so the caller has to make its change after this method returns.
    step->AddChanged(marker);
    GetCommandProcessor(true)->Store(step);
    m_openCommand = step;
    m_openMarker = marker;
}

void ChaptersView::RefreshMarker(Marker* marker)
{
    const int row = FindRow(marker);
    // A marker that is not shown as a row has nothing to redraw.
    if (row < 0)
        return;
    EnsureVisible(row);
    m_rows[size_t(row)]->thumbnail = wxBitmap();
    m_rows[size_t(row)]->picture = nullptr;
    // The picture area shows the current chapter, so a change to another row does not touch it.
    if (row == m_currentRow)
        ShowRowImage(row);
    Refresh(false);
}
