// AudioPool: the registry of the audio files that a session (with its clip library) or the
// favourites library refers to. Regions point to pool files; the session file names them by a
// small id. The pool decides the folder in which the session's audio lives, creates and names
// new files there, keeps the id table of a loaded session file, moves a file aside when an
// export is about to overwrite it, deletes files of its folder that nothing uses and warns when
// the folder's volume runs low. It takes outside files in (used where they lie, split, paired or
// converted: AudioPoolImport.cpp) and derives new files from its own in background tasks
// (AudioPoolTasks.cpp). One pool is current at a time (AudioPool::Get). Everything here runs on
// the UI thread, except that a take-in may come from the task worker: the list operations share
// one lock, and AddFile holds it throughout.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AudioFile;
class wxFileName;
class wxInputStream;
class wxXmlNode;
namespace N {
class Property;
}

class AudioPool {
public:
    // Below this free space the folder's volume counts as running low (1000 MiB).
    static constexpr uint64_t kLowSpaceBytes = 1048576000;

    AudioPool();
    // Clears the current pool pointer when it points here. Releases no file: the owner calls
    // ReleaseFiles or Clear first.
    ~AudioPool();
    AudioPool(const AudioPool&) = delete;
    AudioPool& operator=(const AudioPool&) = delete;

    // The current pool; the default pool becomes current when none is.
    static AudioPool* Get();
    static void SetCurrent(AudioPool* pool);
    // The pool that lives for the whole process (never destroyed: its files stay held at exit).
    static AudioPool* GetDefault();

    // Releases the pool's reference of every file and empties the list (and the offline list).
    void ReleaseFiles();
    // Empties the pool for a new session: folder, last base name and id table go, every file's
    // id becomes 0. Files only the pool holds are released; shared files stay (closed until
    // their next read, unless not ready) with keepShared, else they are released too.
    bool Clear(bool keepShared);

    // The first file whose path is exactly the path; with sameRate only a file at the current
    // sample rate (a file whose rate is still 0 is opened for its header first).
    AudioFile* FindFile(const UString& path, bool sameRate);
    // The id table entry for an id inside the table, else the first file with that id.
    AudioFile* FindById(int id) const;
    bool Contains(const AudioFile* file) const;
    // The first file whose metadata's "OriginalPath" is the path.
    AudioFile* FindByOriginalPath(const UString& path) const;

    // The folder for the pool's files: its own, else (or when *usedDefault is true on entry) the
    // default audio folder, *usedDefault then being true. With create, a missing absolute
    // folder is made.
    wxString GetAudioPath(bool create, bool* usedDefault);
    // With asDefault, the default audio folder becomes the folder (and is stored in the user
    // preferences); otherwise the pool's own. With keepWhenSameParent, a pool holding files
    // keeps its folder when the new one lies in the same parent folder (result false).
    bool SetAudioPath(const wxString& folder, bool asDefault, bool keepWhenSameParent);
    const wxString& GetFolder() const { return m_folder; }

    // A new file for writing in the audio folder, already in the pool: "<name>.wav" with
    // tryPlainName when that is free, else "<name> <n>.wav" with the next free number. It is
    // deleted with its last reference when temporary or in the default folder.
    AudioFile* CreateFile(const wxString& name, int channels, int bytesPerSample, bool tryPlainName,
        bool temporary, int sampleRate, int lengthMs);
    // Drops a new file again (deleted on disk with its last reference); its number is given
    // out again when it was the last one.
    bool DiscardFile(AudioFile* file);
    // The file at the path that the engine finished writing becomes ready; false when the pool
    // has none there or it was ready already.
    bool FinishWriting(const wxString& path);
    // Frees a path that an export is about to write: a pool file there is moved aside to
    // "<name>~.<ext>" (or "~1", "~2", ...) and goes with its last use; anything else there is
    // deleted.
    bool RemoveFile(const wxString& path);
    // Deletes the pool's own audio files in its folder that no file in use refers to; true when
    // there were any.
    bool DeleteUnusedFiles();
    // False, after a warning, when the audio folder's volume has less than 1000 MiB free.
    bool CheckFreeSpace();
    // The same decision for given sizes (a volume under 1 MiB in total is never low).
    static bool CheckFreeSpace(uint64_t totalBytes, uint64_t freeBytes, const wxString& volume);

