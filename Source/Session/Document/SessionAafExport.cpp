// The AAF export of the session: a private copy in which every stereo file is split into two
// mono files and every used stretch of audio is cut into a file of its own (with handles),
// described to the composition model and written by the writer the interchange library
// installs (AafExportHooks::Write); the temporary files go afterwards.
//
// The copy is built on the UI thread under the progress display, whose waits keep the
// Dispatcher running so that the pool's completions arrive; the worker thread only describes
// the copy and writes, and hands the clean-up back to the UI thread. The session itself is
// never read off the UI thread.
#include "Session/Document/Session.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Tasks/Threads.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/AAFComposition.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/xml/xml.h>
#include <wx/zstream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

constexpr int32_t kHandleMs = 20000;
constexpr int32_t kMergeMs = 60000;
constexpr auto kWaitStep = std::chrono::milliseconds(50);

// A used stretch of a file, in milliseconds of the file, and the file cut from it.
struct Span {
    int32_t offset = 0;
    int32_t length = 0;
    AudioFile* file = nullptr; // the pool's cut file (no reference of the span's)
    UString path;
};

// A stereo file and its two mono halves; del says which of them the export made.
struct SplitPair {
    AudioFile* source = nullptr;
    AudioFile* left = nullptr;
    AudioFile* right = nullptr;
    bool delLeft = false;
    bool delRight = false;
};

} // namespace

struct Session::ExportState {
    // By file, in order of first use; each file's spans sorted by offset.
    std::vector<std::pair<AudioFile*, std::vector<Span>>> spans;
    std::vector<SplitPair> pairs;

    std::vector<Span>& SpansOf(AudioFile* file)
    {
        for (auto& entry : spans)
            if (entry.first == file)
                return entry.second;
        spans.emplace_back(file, std::vector<Span>());
        return spans.back().second;
    }
    const SplitPair* PairOf(const AudioFile* file) const
    {
        for (const SplitPair& pair : pairs)
            if (pair.source == file)
                return &pair;
        return nullptr;
    }
};

namespace {

// Keeps the UI thread's queue and the progress display going while the export waits for the
// task worker; false when the user cancelled.
bool WaitStep(int position, bool report)
{
    Dispatcher::Get()->ProcessQueue(0);
    // Windows repaint meanwhile; the progress display takes its own input when it is updated.
    if (wxThread::IsMain())
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    ProcessProgressOnIdle();
    std::this_thread::sleep_for(kWaitStep);
    Dispatcher::Get()->ProcessQueue(0);
    if (!report)
        return true;
    return SetProgressFraction(position) || !IsProgressActive();
}

bool IsReady(AudioFile* file) { return file && !file->IsWritable(); }

void OpenHeader(AudioFile* file)
{
    if (file && file->GetLength() == 0 && file->IsOK() && !file->IsWritable())
        file->Open(file->GetPath(), AudioFile::kOpenAnyRate);
}

wxString ExportName(const UString& path) { return wxFileName(path.ToWxString()).GetFullName(); }

// Every region of every track of the session.
template <class F>
void ForEachRegion(Session* session, F f)
{
    for (Track* track : session->GetTracks())
        for (Region* region : *track)
            f(track, region);
}

// 1/2 at centre; else (1 - pan) / 2 in ten-thousandths (session pan 1 is full left, AAF 0).
AAFComposition::Rational PanFraction(double pan)
{
    if (std::fabs(pan) < 0.00001)
        return { 1, 2 };
    return { int32_t((1 - pan) * 0.5 * 10000), 10000 };
}

AAFComposition::Rational GainFraction(double dB)
{
    const double factor = std::pow(10.0, dB / 20);
    if (factor > 0.99999 && factor < 1.00001)
        return { 1, 1 };
    return { int32_t(factor * 10000), 10000 };
}

// The HTML link of the completion message: the path percent-encoded segment by segment, the
// name escaped.
wxString FileLink(const UString& path)
{
    wxString target = "file://";
    const wxString text = path.ToWxString();
    size_t start = 0;
    while (start <= text.length()) {
        size_t end = text.find('/', start);
        if (end == wxString::npos)
            end = text.length();
        target += UrlEncode(text.Mid(start, end - start));
        if (end < text.length())
            target += "/";
        start = end + 1;
    }
    return " <a href=\"" + target + "\">" + XmlEscape(UString(ExportName(path))).ToWxString() + "</a>";
}

} // namespace

