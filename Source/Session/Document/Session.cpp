/*
 * Keeps the open document in memory: its process-wide sample rates, its creation, reset and
 * teardown, the lookups over its tracks and metadata, and the exchange of audio files under its
 * regions. Adopting region files and refreshing a pool file both end in ReplacePoolFile, which
 * redirects the waveform cache, the track regions and, on request, the clip library. Plug-in
 * loading is a run of single steps that share m_pendingPlugins and m_pluginCursor. Because the
 * user interface is served between those steps, Reset can drop that state in the middle of a run,
 * and the steps are written to survive it.
 */
#include "Session/Document/Session.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/EngineHooks.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"

#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <atomic>

namespace {

// Filled lazily by GetCurrent and cleared by the destructor of that same session, so it does not
// dangle.
Session* s_current = nullptr;
// Zero means not determined yet; GetDefaultSampleRate fills it on first use.
int32_t s_defaultSampleRate = 0;
// Atomic with relaxed order: the number stands alone and no other data is published through it.
std::atomic<uint64_t> s_currentSampleRate { 44100 };

// A free function, so that SetCurrentSampleRate can install it as the hook of the audio files.
uint64_t ReadCurrentSampleRate()
{
    return s_currentSampleRate.load(std::memory_order_relaxed);
}

const UString& SamplerateName()
{
    static const UString name("Samplerate");
    return name;
}

void ShowTaskStatus(const wxString& text)
{
    TaskManager::Get()->SetStatusText(UString(text));
}

bool HasInstance(const Plugin* plugin)
{
    return plugin->GetEffect() != nullptr;
}

// Appends the chain's plug-ins that have no effect object yet, in chain order. A null chain adds
// nothing, and items of other types are passed over.
void CollectUninstantiated(PluginCollection* chain, N::Collection* pending)
{
    if (!chain)
        return;
    for (size_t i = 0; i < chain->GetCount(); ++i) {
        auto* plugin = dynamic_cast<Plugin*>(chain->Item(i));
        if (plugin && !HasInstance(plugin))
            pending->Add(plugin);
    }
}

} // namespace

// Process-wide state

uint64_t Session::GetCurrentSampleRate()
{
    return ReadCurrentSampleRate();
}

void Session::SetCurrentSampleRate(uint64_t rate)
{
    s_currentSampleRate.store(rate, std::memory_order_relaxed);
    GetAudioFileHooks().GetCurrentSampleRate = ReadCurrentSampleRate;
}

int32_t Session::DetermineDefaultSampleRate()
{
    int32_t rate = 0;
    if (N::Config* config = N::Config::Get(true))
        if (N::Element* defaults = config->FindElement(UString("Audio"), UString("Defaults")))
            rate = N::Property::ToInt(defaults->GetValue(SamplerateName()));
    // Zero covers missing settings, a missing element and a value that reads as 0; only then is
    // the preferences file consulted.
    if (rate == 0) {
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE);
        long stored = 0;
        if (preferences.Read("Default Samplerate", &stored))
            rate = int32_t(stored);
    }
    // Two results are possible: a stored 96000 gives 44100, just as 0 does.
    return rate == 48000 ? 48000 : 44100;
}

int32_t Session::GetDefaultSampleRate()
{
    if (s_defaultSampleRate == 0)
        s_defaultSampleRate = DetermineDefaultSampleRate();
    return s_defaultSampleRate;
}

void Session::SetDefaultSampleRate(int32_t rate)
{
    // The cached value changes even when there are no settings to write to. Storing 0 would make
    // the next GetDefaultSampleRate determine the rate again.
    s_defaultSampleRate = rate;
    N::Config* config = N::Config::Get(true);
    if (!config)
        return;
    if (N::Element* defaults = config->GetGroup(UString("Audio"), UString("Defaults"))) {
        N::Property value { int(rate) };
        defaults->SetValue(SamplerateName(), &value);
        config->SetModified();
    }
}

// Lifetime

Session::Session()
    : Object(UString(), 0, GetObjectType())
{
    m_sampleRate = GetDefaultSampleRate();
}

