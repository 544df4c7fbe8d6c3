// Feeds arbitrary bytes to the pool importer's classification of an outside source's leading
// bytes (as a file of several extensions and as a stream, reading again from the input where a
// tag reaches beyond them), to the reader of ".tmk" cue texts and, as a ".snd" file on disk, to
// the decoders of that sound format and of media files (their output is a temporary file, gone
// with its release).
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "FuzzFiles.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Pool/SourceKind.h"

#include <string>
#include <unistd.h>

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

    // Only what no other decoder takes reaches the ".snd" branch (RIFF and AIFF data would be
    // queued for a background conversion).
    if (size > 0 && data[0] == 1) {
        // Unique names with the extensions the decoder looks at.
        static const auto named = [](const char* name, const char* extension) {
            const std::string made = FuzzFiles::MakeScratchFile(name);
            ::unlink(made.c_str());
            return made + extension;
        };
        static const std::string source = named("snd-fuzz", ".snd");
        static const std::string output = named("snd-fuzz-out", ".wav");
        if (FuzzFiles::WriteScratchFile(source, data, size)) {
            ::unlink(output.c_str());
            if (AudioFile* decoded = DecodeAudioFile(wxString::FromUTF8(source), wxString::FromUTF8(output), 44100, 1,
                    nullptr, 0, nullptr, 0, 0, nullptr))
                decoded->Release();
            // Media decodes run as background tasks: each one ends before the next input, so
            // neither their memory nor their reports are carried over to later inputs.
            while (!TaskManager::Get()->IsEmpty())
                ::usleep(200);
        }
    }
    return 0;
}
