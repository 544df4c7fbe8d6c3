// Reads arbitrary bytes as a marker text file and as the "Markers" element of a session file,
// then writes the markers back in both forms (the session form without chapter images).
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "Foundation/Files/FileHelpers.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The import goes by the extension: the scratch file's unique name is given one.
    static const std::string scratch = FuzzFiles::MakeScratchFile("MarkerLists");
    static const std::string text = scratch + ".txt";
    static const std::string exported = scratch + ".out";
    wxLogNull quiet;

    Markers markers;
    if (FuzzFiles::WriteScratchFile(text, data, size))
        markers.Import(wxString::FromUTF8(text), size && (data[0] & 1));
    markers.ExportText(wxString::FromUTF8(exported), false);

    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (document.Load(stream) && document.GetRoot()) {
        markers.Load(document.GetRoot(), GetTempFolder());
        wxXmlNode element(wxXML_ELEMENT_NODE, "Markers");
        markers.Save(&element, wxString(), false);
        markers.ExportText(wxString::FromUTF8(exported), true);
        if (CuePoints* cues = markers.ToCuePoints())
            cues->Release();
        if (!markers.GetList().empty()) {
            const Marker* first = markers.GetList().front();
            markers.Ripple(first->GetTime(), first->GetTime() + 1000, true, false, nullptr);
        }
    }
    return 0;
}
