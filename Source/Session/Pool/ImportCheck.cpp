/*
 * Decides whether an import would find audio or video in a file by opening it with the import's
 * own readers and letting them go again. CanImportFile looks at the leading bytes first: WAV and
 * AIFF headers get their file classes, and other data is classified and may be refused there. What
 * is still undecided goes to SomeDecoderOpens, which walks the registry's slots. A reason is
 * written only when the answer is no.
 */
#include "Session/Pool/ImportCheck.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Pool/SourceKind.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Whether one of the registry's decoders opens the source, in the order the import tries them.
bool SomeDecoderOpens(const wxString& path)
{
    // Fills an empty platform slot, so the check sees the same decoders as the import.
    InstallWaveDecoder();
    const DecoderRegistry& registry = GetDecoderRegistry();
    const wxString extension = wxFileName(path).GetExt().Lower();
    // No stream: the decoders read the file from its path.
    DecoderSource source { UString(path), nullptr, 0, 0 };
    const auto opens = [&](DecoderRegistry::Factory factory, bool videoCounts) {
        if (!factory)
            return false;
        std::unique_ptr<AudioDecoder> decoder(factory(source));
        DecoderInfo info;
        // A video without sound counts only where the caller says so, which is the media slot.
        return decoder && decoder->Open(info) && (info.frames > 0 || (videoCounts && info.hasVideo));
    };
    const bool video = extension == "mov" || extension == "m4v" || extension == "mp4";
    // No import flags are known here, so the slots that DecodeAudioFile tries only on a flag are
    // all tried.
    if (opens(registry.mpegLayer2, false) || opens(registry.ogg, false) || opens(registry.flac, false))
        return true;
    if (!video && opens(registry.platform, false))
        return true;
    if (extension != "wav" && opens(registry.media, true))
        return true;
    return opens(registry.mp4, false);
}

} // namespace

bool CanImportFile(const wxString& path, wxString& reason)
{
    // Keeps the library's own log messages from the user while readers are tried; the reason is
    // the only report.
    wxLogNull quiet;
    const wxString notAudio = _("The file is not an audio file that can be imported.");
    if (!wxFileName::FileExists(path)) {
        reason = _("The file does not exist.");
        return false;
    }
    wxFFile file(path, "rb");
    if (!file.IsOpened()) {
        reason = _("The file cannot be read.");
        return false;
    }
    const wxFileOffset length = file.Length();
    if (length <= 0) {
        reason = _("The file is empty.");
        return false;
    }
    std::vector<uint8_t> head(size_t(std::min<wxFileOffset>(length, wxFileOffset(kLeadingBytes))));
    // Cut to what was really read, so the tests below never look at bytes that did not come from
    // the file.
    head.resize(file.Read(head.data(), head.size()));
    file.Close();
    const auto starts = [&](const char* text) {
        const size_t n = std::strlen(text);
        return head.size() >= n && std::memcmp(head.data(), text, n) == 0;
    };

    if (starts("RIFF") || starts("RF64")) {
        auto* wave = new AudioFile(UString(path), 0, 2);
        const bool ok = wave->IsOK() && wave->GetDataSize() > 0;
        wave->Release();
        // A WAV that fails here is not refused yet: a decoder below may still take it, for
        // instance when its coding is foreign to the file class.
        if (ok)
            return true;
    } else if (starts("FORM")) {
        auto* aiff = new AudioFileAIFF(UString(path), 0, 2);
        const bool ok = aiff->IsOK() && aiff->GetFrameCount() > 0;
        aiff->Release();
        if (ok)
            return true;
    } else {
        SourceKind kind;
        ClassifySource(
            head.data(), head.size(), uint64_t(length), path, false, ReadSourceBytes(), nullptr, kind);
        // A refusal by the classifier is final, and no decoder is asked.
        if (kind.refused) {
            reason = notAudio;
            return false;
        }
        // The ".snd" sound is decoded by the import itself.
        if (wxFileName(path).GetExt().Lower() == "snd" && !head.empty() && head[0] == 1)
            return true;
        // A FLAC file cut short reads its header and its first frames: it is refused as damaged
        // rather than taken in part (and an open session put away for it).
        if (starts("fLaC") && SomeDecoderOpens(path) && !FLACFile::ReachesItsEnd(UString(path))) {
            reason = _("The file is damaged: it ends before the length its header gives.");
            return false;
        }
    }
    if (SomeDecoderOpens(path))
        return true;
    reason = notAudio;
    return false;
}
