// The view's Import command (audio files or one session file), Import or Replace Media Item,
// Export Selection and Export Tracks with the track file-name pattern and its learning, and the
// update rules of these commands and of the main window's Export.
#include "TrackView/State/TrackView.h"

#include "Engine/Core/AudioEngine.h"
#include "Foundation/Text/TextUtils.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// The tokens are filled in by TrackFileName. Session "Demo", number 0 and track "Bass" give
// "Demo-1 Bass".
const wxString& DefaultTrackPattern()
{
    static const wxString pattern("SessionName-#1 TrackName");
    return pattern;
}

wxString ExtensionOrWav(const wxString& path)
{
    // Whatever follows the last dot of the name counts as its extension: "mix" becomes "mix.wav",
    // while "mix.flac" stays.
    return wxFileName(path).GetExt().empty() ? path + ".wav" : path;
}

} // namespace

void TrackView::OnImport(wxCommandEvent&)
{
    TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    if (!hooks.RunImportChooser)
        return;
    static wxString ownFolder;
    wxString& folder = hooks.ImportFolder ? hooks.ImportFolder() : ownFolder;
    wxArrayString paths;
    if (hooks.RunImportChooser(nullptr, folder, paths) != wxID_OK || paths.empty())
        return;
    SetFocus();
    // The first path decides: a session file is imported alone and the other paths are not looked
    // at. The remembered folder changes only for audio files.
    if (paths[0].Lower().EndsWith(".qstx")) {
        ImportSession(UString(paths[0]));
        return;
    }
    folder = wxFileName(paths[0]).GetPath();
    BeginCommand(_("&Import...\tCtrl+T"));
    ClearRegionSelection(true);
    for (const wxString& path : paths) {
        std::vector<AudioFile*> files;
        Region* region = ImportFiles(UString(path), files, -1);
        // Several files go one after another. With the play position at 10000 and regions of 4000
        // and 6000, the second starts at 14000, because ImportFiles with track -1 begins at the
        // play position. Yielding for UI events lets the view repaint between files.
        if (region && paths.size() >= 2) {
            LocateTo(int(std::min<int64_t>(int64_t(m_time.playPosition) + region->GetLength(), INT32_MAX)), false);
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_UI);
        }
    }
    EndEdit();
}

void TrackView::OnImportMediaItem(wxCommandEvent&)
{
    TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    // Exactly one selected region means replace; none or several mean import.
    // OnUpdateImportMediaItem uses the same test, so the menu text agrees with what the command
    // does.
    const bool replace = m_selection.size() == 1;
    const wxString title = replace ? _("Replace &Media Item...") : _("Import &Media Item...");
    wxString path;
    if (!hooks.RunMediaItem || hooks.RunMediaItem(this, title, path) != wxID_OK)
        return;
    UString name;
    AudioFile* file = AddFile(UString(path), &name, true, false);
    if (!file)
        return;
    // The reference holds the clip while PlaceClip works from it and lets it go on return.
    N::Ref<Clip> clip(new Clip);
    auto* region = new Region(m_time.currentTrack, file, m_time.playPosition);
    if (!name.IsEmpty())
        SetObjectName(region, UString(name.ToWxString().Trim(true)));
    clip->AddRegion(region);
    if (!replace) {
        PlaceClip(new TrackCommand(this, title), m_time.currentTrack, m_time.playPosition, clip.get(), true, false);
        return;
    }
    // Replacing across all tracks ripples the markers by the change in length.
    const int start = m_selection.front()->GetStart();
    m_time.allSelected = true;
    PlaceClip(new TrackCommand(this, title), m_time.currentTrack, start, clip.get(), true, true);
    m_time.allSelected = false;
}

void TrackView::OnUpdateImportMediaItem(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.SetText(m_selection.size() == 1 ? _("Replace &Media Item...") : _("Import &Media Item..."));
}

void TrackView::OnExportSelection(wxCommandEvent&)
{
    TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    // The marks are read before the dialog opens, so the range exported is the one whose length
    // the dialog was given.
    const int markIn = m_commandCenter->GetMarkIn(), markOut = m_commandCenter->GetMarkOut();
    if (markOut <= markIn || !hooks.RunExport)
        return;
    static wxString ownFolder;
    wxString& folder = hooks.ExportFolder ? hooks.ExportFolder() : ownFolder;
    TrackViewExportChoice choice;
    if (hooks.RunExport(this, _("Selection"), markOut - markIn, &folder, 1, choice) != wxID_OK || choice.path.empty())
        return;
    // Playback stops only after the dialog was confirmed, so cancelling does not disturb it.
    m_commandCenter->Stop();
    m_commandCenter->StartTimer();
    wxBusyCursor busy;
    if (AudioEngine* engine = AudioEngine::Get())
        engine->Export(ExtensionOrWav(choice.path), markIn, markOut - markIn, choice.encoder, choice.loudness);
}

void TrackView::OnUpdateExportSelection(wxUpdateUIEvent& event)
{
    event.Enable(m_commandCenter->GetState() != 15 && (HasTimeSelection() || !m_selection.empty()));
}

// Builds a file name from the pattern. The number tokens are replaced first, so a "#1" inside a
// session or track name stays as it is. An empty pattern means the default.
wxString TrackView::TrackFileName(const wxString& pattern, const wxString& session, int number, const wxString& track)
{
    wxString name = pattern.empty() ? DefaultTrackPattern() : pattern;
    name.Replace("#0", wxString::Format("%d", number));
    name.Replace("#1", wxString::Format("%d", number + 1));
    name.Replace("SessionName", session);
    // Without a session name the separator after it would lead the name. The default pattern for
    // number 0 and "Bass" goes from "-1 TrackName" to "1 TrackName" and ends as "1 Bass".
    if (session.empty() && !name.empty())
        name.Remove(0, 1);
    name.Replace("TrackName", MakeValidFileName(UString(track)).ToWxString());
    return name;
}

