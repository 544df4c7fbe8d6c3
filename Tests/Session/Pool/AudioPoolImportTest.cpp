#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "ObjectModel/Data/Config.h"
#include "PoolTaskSupport.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Pool/SourceKind.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>

#include <fstream>
#include <utime.h>

using namespace PoolTaskTest;

namespace {

class PoolImport : public PoolFixture {
protected:
    // A sox-made file; false when sox is missing.
    bool Sox(const std::string& arguments)
    {
        if (!WavTest::HaveTool("sox"))
            return false;
        WavTest::RunCommand("sox " + arguments + " 2>/dev/null");
        return true;
    }
    std::string Soxi(const std::string& option, const AudioFile* file)
    {
        std::string out = WavTest::RunCommand("soxi " + option + " '" + std::string(file->GetName().c_str()) + "'");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    static UString OriginalPath(const AudioFile* file)
    {
        return N::Property::ToString(N::Element::GetValue(file->GetMetaData(), MetaDataNames::OriginalPath()));
    }
    // Makes a file look modified seconds after now.
    void Touch(const std::string& path, int seconds)
    {
        struct utimbuf times;
        times.actime = times.modtime = time(nullptr) + seconds;
        ::utime(path.c_str(), &times);
    }
};

} // namespace

TEST_F(PoolImport, PlayableWavIsUsedWhereItLies)
{
    Write("Talk.wav", MakeWavBytes(1, 2, 44100, 16, 22050, [](int, size_t i) { return double(i % 100); }));
    AudioFile* file = pool.AddFile(wxString::FromUTF8(Source("Talk.wav")));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->GetName().c_str()), Source("Talk.wav"));
    EXPECT_EQ(OriginalPath(file), UString(Source("Talk.wav").c_str()));
    EXPECT_TRUE(pool.Contains(file));
    EXPECT_EQ(file->GetLoudness(), 1e-20f);
    EXPECT_TRUE(AudioFolder().empty());
    // Asked again, the pool's own file.
    std::vector<AudioFile*> list;
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Talk.wav")), nullptr, &list), file);
    EXPECT_EQ(list, std::vector<AudioFile*> { file });
}

TEST_F(PoolImport, WavAtAnotherRateIsConvertedAtTheSessionRate)
{
    if (!Sox("-n -r 96000 -b 24 -c 2 " + Source("Hi.wav") + " synth 1.5 sine 440 sine 550 gain -6"))
        GTEST_SKIP() << "sox is missing";
    int rate = 0;
    // With the rate asked for, a rate other than 44.1 or 48 kHz is converted all the same.
    AudioFile* file = pool.AddFile(wxString::FromUTF8(Source("Hi.wav")), &rate);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(NameOf(file), "Hi^.wav");
    EXPECT_EQ(OriginalPath(file), UString(Source("Hi.wav").c_str()));
    WaitForTasks();
    EXPECT_EQ(AudioFolder(), std::vector<std::string> { "Hi^.wav" });
    EXPECT_EQ(Soxi("-r", file), "44100");
    EXPECT_EQ(Soxi("-c", file), "2");
    EXPECT_NEAR(std::stod(Soxi("-D", file)), 1.5, 0.005);
    if (WavTest::HaveTool("ffprobe")) {
        const std::string probe = WavTest::RunCommand("ffprobe -v error -show_entries stream=sample_rate,channels,duration -of "
                                                      "default=noprint_wrappers=1 '"
            + std::string(file->GetName().c_str()) + "'");
        EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
        EXPECT_NE(probe.find("duration=1.5"), std::string::npos) << probe;
    }
}

TEST_F(PoolImport, WavAt48kHzIsRefusedWhenTheRateIsAskedFor)
{
    Write("Film.wav", MakeWavBytes(1, 2, 48000, 16, 4800, [](int, size_t) { return 100.0; }));
    int rate = 0;
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Film.wav")), &rate), nullptr);
    EXPECT_EQ(rate, 48000);
    EXPECT_TRUE(AudioFolder().empty());
    // Without the question it is converted.
    AudioFile* file = pool.AddFile(wxString::FromUTF8(Source("Film.wav")));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(NameOf(file), "Film^.wav");
}

