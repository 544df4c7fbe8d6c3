// Outside audio into the view: one file into the current pool (AddFile, with the question about
// the session's sample rate) and the system clipboard's file, music-app item or private clip
// taken into the view clip before Paste, Insert and Replace.
#include "TrackView/TrackView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/DocumentImport.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/MusicItemText.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "Platform/ClipboardChangeCount.h"

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <string_view>

namespace {

bool AnyTrackHoldsRegions(const Session::TrackArray& tracks)
{
    for (const Track* track : tracks)
        if (!track->empty())
            return true;
    return false;
}

// Closes the desktop clipboard that a scope opened.
class ClipboardOpen {
public:
    ClipboardOpen() : m_open(wxTheClipboard && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) { }
    ~ClipboardOpen()
    {
        if (m_open)
            wxTheClipboard->Close();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

} // namespace

std::function<int(int rate)>& TrackView::PromptSampleRateHook()
{
    static std::function<int(int)> hook;
    return hook;
}

AudioFile* TrackView::AddFile(const UString& path, UString* title, bool retry, bool silent,
    std::vector<AudioFile*>* files)
{
    AudioPool* pool = AudioPool::Get();
    Session* session = Session::GetCurrent();
    const auto import = [&](int* rate) {
        AudioFile* replaced = nullptr;
        AudioFile* file = pool->AddFile(path.ToWxString(), rate, files, nullptr, &replaced);
        if (replaced) {
            if (file && session->ReplacePoolFile(replaced, file, true))
                PaneView::Refresh(false, nullptr);
            replaced->Release();
        }
        return file;
    };

    const bool ask = !silent && m_askSampleRate;
    int rate = 0;
    AudioFile* file = import(ask ? &rate : nullptr);
    if (!file && ask && (rate == 44100 || rate == 48000) && uint64_t(rate) != Session::GetCurrentSampleRate()) {
        if (!AnyTrackHoldsRegions(*m_tracks)) {
            const int answer = PromptSampleRateHook() ? PromptSampleRateHook()(rate) : wxNO;
            if (answer == wxCANCEL)
                return nullptr;
            m_askSampleRate = false;
        }
        if (!retry)
            return nullptr;
        file = import(nullptr);
    }

    if (!file) {
        if (silent || (ImportingDocument() && session->HasVideo()))
            return nullptr;
        wxLogError(_("Could not import the file \"%s\". The file is probably not of a supported type."),
            wxFileName(path.ToWxString()).GetFullName());
        return nullptr;
    }

    if (N::Element* metadata = file->GetMetaData()) {
        const UString key("Title");
        if (N::Property* value = metadata->GetLocalValue(key)) {
            if (title)
                *title = N::Property::ToString(value);
        } else {
            // A title read later (a worker fills the metadata) still names the regions.
            metadata->AddListener(key, this);
            if (std::none_of(m_titleWatch.begin(), m_titleWatch.end(),
                    [metadata](const N::Ref<N::Element>& held) { return held.get() == metadata; }))
                m_titleWatch.push_back(N::Ref<N::Element>::Share(metadata));
        }
    }
    return file;
}

bool TrackView::ReadPasteboardFile(UString& path, UString& name)
{
    // The caller holds the clipboard open.
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_FILENAME))) {
        wxFileDataObject list;
        if (wxTheClipboard->GetData(list) && list.GetFilenames().size() == 1) {
            path = UString(list.GetFilenames()[0]);
            return true;
        }
    }
    for (int n = 0; n < 2; ++n) {
        if (!wxTheClipboard->IsSupported(MusicItemText::Format(n)))
            continue;
        wxCustomDataObject item(MusicItemText::Format(n));
        if (!wxTheClipboard->GetData(item))
            continue;
        const std::string_view text(static_cast<const char*>(item.GetData()), item.GetSize());
        return MusicItemText::Find(text, path, name);
    }
    return false;
}

bool TrackView::RefreshClipboard()
{
    ClipboardOpen scope;
    if (!scope.IsOpen())
        return false;
    UString path, name;
    if (!ReadPasteboardFile(path, name)) {
        if (!wxTheClipboard->IsSupported(TransferTokens::ClipFormat()))
            return false;
        RegionDataObject regions;
        // A token that this process did not hand out reads as nothing.
        if (!wxTheClipboard->GetData(regions) || !regions.GetObject())
            return false;
        N::Property* object = regions.GetObject();
        if (auto* clip = dynamic_cast<Clip*>(object)) {
            if (clip != m_viewClip.get()) {
                EmptyViewClip();
                *m_viewClip = *clip;
            }
        } else if (auto* region = dynamic_cast<Region*>(object)) {
            Region* copy = region->Clone(dynamic_cast<VRegion*>(region) != nullptr);
            AdoptPoolFiles(copy);
            EmptyViewClip();
            m_viewClip->AddRegion(copy);
            m_levelOnPaste = true;
        } else {
            wxTheClipboard->Clear();
            ClipboardChangeCount::NoteOwnChange();
        }
        return false;
    }

    if (path == m_failedClipboardPath) {
        m_pasteboardHasContent = false;
        return false;
    }

    UString title;
    std::vector<AudioFile*> made;
    AudioFile* file = AddFile(path, &title, true, false, &made);
    if (!file || file->GetLength() == 0) {
        EmptyViewClip();
        m_failedClipboardPath = path;
        m_pasteboardHasContent = false;
        return false;
    }
    if (made.empty())
        made.push_back(file);

    EmptyViewClip();
    m_timeSelectionChanged = false;
    m_levelOnPaste = true;
    for (size_t i = 0; i < made.size(); ++i) {
        auto* region = new Region(int(i), made[i], 0);
        region->SetStart(0);
        if (made.size() == 1) {
            if (name.Length() >= 5)
                SetObjectName(region, name);
            else if (!title.IsEmpty())
                SetObjectName(region, title);
        }
        m_viewClip->AddRegion(region);
    }
    return true;
}
