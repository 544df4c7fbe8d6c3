// Feeds arbitrary bytes to the pool importer's classification of an outside source's leading
// bytes (as a file of several extensions and as a stream, reading again from the input where a
// tag reaches beyond them) and to the reader of ".tmk" cue texts.
#include "Session/Pool/SourceKind.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <wx/log.h>
#include <wx/string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    const ReadSourceBytes readAgain = [&](uint64_t offset, size_t length) {
        std::vector<uint8_t> bytes;
        if (offset < size)
            bytes.assign(data + offset, data + offset + std::min<uint64_t>(length, size - offset));
        return bytes;
    };
    const size_t leading = std::min(size, kLeadingBytes);
    for (const char* path : { "/fuzz/source.mp3", "/fuzz/source.snd", "/fuzz/source.m4a" }) {
        for (bool fromStream : { false, true }) {
            int rate = 0;
            SourceKind kind;
            ClassifySource(data, leading, size, path, fromStream, readAgain, &rate, kind);
        }
    }
    N::Ref<CuePoints> cues(ReadTmkCuePoints(wxString::FromUTF8(reinterpret_cast<const char*>(data), size)));
    if (cues)
        for (const Marker* cue : cues->GetList())
            (void)cue->GetTime();
    return 0;
}
