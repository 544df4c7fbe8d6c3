// Feeds arbitrary text to the transcription result reader, with and without speaker
// separation, and reads the transcript it made as the program does: its plain text, a region
// cut out of it, and its stored form.
#include "ObjectModel/Elements/Collection.h"
#include "Session/Transcription/Transcription.h"

#include <cstddef>
#include <cstdint>
#include <wx/xml/xml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UString json(reinterpret_cast<const char*>(data), size);
    for (bool diarized : { false, true }) {
        N::Ref<Transcription> transcript(new Transcription(nullptr));
        if (!transcript->ParseResult(json, diarized))
            continue;
        (void)transcript->GetText();
        (void)transcript->HasSpeakers();
        N::Ref<Transcription> region(new Transcription(transcript.get()));
        region->Extract(0, 60000);
        (void)region->GetText();
        wxXmlNode root(wxXML_ELEMENT_NODE, "File");
        if (N::Element::ToXmlNode(&root, transcript.get()))
            Transcription::KeepWordTimes(root.GetChildren(), transcript.get());
    }
    return 0;
}