bool Session::SplitStereoPairs(Session* copy, const UString& title)
{
    ExportState& state = *copy->m_exportState;
    std::vector<AudioFile*> files;
    std::vector<Track*> tracks;
    ForEachRegion(copy, [&](Track* track, Region* region) {
        AudioFile* file = region->GetFile();
        OpenHeader(file);
        if (!file || file->GetChannels() < 2)
            return;
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
        if (std::find(tracks.begin(), tracks.end(), track) == tracks.end())
            tracks.push_back(track);
    });
    AudioPool* pool = AudioPool::Get();
    for (AudioFile* file : files) {
        if (!file->IsOK())
            continue;
        const std::vector<AudioFile*> halves = pool->SplitStereo(file);
        if (halves.size() != 2)
            continue;
        state.pairs.push_back({ file, halves[0], halves[1], halves[0]->IsTemporary(), halves[1]->IsTemporary() });
    }
    const bool report = !title.IsEmpty();
    if (report) {
        BeginProgress(int(state.pairs.size()), title.ToWxString());
        StepProgress(0, title.ToWxString());
    }
    for (;;) {
        int ready = 0;
        for (const SplitPair& pair : state.pairs)
            ready += int(IsReady(pair.left)) + int(IsReady(pair.right));
        if (ready == int(state.pairs.size()) * 2)
            break;
        if (!WaitStep(ready / 2, report))
            return false;
    }
    for (Track* track : tracks) {
        if (!std::any_of(track->begin(), track->end(), [&](Region* r) { return state.PairOf(r->GetFile()); }))
            continue;
        auto* right = new Track(*track);
        auto at = std::find(copy->GetTracks().begin(), copy->GetTracks().end(), track);
        copy->GetTracks().insert(at + 1, right);
        wxString name = track->GetName().ToWxString();
        track->SetName(UString((name + " L").Trim(true)));
        right->SetName(UString((name + " R").Trim(true)));
        for (Region* region : *track)
            if (const SplitPair* pair = state.PairOf(region->GetFile()))
                region->SetFile(pair->left);
        for (Region* region : *right)
            if (const SplitPair* pair = state.PairOf(region->GetFile()))
                region->SetFile(pair->right);
        track->SetPan(1);
        right->SetPan(-1);
    }
    if (report)
        EndProgress(false);
    return true;
}