// The reverse of TrackFileName: finds the known parts in a chosen name and puts tokens in their
// place. "Demo-3 Bass" with session "Demo", number 2 and track "Bass" gives "SessionName-#1
// TrackName". On false the caller's pattern is unchanged.
bool TrackView::LearnTrackPattern(wxString chosen, const wxString& session, int number, const wxString& track,
    wxString& pattern)
{
    if (!session.empty())
        chosen.Replace(session, "SessionName");
    const wxString n0 = wxString::Format("%d", number), n1 = wxString::Format("%d", number + 1);
    const bool foundTrack = !track.empty() && chosen.Contains(track);
    if (foundTrack) {
        chosen.Replace(track, "TrackName");
        // When the track name itself holds the number, as "Guitar 3" does for number 2, other
        // digits in the chosen name are ambiguous and stay as plain text.
        if (track.Contains(n1) || track.Contains(n0)) {
            pattern = chosen;
            return true;
        }
    }
    // The number counted from one is tried before the one counted from zero, so a name containing
    // both is read as "#1".
    if (chosen.Contains(n1))
        chosen.Replace(n1, "#1");
    else if (chosen.Contains(n0))
        chosen.Replace(n0, "#0");
    else if (!foundTrack)
        return false;
    pattern = chosen;
    return true;
}

// The first path is the user's own choice, made absolute; the others follow from the pattern
// learnt from it. Numbers and names run in parallel and must be equally long. On failure the list
// is empty, so no partial set is exported.
bool TrackView::MakeTrackExportPaths(const wxString& chosen, const wxString& session,
    const std::vector<int32_t>& numbers, const std::vector<wxString>& names, wxString& pattern, wxArrayString& paths)
{
    paths.clear();
    if (numbers.empty() || numbers.size() != names.size())
        return false;
    wxFileName first(chosen);
    first.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    // The result is not needed: when nothing can be learnt, the pattern passed in stays and names
    // the remaining files.
    LearnTrackPattern(first.GetName(), session, numbers[0], names[0], pattern);
    const wxString folder = first.GetPath(wxPATH_GET_SEPARATOR);
    paths.Add(first.GetFullPath());
    for (size_t k = 1; k < numbers.size(); ++k) {
        const wxString name = TrackFileName(pattern, session, numbers[k], names[k]);
        wxFileName next(first.GetPath(), name, first.GetExt());
        next.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        // A name that would lead out of the chosen folder is refused.
        if (name.Contains("/") || next.GetPath(wxPATH_GET_SEPARATOR) != folder) {
            wxLogError(_("The file name \"%s\" would leave the folder \"%s\"."), name, first.GetPath());
            paths.clear();
            return false;
        }
        paths.Add(next.GetFullPath());
    }
    return true;
}

void TrackView::OnExportTracks(wxCommandEvent&)
{
    TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    std::vector<int32_t> numbers;
    std::vector<wxString> names;
    for (size_t t = 0; t < m_tracks->size(); ++t) {
        const Track* track = (*m_tracks)[t];
        // With no track flags set, all tracks but the master are exported. Otherwise a track needs
        // its flag, and one beyond the end of the flags counts as not chosen.
        if (track->IsMaster() || (!m_time.trackFlags.empty() && (t >= m_time.trackFlags.size() || !m_time.trackFlags[t])))
            continue;
        numbers.push_back(track->GetNumber());
        names.push_back(track->GetName().ToWxString());
    }
    if (numbers.empty() || !hooks.RunExport)
        return;
    int start = 0, length = Session::GetCurrent()->GetLength(), mode = 4;
    // The time selection limits the export only when it applies to all tracks or to flagged ones;
    // otherwise the whole session length is used.
    if (HasTimeSelection() && (m_time.allSelected || !m_time.trackFlags.empty())) {
        start = m_time.markIn;
        length = m_time.markOut - m_time.markIn;
        mode = 5;
    }
    // The session name becomes part of every file name: it is made valid like the track names.
    const wxString session = MakeValidFileName(Session::GetCurrent()->GetName()).ToWxString();
    const wxString pattern = m_trackPattern.ToWxString();
    static wxString ownFolder;
    wxString& folder = hooks.ExportFolder ? hooks.ExportFolder() : ownFolder;
    TrackViewExportChoice choice;
    const int answer
        = hooks.RunExport(this, TrackFileName(pattern, session, numbers[0], names[0]), length, &folder, mode, choice);
    if (answer != wxID_OK || choice.path.empty())
        return;
    m_commandCenter->Stop();
    m_commandCenter->StartTimer();
    // Learning works on a copy, so a refused set of names leaves the remembered pattern as it was.
    wxString learnt = pattern;
    wxArrayString paths;
    if (!MakeTrackExportPaths(ExtensionOrWav(choice.path), session, numbers, names, learnt, paths))
        return;
    m_trackPattern = UString(learnt);
    wxBusyCursor busy;
    if (AudioEngine* engine = AudioEngine::Get())
        engine->ExportTracks(numbers, paths, start, length, choice.encoder, choice.loudness);
}

void TrackView::OnUpdateExportTracks(wxUpdateUIEvent& event)
{
    event.Enable(Session::GetCurrent()->GetLength() >= 1 && m_tracks->size() >= 2);
}

void TrackView::OnUpdateExport(wxUpdateUIEvent& event)
{
    // A single region on any track is enough to enable the command.
    event.Enable(std::any_of(m_tracks->begin(), m_tracks->end(), [](const Track* track) { return !track->empty(); }));
}
