// The chapters pane's lists: the chapter text for show notes (copied or saved as .txt), the
// chapter document (saved as .json), and the import of chapters from a session or a text file.
#include "Panes/Chapters/ChaptersView.h"

#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "Panes/PaneHooks.h"
#include "Session/Document/Session.h"

#include <wx/clipbrd.h>
#include <wx/file.h>
#include <wx/translation.h>

namespace {

wxString SessionFolder()
{
    // The hook may be unset; the result is then empty and the dialogs get no starting folder.
    return GetPaneHooks().GetSessionPath ? GetPaneHooks().GetSessionPath() : wxString();
}

} // namespace

wxString ChaptersView::WriteText() const
{
    // An empty text means that there are no chapters; OnCopyText and OnExport rely on this to do
    // nothing.
    if (m_rows.empty())
        return wxString();
    // One time form for the whole list, chosen by the last chapter.
    const bool hours = m_rows.back()->marker->GetTime() >= 3600000;
    auto time = [hours](int ms) {
        const int seconds = ms / 1000;
        if (hours)
            return wxString::Format("%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        return wxString::Format("%02d:%02d", (seconds / 60) % 60, seconds % 60);
    };
    wxString text;
    // The list has to begin at zero. A first chapter that starts before one second prints as 00:00
    // itself; a later one gets a line with the session's title in front of it.
    if (m_rows.front()->marker->GetTime() >= 1000) {
        Session* session = Session::GetCurrent();
        text << time(0) << " \t" << (session ? session->GetTitle().ToWxString() : wxString()) << "\r";
    }
    for (const Row* row : m_rows) {
        const Marker* marker = row->marker;
        text << time(marker->GetTime()) << " \t" << marker->GetName().ToWxString();
        // Title and address are left out when empty. Their quotes and angle brackets tell them
        // apart, so a line with just one of them is still clear.
        if (!marker->GetTitle().IsEmpty())
            text << " \t\"" << marker->GetTitle().ToWxString() << "\"";
        if (!marker->GetURL().IsEmpty())
            text << " \t<" << marker->GetURL().ToWxString() << ">";
        text << "\r";
    }
    return text;
}

UString ChaptersView::WriteJson() const
{
    N::Ref<N::Element> document(new N::Element(N::GetElementType()));
    N::Property version("1.2.0");
    document->SetValue(UString("version"), &version);
    N::Ref<N::Collection> chapters(new N::Collection);
    for (const Row* row : m_rows) {
        const Marker* marker = row->marker;
        N::Ref<N::Element> chapter(new N::Element(N::GetElementType()));
        // Milliseconds become seconds with a fraction, so 65500 is written as 65.5.
        N::Property start(marker->GetTime() / 1000.0);
        chapter->SetValue(UString("startTime"), &start);
        N::Property title(marker->GetName());
        chapter->SetValue(UString("title"), &title);
        if (!marker->GetURL().IsEmpty()) {
            N::Property url(marker->GetURL());
            chapter->SetValue(UString("url"), &url);
        }
        chapters->Add(chapter.get());
    }
    document->SetValue(UString("chapters"), chapters.get());
    // The leading colons are needed: without them the name would mean this method, not the
    // function that writes an element.
    return ::WriteJson(document.get());
}

bool ChaptersView::SaveList(const wxString& path) const
{
    // AfterLast returns the whole string when there is no dot, so the second test keeps a file
    // named just "json" from counting as one with that extension. Upper case is accepted:
    // "Show.JSON" is written as JSON, and other endings give the plain text.
    const bool json = path.AfterLast('.').Lower() == "json" && path.Contains(".");
    const UString text = json ? WriteJson() : UString(WriteText());
    // The old file stays whole until the new one is written completely.
    wxTempFile file(path);
    // The chain stops at the first failure. Without the commit the temporary file is discarded
    // when the object goes, and the caller gets false.
    return file.IsOpened() && file.Write(text.c_str(), text.Length()) && file.Commit();
}

void ChaptersView::OnCopyText(wxCommandEvent&)
{
    if (!wxTheClipboard->Open())
        return;
    const wxString text = WriteText();
    // With no chapters the clipboard keeps its former contents. SetData takes over the new object,
    // so it is not deleted here.
    if (!text.empty())
        wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

void ChaptersView::OnExport(wxCommandEvent&)
{
    if (WriteText().empty())
        return;
    // The filter just helps the user choose; SaveList picks the format from the ending of the path
    // it is given.
    const wxString filter = _("Text Files (*.txt)|*.txt") + "|" + _("JSON Files (*.json)|*.json");
    wxString name = StripMenuLabel(_("C&hapters\tCtrl+Alt+H"));
    if (Session* session = Session::GetCurrent(); session && !session->GetTitle().IsEmpty())
        name << " - " << session->GetTitle().ToWxString();
    FileDialog dialog(this, _("Save Chapters As"), SessionFolder(), name, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    SaveList(dialog.GetPath());
}

void ChaptersView::OnImport(wxCommandEvent&)
{
    // The program's chooser with the arguments of a plain file selector, so that it can be
    // answered like every other chooser.
    FileDialog dialog(this, _("Import Chapters"), SessionFolder(), wxString(),
        _("Supported Files (*.qstx;*.txt)|*.qstx;*.txt|Quillstone Files (*.qstx)|*.qstx|Text Files (*.txt)|*.txt"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (Markers* markers = Markers::Get())
        markers->Import(dialog.GetPath(), true);
}