Session::~Session()
{
    // The session gives up its reference to each track instead of deleting it, so a track held
    // elsewhere lives on.
    for (Track* track : m_tracks)
        track->Release();
    m_tracks.clear();
    m_regionGroups.clear();
    m_trackLinks.clear();
    delete m_ownMarkers;
    // Only a session with a pool of its own frees one; the process-wide pool is left alone.
    if (m_ownPool) {
        m_ownPool->ReleaseFiles();
        delete m_ownPool;
    }
    if (m_metaData)
        m_metaData->Release();
    if (m_pendingPlugins)
        m_pendingPlugins->Release();
    if (s_current == this)
        s_current = nullptr;
}

Session* Session::GetCurrent()
{
    if (!s_current)
        s_current = new Session;
    return s_current;
}

// In-memory operations

int32_t Session::GetLength()
{
    // The maximum is taken in 64 bits and clamped before it is narrowed: an end of 90000000 gives
    // 86400000. Without tracks the length is 0.
    int64_t end = 0;
    for (const Track* track : m_tracks)
        end = std::max<int64_t>(end, track->GetEnd());
    m_cachedLength = int32_t(std::min<int64_t>(end, kMaxLength));
    return m_cachedLength;
}

bool Session::IsModified() const
{
    if (m_modified)
        return true;
    for (const Track* track : m_tracks)
        if (track->IsModified())
            return true;
    return false;
}

MetaData* Session::GetMetaData()
{
    // The cast yields null when the type cannot be made as MetaData; the member then stays null
    // and the next call tries again.
    if (!m_metaData)
        m_metaData = dynamic_cast<MetaData*>(N::PropertyType::CreateByName(UString("MetaData")));
    return m_metaData;
}

UString Session::GetTitle() const
{
    // Reads the member and not GetMetaData, so asking for the title does not create metadata.
    if (m_metaData) {
        const UString title = N::Property::ToString(m_metaData->GetValue(MetaDataNames::Title()));
        if (!title.IsEmpty())
            return title;
    }
    return GetName();
}

UString Session::GetAlbum() const
{
    return m_metaData ? N::Property::ToString(m_metaData->GetValue(MetaDataNames::Album())) : UString();
}

AudioPool* Session::GetAudioPool() const
{
    return AudioPool::Get();
}

Markers* Session::GetMarkers() const
{
    return m_ownMarkers ? m_ownMarkers : Markers::Get();
}

void Session::SetSampleRate(int32_t rate)
{
    m_sampleRate = rate;
    // A negative rate goes out as 0, since converting it to unsigned would make it huge;
    // m_sampleRate keeps the value as given.
    SetCurrentSampleRate(uint64_t(std::max(rate, 0)));
}

bool Session::Reset(bool keepSampleRate)
{
    // The tracks move to a local list first, so whatever looks at m_tracks during the teardown
    // finds it empty and not half released.
    TrackArray old;
    old.swap(m_tracks);
    for (size_t i = 0; i < old.size(); ++i) {
        MeterHistory::Get().Register(int(i), nullptr, nullptr);
        old[i]->SetSolo(false);
        old[i]->Release();
    }
    m_regionGroups.clear();
    m_trackLinks.clear();
    m_regionsByNumber.Clear();

    // Names count from 1 and the number passed beside them from 0: "Track 1" gets 0.
    for (int32_t n = 1; n <= 4; ++n)
        m_tracks.push_back(new Track(UString(wxString::Format(_("Track %d"), n)), n - 1, 0));

    if (!keepSampleRate)
        m_sampleRate = GetDefaultSampleRate();
    ResetTransport(false);

    if (m_metaData) {
        m_metaData->Release();
        m_metaData = nullptr;
    }
    // Dropping the collection also ends a plug-in run in progress: the next LoadNextPlugin finds
    // null and returns 1.0.
    if (m_pendingPlugins) {
        m_pendingPlugins->Release();
        m_pendingPlugins = nullptr;
    }
    // Zero and not -1, because a negative cursor makes LoadPlugins refuse to run without force.
    m_pluginCursor = 0;
    m_cachedLength = 0;
    m_time = 0;
    m_imageChanged = false;
    m_modified = false;
    AudioPool::SetSessionFromWindows(false);
    m_image.reset();
    // The name field only: the "Name" property keeps its value.
    UString name = N::Property::ToString(GetValue(UString("Name")));
    Object::SetName(UString());
    N::Property kept(name);
    SetValue(UString("Name"), &kept);
    m_videoPath = UString();
    return true;
}

