// Session: the one open multitrack document: its tracks (in mixer order), the groups of regions
// that move together, the links between tracks, the programme metadata, a cover image, an
// optional companion video and the sample rate. The session's audio files, markers and clip
// library are the process-wide AudioPool, Markers and Clipboard, which it saves and loads with
// itself. One session is current (GetCurrent) and is refilled by every open; a private session
// is made only to import parts of a session file, with a pool and markers of its own.
//
// The session file (".qstx", also "Default.xml", templates and the crash-recovery backup) is
// one UTF-8 XML document with the root "Session"; SessionFile.cpp reads and writes it. A file
// reaches the disk through "<path>~", forced to disk and renamed over the path, so a crash
// leaves the old file or the new one whole. A background save writes on a thread of its own.
//
// Everything but the save thread runs on the UI thread.
#pragma once

#include "ObjectModel/Elements/Object.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AAFComposition;
class AudioFile;
class AudioPool;
class Markers;
class MetaData;
class wxDateTime;
class wxImage;
class wxXmlDocument;
namespace N {
class Collection;
}
namespace SessionXml {
class Document;
class Element;
}

class Session;

// The AAF writer of the session, installed by the library that writes AAF; while there is none
// (and no StartExport), no AAF export is offered.
struct AafExportHooks {
    // Replaces the session's own export when set (tests script the export through it).
    bool (*StartExport)(Session* session, const UString& path) = nullptr;
    // Writes the AAF file at the path from the inflated template and the composition, with a
    // progress pass under the title; false when it failed or was cancelled (nothing written).
    bool (*Write)(const wxString& path, const std::string& templ, const AAFComposition& composition,
        const UString& title) = nullptr;
};
AafExportHooks& GetAafExportHooks();

class Session : public Object {
public:
    using TrackArray = std::vector<Track*>;

    // The longest session: 24 hours.
    static constexpr int32_t kMaxLength = 86400000;

    Session();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The current session, made on first call and never replaced.
    static Session* GetCurrent();

    // The process-wide current sample rate that new audio files get (44100 until set); audio
    // files read it through their hook.
    static uint64_t GetCurrentSampleRate();
    static void SetCurrentSampleRate(uint64_t rate);
    // The rate new sessions get, determined once: 48000 when so configured, else 44100.
    static int32_t GetDefaultSampleRate();
    // What the settings say now: "Samplerate" of "Audio"/"Defaults", else the preference
    // "Default Samplerate"; exactly 48000 gives 48000, anything else 44100.
    static int32_t DetermineDefaultSampleRate();
    // Stores the default rate and writes it to the settings ("Audio"/"Defaults", "Samplerate").
    static void SetDefaultSampleRate(int32_t rate);

    TrackArray& GetTracks() { return m_tracks; }
    const TrackArray& GetTracks() const { return m_tracks; }
    // The largest track end, at most 24 hours; kept as the cached length.
    virtual int32_t GetLength();
    bool IsModified() const;
    void SetModified(bool modified = true) { m_modified = modified; }

    // The metadata element, made on first call.
    MetaData* GetMetaData();
    MetaData* GetExistingMetaData() const { return m_metaData; }
    // The metadata "Title" when not empty, else the session name.
    UString GetTitle() const;
    UString GetAlbum() const;
    // The current pool; the session's own markers when it has them, else the global list.
    AudioPool* GetAudioPool() const;
    Markers* GetMarkers() const;
    // The folder of the session's audio files.
    UString& GetFolder() { return m_audioFolder; }
    const UString& GetBaseFolder() const { return m_baseFolder; }
    const UString& GetVersion() const { return m_version; }
    int32_t GetTime() const { return m_time; }
    void SetTime(int32_t ms) { m_time = ms; }
    RegionGroup::List& GetRegionGroups() { return m_regionGroups; }
    Track::ListList& GetTrackLinks() { return m_trackLinks; }