Session* Session::BuildExportCopy(bool splitStereo, bool dropUnusable, const UString& title)
{
    auto* copy = new Session;
    N::Element::CopyProperties(copy, this, true);
    copy->SetName(GetName());
    copy->SetSampleRate(m_sampleRate);
    copy->m_exportState = std::make_shared<ExportState>();
    for (Track* track : m_tracks)
        copy->m_tracks.push_back(new Track(*track));
    ExportState& state = *copy->m_exportState;

    if (dropUnusable)
        for (Track* track : copy->m_tracks)
            for (size_t i = track->size(); i-- > 0;) {
                Region* region = (*track)[i];
                AudioFile* file = region->GetFile();
                OpenHeader(file);
                if (!file || !file->IsOK()) {
                    track->erase(track->begin() + long(i));
                    region->Release();
                }
            }

    // A cancel discards what was made so far.
    auto cancel = [&]() -> Session* {
        FinishExport(copy);
        copy->Release();
        EndProgress(true);
        return nullptr;
    };
    if (splitStereo && !SplitStereoPairs(copy, title))
        return cancel();

    ForEachRegion(copy, [&](Track*, Region* region) {
        AudioFile* file = region->GetFile();
        if (!file)
            return;
        OpenHeader(file);
        std::vector<Span>& spans = state.SpansOf(file);
        Span span;
        span.offset = region->GetOffset();
        span.length = region->GetLength();
        spans.insert(std::upper_bound(spans.begin(), spans.end(), span,
                         [](const Span& a, const Span& b) { return a.offset < b.offset; }),
            span);
    });

    const bool report = !title.IsEmpty();
    if (report) {
        BeginProgress(int(state.spans.size()), title.ToWxString());
        StepProgress(0, title.ToWxString());
    }
    AudioPool* pool = AudioPool::Get();
    for (auto& [file, spans] : state.spans) {
        const int64_t fileLength = file->GetLength();
        for (Span& span : spans) {
            const int32_t before = std::min(span.offset, kHandleMs);
            span.offset -= before;
            span.length += before;
            const int64_t after = std::max<int64_t>(0, fileLength - (int64_t(span.offset) + span.length));
            span.length += int32_t(std::min<int64_t>(after, kHandleMs));
        }
        for (size_t i = 1; i < spans.size();) {
            const int64_t previousEnd = int64_t(spans[i - 1].offset) + spans[i - 1].length;
            if (spans[i].offset < previousEnd + kMergeMs) {
                const int64_t end = int64_t(spans[i].offset) + spans[i].length;
                if (end > previousEnd)
                    spans[i - 1].length = int32_t(end - spans[i - 1].offset);
                spans.erase(spans.begin() + long(i));
                i = 1; // the walk starts again from the first span
            } else {
                ++i;
            }
        }
        for (Span& span : spans) {
            span.file = pool->Crop(file, span.offset, span.length);
            if (span.file)
                span.path = span.file->GetPath();
        }
    }

    ForEachRegion(copy, [&](Track*, Region* region) {
        AudioFile* file = region->GetFile();
        if (!file)
            return;
        for (const Span& span : state.SpansOf(file))
            if (span.file && span.offset <= region->GetOffset()
                && int64_t(span.offset) + span.length >= int64_t(region->GetOffset()) + region->GetLength()) {
                const int32_t offset = region->GetOffset() - span.offset;
                region->SetFile(span.file);
                region->SetOffset(offset, false);
                break;
            }
    });

    for (;;) {
        int ready = 0, total = 0;
        for (const auto& entry : state.spans)
            for (const Span& span : entry.second) {
                ++total;
                ready += int(IsReady(span.file));
            }
        if (ready == total)
            break;
        if (!WaitStep(ready, report))
            return cancel();
    }
    if (report)
        EndProgress(false);
    return copy;
}

void Session::FinishExport(Session* copy)
{
    if (!copy || !copy->m_exportState)
        return;
    ExportState& state = *copy->m_exportState;
    AudioPool* pool = AudioPool::Get();
    for (const auto& entry : state.spans)
        for (const Span& span : entry.second)
            if (span.file)
                pool->DiscardFile(span.file);
    state.spans.clear();
    for (const SplitPair& pair : state.pairs) {
        if (pair.delLeft)
            pool->DiscardFile(pair.left);
        if (pair.delRight)
            pool->DiscardFile(pair.right);
    }
    state.pairs.clear();
}

