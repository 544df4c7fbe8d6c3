// Reads arbitrary documents as session files: as text received from a peer (LoadFromStream) and
// as a file on disk (Open, which also repairs files of the faulty build), each followed by a
// save in the background form (no audio gathered, no images written), stopped before it writes.
// The file lives in its own scratch folder, which is also the base folder.
#include "Foundation/Files/FileHelpers.h"
#include "AudioFiles/Markers/Markers.h"
#include "FuzzFiles.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace {

const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::string path = FuzzFiles::MakeScratchFile("sessionfile-fuzz");
        unlink(path.c_str());
        mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

void SaveAndForget(Session* session)
{
    const std::string target = ScratchFolder() + "/Out.qstx";
    session->Save(UString(target.c_str()), false, true, false);
    Session::AbortSave();
}

} // namespace

// The session reads the user preferences (the default sample rate), which need an application
// object for their folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    Session* session = Session::GetCurrent();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (session->LoadFromStream(wxString::FromUTF8(text.data(), text.size())))
        SaveAndForget(session);

    const std::string path = ScratchFolder() + "/In.qstx";
    if (FuzzFiles::WriteScratchFile(path, data, size)
        && session->Open(UString(path.c_str()), UString(ScratchFolder().c_str()), false))
        SaveAndForget(session);

    session->Reset(false);
    Clipboard::Get()->Reset();
    if (Markers* markers = Markers::Get())
        markers->Clear();
    AudioPool::Get()->Clear(false);
    return 0;
}