    // The "AudioPool" element of a session file. Save gives it "Path" and "Location" (for a
    // pool with a folder) and one "File" child per file that something besides the pool holds
    // (with inUseOnly, only files of the in-use list), numbering them 1, 2, 3, ... as their new
    // ids. With gather, every written file outside the audio folder is brought into it first
    // (a hard link, else a background copy; a file still being written is copied once it is
    // ready) and written under its new path. False when a file could not be linked or its copy
    // could not be queued (the element is complete all the same), or when there is no element.
    bool Save(wxXmlNode* element, bool gather, bool inUseOnly);
    // Save without gathering: files stay where they are.
    bool WriteElement(wxXmlNode* element, bool inUseOnly) { return Save(element, false, inUseOnly); }

    // The free path under which a file goes into the audio folder: its own name (or its source
    // path's), else "<base>-1", "-2", ... (a trailing "-<digits>" of the base dropped once). A
    // file already there with the same content is taken (*alreadyThere true). Empty, after a
    // warning, when the file cannot be found.
    static wxString GetLinkName(const wxFileName& file, const wxString& folder, const UString& sourcePath,
        bool* alreadyThere);
    // Brings a file to a new path: a hard link (with switchToNew the file then reads from
    // there at once), else a background copy (the file's path is switched when it completes,
    // unless the target lies on a worse volume), or, for a file still being written, a copy
    // queued for when it is ready. False when nothing could be linked or queued.
    bool LinkOrCopy(const wxString& from, const wxString& to, AudioFile* file, bool switchToNew);
    // Both files open, have the same length and the same first 4096 bytes.
    static bool SameContent(const UString& a, const UString& b);
    // Queues the copies of pending files that have become ready.
    void StartPendingCopies();
    // The same on the current pool.
    static void CopyPendingFiles();
    const std::vector<AudioFile*>& GetPendingCopies() const { return m_pending; }
    // Gives up the copies still waiting for their files (the pool lets its files go).
    void DropPendingCopies();
    // This pool's file for a file of another pool: one of its own with the same content, else a
    // new file at the other file's path, or (with copy) at a copy of it in the audio folder.
    AudioFile* AdoptFile(AudioFile* other, bool copy);
    // A new pool file for the path shaped like the model (length, channels, cue points, loudness,
    // metadata, transcript); an AIFF file for an AIFF model.
    AudioFile* AddFileLike(const wxString& path, AudioFile* model);
    // With the engine locked: closes the file (it reopens at its path on its next read) and
    // makes a replacement permanent, deleting the file it replaced.
    static void ReopenFile(AudioFile* file);
    // Completions of background copies, on the UI thread; each releases the copy's reference.
    static void OnLinkCopyDone(AudioFile* file, bool failed);
    static void OnCopyDone(AudioFile* file, bool failed);
    static void OnPendingCopyDone(AudioFile* file, bool failed);
    // Sets a file's path (trailing white space trimmed) and its "Name".
    static void SetFilePath(AudioFile* file, const wxString& path);
    // Empties the pool (shared files kept) and fills it from the element: the audio folder
    // (found beside the session when it was moved without it), one file per "File" child (a
    // missing one too, with error 2) and the id table. The session folder and name may be empty
    // (the favourites library). Returns whether the audio folder was found.
    bool ReadElement(const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName);
    // ReadElement, then, as long as files are missing, asks the user how to find them: locate
    // the audio folder, locate the files, or take them in again from where they came from. An
    // audio folder found at its old location is moved or copied beside the session. True when
    // no file is missing at the end.
    bool Load(const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName);
    // Replaces a file by one taken in from another path: the new file takes over the old one's
    // id, id table entries, cue points and transcript and joins the in-use list. Returns the old
    // file, or null (a null or already replaced file, or nothing taken in).
    AudioFile* RelinkFile(AudioFile* old, const UString& newPath, bool commit);
    // Releases and removes every non-null file of the list.
    void RemoveFiles(const std::vector<AudioFile*>& files);
    // Whether a session file (".qstx") in the folder names an audio folder of that name.
    static bool IsReferenced(const wxString& folderName, const wxString& folder);
    // Brings an audio folder found elsewhere to the pool's folder: moved (or, with copy or when
    // the move fails, its files linked or copied into a new folder); with ask, only after the
    // user agreed. False when declined.
    bool CheckSessionFolder(const wxString& foundFolder, const wxString& sessionFolder, bool copy, bool ask);

    // Whether the session last read names a Windows "Location" (for the plug-in state reader).
    static bool IsSessionFromWindows();
    static void SetSessionFromWindows(bool fromWindows);

