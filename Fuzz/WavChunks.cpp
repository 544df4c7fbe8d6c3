// Feeds arbitrary chunks to the WAV metadata chunk readers: the first byte picks where they
// stand (before the format, between format and data, after the data), whether the file is
// imported into the session and the sample rate; the rest is the chunk sequence. What was read
// is written into a new file with cue, label, XMP, cart, scot and bext chunks and read again,
// and the bytes go to the XMP packet reader directly too.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "AudioFiles/Metadata/XmpMetadata.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

struct Scratch {
    std::string folder, input, output;
    CustomMetaDefinition definition;
};

const Scratch& GetScratch()
{
    static Scratch scratch = [] {
        Scratch s;
        const char* base = getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/wavchunks-fuzz.XXXXXX";
        if (!mkdtemp(folder.data()))
            abort();
        s.folder = folder;
        s.input = folder + "/in.wav";
        s.output = folder + "/out.wav";
        // The settings of this process only, never the user's.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        WavMetadata::Install();
        N::Ref<N::Element> group(new N::Element(UString("MetaGroup")));
        N::Property uri("urn:example");
        group->SetValue(UString("xmlns:radio"), &uri);
        for (const char* attribute : { "radio:Station", "radio:Show" }) {
            N::Ref<N::Element> field(new N::Element(UString("Meta")));
            N::Property name(attribute);
            field->SetValue(UString("Attribute"), &name);
            group->GetChildren(true)->Add(field.get());
        }
        N::Ref<N::Element> customMeta(new N::Element(UString("CustomMeta")));
        customMeta->GetChildren(true)->Add(group.get());
        N::Config::Get(true)->SetValue(UString("CustomMeta"), customMeta.get());
        ResetCustomMetaSettings();
        s.definition = GetCustomMetaSettings();
        return s;
    }();
    return scratch;
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return true;
}

// Writes what a file read into a new file and reads that back.
void WriteBack(AudioFile& read, const std::string& path)
{
    const uint16_t flags = AudioFile::kCartChunk | AudioFile::kScotChunk | AudioFile::kBextChunk;
    {
        N::Ref<AudioFile> file(new AudioFile(UString(path.c_str()), 16, false, 2, 48000, 2, flags));
        if (N::Element* meta = read.GetMetaData())
            N::Element::CopyProperties(file->GetMetaData(), meta, false);
        if (auto* cues = dynamic_cast<CuePoints*>(read.GetCuePoints())) {
            N::Ref<CuePoints> copy(CuePoints::Copy(cues));
            file->SetCuePoints(copy.get());
        }
        const double samples[32] = { 0.5, -0.5 };
        file->WriteDouble(samples, 16, 0, 2);
        file->EndWrite(UString());
    }
    N::Ref<AudioFile> back(new AudioFile(UString(path.c_str()), 0, 2));
    int16_t out[32];
    back->Read(out, 16, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Scratch& scratch = GetScratch();
    const uint8_t mode = data[0];
    const Bytes chunks(data + 1, data + size);
    const int place = mode & 3;
    const bool importing = (mode & 4) != 0;
    const uint32_t rate = (mode & 8) ? 44100 : 48000;

    Bytes fmt;
    PutId(fmt, "fmt ");
    Put32(fmt, 16);
    Put32(fmt, 0x00020001);
    Put32(fmt, rate);
    Put32(fmt, rate * 4);
    Put32(fmt, 0x00100004);
    Bytes wav;
    PutId(wav, "RIFF");
    Put32(wav, 0);
    PutId(wav, "WAVE");
    if (place == 0)
        wav.insert(wav.end(), chunks.begin(), chunks.end());
    wav.insert(wav.end(), fmt.begin(), fmt.end());
    if (place == 1)
        wav.insert(wav.end(), chunks.begin(), chunks.end());
    PutId(wav, "data");
    Put32(wav, 16);
    wav.insert(wav.end(), 16, 0x11);
    if (place >= 2)
        wav.insert(wav.end(), chunks.begin(), chunks.end());
    const uint32_t riff = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    if (!WriteBytes(scratch.input, wav))
        return 0;

    SetImportToSession(importing);
    {
        N::Ref<AudioFile> file(new AudioFile(UString(scratch.input.c_str()), 0, 2));
        file->Open(UString(scratch.input.c_str()), AudioFile::kOpenAnyRate);
        int16_t out[8];
        file->Read(out, 4, 0);
        if (place == 3)
            WriteBack(*file, scratch.output);
    }
    SetImportToSession(false);
    Markers::Get()->Clear();

    N::Ref<N::Element> meta(new MetaData());
    ReadXmpPacket(scratch.definition, chunks.data(), chunks.size(), meta.get());
    return 0;
}