    int32_t GetSampleRate() const { return m_sampleRate; }
    // Sets the session's rate and the process-wide current rate.
    void SetSampleRate(int32_t rate);

    // Empties the session to four tracks "Track %d"; the pool, the markers and the clip library
    // are the callers' affair. Always true.
    bool Reset(bool keepSampleRate);

    // The cover image, made empty on first call and then read from "Image.png" in the audio
    // folder when the pool has a folder of its own.
    wxImage* GetImage();
    // Takes the picture; it is written at the next foreground save.
    void SetImage(const wxImage& image);
    bool IsImageChanged() const { return m_imageChanged; }

    // Stores the path; returns whether a file exists there.
    bool SetVideoPath(const UString& path);
    const UString& GetVideoPath() const { return m_videoPath; }
    bool HasVideo() const;

    // "Default.xml" in the user data folder; with preferExisting the machine-wide one when only
    // that exists.
    static wxString GetDefaultsPath(bool preferExisting);

    // Makes every region of the session (sub-regions of virtual regions too) that refers to old
    // refer to replacement, and the clip library's with alsoLibrary. Returns whether anything
    // referred to old (also when old and replacement are the same file, which changes nothing).
    bool ReplacePoolFile(AudioFile* old, AudioFile* replacement, bool alsoLibrary);
    // Makes the audio file of every region of the tracks (sub-regions of virtual regions and
    // the regions of clips too) one of the current pool's: a file the pool does not hold is
    // taken in (with copy, as a copy in the audio folder) and the regions refer to the pool's
    // file after. Appends the regions to the list.
    void AdoptRegionFiles(bool copy, Region::List& regions);
    // An outside file was written at the time: the pool file imported from that path, unless it
    // is newer than the time, is imported again; what uses it (the library too) takes the new
    // file and the waveform views are told that it changed.
    void RefreshPoolFile(const wxString& path, const wxDateTime& time);

    // Instantiates the session's effect plug-ins one after another with progress, yielding to
    // the user interface between them. False when there was nothing to do.
    bool LoadPlugins(bool force);
    // One plug-in: the progress so far, 1.0 when done.
    double LoadNextPlugin();
    int32_t GetPluginCursor() const { return m_pluginCursor; }

    // The session file (SessionFile.cpp).
    // Reads a session file into this session. The base folder resolves relative audio paths;
    // useDefaultRate gives the session the default rate whatever the file says.
    bool Open(const UString& path, const UString& baseFolder, bool useDefaultRate);
    // Whether Open could read the file: it can be read, parses and holds a session. Otherwise
    // an error naming the file is logged and false returned; nothing is changed.
    static bool CheckFile(const UString& path);
    // Fills the session from a parsed document; fileName is the document's base name. With
    // import the session gets a pool and markers of its own and nothing current is reset.
    bool Load(const wxXmlDocument& document, const wxString& baseFolder, const wxString& fileName,
        bool useDefaultRate, bool import);
    // A session received as text (from a peer): no absolute audio path of it is followed.
    bool LoadFromStream(const wxString& text);
    // Saves to the path. saveAs moves the audio folder beside the new file; background writes on
    // a thread and leaves the saved state alone; alwaysNewFolder never keeps the old folder.
    bool Save(const UString& path, bool saveAs, bool background, bool alwaysNewFolder);
    // Fills the pool's in-use list from the session's regions and the regions list with them.
    void CollectUsedFiles(bool copy, Region::List& regions);
    // Writes the document through "<path>~" and a rename; takes the document over. A cancel
    // flag, when given, stops the write (the temporary file goes, the target stays).
    static bool WriteDocument(const wxString& path, wxXmlDocument* document, const bool* cancel = nullptr);
    // While a background save runs.
    static bool IsSaving();
    // How the last background save ended, once its thread is done: kWritten when the file was
    // written whole, kFailed when it was not (a write error, or the save was stopped). Taking it
    // resets it to kNone, which is also the answer while a save runs or after none.
    enum class BackgroundSave { kNone, kWritten, kFailed };
    static BackgroundSave TakeBackgroundSaveResult();
    // Stops a running background save and waits for its thread; the target stays as it was.
    static bool AbortSave();
    // Waits until a running background save has finished its write.
    static bool WaitForSave();

