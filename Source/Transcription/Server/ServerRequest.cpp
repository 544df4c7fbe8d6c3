/*
 * Turns the raw bytes of a request into a path, a configuration and the range of the samples, and
 * turns recognised words into JSON. The two readers refuse bad input with false and a message, and
 * look only at the bytes within the size they are given. On the way out, ResultWord reduces a word
 * to its shown form, and ResultJson writes the collected utterances with their text escaped.
 */
#include "Transcription/Server/ServerRequest.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace TranscriptionServer {

bool ReadRequest(const char* payload, size_t size, Request& request, std::string& error)
{
    // strnlen returns `size` when it meets no NUL, so that value means an unterminated path.
    const size_t pathLength = strnlen(payload, size);
    if (pathLength == 0 || pathLength >= size) {
        error = "No audio file in the request.";
        return false;
    }
    request.path.assign(payload, pathLength);
    request.configuration.clear();
    // For "/a.wav" the NUL is at 6 and the configuration starts at 8; the byte at 7 is skipped. A
    // payload that ends before that leaves the configuration empty.
    const size_t at = pathLength + 2;
    if (at < size)
        request.configuration.assign(payload + at, strnlen(payload + at, size - at));
    return true;
}

namespace {

// Built byte by byte, so neither host byte order nor alignment matters: 80 3E 00 00 gives 16000.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

bool ReadWavHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, WavFormat& format, std::string& error)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        error = "The audio file is no WAV file.";
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t chunkSize = U32(bytes + at + 4);
        const uint8_t* body = bytes + at + 8;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
            if (chunkSize < 16 || at + 8 + 16 > size) {
                error = "The WAV file's format is damaged.";
                return false;
            }
            const uint16_t tag = U16(body);
            const uint16_t channels = U16(body + 2);
            const uint32_t rate = U32(body + 4);
            const uint16_t bits = U16(body + 14);
            if ((tag != 1 && tag != 0xFFFE) || channels != 1 || rate != 16000 || bits != 16) {
                error = "The audio must be 16000 Hz mono 16-bit PCM.";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(bytes + at, "data", 4) == 0) {
            if (!haveFormat) {
                error = "The WAV file has no format before its samples.";
                return false;
            }
            format.dataOffset = at + 8;
            // A chunk size larger than the file is cut to what is there: with samples at 44 in a
            // file of 1044 bytes, at most 1000 count.
            const uint64_t available = fileSize > format.dataOffset ? fileSize - format.dataOffset : 0;
            format.dataBytes = chunkSize < available ? chunkSize : available;
            return true;
        }
        // Chunks are padded to even length, so one of 5 bytes advances 8 + 5 + 1 = 14. The 64-bit
        // sum keeps a huge chunk size from wrapping and sending the search backwards.
        const uint64_t next = uint64_t(at) + 8 + chunkSize + (chunkSize & 1);
        if (next > size)
            break;
        at = size_t(next);
    }
    error = "The WAV file has no samples.";
    return false;
}

std::string ResultWord(const char* word)
{
    if (!word || !*word || word[0] == '<' || word[0] == '[' || word[0] == '+')
        return std::string();
    std::string text(word);
    // "read(2)" becomes "read"; a word that starts with the bracket is kept whole, as cutting it
    // would leave nothing.
    const size_t mark = text.find('(');
    if (mark != std::string::npos && mark > 0 && text.back() == ')')
        text.erase(mark);
    return text;
}

namespace {

void AppendEscaped(std::string& out, const std::string& text)
{
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += char(c);
        }
    }
}

} // namespace

std::string ResultJson(const std::vector<std::vector<RecognisedWord>>& utterances)
{
    // Seconds with a '.' whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string out = "{\"segments\":[";
    bool firstSegment = true;
    for (const auto& words : utterances) {
        // Empty utterances give no segment, so the comma depends on a flag and not on the position
        // in the list.
        if (words.empty())
            continue;
        if (!firstSegment)
            out += ',';
        firstSegment = false;
        out += "{\"words\":[";
        for (size_t i = 0; i < words.size(); ++i) {
            char times[96];
            std::snprintf(times, sizeof times, "\",\"start\":%.3f,\"end\":%.3f}", words[i].start, words[i].end);
            out += i ? ",{\"text\":\"" : "{\"text\":\"";
            AppendEscaped(out, words[i].text);
            out += times;
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

} // namespace TranscriptionServer
