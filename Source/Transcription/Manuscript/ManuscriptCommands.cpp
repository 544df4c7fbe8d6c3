// The manuscript's edit commands. Text and audio are edited together: a cut, copy, paste, delete,
// split, undo or redo outside a text edit goes on to the track view, which acts on the audio
// between the transport's marks (the pane first marks the current word when nothing is marked)
// or on the shared history, while the pane adds the text of the selection to the clipboard. The
// track view's changes to regions raise the reload flag, so the text follows on the next tick.
// Inside a text edit the commands act on the edited text only and leave the clipboard alone.
#include "Transcription/Manuscript/Manuscript.h"

#include "Session/Tracks/Region.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <wx/cmdproc.h>

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool Manuscript::IsFocusElsewhere() const
{
    UIElement* focused = Keyboard::GetFocusedElement();
    return focused && focused != m_script;
}

bool Manuscript::IsTransportRunning() const
{
    return m_transport && CommandCenter::IsPlayingState(m_transport->GetState());
}

bool Manuscript::ForwardToTrackView(wxEvent& event)
{
    wxEvtHandler* handler
        = GetManuscriptHooks().GetTrackViewHandler ? GetManuscriptHooks().GetTrackViewHandler() : nullptr;
    if (!handler)
        return false;
    // Unhandled there, a command would climb to the main window, which hands it to the focused
    // window: this pane again.
    wxPropagationDisabler noClimb(event);
    return handler->ProcessEvent(event);
}

bool Manuscript::ForwardToMainWindow(wxKeyEvent& event)
{
    wxEvtHandler* handler
        = GetManuscriptHooks().GetMainWindowHandler ? GetManuscriptHooks().GetMainWindowHandler() : nullptr;
    if (!handler)
        return false;
    wxKeyEvent handed(event);
    return handler->ProcessEvent(handed);
}

void Manuscript::SendCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    if (id == wxID_CUT)
        OnCut(command);
    else if (id == wxID_DELETE)
        OnDelete(command);
}

void Manuscript::SetMarks(int in, int out, bool suppress)
{
    if (!m_transport)
        return;
    const bool saved = m_suppressMarkEcho;
    m_suppressMarkEcho = suppress;
    // An in point beyond the old out point would make an empty range for a moment: the out
    // point moves first then. -2 puts every track into the time selection.
    if (in >= 0 && in > m_transport->GetMarkOut()) {
        m_transport->SetMarkPoint(out, true, true, -2);
        m_transport->SetMarkPoint(in, false, true, -2);
    } else {
        m_transport->SetMarkPoint(in, false, true, -2);
        m_transport->SetMarkPoint(out, true, true, -2);
    }
    m_suppressMarkEcho = saved;
}

void Manuscript::MarkCurrentWord()
{
    if (m_transport && !IsTransportRunning() && m_currentWord && m_transport->GetMarkOut() < 0)
        SetMarks(m_currentWordStart, m_currentWordEnd, false);
}

UString Manuscript::GetSelectionText() const
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    return selection ? selection->GetText() : UString();
}

// ---------------------------------------------------------------------------------------------
// Commands

void Manuscript::OnUndoRedo(wxCommandEvent& event)
{
    // Nothing typed since the edit began: the edit itself is what goes.
    wxCommandProcessor* processor = GetCommandProcessor(false);
    if (m_editing && (processor ? processor->GetCurrentCommand() : nullptr) == m_commandMark) {
        EndTextEdit(true);
        return;
    }
    ForwardToTrackView(event);
}

void Manuscript::OnUpdateUndoRedo(wxUpdateUIEvent& event)
{
    // While editing an undo always has something to do: drop the edit or a keystroke of it.
    if (m_editing)
        event.Enable(true);
    else
        ForwardToTrackView(event);
}

void Manuscript::OnCut(wxCommandEvent& event)
{
    if (IsFocusElsewhere()) {
        event.Skip();
        return;
    }
    if (m_editing) {
        EditText(UString(), -1);
        return;
    }
    MarkCurrentWord();
    const UString text = GetSelectionText();
    ForwardToTrackView(event);
    DataObject::SetClipboardText(text);
    TranscriptsChanged() = true;
}

void Manuscript::OnUpdateCut(wxUpdateUIEvent& event)
{
    if (m_currentWord && !IsTransportRunning())
        event.Enable(true);
    else
        ForwardToTrackView(event);
}

void Manuscript::OnCopy(wxCommandEvent& event)
{
    if (IsFocusElsewhere()) {
        event.Skip();
        return;
    }
    const UString text = GetSelectionText();
    DataObject::BeginClipboardWrite(false);
    ForwardToTrackView(event);
    if (!text.IsEmpty())
        DataObject::SetClipboardText(text);
    DataObject::EndClipboardWrite();
}

void Manuscript::OnUpdateCopy(wxUpdateUIEvent& event) { ForwardToTrackView(event); }

void Manuscript::OnPaste(wxCommandEvent& event)
{
    // The focused element's own paste first (the search box's); Script has none.
    event.Skip(false);
    CoreView::OnPaste(event);
    const bool unhandled = event.GetSkipped() || !Keyboard::GetFocusedElement();
    event.Skip(false);
    if (!unhandled)
        return;
    if (m_editing) {
        // One line of text goes into the edit.
        const wxString text = DataObject::GetClipboardText().ToWxString().BeforeFirst('\n');
        if (!text.empty())
            EditText(UString(text.utf8_str().data()), 0);
        return;
    }
    if (m_inlineEditor)
        return;
    ForwardToTrackView(event);
    TranscriptsChanged() = true;
}

void Manuscript::OnUpdatePaste(wxUpdateUIEvent& event)
{
    if (IsFocusElsewhere()) {
        event.Skip();
        return;
    }
    if (m_editing) {
        DataObject* clipboard = DataObject::GetClipboard();
        event.Enable(clipboard && clipboard->ContainsText());
        return;
    }
    ForwardToTrackView(event);
}

void Manuscript::OnDelete(wxCommandEvent& event)
{
    if (Keyboard::GetFocusedElement() != m_script) {
        event.Skip();
        return;
    }
    if (m_editing) {
        EditText(UString(), -1);
        return;
    }
    MarkCurrentWord();
    ForwardToTrackView(event);
}

void Manuscript::OnUpdateDelete(wxUpdateUIEvent& event) { OnUpdateCut(event); }

void Manuscript::OnSplit(wxCommandEvent& event) { ForwardToTrackView(event); }

void Manuscript::OnUpdateSplit(wxUpdateUIEvent& event) { ForwardToTrackView(event); }

void Manuscript::OnRename(wxCommandEvent& event)
{
    UIElement* focused = Keyboard::GetFocusedElement();
    UIElement* editor = GetInlineEditor();
    if (focused && focused != m_script && !(editor && (focused == editor || editor->IsAncestorOf(focused)))) {
        event.Skip();
        return;
    }
    if (m_inlineEditor)
        EndInlineEdit(false);
    else
        CommitOrBeginEdit();
}

void Manuscript::OnUpdateRename(wxUpdateUIEvent& event) { event.Enable(true); }

void Manuscript::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_heldKey = -1; // its up goes elsewhere
    EndInlineEdit(false);
    EndTextEdit(false);
}
