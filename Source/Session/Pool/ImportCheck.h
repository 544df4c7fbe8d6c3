// Whether a file can be imported at all, asked before anything of the open session is given up
// for it (opening an audio document replaces the session): the same readers the pool's import
// takes, opened and let go again, without a file made or a decoding started.
#pragma once

#include <wx/string.h>

// True when the pool's import would find audio (or a video) in the file: a WAV or AIFF file it
// reads as it is, or a source one of the registry's decoders opens. Otherwise false, with the
// reason in words for the user.
bool CanImportFile(const wxString& path, wxString& reason);
