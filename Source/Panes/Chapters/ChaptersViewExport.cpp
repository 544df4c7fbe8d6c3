// Export Selection of the chapters pane: each selected chapter becomes an audio file of its own,
// from its start to the start of the next counted chapter. The user names the first file in the
// export dialog; the others are named by the pattern that name reveals.
#include "Panes/Chapters/ChaptersView.h"

#include "AudioFiles/Wave/WaveFormat.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Text/TextUtils.h"
#include "Session/Document/Session.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/utils.h>

wxString& ChaptersView::ChapterFileNamePattern()
{
    static wxString pattern;
    return pattern;
}

wxString ChaptersView::FormatChapterFileName(const wxString& session, int number, const wxString& chapter)
{
    const wxString& pattern = ChapterFileNamePattern();
    wxString name = pattern.empty() ? wxString("SessionName-#1 ChapterName") : pattern;
    // Without a session name, a name that began with it loses the separator after it too (the
    // "-" of the default pattern); a pattern that begins otherwise keeps its first character.
    if (session.empty() && name.StartsWith("SessionName"))
        name.Remove(0, 12);
    name.Replace("#0", wxString::Format("%d", number));
    name.Replace("#1", wxString::Format("%d", number + 1));
    name.Replace("SessionName", session);
    name.Replace("ChapterName", chapter);
    // The whole name is cleaned, the session's part too: no folder can come of it.
    const wxString valid = MakeValidFileName(UString(name)).ToWxString();
    return valid.empty() ? wxString::Format("%d", number + 1) : valid;
}

bool ChaptersView::LearnChapterFileNamePattern(
    wxString chosen, const wxString& session, int number, const wxString& chapter)
{
    if (!session.empty())
        chosen.Replace(session, "SessionName");
    const wxString one = wxString::Format("%d", number + 1);
    const wxString zero = wxString::Format("%d", number);
    const bool named = !chapter.empty() && chosen.Contains(chapter);
    if (named) {
        chosen.Replace(chapter, "ChapterName");
        if (chapter.Contains(one) || chapter.Contains(zero)) {
            ChapterFileNamePattern() = chosen;
            return true;
        }
    }
    if (chosen.Contains(one))
        chosen.Replace(one, "#1");
    else if (chosen.Contains(zero))
        chosen.Replace(zero, "#0");
    else if (!named)
        return false;
    ChapterFileNamePattern() = chosen;
    return true;
}

std::vector<ChaptersView::Segment> ChaptersView::CollectSegments() const
{
    std::vector<Segment> segments;
    bool open = false;
    int number = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = *m_rows[i];
        const wxString name = row.marker->GetName().ToWxString();
        if (name.StartsWith("-"))
            continue;
        const int32_t time = row.marker->GetTime();
        if (open)
            segments.back().length = time - segments.back().start;
        open = (row.flags & kRowSelected) || (!m_multipleSelection && int(i) == m_currentRow);
        if (open)
            segments.push_back({ name, number, time, 0, row.marker });
        ++number;
    }
    if (open) {
        Segment& last = segments.back();
        int32_t end = Session::GetCurrent() ? Session::GetCurrent()->GetLength() : 0;
        if (Markers* markers = Markers::Get())
            if (Marker* after = markers->FindNear(end, false, 5000))
                end = after->GetTime();
        last.length = std::max<int32_t>(0, end - last.start);
    }
    return segments;
}

bool ChaptersView::ExportSelection()
{
    const std::vector<Segment> segments = CollectSegments();
    TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    if (segments.empty() || !hooks.RunExport)
        return false;
    Session* session = Session::GetCurrent();
    const wxString sessionName = session ? session->GetName().ToWxString() : wxString();
    int64_t total = 0;
    for (const Segment& segment : segments)
        total += segment.length;
    static wxString ownFolder;
    wxString& folder = hooks.ExportFolder ? hooks.ExportFolder() : ownFolder;
    TrackViewExportChoice choice;
    const wxString proposed = FormatChapterFileName(sessionName, segments[0].number, segments[0].name);
    if (hooks.RunExport(this, proposed, int(std::min<int64_t>(total, INT32_MAX)), &folder, 1, choice) != wxID_OK
        || choice.path.empty())
        return false;
    if (CommandCenter* hub = CommandCenter::Get()) {
        hub->Stop();
        hub->StartTimer();
    }
    wxFileName first(choice.path);
    if (first.GetExt().empty())
        first.SetExt("wav");
    LearnChapterFileNamePattern(first.GetName(), sessionName, segments[0].number, segments[0].name);

    wxArrayString paths;
    std::vector<int32_t> starts, lengths;
    std::vector<N::Element*> markers;
    int existing = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        wxFileName file = first;
        if (k > 0) {
            file.SetName(FormatChapterFileName(sessionName, segments[k].number, segments[k].name));
            existing += file.FileExists() ? 1 : 0;
        }
        paths.Add(file.GetFullPath());
        starts.push_back(segments[k].start);
        lengths.push_back(segments[k].length);
        markers.push_back(segments[k].marker);
    }
    // The dialog asked about the first file only: the others are asked about once, together.
    if (existing > 0) {
        const wxString text = existing == 1 ? _("1 other file of this export exists already. Replace it?")
                                            : wxString::Format(_("%d other files of this export exist already. Replace them?"), existing);
        if (AskQuestion(text, _("Export Selection"), wxYES_NO, this) != wxYES)
            return false;
    }
    // The encoder's record is copied: the dialog's preset may go before the worker is done.
    static WaveFormat format;
    WaveFormat* options = nullptr;
    if (choice.encoder) {
        format = *choice.encoder;
        options = &format;
    }
    wxBusyCursor busy;
    AudioEngine* engine = AudioEngine::Get();
    if (!engine && CommandCenter::Get())
        engine = CommandCenter::Get()->EnsureEngine();
    return engine && engine->ExportFiles(nullptr, paths, starts, lengths, markers, options, choice.loudness);
}

void ChaptersView::OnExportSelection(wxCommandEvent&) { ExportSelection(); }
