// Reads arbitrary documents as the "AudioPool" element of a session file into a pool, then
// writes the pool's element back; loads it again with every question cancelled, and looks for
// the audio folder it names among session files made of the same input. The session folder is
// the process's private temporary folder.
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "FuzzFiles.h"
#include "Session/Pool/AudioPool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace {

int Cancel(InfoDialog&) { return wxID_CANCEL; }
int CancelFile(const FileRequest&, wxString&) { return wxID_CANCEL; }
int CancelFolder(const wxString&, const wxString&, const wxString&, wxString&) { return wxID_CANCEL; }

// A folder of its own holding the input as two session files, one of them too short to read.
const std::string& SessionsFolder()
{
    static const std::string folder = [] {
        std::string path = FuzzFiles::MakeScratchFile("AudioPoolSessions");
        unlink(path.c_str());
        mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    GetPromptHooks().RunInfoDialog = &Cancel;
    GetPromptHooks().RunFileDialog = &CancelFile;
    GetPromptHooks().RunDirDialog = &CancelFolder;

    FuzzFiles::WriteScratchFile(SessionsFolder() + "/Input.qstx", data, size);
    FuzzFiles::WriteScratchFile(SessionsFolder() + "/Short.qstx", data, size < 100 ? size : 100);
    AudioPool::IsReferenced("Fuzz Files", wxString::FromUTF8(SessionsFolder()));

    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return 0;
    const wxXmlNode* root = document.GetRoot();
    AudioPool pool;
    pool.ReadElement(root, GetTempFolder(), "Fuzz");
    // Written files are those something besides the pool holds.
    std::vector<N::Ref<AudioFile>> held;
    for (AudioFile* file : pool.GetFiles())
        held.push_back(N::Ref<AudioFile>::Share(file));
    wxXmlNode element(wxXML_ELEMENT_NODE, "AudioPool");
    pool.WriteElement(&element, false);
    for (int id = -2; id < 4; ++id)
        pool.FindById(id);

    pool.Load(root, GetTempFolder(), "Fuzz");
    if (const wxString path = root->GetAttribute("Path", wxString()); !path.empty())
        AudioPool::IsReferenced(path, wxString::FromUTF8(SessionsFolder()));
    held.clear();
    pool.ReleaseFiles();
    return 0;
}
