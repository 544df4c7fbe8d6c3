// The export request operations (UI thread): they store the request, make the copies the worker
// and the writers read, start the progress display and the "Bounce" worker.
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Engine/Export/ExportRequest.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>

#include <atomic>

namespace {

// The metadata copy of the latest export: what the writers that ask the codecs' hook take as the
// session's metadata. It lives in the request until the next one.
std::atomic<N::Element*> g_runningMetaData { nullptr };

N::Element* RunningMetaData() { return g_runningMetaData.load(); }

// Whoever passes no marker passes null or the all-ones pointer value.
bool IsMarker(const N::Element* marker)
{
    return marker && marker != reinterpret_cast<const N::Element*>(~uintptr_t(0));
}

wxString EscapeHtml(const wxString& text)
{
    wxString escaped;
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

// The formats whose files the platform coder writes with MP4 tags.
bool IsMP4TagFormat(const WaveFormat& format)
{
    return format.formatTag == ExportFormats::kAac || format.formatTag == ExportFormats::kAlac;
}

} // namespace

void ExportRequest::ClearLists()
{
    clipMixers.clear();
    trackSinks.clear();
    markers.clear();
    tracks.clear();
}

// The worker: a detached thread that runs the engine's export and deletes itself.
class AudioEngine::WorkerThread : public wxThread {
public:
    explicit WorkerThread(AudioEngine* engine)
        : wxThread(wxTHREAD_DETACHED)
        , m_engine(engine)
    {
    }

protected:
    ExitCode Entry() override
    {
        m_engine->ThreadFunc();
        return 0;
    }

private:
    AudioEngine* m_engine;
};

void AudioEngine::ExportRunDeleter::operator()(ExportRun* run) const
{
    {
        std::unique_lock<std::mutex> lock(run->mutex);
        run->ended.wait(lock, [run] { return !run->running; });
    }
    // The writers' hook must not hand out the copy once it is gone.
    N::Element* copy = run->request.metaData.get();
    g_runningMetaData.compare_exchange_strong(copy, nullptr);
    delete run;
}

bool AudioEngine::IsExporting() const
{
    if (!m_export)
        return false;
    std::lock_guard<std::mutex> lock(m_export->mutex);
    return m_export->running;
}

void AudioEngine::WaitForExport()
{
    if (!m_export)
        return;
    std::unique_lock<std::mutex> lock(m_export->mutex);
    m_export->ended.wait(lock, [this] { return !m_export->running; });
}

bool AudioEngine::Export(
    const wxString& path, int32_t startMs, int32_t lengthMs, WaveFormat* options, double loudness)
{
    if (IsExporting())
        return false;
    if (m_export) {
        m_export->request.ClearLists();
        m_export->request.names.clear();
        m_export->request.starts.clear();
        m_export->request.lengths.clear();
        m_export->request.items.Reset();
    }
    wxArrayString names;
    names.Add(path);
    return ExportFiles(nullptr, names, { startMs }, { lengthMs }, { nullptr }, options, loudness);
}

bool AudioEngine::ExportFiles(const std::vector<Object*>* clips, const wxArrayString& names,
    const std::vector<int32_t>& starts, const std::vector<int32_t>& lengths,
    const std::vector<N::Element*>& markers, WaveFormat* options, double loudness)
{
    // A second request while a run is active would change what its worker reads.
    if (IsExporting())
        return false;
    if (!m_export)
        m_export.reset(new ExportRun);
    ExportRequest& request = m_export->request;
    request.ClearLists();
    if (names.empty() || starts.size() < names.size() || lengths.size() < names.size())
        return false;
    if (!AudioPool::Get()->RemoveFile(names[0]))
        return false;

    request.loudness = loudness;
    request.names = names;
    request.starts.assign(starts.begin(), starts.begin() + long(names.size()));
    request.lengths.assign(lengths.begin(), lengths.begin() + long(names.size()));
    request.markers = markers;
    request.options = options;
    const int channels = options && options->channels == 1 ? 1 : 2;
    if (clips)
        for (Object* clip : *clips)
            request.clipMixers.push_back(new AudioMixer(clip, channels));

    if (!request.items) {
        request.items.Reset(new N::Collection());
        for (size_t i = 0; i < markers.size() && i < names.size(); ++i) {
            N::Element* marker = markers[i];
            if (!IsMarker(marker))
                continue;
            while (request.items->GetCount() <= i) {
                N::Ref<N::Element> empty(new N::Element(UString("Element")));
                request.items->Add(empty.get());
            }
            auto* item = dynamic_cast<N::Element*>(request.items->Item(i));
            const N::Property track { int(i + 1) };
            const N::Property name { N::Property::ToString(marker->GetValue(N::Names::Name())) };
            item->SetValue(UString("Track"), &track);
            item->SetValue(N::Names::Name(), &name);
            item->SetValue(UString("Marker"), marker);
        }
    }
    return StartExport(wxFileName(names[0]).GetFullName());
}

bool AudioEngine::ExportTracks(const std::vector<int32_t>& tracks, const wxArrayString& names,
    int32_t startMs, int32_t lengthMs, WaveFormat* options, double loudness)
{
    if (IsExporting())
        return false;
    if (!m_export)
        m_export.reset(new ExportRun);
    ExportRequest& request = m_export->request;
    request.ClearLists();
    request.names.clear();
    request.starts.clear();
    request.lengths.clear();
    request.items.Reset();
    if (names.empty() || !AudioPool::Get()->RemoveFile(names[0]))
        return false;
    request.loudness = loudness;
    request.tracks = tracks;
    request.names = names;
    request.starts = { startMs };
    request.lengths = { lengthMs };
    request.options = options;
    return StartExport(tracks.empty() ? wxFileName(names[0]).GetFullName() : wxString(_("Multiple Files")));
}

bool AudioEngine::StartExport(const wxString& linkText)
{
    ExportRequest& request = m_export->request;
    Session* session = Session::GetCurrent();

    // What the worker and the writers read of the session, copied here on the UI thread.
    N::Element* metaData = N::Element::Clone(session->GetMetaData());
    request.metaData.Reset(metaData ? metaData : new N::Element(UString("MetaData")));
    request.cuePoints.Reset(
        request.names.size() == 1 && request.tracks.empty() ? Markers::Get()->ToCuePoints() : nullptr);
    request.tags.clear();
    if (request.options && request.options->formatTag == ExportFormats::kMp3) {
        // One per file; the files of the one-file-per-track export share the session's.
        const wxImage* cover = session->GetImage();
        const size_t count = request.tracks.empty() ? request.names.size() : 1;
        for (size_t i = 0; i < count; ++i) {
            N::Element* item = request.items && i < request.items->GetCount()
                ? dynamic_cast<N::Element*>(request.items->Item(i))
                : nullptr;
            request.tags.push_back(std::make_unique<ID3ExportData>(
                ID3ExportData::Capture(request.metaData.get(), item, session->GetMarkers(),
                    cover ? *cover : wxImage(), session->GetLength(), session->GetName())));
        }
    }
    // AAC and ALAC (the platform coder's tags): the texts, the chapter markers with their
    // images and the cover, which every file of the run shares.
    request.mp4Tags.reset();
    if (request.options && IsMP4TagFormat(*request.options)) {
        const wxImage* cover = session->GetImage();
        // Chapters without a picture of their own show the session's cover, else the default
        // chapter picture of the resource package.
        wxImage fallback;
        const wxBitmap chapterImage = Resources::GetBitmap(52, 0, -1, -1);
        if (chapterImage.GetWidth() > 1 || chapterImage.GetHeight() > 1)
            fallback = chapterImage.ConvertToImage();
        request.mp4Tags = MP4TagSource::Collect(session->GetMetaData(), session->GetMarkers(), cover,
            session->GetLength(), fallback.IsOk() ? &fallback : nullptr);
    }
    request.videoPath = session->GetVideoPath();
    request.audioFolder = request.loudness != 0 ? AudioPool::Get()->GetAudioPath(true, nullptr) : wxString();
    // The writers that take the session's metadata from the codecs' hook get the copy.
    if (!GetCodecHooks().GetSessionMetaData)
        GetCodecHooks().GetSessionMetaData = &RunningMetaData;
    g_runningMetaData = request.metaData.get();
    // The worker queues the pool refreshes; the dispatcher is made here, on the UI thread.
    Dispatcher::Get();

    // "Done." and a link to the first file: the visible name escaped, the address a
    // percent-encoded file URL.
    const wxString url = wxFileSystem::FileNameToURL(wxFileName(request.names[0]));
    const wxString message = _("Done.") + " " + " <a href=\"" + url + "\">" + EscapeHtml(linkText) + "</a>";
    int64_t total = 0;
    for (int32_t length : request.lengths)
        total += std::max(length, 0);
    BeginProgress(int(total / 1000 + 2), wxString(), message);

    {
        std::lock_guard<std::mutex> lock(m_export->mutex);
        m_export->running = true;
    }
    auto* worker = new WorkerThread(this);
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        delete worker;
        {
            std::lock_guard<std::mutex> lock(m_export->mutex);
            m_export->running = false;
        }
        m_export->ended.notify_all();
        g_runningMetaData = nullptr;
        EndProgress(true);
        return false;
    }
    return true;
}
