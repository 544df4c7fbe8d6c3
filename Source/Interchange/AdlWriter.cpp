#include "Interchange/AdlWriter.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/ProductInfo.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 25;

// A text field: in double quotes, which the text itself cannot hold.
std::string Quoted(const UString& text)
{
    std::string value = text.c_str() ? text.c_str() : "";
    for (char& c : value)
        if (c == '"' || c == '\n' || c == '\r' || c == '\t')
            c = c == '"' ? '\'' : ' ';
    return "\"" + value + "\"";
}

// "URL:file://localhost" and the absolute path, every byte outside the unreserved characters
// and "/" percent-encoded.
std::string FileUrl(const UString& path)
{
    wxFileName name(path.ToWxString());
    name.MakeAbsolute();
    const std::string utf8 = name.GetFullPath().utf8_string();
    std::string url = "URL:file://localhost";
    for (const char byte : utf8) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

std::string RandomUid()
{
    std::random_device device;
    std::mt19937_64 generator(device());
    const uint64_t high = generator(), low = generator();
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012" PRIx64, uint32_t(high >> 32),
        unsigned(high >> 16) & 0xffff, unsigned(high) & 0xfff, unsigned(0x8000 | ((low >> 48) & 0x3fff)),
        uint64_t(low & 0xffffffffffffULL));
    return text;
}

void Line(std::string& out, const char* key, const std::string& value)
{
    out += "\t(";
    out += key;
    out += ")\t";
    out += value;
    out += "\n";
}

} // namespace

std::string AdlWriter::FormatTime(int64_t ms, int32_t sampleRate)
{
    const int64_t rate = sampleRate > 0 ? sampleRate : 48000;
    const int64_t samples = std::max<int64_t>(ms, 0) * rate / 1000;
    const int64_t perFrame = std::max<int64_t>(rate / kFramesPerSecond, 1);
    const int64_t frames = samples / perFrame;
    const int64_t seconds = frames / kFramesPerSecond;
    const char sampleMark = rate % 11025 == 0 ? '/' : '.';
    char text[32];
    std::snprintf(text, sizeof text, "%02d|%02d|%02d|%02d%c%04d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
        int(seconds % 60), int(frames % kFramesPerSecond), sampleMark, int(samples % perFrame));
    return text;
}

std::string AdlWriter::Format() const
{
    const int32_t rate = m_session->GetSampleRate();
    std::string out = "<ADL>\n<VERSION>\n";
    Line(out, "ADL_ID", "\"\"");
    Line(out, "ADL_UID", RandomUid());
    Line(out, "VER_ADL_VERSION", "01.01");
    Line(out, "VER_CREATOR", Quoted(GetCreatorName()));
    Line(out, "VER_CRTR", Quoted(GetProductVersion()));
    out += "</VERSION>\n<PROJECT>\n";
    Line(out, "PROJ_TITLE", Quoted(m_session->GetTitle()));
    Line(out, "PROJ_ORIGINATOR", Quoted(GetCreatorName()));
    Line(out, "PROJ_CREATE_DATE", wxDateTime::Now().FormatISOCombined().utf8_string());
    Line(out, "PROJ_NOTES", "\"\"");
    Line(out, "PROJ_CLIENT_DATA", "\"\"");
    out += "</PROJECT>\n<SEQUENCE>\n";
    Line(out, "SEQ_SAMPLE_RATE", "S" + std::to_string(rate));
    Line(out, "SEQ_FRAME_RATE", std::to_string(kFramesPerSecond));
    Line(out, "SEQ_ADL_LEVEL", "1");
    Line(out, "SEQ_CLEAN", "FALSE");
    Line(out, "SEQ_SORT", "1");
    Line(out, "SEQ_DEST_START", FormatTime(0, rate));
    out += "</SEQUENCE>\n<TRACKLIST>\n";

    // The tracks as the list numbers them (the master track plays no regions of its own), and
    // the pool files in the order the regions first use them.
    std::vector<const Track*> tracks;
    for (const Track* track : m_session->GetTracks())
        if (!track->IsMaster())
            tracks.push_back(track);
    std::unordered_map<const AudioFile*, int> sources;
    std::vector<const AudioFile*> sourceOrder;
    for (size_t t = 0; t < tracks.size(); ++t) {
        Line(out, "Track", std::to_string(t + 1) + "\t" + Quoted(tracks[t]->GetName()));
        for (const Region* region : *tracks[t])
            if (const AudioFile* file = region->GetFile(); file && !sources.count(file)) {
                sources[file] = int(sourceOrder.size()) + 1;
                sourceOrder.push_back(file);
            }
    }
    out += "</TRACKLIST>\n<SOURCE_INDEX>\n";
    char number[16];
    for (size_t i = 0; i < sourceOrder.size(); ++i) {
        const AudioFile* file = sourceOrder[i];
        std::snprintf(number, sizeof number, "%04d", int(i + 1));
        wxString base;
        wxString extension;
        wxFileName::SplitPath(file->GetPath().ToWxString(), nullptr, &base, &extension);
        if (!extension.empty())
            base += "." + extension;
        Line(out, "Index",
            std::string(number) + "\t(F)\t" + Quoted(UString(FileUrl(file->GetPath()))) + "\t_\t" + FormatTime(0, rate)
                + "\t_\t" + Quoted(UString(base)) + "\tN");
    }
    out += "</SOURCE_INDEX>\n<EVENT_LIST>\n";
    int entry = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        std::vector<const Region*> regions;
        for (const Region* region : *tracks[t])
            if (region->GetFile() && region->GetLength() > 0)
                regions.push_back(region);
        std::stable_sort(regions.begin(), regions.end(),
            [](const Region* a, const Region* b) { return a->GetStart() < b->GetStart(); });
        for (const Region* region : regions) {
            const int channels = std::max(region->GetFile()->GetChannels(), 1);
            const std::string source = channels > 1 ? "1~" + std::to_string(channels) : "1";
            std::snprintf(number, sizeof number, "%04d", ++entry);
            Line(out, "Entry",
                std::string(number) + "\t(Cut)\tI\t" + std::to_string(sources[region->GetFile()]) + "\t" + source + "\t"
                    + std::to_string(t + 1) + "\t" + FormatTime(region->GetOffset(), rate) + "\t"
                    + FormatTime(region->GetStart(), rate) + "\t" + FormatTime(region->GetEnd(), rate) + "\t_");
            if (region->GetFadeIn() > 0)
                Line(out, "Infade", "_\tLIN\t_\t" + FormatTime(region->GetFadeIn(), rate));
            if (region->GetFadeOut() > 0)
                Line(out, "Outfade", "_\tLIN\t_\t" + FormatTime(region->GetFadeOut(), rate));
        }
    }
    out += "</EVENT_LIST>\n</ADL>\n";
    return out;
}

bool AdlWriter::Write(const UString& path)
{
    const std::string text = Format();
    wxTempFile file;
    if (!file.Open(path.ToWxString()))
        return false;
    if (!file.Write(text.data(), text.size())) {
        file.Discard();
        return false;
    }
    return file.Commit();
}