    // Starts the AAF export of the session into the path: the progress display with the
    // completion message (a link to the file), the export copy and the pool ids here on the UI
    // thread, then the worker that describes the copy and writes it through the writer the
    // interchange library installs (GetAafExportHooks). False when no writer is installed.
    bool StartAAFExport(const UString& path);

    // The AAF export (SessionAafExport.cpp). ExportAAF runs it whole on the calling thread (the
    // UI thread): the export copy, the pool ids, the description, the write, the clean-up.
    bool ExportAAF();
    // The private copy the export describes: every stereo file split into two mono files, every
    // used stretch of audio cut into a file of its own with handles; null when cancelled (the
    // files made so far are discarded then). Its release is the caller's, after FinishExport.
    Session* BuildExportCopy(bool splitStereo, bool dropUnusable, const UString& title);
    // Splits the copy's stereo files and tracks; false when cancelled.
    bool SplitStereoPairs(Session* copy, const UString& title);
    // Drops the cut and split files the copy made from the current pool.
    void FinishExport(Session* copy);
    const UString& GetExportPath() const { return m_exportPath; }
    void SetExportPath(const UString& path) { m_exportPath = path; }
    struct ExportState;

    // The export's worker thread, started detached; it deletes itself when its body returns.
    // Kind 1 (the only kind) is the AAF export: it describes the export copy, writes it and
    // hands the clean-up back to the UI thread.
    class WorkerThread {
    public:
        WorkerThread(Session* session, int32_t kind, Session* copy);
        // False when no thread could be made: the work then runs at once on this thread.
        bool Start();

    private:
        int Entry();

        Session* m_session;
        int32_t m_kind;
        Session* m_copy;
    };

private:
    // "Info" of the session file.
    void LoadInfo(const wxXmlNode* node, long build);
    // The document, its tracks from the compact tree when given.
    bool LoadParsed(const wxXmlDocument& document, const SessionXml::Document* compact, const wxString& baseFolder,
        const wxString& fileName, bool useDefaultRate, bool import);
    bool LoadTracks(const wxXmlNode* node);
    bool LoadTracks(const SessionXml::Element* node);
    // After count tracks were read: the tracks beyond them go.
    void DropTracksFrom(size_t count);
    void LoadRegionGroups(const wxXmlNode* node);
    void LoadTrackLinks(const wxXmlNode* node);
    // Writes the cover into the audio folder through a temporary name; false on failure.
    bool WriteImage();
    void CollectRegion(Region* region, bool copy, Region::List& regions);
    void AdoptRegionFile(Region* region, bool copy, Region::List& regions);

    AudioPool* m_ownPool = nullptr;
    Markers* m_ownMarkers = nullptr;
    UString m_baseFolder;
    UString m_audioFolder;
    UString m_version;
    TrackArray m_tracks;
    int32_t m_cachedLength = 0;
    int32_t m_time = 0;
    RegionGroup::List m_regionGroups;
    Track::ListList m_trackLinks;
    MetaData* m_metaData = nullptr;
    int32_t m_sampleRate = 44100;
    N::Collection* m_pendingPlugins = nullptr;
    int32_t m_pluginCursor = -1;
    bool m_modified = false;
    UString m_videoPath;
    std::unique_ptr<wxImage> m_image;
    bool m_imageChanged = false;
    // The regions of the file being read, by number ("Id").
    RegionNumberTable m_regionsByNumber;
    UString m_exportPath;
    // Only an export copy has it: its cut spans and split pairs by file.
    std::shared_ptr<ExportState> m_exportState;
};