wxImage* Session::GetImage()
{
    // The object is made before the file is looked for, so a missing file leaves an empty image
    // and the disk is not tried again until Reset drops it.
    if (!m_image) {
        m_image = std::make_unique<wxImage>();
        bool usedDefault = false;
        const wxString folder = AudioPool::Get()->GetAudioPath(false, &usedDefault);
        const wxString path = folder + "/Image.png";
        if (!usedDefault && wxFileName::FileExists(path))
            LoadImageFromFile(path, *m_image);
    }
    return m_image.get();
}

void Session::SetImage(const wxImage& image)
{
    m_imageChanged = true;
    m_modified = true;
    if (!m_image)
        m_image = std::make_unique<wxImage>();
    // The caller may pass the very image it got from GetImage, changed in place; there is nothing
    // to copy then.
    if (m_image.get() != &image)
        *m_image = image;
    if (m_metaData)
        m_metaData->NotifyPropertyChanged(MetaDataNames::Image(), nullptr, nullptr);
}

bool Session::SetVideoPath(const UString& path)
{
    // The path is kept even when no file is there; HasVideo asks the disk again on each call.
    m_videoPath = path;
    return !path.IsEmpty() && wxFileName::FileExists(path.ToWxString());
}

bool Session::HasVideo() const
{
    return !m_videoPath.IsEmpty() && wxFileName::FileExists(m_videoPath.ToWxString());
}

wxString Session::GetDefaultsPath(bool preferExisting)
{
    const wxString user = GetUserDataFolder(false).ToWxString() + "/Default.xml";
    if (preferExisting && !wxFileName::FileExists(user)) {
        const wxString shared = GetSharedSupportFolder(false).ToWxString() + "Default.xml";
        if (wxFileName::FileExists(shared))
            return shared;
    }
    // Also the answer when neither file exists, so the caller cannot take the file for granted.
    return user;
}

// Recursive: a clip or virtual region is listed itself, then its parts in turn, and only a region
// that is neither has its file looked at.
void Session::AdoptRegionFile(Region* region, bool copy, Region::List& regions)
{
    regions.push_back(region);
    if (auto* clip = dynamic_cast<Clip*>(region)) {
        for (Region* part : clip->GetRegions())
            AdoptRegionFile(part, copy, regions);
        return;
    }
    if (auto* virtualRegion = dynamic_cast<VRegion*>(region)) {
        for (Region* part : virtualRegion->GetRegions())
            AdoptRegionFile(part, copy, regions);
        return;
    }
    AudioFile* file = region->GetFile();
    AudioPool* pool = GetAudioPool();
    if (!file || pool->Contains(file))
        return;
    // The pool may answer with a different file than the one offered, as it can with copy. The
    // whole session is then relinked at once, so later regions that shared the old file already
    // refer to the pool's and stop at the check above.
    if (AudioFile* taken = pool->AdoptFile(file, copy); taken && taken != file)
        ReplacePoolFile(file, taken, false);
}

void Session::AdoptRegionFiles(bool copy, Region::List& regions)
{
    for (Track* track : m_tracks) {
        // A copy: relinking to a taken file may touch this very track's regions.
        const Region::List list(track->begin(), track->end());
        for (Region* region : list)
            AdoptRegionFile(region, copy, regions);
    }
}

bool Session::ReplacePoolFile(AudioFile* old, AudioFile* replacement, bool alsoLibrary)
{
    // With old equal to replacement the cache is left alone and the call only tells whether the
    // file is in use.
    if (old != replacement)
        if (WaveCache* cache = WaveCache::Get())
            cache->ReplaceFile(old, replacement);
    bool hit = false;
    // The replacement stands left of the "||" so that it runs for every region; the other way
    // round, the first hit would skip the rest.
    for (Track* track : m_tracks)
        for (Region* region : *track)
            hit = ReplaceInRegion(region, old, replacement) || hit;
    if (alsoLibrary)
        hit = Clipboard::Get()->ReplaceFile(nullptr, old, replacement) || hit;
    return hit;
}

