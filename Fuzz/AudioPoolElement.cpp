// Reads arbitrary documents as the "AudioPool" element of a session file into a pool, then
// writes the pool's element back. The session folder is the process's private temporary folder.
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Session/Pool/AudioPool.h"

#include <cstddef>
#include <cstdint>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return 0;
    AudioPool pool;
    pool.ReadElement(document.GetRoot(), GetTempFolder(), "Fuzz");
    // Written files are those something besides the pool holds.
    std::vector<N::Ref<AudioFile>> held;
    for (AudioFile* file : pool.GetFiles())
        held.push_back(N::Ref<AudioFile>::Share(file));
    wxXmlNode element(wxXML_ELEMENT_NODE, "AudioPool");
    pool.WriteElement(&element, false);
    for (int id = -2; id < 4; ++id)
        pool.FindById(id);
    pool.ReleaseFiles();
    return 0;
}
