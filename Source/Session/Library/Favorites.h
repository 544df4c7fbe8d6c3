// Favorites: the favourites library, a clip library of its own outside any session, with its own
// pool of audio files. It lives in "<user data folder>/<name>" (the pool's folder) and in the file
// "<that folder>.xml": a root element named after the library, the pool's "AudioPool" element
// first, then the groups as the clip library writes them. The favourites are one process-wide
// library named "Favorites" (Favorites::Get); the sound library derives from this class.
//
// Besides, the two helpers of the peer transfer: where an item is consolidated to before it is
// sent, and taking a received file in as a new item.
#pragma once

#include "Session/Library/Clipboard.h"

#include <cstdint>

class Favorites : public Clipboard {
public:
    // The library named name, with one group, read from its file. Its folder (and the user data
    // folder) is made, mode 0700, when missing. A missing file, or one that gives no group, leaves
    // one group without a caption; a file that cannot be read or is not well-formed UTF-8 XML is
    // first renamed "<name>.xml.bad" (or "<name>.xml.bad.2", ... when that is taken), and this
    // library then deletes no file of its folder, so the favourites' audio stays for the user.
    explicit Favorites(const UString& name);
    // Saves when modified, deletes the files of the folder that no clip uses (unless the file
    // could not be read), then lets the pool's files go and deletes the pool.
    ~Favorites() override;

    // The singleton "Favorites", made once on first use under a process-wide lock (the peer
    // transfer asks from its own threads).
    static Favorites* Get();
    // The singleton when it exists, else null; makes nothing.
    static Favorites* GetExisting();
    // Lets the singleton go (the main window's destructor); a pane still holding it keeps it
    // until the pane goes.
    static void Destroy();
    // Writes the favourites file when the singleton exists and is modified; true when written.
    static bool SaveIfModified();

    // Reads the file: false for a missing file or one that is not well-formed UTF-8 XML, else
    // the result of reading the groups. The own pool is the current pool while the clips are
    // read.
    bool Load();
    // Writes the file through a temporary name, forced to disk and renamed over it; false, with
    // the old file untouched, when it could not be written.
    bool Save();

    const UString& GetLibraryName() const { return m_name; }
    // "<user data folder>/<name>", without a trailing "/".
    const UString& GetFolder() const { return m_folder; }
    // "<folder>.xml".
    UString GetFilePath() const { return m_folder + ".xml"; }
    // The library's file was unreadable and was put aside: no file of the folder is deleted.
    bool IsFileSetAside() const { return m_fileSetAside; }

    // "<the library's pool folder>/<item name>_.wav", the folder made when missing. The name is
    // cleaned into one file name, so the path stays inside the folder whatever the name holds.
    static UString GetTransferPath(Clipboard* library, const Region* item);

    // Takes the file into the library's pool and inserts a new region on it (id 0, track 0,
    // named name without trailing blanks unless name is empty) at the end of the first group,
    // as one "Insert" undo step. On the UI thread the result is Clipboard::Paste's, -1 when the
    // pool does not take the file. From another thread (the peer transfer on the task worker)
    // the work is handed to the UI thread and the result is kQueued.
    static constexpr int32_t kQueued = 0;
    static int32_t AddFile(Clipboard* library, const UString& path, const UString& name);

private:
    // Renames the unreadable file to a free "<file>.bad" name.
    void SetFileAside();

    AudioPool* m_ownPool;
    bool m_poolOwned = true;
    UString m_name;
    UString m_folder;
    bool m_fileSetAside = false;
};