void Session::RefreshPoolFile(const wxString& path, const wxDateTime& time)
{
    AudioPool* pool = AudioPool::Get();
    // Held: the import may drop a stale conversion from the pool.
    N::Ref<AudioFile> old = N::Ref<AudioFile>::Share(pool->FindByOriginalPath(UString(path)));
    if (!old)
        return;
    // The import is skipped only when both times are valid and the pool file is strictly newer;
    // equal or unknown times import again.
    const wxDateTime written = old->GetModificationTime();
    if (written.IsValid() && time.IsValid() && written.IsLaterThan(time))
        return;
    AudioFile* fresh = pool->AddFile(path);
    if (!fresh)
        return;
    if (ReplacePoolFile(old.get(), fresh, true))
        if (WaveCache* cache = WaveCache::Get())
            cache->NotifyFileChanged(fresh);
}

// Plug-ins

bool Session::LoadPlugins(bool force)
{
    // A negative cursor means an earlier run finished, which force overrides. A pending collection
    // means a run is under way, so a call arriving through the yield below returns at once, forced
    // or not.
    if ((m_pluginCursor < 0 && !force) || m_pendingPlugins)
        return false;
    if (m_tracks.empty()) {
        m_pluginCursor = -1;
        return false;
    }
    auto* pending = new N::Collection;
    for (Track* track : m_tracks) {
        CollectUninstantiated(track->GetEffects(), pending);
        for (Region* region : *track)
            CollectUninstantiated(region->GetEffects(), pending);
    }
    if (pending->GetCount() == 0) {
        pending->Release();
        m_pluginCursor = -1;
        return false;
    }
    m_pendingPlugins = pending;
    m_pluginCursor = 0;

    ShowTaskProgress(_("Loading..."), 0);
    // Only user interface events are let through, yet these can still reset the session. The loop
    // therefore holds no track or plug-in of its own and relies on LoadNextPlugin to notice.
    for (;;) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        const double progress = LoadNextPlugin();
        ShowTaskProgress(wxString(), progress);
        if (progress >= 1.0)
            break;
    }
    ShowTaskProgress(_("Ready"), 1.0);
    return true;
}

double Session::LoadNextPlugin()
{
    // The one place where a run ends, whether the list is used up or was dropped; it is also
    // harmless to call with no run started.
    if (!m_pendingPlugins || m_pluginCursor < 0 || size_t(m_pluginCursor) >= m_pendingPlugins->GetCount()) {
        if (m_pendingPlugins) {
            m_pendingPlugins->Release();
            m_pendingPlugins = nullptr;
        }
        m_pluginCursor = -1;
        ShowTaskStatus(_("Ready"));
        return 1.0;
    }
    // Both numbers are read before the instantiation, because the collection may be gone by the
    // time the progress is computed.
    const size_t count = m_pendingPlugins->GetCount();
    const int32_t index = m_pluginCursor;
    // The collection holds the plug-in while it is instantiated, even if a yield changed the
    // session meanwhile.
    N::Ref<N::Property> held = N::Ref<N::Property>::Share(m_pendingPlugins->Item(size_t(index)));
    if (auto* plugin = dynamic_cast<Plugin*>(held.get())) {
        const UString name = N::Property::ToString(plugin->GetValue(UString("Name")));
        ShowTaskStatus(wxString::Format(_("Loading: %s"), name.ToWxString()));
        plugin->Instantiate(false);
    }
    // A reset during the instantiation dropped the collection; the next step ends the run.
    if (m_pendingPlugins)
        ++m_pluginCursor;
    // Stays below 1.0 for each plug-in, so only the closing step reports the end: the last of four
    // gives 3/4 - 0.05 = 0.70, and the call after it 1.0.
    return double(index) / double(count) - 0.05;
}