TEST_F(PoolImport, ConversionIsReusedUntilTheSourceChanges)
{
    Write("Take.wav", MakeWavBytes(1, 1, 22050, 16, 22050, [](int, size_t i) { return double(i % 1000); }));
    const wxString path = wxString::FromUTF8(Source("Take.wav"));
    Touch(Source("Take.wav"), -100);
    AudioFile* first = pool.AddFile(path);
    ASSERT_NE(first, nullptr);
    WaitForTasks();
    EXPECT_EQ(pool.AddFile(path), first);
    EXPECT_TRUE(TaskManager::Get()->IsEmpty());

    // A newer source: converted again under the same name, the old conversion reported.
    held.push_back(N::Ref<AudioFile>::Share(first));
    Touch(Source("Take.wav"), 100);
    AudioFile* dropped = nullptr;
    AudioFile* second = pool.AddFile(path, nullptr, nullptr, nullptr, &dropped);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(dropped, first);
    EXPECT_EQ(NameOf(second), "Take^.wav");
    EXPECT_FALSE(pool.Contains(first));
    WaitForTasks();
    // The dropped object's last release takes its own data only.
    dropped->Release();
    held.clear();
    const WavData data = ReadWav(second->GetName().c_str());
    ASSERT_TRUE(data.ok);
    EXPECT_EQ(data.rate, 44100);
    EXPECT_NEAR(double(data.Frames()), 44100.0, 100.0);
    EXPECT_EQ(AudioFolder(), std::vector<std::string> { "Take^.wav" });
}

TEST_F(PoolImport, TwoSourcesOfOneNameGetNumberedConversions)
{
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    Write("a/Take.wav", MakeWavBytes(1, 1, 22050, 16, 2205, [](int, size_t) { return 1.0; }));
    Write("b/Take.wav", MakeWavBytes(1, 1, 22050, 16, 4410, [](int, size_t) { return 2.0; }));
    AudioFile* a = pool.AddFile(wxString::FromUTF8(Source("a/Take.wav")));
    AudioFile* b = pool.AddFile(wxString::FromUTF8(Source("b/Take.wav")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NameOf(a), "Take^.wav");
    EXPECT_EQ(NameOf(b), "Take-1^.wav");
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("b/Take.wav"))), b);
}

TEST_F(PoolImport, MultichannelWavIsSplitIntoTracks)
{
    Write("Desk.wav", MakeWavBytes(1, 4, 44100, 16, 1000, [](int ch, size_t) { return 10.0 * ch; }));
    std::vector<AudioFile*> list;
    AudioFile* first = pool.AddFile(wxString::FromUTF8(Source("Desk.wav")), nullptr, &list);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], first);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(pool.Contains(list[k]));
        EXPECT_EQ(NameOf(list[k]), "Desk-" + std::to_string(k + 1) + ".wav");
    }
    WaitForTasks();
    EXPECT_EQ(ReadWav(list[3]->GetName().c_str()).ints.at(0), 30);
}

TEST_F(PoolImport, LeftAndRightFilesBecomeOneStereoFile)
{
    Write("Drum.L.wav", MakeWavBytes(1, 1, 44100, 16, 4410, [](int, size_t i) { return double(i); }));
    Write("Drum.R.wav", MakeWavBytes(1, 1, 44100, 16, 4410, [](int, size_t i) { return -double(i); }));
    std::vector<AudioFile*> list;
    AudioFile* stereo = pool.AddFile(wxString::FromUTF8(Source("Drum.L.wav")), nullptr, &list);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(NameOf(stereo), "Drum.wav");
    EXPECT_EQ(stereo->GetLoudness(), 1e-20f);
    EXPECT_EQ(list, std::vector<AudioFile*> { stereo });
    WaitForTasks();
    const WavData data = ReadWav(stereo->GetName().c_str());
    ASSERT_EQ(data.Frames(), 4410u);
    EXPECT_EQ(data.ints[2 * 100], 100);
    EXPECT_EQ(data.ints[2 * 100 + 1], -100);

    // Of unequal length, the file is taken in alone.
    Write("Bass.L.wav", MakeWavBytes(1, 1, 44100, 16, 4410, [](int, size_t) { return 1.0; }));
    Write("Bass.R.wav", MakeWavBytes(1, 1, 44100, 16, 8820, [](int, size_t) { return 1.0; }));
    AudioFile* mono = pool.AddFile(wxString::FromUTF8(Source("Bass.R.wav")));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(std::string(mono->GetName().c_str()), Source("Bass.R.wav"));
}

