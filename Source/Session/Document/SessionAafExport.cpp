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
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/AAFComposition.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/hashmap.h>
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

// A span is a plain element: "OffsetIntoAudio" and "Length" (milliseconds of its file) and, once
// the file was cut, "AudioFile" (the cut pool file) and "FileWithPath" (its path).
WX_DECLARE_HASH_MAP(AudioFile*, N::Collection*, wxPointerHash, wxPointerEqual, SpansByFile);
// A "pAudioSplitPair" element: "Source", "Left" and "Right" (the pool files) and "DelLeft" and
// "DelRight" (whether the export made that half and drops it afterwards).
WX_DECLARE_HASH_MAP(AudioFile*, N::Element*, wxPointerHash, wxPointerEqual, SplitPairsByFile);

int32_t IntOf(const N::Element* element, const char* name)
{
    return N::Property::ToInt(element->GetValue(UString(name)));
}

void SetInt(N::Element* element, const char* name, int32_t value)
{
    const N::Property property(value);
    element->SetValue(UString(name), &property);
}

AudioFile* FileOf(const N::Element* element, const char* name)
{
    return dynamic_cast<AudioFile*>(element->GetValue(UString(name)));
}

N::Element* SpanAt(const N::Collection* spans, size_t i) { return static_cast<N::Element*>(spans->Item(i)); }

} // namespace

// The two fields that only an export copy fills.
struct Session::ExportState {
    SpansByFile spans { 100 };
    SplitPairsByFile pairs { 100 };

    ~ExportState() { Clear(); }
    void Clear()
    {
        for (auto& entry : spans)
            entry.second->Release();
        spans.clear();
        for (auto& entry : pairs)
            entry.second->Release();
        pairs.clear();
    }
    // The file's span collection, made on first use.
    N::Collection* SpansOf(AudioFile* file)
    {
        N::Collection*& spansOfFile = spans[file];
        if (!spansOfFile)
            spansOfFile = new N::Collection;
        return spansOfFile;
    }
    const N::Element* PairOf(AudioFile* file) const
    {
        const auto found = pairs.find(file);
        return found == pairs.end() ? nullptr : found->second;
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
    std::vector<N::Element*> made;
    for (AudioFile* file : files) {
        if (!file->IsOK())
            continue;
        const std::vector<AudioFile*> halves = pool->SplitStereo(file);
        if (halves.size() != 2)
            continue;
        auto* pair = new N::Element(UString("pAudioSplitPair"));
        pair->SetValue(UString("Source"), file);
        pair->SetValue(UString("Left"), halves[0]);
        pair->SetValue(UString("Right"), halves[1]);
        SetInt(pair, "DelLeft", halves[0]->IsTemporary() ? 1 : 0);
        SetInt(pair, "DelRight", halves[1]->IsTemporary() ? 1 : 0);
        state.pairs[file] = pair;
        made.push_back(pair);
    }
    const bool report = !title.IsEmpty();
    if (report) {
        BeginProgress(int(made.size()), title.ToWxString());
        StepProgress(0, title.ToWxString());
    }
    for (;;) {
        int ready = 0;
        for (const N::Element* pair : made)
            ready += int(IsReady(FileOf(pair, "Left"))) + int(IsReady(FileOf(pair, "Right")));
        if (ready == int(made.size()) * 2)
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
            if (const N::Element* pair = state.PairOf(region->GetFile()))
                region->SetFile(FileOf(pair, "Left"));
        for (Region* region : *right)
            if (const N::Element* pair = state.PairOf(region->GetFile()))
                region->SetFile(FileOf(pair, "Right"));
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
        // Kept sorted by "OffsetIntoAudio"; spans of equal offsets in the order made.
        N::Collection* spans = state.SpansOf(file);
        N::Ref<N::Element> span(new N::Element(N::GetElementType()));
        SetInt(span.get(), "OffsetIntoAudio", region->GetOffset());
        SetInt(span.get(), "Length", region->GetLength());
        size_t at = spans->GetCount();
        while (at > 0 && IntOf(SpanAt(spans, at - 1), "OffsetIntoAudio") > region->GetOffset())
            --at;
        spans->Insert(span.get(), long(at));
    });