namespace {

// Gives every pool file the export uses an id, as a save would: the used files of the copy
// and the clip library, written into a scratch element with gathering.
void NumberPoolFiles(Session* copy)
{
    AudioPool* pool = AudioPool::Get();
    pool->GetInUseFiles().clear();
    Region::List regions;
    copy->CollectUsedFiles(false, regions);
    Clipboard::Get()->CollectFiles(false);
    wxXmlNode scratch(wxXML_ELEMENT_NODE, "AudioPool");
    pool->Save(&scratch, true, false);
}

// The composition of the copy.
void Describe(Session* copy, AAFComposition& composition)
{
    const int32_t rate = copy->GetSampleRate();
    std::vector<int32_t> seen;
    for (Track* track : copy->GetTracks()) {
        const AAFComposition::Rational pan = PanFraction(track->GetPan());
        const int index = composition.AddTrack(track->GetName(), track->GetEnd(), pan.numerator, pan.denominator);
        SortRegionsByStart(*track);
        for (Region* region : *track) {
            AudioFile* file = region->GetFile();
            if (!file)
                continue;
            OpenHeader(file);
            if (std::find(seen.begin(), seen.end(), file->GetId()) == seen.end()) {
                seen.push_back(file->GetId());
                const bool usable = file->IsOK();
                const int64_t frames = usable ? (int64_t(file->GetLength()) - 1) * rate / 1000 : 0;
                const AAFComposition::Timestamp stamp = usable
                    ? AAFComposition::TimestampOf(file->GetModificationTime())
                    : AAFComposition::Timestamp();
                composition.AddSource(usable, file->GetId(), file->GetPath(),
                    UString(wxFileName(file->GetPath().ToWxString()).GetName() + ".wav"), std::max<int64_t>(frames, 0),
                    rate, stamp);
            }
            const int source = composition.FindSource(file->GetId());
            if (source < 0)
                continue;
            const AAFComposition::Rational gain = GainFraction(region->GetGain());
            composition.AddClip(index, region->GetStart(), region->GetLength(), region->GetOffset(),
                region->GetFadeIn(), region->GetFadeOut(), source, gain.numerator, gain.denominator);
        }
    }
}

// The template, inflated; false (and the name reported) when the resource is missing.
bool LoadTemplate(std::string& bytes)
{
    std::unique_ptr<wxInputStream> file(ResourceFile("AAFTemplate.z").Open());
    if (!file) {
        ProgressError("AAFTemplate.z");
        return false;
    }
    wxZlibInputStream zlib(*file, wxZLIB_AUTO);
    char buffer[65536];
    for (;;) {
        zlib.Read(buffer, sizeof buffer);
        if (zlib.LastRead() == 0)
            break;
        bytes.append(buffer, zlib.LastRead());
    }
    return true;
}

// Describes the copy and writes it; false when nothing was written.
bool DescribeAndWrite(Session* copy, const UString& path)
{
    AAFComposition composition(1000);
    Describe(copy, composition);
    bool written = false;
    if (!composition.Check()) {
        ProgressError(_("Sanity check failed"));
    } else {
        std::string templ;
        if (LoadTemplate(templ) && GetAafExportHooks().Write)
            written = GetAafExportHooks().Write(path.ToWxString(), templ, composition,
                UString(_("Saving:") + " " + ExportName(path)));
    }
    composition.Release();
    return written;
}

} // namespace

bool Session::ExportAAF()
{
    SetProgressPasses(4);
    Session* copy = BuildExportCopy(true, true, UString(_("Preparing:") + " " + ExportName(m_exportPath)));
    if (!copy)
        return false;
    NumberPoolFiles(copy);
    DescribeAndWrite(copy, m_exportPath);
    FinishExport(copy);
    copy->Release();
    SkipToLastPass();
    FinishProgress(true);
    return true;
}

bool Session::StartAAFExport(const UString& path)
{
    if (GetAafExportHooks().StartExport)
        return GetAafExportHooks().StartExport(this, path);
    if (!GetAafExportHooks().Write)
        return false;
    const wxString message = _("Done.") + " " + FileLink(path);
    BeginProgress(0, wxString(), message);
    m_exportPath = path;
    SetProgressPasses(4);
    Session* copy = BuildExportCopy(true, true, UString(_("Preparing:") + " " + ExportName(path)));
    if (!copy)
        return true;
    NumberPoolFiles(copy);
    // The worker reads the copy only, its target path included.
    copy->SetExportPath(path);
    (new WorkerThread(this, 1, copy))->Start();
    return true;
}

namespace {

// The end of an export on the UI thread: the temporary files go, the copy goes, the progress
// display completes.
class FinishOperation : public DispatcherOperation {
public:
    FinishOperation(Session* session, Session* copy) : DispatcherOperation(2), m_session(session), m_copy(copy) { }
    void Invoke() override
    {
        m_session->FinishExport(m_copy);
        m_copy->Release();
        SkipToLastPass();
        FinishProgress(true);
    }

private:
    Session* m_session;
    Session* m_copy;
};

} // namespace

Session::WorkerThread::WorkerThread(Session* session, int32_t kind, Session* copy)
    : m_session(session), m_kind(kind), m_copy(copy)
{
}

bool Session::WorkerThread::Start()
{
    if (StartDetachedThread([this] { Entry(); }, 50))
        return true;
    // No thread: the work runs here, and its clean-up with it.
    Entry();
    Dispatcher::Get()->ProcessQueue(0);
    return false;
}

int Session::WorkerThread::Entry()
{
    if (m_kind == 1) {
        DescribeAndWrite(m_copy, m_copy->GetExportPath());
        Dispatcher::Get()->Enqueue(new FinishOperation(m_session, m_copy));
    }
    delete this;
    return 0;
}
