#include "Session/Pool/SourceKind.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/TimeText.h"

#include <wx/filename.h>

#include <algorithm>
#include <cstring>

namespace {

bool Starts(const uint8_t* bytes, size_t size, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(bytes + at, text, n) == 0;
}

// The whole size of an ID3v2 tag from its 10-byte header (a footer included); 0 when the header
// is no valid tag header.
uint64_t ID3v2Size(const uint8_t* b, size_t size)
{
    if (size < 10 || !Starts(b, size, 0, "ID3") || b[3] == 0xFF || b[4] == 0xFF)
        return 0;
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return 0;
    const uint64_t body = uint64_t(b[6]) << 21 | uint64_t(b[7]) << 14 | uint64_t(b[8]) << 7 | b[9];
    if (body == 0)
        return 0;
    return 10 + body + ((b[5] & 0x10) ? 10 : 0);
}

int32_t Le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

void ClassifySource(const uint8_t* bytes, size_t size, uint64_t sourceSize, const wxString& path,
    bool fromStream, const ReadSourceBytes& readAgain, int* rate, SourceKind& out)
{
    const DecoderRegistry& registry = GetDecoderRegistry();
    if (size <= 16) {
        out.refused = true;
        return;
    }
    if (Starts(bytes, size, 0, "ID3")) {
        ID3v2Tag tag;
        if (registry.readID3v2Tag) {
            registry.readID3v2Tag(bytes, size, tag);
            if (tag.size > size && readAgain && tag.size <= (uint64_t(1) << 28)) {
                // The whole tag, read again, for its frames and chapters.
                const std::vector<uint8_t> whole = readAgain(0, size_t(tag.size + 100));
                if (!whole.empty()) {
                    ID3v2Tag full;
                    registry.readID3v2Tag(whole.data(), whole.size(), full);
                    if (tag.metaData)
                        tag.metaData->Release();
                    if (tag.cuePoints)
                        tag.cuePoints->Release();
                    tag = full;
                }
            }
        } else {
            tag.size = ID3v2Size(bytes, size);
        }
        out.metaData = N::Ref<N::Element>(tag.metaData);
        out.cuePoints = N::Ref<CuePoints>(tag.cuePoints);
        if (tag.size > 0) {
            out.kind |= SourceKinds::kId3;
            out.dataOffset = tag.size;
            out.dataSize = 0;
        }
        if (registry.parseMpegFrameHeader && tag.size < sourceSize) {
            std::vector<uint8_t> frame;
            if (tag.size + 4096 <= size)
                frame.assign(bytes + tag.size, bytes + tag.size + 4096);
            else if (readAgain)
                frame = readAgain(tag.size, 4096);
            else if (tag.size < size)
                frame.assign(bytes + tag.size, bytes + size);
            MpegFrameInfo info;
            if (!frame.empty() && registry.parseMpegFrameHeader(frame.data(), frame.size(), sourceSize - tag.size, info))
                out.durationMs = std::max(info.durationMs, 0);
        }
        return;
    }
    if (bytes[0] == 0xFF && (bytes[1] & 0xF0) == 0xF0 && !(bytes[2] == 0xFF && bytes[3] == 0xFF)) {
        MpegFrameInfo info;
        const bool parsed
            = registry.parseMpegFrameHeader && registry.parseMpegFrameHeader(bytes, size, sourceSize, info);
        // A stream of ancillary data only has no duration of its own.
        if (parsed && !Starts(bytes, size, 21, "Ancillary Data"))
            out.durationMs = std::max(info.durationMs, 0);
        if (parsed && rate && (info.sampleRate == 44100 || info.sampleRate == 48000)) {
            *rate = info.sampleRate;
            if (uint64_t(info.sampleRate) != GetCurrentSampleRate()) {
                out.rateRefused = true;
                return;
            }
        }
        const int layer = parsed ? info.layer : 4 - ((bytes[1] >> 1) & 3);
        if (layer == 2)
            out.kind |= SourceKinds::kMpegLayer2;
        return;
    }
    if (Starts(bytes, size, 0, "FORM") && !fromStream)
        return; // read as an AIFF file by the importer
    if (Starts(bytes, size, 4, "ftyp")) {
        out.kind |= SourceKinds::kMP4;
        if (!fromStream && registry.readMP4Tags) {
            int duration = 0;
            out.metaData = N::Ref<N::Element>(registry.readMP4Tags(UString(path), &duration));
            out.durationMs = std::max(duration, 0);
        }
        return;
    }
    if (Starts(bytes, size, 0, "fLaC")) {
        out.kind |= SourceKinds::kFlac;
        if (registry.readFlacComments)
            out.metaData = N::Ref<N::Element>(registry.readFlacComments(bytes, size));
        return;
    }
    if (Starts(bytes, size, 0, "OggS")) {
        out.kind |= SourceKinds::kOgg;
        if (registry.readOggComments)
            out.metaData = N::Ref<N::Element>(registry.readOggComments(bytes, size));
        return;
    }
    if ((bytes[0] == 0xFF && bytes[1] == 0xD8) || Starts(bytes, size, 1, "PNG") || Starts(bytes, size, 0, "BM")
        || Starts(bytes, size, 0, "htt") || Starts(bytes, size, 0, "<?") || Starts(bytes, size, 0, "<H")) {
        out.refused = true;
        return;
    }
    if (bytes[0] == 1 && wxFileName(path).GetExt().Lower() == "snd" && size >= 30) {
        out.durationMs = int(std::max<int64_t>(int64_t(Le32(bytes + 26)), 0) * 1000 / 44100);
        return;
    }
}

CuePoints* ReadTmkCuePoints(const wxString& text)
{
    N::Ref<CuePoints> cues;
    int number = 0;
    size_t start = 0;
    while (start <= text.length()) {
        size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.Mid(start, end - start);
        if (line.EndsWith("\r"))
            line.RemoveLast();
        start = end + 1;
        const int open = line.Find('[');
        const int close = line.Find(']', true);
        int time = 0;
        if (open != wxNOT_FOUND && close != wxNOT_FOUND && close > open)
            time = ParseMilliseconds(line.Mid(size_t(open) + 1, size_t(close - open - 1)) + "0");
        if (time <= 0)
            break;
        if (!cues)
            cues = N::Ref<CuePoints>(new CuePoints);
        cues->Add(UString::Format("%d", ++number), time);
    }
    return cues.Detach();
}