    // Taking outside files in. The results are pool files (the pool holds their reference)
    // unless said otherwise. rate, when given, receives the rate of a WAV or MPEG source; such a
    // source of 44100 or 48000 Hz other than the current rate then gives null. list, when given,
    // receives every file the source produced. stream, when given, supplies the bytes instead
    // of the file at the path. dropped, when given, receives a stale earlier conversion that was
    // dropped, with a reference for the caller.
    AudioFile* AddFile(const wxString& path, int* rate = nullptr, std::vector<AudioFile*>* list = nullptr,
        std::unique_ptr<wxInputStream> stream = nullptr, AudioFile** dropped = nullptr);
    // Why the last AddFile or ImportFile of the calling thread gave null, as a sentence to show
    // (empty after one that succeeded).
    static wxString GetImportError();
    // The file made from the source, not added to this pool: a new reference for the caller.
    AudioFile* ImportFile(const wxString& path, int* rate = nullptr, std::vector<AudioFile*>* list = nullptr,
        std::unique_ptr<wxInputStream> stream = nullptr, AudioFile** dropped = nullptr);
    // A stretch of a container file (a device backup's entry) as the source; every "\" of the
    // name becomes "/".
    AudioFile* AddFromStream(const wxString& name, const wxString& containerPath, int64_t offset, int64_t length);
    // A pool file at the current sample rate made from the file, or null when none is needed.
    AudioFile* MatchSampleRate(AudioFile* file);
    // Whether the pool file was made from the source: its length within 50 ms of a duration
    // given, the "VolumeSerial" of a serial given, else "OriginalPath" naming the same file.
    static bool IsSameSource(AudioFile* file, int durationMs, int volumeSerial, const UString& sourcePath);

    // Background derivations. Outputs are temporary pool files in the audio folder that a task
    // fills; an output the pool already has at the session rate is used as it is.
    // The two mono halves of a stereo file, left then right (empty when they cannot be made).
    std::vector<AudioFile*> SplitStereo(AudioFile* file);
    // A span of a file (16-bit); null for an object that is not an audio file.
    AudioFile* Crop(N::Property* object, int startMs, int lengthMs);
    // A multichannel file split into mono and stereo files named after its channels; the first.
    AudioFile* Deinterleave(const wxString& baseName, AudioFile* file, int sampleRate, std::vector<AudioFile*>* list);
    // Two mono files joined into a new stereo file; adopts the references of both inputs.
    AudioFile* Interleave(const wxString& baseName, AudioFile* left, AudioFile* right);

    // The files in list order (one reference each). Hold GetLock() while walking them when a
    // take-in may run on the task worker meanwhile.
    const std::vector<AudioFile*>& GetFiles() const { return m_files; }
    // Appends a file, taking over one reference from the caller.
    void AppendFile(AudioFile* file)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_files.push_back(file);
    }
    // The lock of the list operations.
    std::recursive_mutex& GetLock() const { return m_lock; }
    // The files the document uses (not counted): the session fills it before a save.
    std::vector<AudioFile*>& GetInUseFiles() { return m_inUse; }
    const std::vector<AudioFile*>& GetIdTable() const { return m_idTable; }
    const UString& GetLastBaseName() const { return m_lastBaseName; }
    int GetLastNumber() const { return m_lastNumber; }

    // The default audio folder (empty until first needed) and its key in the user preferences.
    static wxString GetDefaultAudioPath() { return s_defaultFolder; }
    static const char* GetPreferencesKey() { return "AudioFiles"; }

private:
    // One "File" element.
    void WriteFileElement(wxXmlNode* node, AudioFile* file, const wxString& folder, const wxString& path);
    // Where a background copy is bringing the file (UI thread); empty when none runs.
    static wxString GetCopyTarget(AudioFile* file);
    // Queues a copy through a temporary name beside the target, renamed over it (never over a
    // different file) when complete; the completion, when given, runs on the UI thread with
    // the file. False when the copy cannot be queued.
    static bool QueueCopy(const wxString& from, const wxString& to, AudioFile* file,
        void (*completion)(AudioFile*, bool));
    // Missing: not usable, an id above 0 and a length.
    static bool IsMissing(AudioFile* file);
    // Whether a file of a missing file's name lies in the folder.
    bool HoldsMissingFile(const wxString& folder);
    // The missing-files dialog and the choice made in it; false when cancelled or failed.
    bool AskForMissingFiles(const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName,
        bool& found);
    // Removes the file from the list and releases the pool's reference.
    void DropFile(size_t index);
    static void EstablishDefaultFolder();

    mutable std::recursive_mutex m_lock;
    std::vector<AudioFile*> m_files;
    std::vector<AudioFile*> m_inUse;
    std::vector<AudioFile*> m_idTable;
    std::vector<AudioFile*> m_pending; // one reference each
    wxString m_folder;
    UString m_lastBaseName;
    int m_lastNumber = 0;

    static wxString s_defaultFolder;
};
