// Favorites: the favourites library, a clip library of its own outside any session with its own
// pool of audio files. So far it holds the two helpers of the peer transfer: where an item is
// consolidated to before it is sent, and taking a received file in as a new item.
#pragma once

#include "Session/Library/Clipboard.h"

#include <cstdint>

class Favorites : public Clipboard {
public:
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

    // Writes the favourites file when the library changed; true when it was written. Until the
    // favourites pane loads a library there is none to write, and nothing is written.
    static bool SaveIfModified();
};