    const bool report = !title.IsEmpty();
    if (report) {
        BeginProgress(int(state.spans.size()), title.ToWxString());
        StepProgress(0, title.ToWxString());
    }
    AudioPool* pool = AudioPool::Get();
    for (auto& entry : state.spans) {
        AudioFile* file = entry.first;
        N::Collection* spans = entry.second;
        const int64_t fileLength = file->GetLength();
        for (size_t i = 0; i < spans->GetCount(); ++i) {
            N::Element* span = SpanAt(spans, i);
            int32_t offset = IntOf(span, "OffsetIntoAudio");
            int32_t length = IntOf(span, "Length");
            const int32_t before = std::min(offset, kHandleMs);
            offset -= before;
            length += before;
            const int64_t after = std::max<int64_t>(0, fileLength - (int64_t(offset) + length));
            length += int32_t(std::min<int64_t>(after, kHandleMs));
            SetInt(span, "OffsetIntoAudio", offset);
            SetInt(span, "Length", length);
        }
        for (size_t i = 1; i < spans->GetCount();) {
            N::Element* previous = SpanAt(spans, i - 1);
            N::Element* span = SpanAt(spans, i);
            const int64_t previousEnd = int64_t(IntOf(previous, "OffsetIntoAudio")) + IntOf(previous, "Length");
            const int32_t offset = IntOf(span, "OffsetIntoAudio");
            if (offset < previousEnd + kMergeMs) {
                const int64_t end = int64_t(offset) + IntOf(span, "Length");
                if (end > previousEnd)
                    SetInt(previous, "Length", int32_t(end - IntOf(previous, "OffsetIntoAudio")));
                spans->Remove(nullptr, long(i));
                i = 1; // the walk starts again from the first span
            } else {
                ++i;
            }
        }
        for (size_t i = 0; i < spans->GetCount(); ++i) {
            N::Element* span = SpanAt(spans, i);
            if (AudioFile* cut = pool->Crop(file, IntOf(span, "OffsetIntoAudio"), IntOf(span, "Length"))) {
                span->SetValue(UString("AudioFile"), cut);
                const N::Property path(cut->GetPath());
                span->SetValue(UString("FileWithPath"), &path);
            }
        }
    }

    ForEachRegion(copy, [&](Track*, Region* region) {
        AudioFile* file = region->GetFile();
        const auto found = file ? state.spans.find(file) : state.spans.end();
        if (found == state.spans.end())
            return;
        for (size_t i = 0; i < found->second->GetCount(); ++i) {
            const N::Element* span = SpanAt(found->second, i);
            const int32_t offset = IntOf(span, "OffsetIntoAudio");
            AudioFile* cut = FileOf(span, "AudioFile");
            if (cut && offset <= region->GetOffset()
                && int64_t(offset) + IntOf(span, "Length") >= int64_t(region->GetOffset()) + region->GetLength()) {
                const int32_t into = region->GetOffset() - offset;
                region->SetFile(cut);
                region->SetOffset(into, false);
                break;
            }
        }
    });

    for (;;) {
        int ready = 0, total = 0;
        for (const auto& entry : state.spans)
            for (size_t i = 0; i < entry.second->GetCount(); ++i) {
                ++total;
                ready += int(IsReady(FileOf(SpanAt(entry.second, i), "AudioFile")));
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
        for (size_t i = 0; i < entry.second->GetCount(); ++i)
            if (AudioFile* cut = FileOf(SpanAt(entry.second, i), "AudioFile"))
                pool->DiscardFile(cut);
    for (const auto& entry : state.pairs) {
        if (IntOf(entry.second, "DelLeft"))
            pool->DiscardFile(FileOf(entry.second, "Left"));
        if (IntOf(entry.second, "DelRight"))
            pool->DiscardFile(FileOf(entry.second, "Right"));
    }
    state.Clear();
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
