// Set exactly while the main window has the track view import an audio file the user opened as
// a document: the file adding and the readers then take the file's own metadata and markers
// into the session. UI thread only.
#pragma once

bool& ImportingDocument();