TEST_F(PoolImport, WhatIsNoAudioGivesNullAndCreatesNothing)
{
    const std::string filler(64, 'x');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "Picture.wav", "\x89PNG\r\n\x1a\n" + filler },
        { "Photo.mp3", "\xff\xd8\xff\xe0" + filler },
        { "Bitmap.wav", "BM" + filler },
        { "Page.mp3", "<HTML><body>" + filler },
        { "Feed.wav", "<?xml version=\"1.0\"?>" + filler },
        { "Link.mp3", "http://example.com/" + filler },
        { "Notes.txt", "Interview notes, second take, " + filler },
        { "Short.wav", "0123456789abcdef" },
        { "Song.M4P", std::string("\0\0\0\x20" "ftypM4P ", 12) + filler },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Source(c.name), std::ios::binary) << c.bytes;
        EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source(c.name))), nullptr);
    }
    WaitForTasks();
    EXPECT_TRUE(AudioFolder().empty());
    EXPECT_TRUE(pool.GetFiles().empty());
}

TEST_F(PoolImport, TmkTextBesideATitledWavGivesCuePoints)
{
    // INFO title and creation date: the recorder's marks file is read.
    auto info = [](bool withDate) {
        Bytes list { 'I', 'N', 'F', 'O' };
        const Bytes title = WavTest::Chunk("INAM", Bytes { 'S', 'h', 'o', 'w', 0, 0 });
        list.insert(list.end(), title.begin(), title.end());
        if (withDate) {
            const Bytes date = WavTest::Chunk("ICRD", Bytes { '2', '0', '2', '4', 0, 0 });
            list.insert(list.end(), date.begin(), date.end());
        }
        return WavTest::Chunk("LIST", list);
    };
    Bytes samples(44100 * 4, 0);
    for (bool withDate : { true, false }) {
        SCOPED_TRACE(withDate);
        const std::string name = withDate ? "Rec" : "Plain";
        Write(name + ".wav", WavTest::Riff({ WavTest::Chunk("fmt ", WavTest::FmtBody(1, 2, 44100, 16)), info(withDate),
                                 WavTest::Chunk("data", samples) }));
        std::ofstream(Source(name + ".tmk")) << "Intro [00:00.25]\r\nTalk [00:00.50]\r\n[nothing]\r\nLate [00:00.75]\r\n";
        AudioFile* file = pool.AddFile(wxString::FromUTF8(Source(name + ".wav")));
        ASSERT_NE(file, nullptr);
        const auto* cues = dynamic_cast<const CuePoints*>(file->GetCuePoints());
        if (!withDate) {
            EXPECT_EQ(cues, nullptr);
            continue;
        }
        ASSERT_NE(cues, nullptr);
        ASSERT_EQ(cues->GetCount(), 2u);
        EXPECT_EQ(cues->GetList()[0]->GetName(), UString("1"));
        EXPECT_EQ(cues->GetList()[0]->GetTime(), 250);
        EXPECT_EQ(cues->GetList()[1]->GetName(), UString("2"));
        EXPECT_EQ(cues->GetList()[1]->GetTime(), 500);
    }
}

TEST_F(PoolImport, StreamFromADeviceBackupIsConvertedInsideTheAudioFolder)
{
    // A WAV at 48 kHz stored at an offset inside a container file.
    const Bytes wav = MakeWavBytes(1, 2, 48000, 16, 4800, [](int ch, size_t i) { return ch ? -double(i) : double(i); });
    Bytes container(1000, 0xAB);
    container.insert(container.end(), wav.begin(), wav.end());
    container.insert(container.end(), 500, 0xCD);
    Write("Backup.bin", container);
    const wxString name = "..\\..\\Recordings\\..\\Show.wav";
    AudioFile* first = pool.AddFromStream(name, wxString::FromUTF8(Source("Backup.bin")), 1000, int64_t(wav.size()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(first), "Show^.wav");
    EXPECT_EQ(std::filesystem::path(first->GetName().c_str()).parent_path().string(), audio);
    WaitForTasks();
    const WavData data = ReadWav(first->GetName().c_str());
    EXPECT_EQ(data.rate, 44100);
    EXPECT_NEAR(double(data.Frames()), 4410.0, 80.0);

    // The same entry again: a stream has no time, so the earlier conversion is stale and made
    // again under its name; the dropped object takes only its own data with it.
    held.push_back(N::Ref<AudioFile>::Share(first));
    AudioFile* second = pool.AddFromStream(name, wxString::FromUTF8(Source("Backup.bin")), 1000, int64_t(wav.size()));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(pool.Contains(first));
    EXPECT_EQ(NameOf(second), "Show^.wav");
    WaitForTasks();
    held.clear();
    EXPECT_TRUE(ReadWav(second->GetName().c_str()).ok);
    EXPECT_EQ(AudioFolder(), std::vector<std::string> { "Show^.wav" });
}

TEST_F(PoolImport, SndFilesGiveTheirWholeSamples)
{
    auto snd = [](int32_t declared, size_t samples) {
        Bytes b(66, 0);
        b[0] = 1;
        for (int k = 0; k < 4; ++k) {
            b[26 + size_t(k)] = uint8_t(uint32_t(declared) >> (8 * k));
            b[30 + size_t(k)] = uint8_t(uint32_t(declared) >> (8 * k));
        }
        for (size_t i = 0; i < samples; ++i)
            WavTest::Put16(b, uint32_t(i));
        return b;
    };
    Write("Beep.snd", snd(1000, 1000));
    AudioFile* beep = DecodeAudioFile(wxString::FromUTF8(Source("Beep.snd")), wxString::FromUTF8(audio + "/Beep^.wav"), 44100,
        1, nullptr, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(ReadWav(beep->GetName().c_str()).Frames(), 1000u);
    EXPECT_EQ(ReadWav(beep->GetName().c_str()).ints.at(999), 999);
    beep->Release();
    // A header that claims more than there is gives what is there; one too short gives nothing.
    Write("Cut.snd", snd(5000, 10));
    AudioFile* cut = DecodeAudioFile(wxString::FromUTF8(Source("Cut.snd")), wxString::FromUTF8(audio + "/Cut^.wav"), 44100, 1,
        nullptr, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(ReadWav(cut->GetName().c_str()).Frames(), 10u);
    cut->Release();
    Write("Tiny.snd", Bytes(65, 1));
    EXPECT_EQ(DecodeAudioFile(wxString::FromUTF8(Source("Tiny.snd")), wxString::FromUTF8(audio + "/Tiny^.wav"), 44100, 1,
                  nullptr, 0, nullptr, 0, 0, nullptr),
        nullptr);
}

TEST_F(PoolImport, DecoderSlotsAreTriedInOrderAndEmptyOnesReportNothing)
{
    // A fake codec in the Ogg slot: it reads the source as 0.1 s of stereo.
    static int opened = 0;
    static int started = 0;
    struct Fake : AudioDecoder {
        bool Open(DecoderInfo& info) override
        {
            ++opened;
            info.frames = 4410;
            info.channels = 2;
            return true;
        }
        bool Start(AudioFile* first, AudioFile* second, uint64_t frames) override
        {
            ++started;
            return first && !second && frames == 4410;
        }
    };
    DecoderRegistry saved = GetDecoderRegistry();
    GetDecoderRegistry().ogg = [](const DecoderSource&) -> AudioDecoder* { return new Fake; };
    std::ofstream(Source("Voice.opus"), std::ios::binary) << std::string("OggS\0\2", 6) + std::string(100, '\0');
    AudioFile* file = pool.AddFile(wxString::FromUTF8(Source("Voice.opus")));
    GetDecoderRegistry() = saved;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(NameOf(file), "Voice^.wav");
    EXPECT_EQ(file->GetChannels(), 2);
    EXPECT_EQ(file->GetSampleWidth(), 2);
    // Without the codec the same file has no decoder.
    std::ofstream(Source("Other.opus"), std::ios::binary) << std::string("OggS\0\2", 6) + std::string(100, '\0');
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Other.opus"))), nullptr);
}

TEST(SourceKind, LeadingBytesGiveTheKind)
{
    const std::string pad(40, '\0');
    const struct {
        std::string bytes;
        const char* path;
        int kind;
        bool refused;
    } cases[] = {
        { "\xff\xfd\x90\x04" + pad, "a.mp2", 3, false }, // MPEG Layer II
        { "\xff\xfb\x90\x04" + pad, "a.mp3", 1, false }, // Layer 3
        { std::string("ID3\x03\0\0\0\0\x02\x01", 10) + pad, "a.mp3", 65, false },
        { std::string("ID3\x03\0\0\0\0\0\0", 10) + pad, "a.mp3", 1, false }, // a tag of size 0
        { std::string("\0\0\0\x18" "ftypM4A ", 12) + pad, "a.m4a", 129, false },
        { "fLaC" + pad, "a.flac", 513, false },
        { "OggS" + pad, "a.ogg", 257, false },
        { "\xff\xff\xff\xff" + pad, "a.raw", 1, false },
        { "\x89PNG" + pad, "a.wav", 1, true },
        { "<?xml" + pad, "a.wav", 1, true },
        { "0123456789abcdef", "a.wav", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SourceKind kind;
        ClassifySource(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.bytes.size(), c.path, false,
            nullptr, nullptr, kind);
        EXPECT_EQ(kind.kind, c.kind);
        EXPECT_EQ(kind.refused, c.refused);
    }
    // The ".snd" sound's duration from its header.
    std::string snd(66, '\0');
    snd[0] = 1;
    snd[26] = char(0x44);
    snd[27] = char(0xAC); // 44100 samples
    SourceKind kind;
    ClassifySource(reinterpret_cast<const uint8_t*>(snd.data()), snd.size(), snd.size(), "x.snd", false, nullptr, nullptr, kind);
    EXPECT_EQ(kind.durationMs, 1000);
}

TEST_F(PoolImport, SameSourceByLengthSerialOrOriginalPath)
{
    Write("Made.wav", MakeWavBytes(1, 1, 44100, 16, 44100, [](int, size_t) { return 0.0; }));
    N::Ref<AudioFile> file(new AudioFile(UString(Source("Made.wav").c_str()), 0, 1));
    const UString source(Source("Talk.mp3").c_str());
    // No metadata: any source of about its length.
    EXPECT_TRUE(AudioPool::IsSameSource(file.get(), 1050, 0, source));
    EXPECT_FALSE(AudioPool::IsSameSource(file.get(), 1051, 0, source));
    N::Ref<MetaData> meta(new MetaData);
    file->SetMetaData(meta.get());
    EXPECT_TRUE(AudioPool::IsSameSource(file.get(), 0, 0, source));
    const N::Property original(UString(dir.File("./Talk.mp3").c_str()));
    meta->SetValue(MetaDataNames::OriginalPath(), &original);
    EXPECT_TRUE(AudioPool::IsSameSource(file.get(), 0, 0, source));
    EXPECT_FALSE(AudioPool::IsSameSource(file.get(), 0, 0, UString(Source("Other.mp3").c_str())));
    EXPECT_TRUE(AudioPool::IsSameSource(file.get(), 0, 0, UString()));
    const N::Property serial(1234);
    meta->SetValue(MetaDataNames::VolumeSerial(), &serial);
    EXPECT_TRUE(AudioPool::IsSameSource(file.get(), 0, 1234, UString(Source("Other.mp3").c_str())));
    EXPECT_FALSE(AudioPool::IsSameSource(file.get(), 0, 99, source));
}

TEST_F(PoolImport, MatchSampleRateTakesAFileOfAnotherRateInAgain)
{
    Write("Slow.wav", MakeWavBytes(1, 1, 22050, 16, 2205, [](int, size_t) { return 5.0; }));
    Write("Fine.wav", MakeWavBytes(1, 1, 44100, 16, 4410, [](int, size_t) { return 5.0; }));
    N::Ref<AudioFile> fine(new AudioFile(UString(Source("Fine.wav").c_str()), 0, 1));
    EXPECT_EQ(pool.MatchSampleRate(fine.get()), nullptr);
    N::Ref<AudioFile> slow(new AudioFile(UString(Source("Slow.wav").c_str()), 0, 1));
    N::Ref<MetaData> transcript(new MetaData);
    slow->SetValue(GetTranscriptionPropertyName(), transcript.get());
    AudioFile* matched = pool.MatchSampleRate(slow.get());
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(NameOf(matched), "Slow^.wav");
    EXPECT_EQ(matched->GetLocalValue(GetTranscriptionPropertyName()), transcript.get());
}

TEST_F(PoolImport, AiffIsUsedWhereItLiesOnlyAtTheSessionRate)
{
    if (!Sox("-n -r 44100 -b 16 -c 2 " + Source("Here.aiff") + " synth 0.2 sine 300")
        || !Sox("-n -r 32000 -b 24 -c 1 " + Source("There.aiff") + " synth 0.2 sine 300"))
        GTEST_SKIP() << "sox is missing";
    AudioFile* here = pool.AddFile(wxString::FromUTF8(Source("Here.aiff")));
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(std::string(here->GetName().c_str()), Source("Here.aiff"));
    EXPECT_EQ(OriginalPath(here), UString(Source("Here.aiff").c_str()));
    AudioFile* there = pool.AddFile(wxString::FromUTF8(Source("There.aiff")));
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(NameOf(there), "There^.wav");
    WaitForTasks();
    const WavData data = ReadWav(there->GetName().c_str());
    EXPECT_EQ(data.rate, 44100);
    // An AIFF of 3 or more bytes per sample keeps 24 bits.
    EXPECT_EQ(data.bits, 24);
    EXPECT_NEAR(double(data.Frames()), 8820.0, 80.0);
}

namespace {

// A fake codec: what it reports when opened, and what it was asked to fill.
struct FakeCodec {
    static inline int opened = 0;
    static inline int started = 0;
    static inline DecoderInfo info;
    static inline AudioFile* second = nullptr;
    struct Decoder : AudioDecoder {
        bool Open(DecoderInfo& out) override
        {
            ++opened;
            out = info;
            return info.frames > 0;
        }
        bool Start(AudioFile*, AudioFile* two, uint64_t) override
        {
            ++started;
            second = two;
            return true;
        }
    };
    static AudioDecoder* Make(const DecoderSource&) { return new Decoder; }
    FakeCodec(const DecoderInfo& reported)
        : saved(GetDecoderRegistry())
    {
        opened = started = 0;
        info = reported;
        second = nullptr;
    }
    ~FakeCodec() { GetDecoderRegistry() = saved; }
    DecoderRegistry saved;
};

wxString g_videoPath;

} // namespace

TEST_F(PoolImport, TwoTrackMediaGivesTrackFilesAndMayBecomeTheVideo)
{
    DecoderInfo reported;
    reported.frames = 4410;
    reported.channels = 2;
    reported.tracks = 2;
    reported.hasVideo = true;
    FakeCodec codec(reported);
    GetDecoderRegistry().media = &FakeCodec::Make;
    GetPoolSessionHooks().IsOpeningDocument = [] { return true; };
    GetPoolSessionHooks().SetVideoPath = [](const wxString& path) { g_videoPath = path; };
    std::ofstream(Source("Interview.mov"), std::ios::binary) << std::string("\0\0\0\x14" "ftypqt  ", 12) + std::string(64, '\0');

    std::vector<AudioFile*> list;
    AudioFile* first = pool.AddFile(wxString::FromUTF8(Source("Interview.mov")), nullptr, &list);
    GetPoolSessionHooks() = PoolSessionHooks();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(NameOf(list[0]), "Interview-T1.wav");
    EXPECT_EQ(NameOf(list[1]), "Interview-T2.wav");
    EXPECT_EQ(FakeCodec::second, list[1]);
    EXPECT_TRUE(pool.Contains(list[0]));
    EXPECT_TRUE(pool.Contains(list[1]));
    EXPECT_EQ(g_videoPath, wxString::FromUTF8(Source("Interview.mov")));

    // Taken in again with a list: the track files are found.
    std::vector<AudioFile*> again;
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Interview.mov")), nullptr, &again), first);
    EXPECT_EQ(again, list);

    // Without a list, one file at the destination.
    std::ofstream(Source("Clip.mov"), std::ios::binary) << std::string("\0\0\0\x14" "ftypqt  ", 12) + std::string(64, '\0');
    AudioFile* single = pool.AddFile(wxString::FromUTF8(Source("Clip.mov")));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(NameOf(single), "Clip^.wav");
    EXPECT_EQ(FakeCodec::second, nullptr);
}

TEST_F(PoolImport, MpegLayer2WithoutFramesGoesOnToThePlatformDecoder)
{
    DecoderInfo none;
    FakeCodec codec(none);
    GetDecoderRegistry().mpegLayer2 = &FakeCodec::Make;
    // Layer II in a WAV's data chunk: the MPEG decoder reports nothing, our WAV decoder cannot
    // convert coded audio, and no other decoder is there.
    Write("Spot.wav", WavTest::SimpleWav(0x50, 2, 48000, 0, Bytes(4000, 0x55)));
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Spot.wav"))), nullptr);
    EXPECT_EQ(FakeCodec::opened, 1);
    // A 24-bit FLAC source gets a 3-byte output.
    DecoderInfo flac;
    flac.frames = 4410;
    flac.channels = 1;
    flac.is24Bit = true;
    FakeCodec::info = flac;
    GetDecoderRegistry().flac = &FakeCodec::Make;
    std::ofstream(Source("Deep.flac"), std::ios::binary) << "fLaC" + std::string(64, '\0');
    AudioFile* deep = pool.AddFile(wxString::FromUTF8(Source("Deep.flac")));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetSampleWidth(), 3);
    EXPECT_EQ(deep->GetChannels(), 1);
}

TEST_F(PoolImport, ConversionKeptOnDiskIsUsedWhileItIsNotOlderThanItsSource)
{
    Write("Old.wav", MakeWavBytes(1, 1, 22050, 16, 22050, [](int, size_t) { return 7.0; }));
    Touch(Source("Old.wav"), -100);
    // What an earlier run left in the audio folder: the session rate, the source's length.
    WavTest::WriteFile(audio + "/Old^.wav", MakeWavBytes(1, 1, 44100, 16, 44100, [](int, size_t) { return 9.0; }));
    AudioFile* kept = pool.AddFile(wxString::FromUTF8(Source("Old.wav")));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(NameOf(kept), "Old^.wav");
    EXPECT_TRUE(TaskManager::Get()->IsEmpty());
    EXPECT_EQ(OriginalPath(kept), UString(Source("Old.wav").c_str()));
    EXPECT_EQ(ReadWav(kept->GetName().c_str()).ints.at(0), 9);
    Reset();
    // A conversion that is not kept goes, and the source is converted anew.
    Touch(Source("Old.wav"), 100);
    WavTest::WriteFile(audio + "/Old^.wav", MakeWavBytes(1, 1, 44100, 16, 44100, [](int, size_t) { return 9.0; }));
    AudioFile* made = pool.AddFile(wxString::FromUTF8(Source("Old.wav")));
    ASSERT_NE(made, nullptr);
    WaitForTasks();
    EXPECT_EQ(ReadWav(made->GetName().c_str()).ints.at(100), 7);
}

TEST_F(PoolImport, CdAudioTracksAreRefused)
{
    Bytes cdda { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'C', 'D', 'D', 'A' };
    cdda.resize(44, 0);
    Write("Track01.cda", cdda);
    EXPECT_EQ(pool.AddFile(wxString::FromUTF8(Source("Track01.cda"))), nullptr);
    EXPECT_TRUE(AudioFolder().empty());
}

TEST_F(PoolImport, Default24BitKeepsTheWidthOfAConvertedWav)
{
    // The import follows the process-wide value, not a stored setting that differs from it (the
    // start-up and the preferences set the value from the setting).
    N::Element* defaults = N::Config::Get(true)->GetGroup("Audio", "Defaults");
    ASSERT_NE(defaults, nullptr);
    for (bool wide : { false, true }) {
        SCOPED_TRACE(wide);
        defaults->SetValue(UString("Default24bit"), N::GetBoolean(!wide));
        SetDefault24Bit(wide);
        const std::string name = wide ? "Wide.wav" : "Narrow.wav";
        Write(name, MakeWavBytes(1, 2, 96000, 24, 9600, [](int, size_t i) { return double(i); }));
        AudioFile* file = pool.AddFile(wxString::FromUTF8(Source(name)));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetSampleWidth(), wide ? 3 : 2);
    }
    defaults->SetValue(UString("Default24bit"), N::GetFalse());
    SetDefault24Bit(ReadStoredDefault24Bit());
    EXPECT_FALSE(IsDefault24Bit());
}

TEST_F(PoolImport, FloatSourcesAboveFullScaleAreLimitedNotWrapped)
{
    // Loud float samples alternating in sign every 2000 frames at the session rate: through the
    // rate converter (a file at 22050 Hz) and without one (a stream at the session rate).
    Write("Loud.wav", MakeWavBytes(3, 1, 22050, 32, 22050, [](int, size_t i) { return (i / 1000) % 2 ? -2.0 : 2.0; }));
    Write("Stream.wav", MakeWavBytes(3, 1, 44100, 32, 44100, [](int, size_t i) { return (i / 2000) % 2 ? -2.0 : 2.0; }));
    AudioFile* converted = pool.AddFile(wxString::FromUTF8(Source("Loud.wav")));
    AudioFile* streamed = pool.AddFile(
        "Loud stream.wav", nullptr, nullptr, std::make_unique<wxFFileInputStream>(wxString::FromUTF8(Source("Stream.wav"))));
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(streamed, nullptr);
    WaitForTasks();
    for (AudioFile* file : { converted, streamed }) {
        SCOPED_TRACE(NameOf(file));
        const WavData data = ReadWav(file->GetName().c_str());
        ASSERT_EQ(data.bits, 16);
        ASSERT_GT(data.Frames(), 40000u);
        // Well inside each half period the level has the sign of its half: the platform decoder
        // lowers its gain at the first sample beyond full scale (again where the rate converter
        // overshoots at the first edge) and keeps it, instead of wrapping.
        const int level = -data.ints[3000];
        EXPECT_GT(level, 20000);
        EXPECT_GE(data.ints[1000], level);
        for (size_t half = 1; half < 10; ++half) {
            const size_t middle = half * 2000 + 1000;
            EXPECT_NEAR(data.ints[middle], half % 2 ? -level : level, 1) << middle;
        }
    }
}

TEST_F(PoolImport, TakeInFromTheWorkerAndListOperationsOnTheUiThreadShareOneLock)
{
    const int count = 40;
    for (int i = 0; i < count; ++i)
        Write("In" + std::to_string(i) + ".wav", MakeWavBytes(1, 1, 44100, 16, 441, [](int, size_t) { return 1.0; }));
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
            pool.AddFile(wxString::FromUTF8(Source("In" + std::to_string(i) + ".wav")));
    });
    // Meanwhile the UI thread adds and looks up files of its own.
    for (int i = 0; i < count; ++i) {
        auto* own = new AudioFile(UString(Source("Own" + std::to_string(i) + ".wav").c_str()), 500, 1);
        pool.AppendFile(own);
        EXPECT_TRUE(pool.Contains(own));
        pool.FindFile(UString(Source("In0.wav").c_str()), false);
        std::lock_guard<std::recursive_mutex> lock(pool.GetLock());
        for (AudioFile* file : pool.GetFiles())
            ASSERT_NE(file, nullptr);
    }
    worker.join();
    EXPECT_EQ(pool.GetFiles().size(), size_t(2 * count));
}
