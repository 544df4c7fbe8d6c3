/*
 * Runs whole exports through AudioEngine and judges the files largely by what other programs
 * (soxi, ffprobe, ffmpeg, sox, flac) read from them. A test lays audio on tracks, calls Export,
 * ExportFiles or ExportTracks, which start a worker, and then Finish, which waits for it; the
 * results are looked at after that. The prompt hook makes an ExportDisplay for a run and leaves it
 * in g_display, which a test deletes before it starts another run. CreateSink is also tested by
 * itself, for the writer it picks by format tag.
 */
#include "Engine/Core/AudioEngine.h"

#include "EngineTestSupport.h"
#include "MixerTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Core/EncoderFile.h"
#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Codecs/Media/VideoEncoder.h"
#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFileSink.h"
#include "Effects/Dsp/Resampler.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Export/ExportRequest.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/ResourcePackage.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Data/Config.h"
#include "Session/Pool/AudioPool.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace MixerTest;

namespace {

// Caps the size of every file the process writes (a full disk, as a writer sees it), with the
// size signal ignored so a write past the cap fails instead of ending the process. The cap and
// the signal are restored by Lift or, at the latest, on leaving the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        // The signal is ignored before the cap is set, so there is no moment in which a write past
        // the cap could end the process.
        sigaction(SIGXFSZ, &ignore, &m_oldAction);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        // Lowers the soft limit and leaves rlim_max as it was. A process without privileges cannot
        // raise a hard limit again, so lowering that one too would make the cap permanent.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { Lift(); }
    // A copy would restore the limit from its own destructor and so end the cap while the first
    // object still counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void Lift()
    {
        // A test may call Lift early and the destructor calls it again; the second call must not
        // write the saved values over settings made in between.
        if (m_lifted)
            return;
        // The reverse of the constructor's order: the cap goes first, then the signal's old action
        // comes back. The other way round, a worker still writing past the cap would be hit by the
        // signal.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
        m_lifted = true;
    }

private:
    rlimit m_previous {};
    struct sigaction m_oldAction = {};
    bool m_lifted = false;
};

// The run's display: driven by the worker's reports, it records the messages and whether the run
// completed, and can stop the run at a chosen update.
class ExportDisplay : public ProgressHandler {
public:
    // The return value tells the run whether to go on. It is false for the one call whose count
    // equals stopAt: with stopAt 2 the first call returns true and the second false. The default
    // of -1 is not reached, because updates is already 1 at the first comparison.
    bool Update(int value, const wxString& message) override
    {
        ++updates;
        // Both conditions are needed: a full value that comes with a text is still a message of
        // the run, not its end. Tests of failed and cancelled runs rely on completed staying
        // false.
        if (value >= 1000 && message.empty())
            completed = true;
        if (!message.empty())
            messages.push_back(message.utf8_string());
        return updates != stopAt;
    }
    // Counted instead of flagged, so that a test expecting 1 also notices a second call.
    void Finish() override { ++finished; }
    bool IsDrivenByReports() const override { return true; }

    int updates = 0;
    int stopAt = -1;
    int finished = 0;
    bool completed = false;
    std::vector<std::string> messages;
};

// Written by the hook that SetUp installs and owned by the tests. The hook overwrites the pointer
// without deleting the old display, so a test with several runs deletes it in between; TearDown
// takes care of the last one. It also stays null when no run was started.
ExportDisplay* g_display = nullptr;
std::string g_finalMessage;
// Copied into the display when the hook makes it, so a test sets it before it starts the export.
int g_stopAt = -1;

// The output of a command.
std::string Shell(const std::string& command)
{
    // The exit status is dropped. If the pipe cannot be opened or the tool is not installed, the
    // result is an empty string (or the shell's message, if the command redirects stderr), which
    // then fails the comparison in the test.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Reads until fread gives 0, so output longer than the buffer, such as ffmpeg's running
        // loudness values, is collected whole.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::string Soxi(const std::string& option, const std::string& path)
{
    // The path stands in single quotes, which copes with spaces but not with a path that holds a
    // single quote itself. Errors are discarded, so an unreadable file gives an empty string. The
    // line end is cut off below so that callers can compare with plain numbers.
    std::string out = Shell("soxi " + option + " '" + path + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string Probe(const std::string& entries, const std::string& path)
{
    // The writer options leave out section headers and keys, so just the values remain, one per
    // line. Asking for "stream=sample_rate,channels" of a stereo file at 44.1 kHz gives "44100\n2"
    // once the last line end is gone.
    std::string out
        = Shell("ffprobe -v error -show_entries " + entries + " -of default=nw=1:nk=1 '" + path + "'");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The chunk ids of a RIFF file in order.
std::vector<std::string> Chunks(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<std::string> ids;
    // The chunks start after the 12 bytes of "RIFF", the file size and "WAVE".
    size_t at = 12;
    // Stops when fewer than 8 bytes are left, too few for another id and size. A file that is
    // empty or shorter than its header gives an empty list.
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        ids.push_back(bytes.substr(at, 4));
        // Chunks are padded to even lengths and the pad byte is not part of the stored size. A
        // chunk of size 5 takes 8 + 5 + 1 = 14 bytes; without the last term the next id would be
        // read one byte early.
        at += 8 + size + (size & 1);
    }
    return ids;
}

bool Has(const std::vector<std::string>& ids, const char* id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The flags go into the extraSize field, which carries the export options here. In the first
// test's table, for example, 0x1000 goes with "bext" and "cart" chunks and 0x800 with a "scot"
// chunk.
WaveFormat Format(uint16_t tag, int channels, uint32_t rate, uint16_t bits, uint16_t flags)
{
    WaveFormat format;
    format.SetFormatTag(tag);
    format.SetChannels(uint16_t(channels));
    format.SetSampleRate(rate);
    format.SetBitsPerSample(bits);
    format.extraSize = flags;
    return format;
}

// Gives a test an engine on the scripted stream, an empty marker list and an audio folder of its
// own for the pool. The pool, the markers, the hooks and the stream factory outlive a test, so
// whatever SetUp changes in them TearDown puts back.
class ExportTest : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        // Set before the engine is made further down, so that any stream the engine asks for is a
        // TestAudioStream and no sound hardware is needed.
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        RunAudioAlways() = false;
        g_stopAt = -1;
        g_display = nullptr;
        // The lambda captures nothing and passes its results through the globals. It also keeps
        // the text for the end of the run, which tests of the completion link read from
        // g_finalMessage.
        GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) {
            g_finalMessage = finalMessage.utf8_string();
            g_display = new ExportDisplay;
            g_display->stopAt = g_stopAt;
        };
        // Read before the path is replaced two steps below; TearDown needs it to give the pool its
        // folder back.
        m_oldFolder = AudioPool::Get()->GetFolder();
        std::filesystem::create_directories(dir.File("Audio"));
        AudioPool::Get()->SetAudioPath(wxString::FromUTF8(dir.File("Audio")), false, false);
        Markers::Get()->Clear();
        engine = std::make_unique<AudioEngine>();
    }
    void TearDown() override
    {
        // The engine is missing if SetUp stopped before making it. Otherwise the worker has to end
        // first: it still reports to the display and reads the tracks, which are taken down
        // afterwards.
        if (engine)
            engine->WaitForExport();
        engine.reset();
        delete g_display;
        g_display = nullptr;
        GetPromptHooks() = PromptHooks();
        Markers::Get()->Clear();
        AudioPool::Get()->SetAudioPath(m_oldFolder, false, false);
        AudioEngine::SetStreamFactory(nullptr);
        MixerFixture::TearDown();
    }

    // A stereo (or mono) track over a file of a constant value.
    void ConstantTrack(const char* name, uint64_t frames, int16_t value, uint32_t channels = 2)
    {
        // The region starts at 0 on a new track, so the order of the calls gives the track numbers
        // that ExportTracks is asked for: the first track is 0, the second 1.
        AddRegion(AddTrack(), Constant(name, frames, value, channels), 0);
    }

    // Waits for the run and collects its log records.
    void Finish()
    {
        // Order matters. Once the worker has ended, wxLog hands over the records it buffered for
        // other threads, and then the dispatcher's queue is worked off. A LogCapture that is
        // checked before this may lack the worker's messages.
        engine->WaitForExport();
        wxLog::FlushActive();
        Dispatcher::Get()->ProcessQueue(0);
    }

    std::string Out(const char* name) const { return dir.File(name); }
    static wxString Wx(const std::string& path) { return wxString::FromUTF8(path); }

    std::unique_ptr<AudioEngine> engine;
    wxString m_oldFolder;
};

} // namespace

TEST_F(ExportTest, WaveAndAiffFilesAsOtherToolsReadThem)
{
    // 88200 frames are two seconds at 44.1 kHz, enough for the case that starts at 500 ms and
    // lasts 1000 ms.
    ConstantTrack("in.wav", 88200, 8000);
    Markers::Get()->Add(500, -1, "Half", false);
    struct Case {
        const char* name;
        bool options;
        WaveFormat format;
        int startMs;
        const char* type;
        int rate;
        int channels;
        int bits;
        uint64_t samples;
        bool cue, bext, cart, scot;
    };
    // Every case exports 1000 ms, so the expected sample count equals the rate. The marker at 500
    // ms gives a "cue " chunk when the export starts at 0, but none for late.wav, which starts
    // right on it. Some requests are not met literally: 20 bits become 16, and the AIFF asked for
    // at 24 bits is written with 16.
    const Case cases[] = {
        { "plain.wav", false, {}, 0, "wav", 44100, 2, 16, 44100, true, false, false, false },
        { "mono.wav", true, Format(1, 1, 44100, 16, 0), 0, "wav", 44100, 1, 16, 44100, true, false, false,
            false },
        { "deep.wav", true, Format(1, 2, 44100, 24, 0x200), 0, "wav", 44100, 2, 24, 44100, true, false, false,
            false },
        { "odd.wav", true, Format(1, 2, 44100, 20, 0), 0, "wav", 44100, 2, 16, 44100, true, false, false,
            false },
        { "bwf.wav", true, Format(1, 2, 44100, 16, 0x1000), 0, "wav", 44100, 2, 16, 44100, true, true, true,
            false },
        { "scot.wav", true, Format(1, 2, 44100, 16, 0x800), 0, "wav", 44100, 2, 16, 44100, true, false, false,
            true },
        { "late.wav", true, Format(1, 2, 44100, 16, 0), 500, "wav", 44100, 2, 16, 44100, false, false, false,
            false },
        { "48k.wav", true, Format(1, 2, 48000, 16, 0x1000), 0, "wav", 48000, 2, 16, 48000, true, true, true,
            false },
        { "24at48k.wav", true, Format(1, 2, 48000, 24, 0x200), 0, "wav", 48000, 2, 24, 48000, true, false,
            false, false },
        { "file.aif", true, Format(0xA1FF, 2, 44100, 24, 0x200), 0, "aiff", 44100, 2, 16, 44100, false, false,
            false, false },
        { "48k.aif", true, Format(0xA1FF, 1, 48000, 16, 0), 0, "aiff", 48000, 1, 16, 48000, false, false,
            false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Export takes a pointer to a format it may change, so it gets a copy and the table stays
        // as it is. The first case passes null and shows what the engine chooses by itself: 44.1
        // kHz, stereo, 16 bits.
        WaveFormat format = c.format;
        ASSERT_TRUE(engine->Export(Wx(Out(c.name)), c.startMs, 1000, c.options ? &format : nullptr, 0));
        Finish();
        ASSERT_TRUE(g_display);
        EXPECT_TRUE(g_display->completed);
        EXPECT_EQ(g_display->messages.front(), std::string("Writing: ") + c.name);
        delete g_display;
        g_display = nullptr;

        const std::string path = Out(c.name);
        EXPECT_EQ(Soxi("-t", path), c.type);
        EXPECT_EQ(Soxi("-r", path), std::to_string(c.rate));
        EXPECT_EQ(Soxi("-c", path), std::to_string(c.channels));
        EXPECT_EQ(Soxi("-b", path), std::to_string(c.bits));
        EXPECT_EQ(Soxi("-s", path), std::to_string(c.samples));
        // A second reader besides soxi, so that a header only one of the two tools accepts does
        // not pass.
        EXPECT_EQ(Probe("stream=sample_rate,channels", path),
            std::to_string(c.rate) + "\n" + std::to_string(c.channels));
        // Chunks reads little-endian sizes from a RIFF layout, which an AIFF file does not have.
        if (std::string(c.type) == "wav") {
            const std::vector<std::string> ids = Chunks(path);
            EXPECT_EQ(Has(ids, "cue "), c.cue);
            EXPECT_EQ(Has(ids, "bext"), c.bext);
            EXPECT_EQ(Has(ids, "cart"), c.cart);
            EXPECT_EQ(Has(ids, "scot"), c.scot);
        }
    }

    // The samples: the constant, big-endian in the AIFF file.
    const std::string aiff = ReadFile(Out("file.aif"));
    // The samples start at byte 54: 12 for the FORM header, 26 for the COMM chunk and 16 for the
    // head of the SSND chunk. A stereo frame of 16 bits has 4 bytes, so frame 22050, the middle of
    // the second, is at 54 + 88200 = 88254. The size is asserted first because the next lines read
    // there through a raw pointer.
    ASSERT_GT(aiff.size(), 54u + 4 * 22050 + 2);
    const auto* sample = reinterpret_cast<const uint8_t*>(aiff.data()) + 54 + 4 * 22050;
    EXPECT_NEAR(int16_t(sample[0] << 8 | sample[1]), 8000, 2);
    AudioFile deep(UString(Out("deep.wav").c_str()), 0, 2);
    int16_t frame[2] = {};
    // Reads one frame from position 22050 of the 24-bit file into 16-bit values, so the same 8000
    // is expected as in the AIFF file. A wrong shift between the two widths would miss it by a
    // wide margin.
    ASSERT_EQ(deep.Read(frame, 1, 22050), 1u);
    EXPECT_NEAR(frame[0], 8000, 2);
}

TEST_F(ExportTest, LoudnessTargetReachedAndStoredInTheBroadcastChunk)
{
    const std::string source = dir.File("tone.wav");
    // The peak of 0.1 lies 20 dB below full scale, so the file cannot reach the target of -16
    // without a change of level. The assertion stops the test if sox is missing or fails.
    ASSERT_EQ(
        std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + source + "' synth 12 sine 440 vol 0.1").c_str()), 0);
    files.push_back(new AudioFile(UString(source.c_str()), 0, 2));
    AddRegion(AddTrack(), files.back(), 0);
    // A file of the pool's own name is never touched by the pre-pass.
    const std::string kept = dir.File("Audio/PreNorm.wav");
    WriteFile(kept, "not audio");

    WaveFormat format = Format(1, 2, 44100, 16, 0x1000);
    ASSERT_TRUE(engine->Export(Wx(Out("loud.wav")), 0, 12000, &format, -16.0));
    Finish();
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    // Asserted, not just expected, because the two messages are indexed next. Their order shows
    // that the analysis runs before the file is written.
    ASSERT_GE(g_display->messages.size(), 2u);
    EXPECT_EQ(g_display->messages[0], "Analyzing: loud.wav");
    EXPECT_EQ(g_display->messages[1], "Writing: loud.wav");

    // ffmpeg prints its measurement on stderr, hence the redirection; the null output decodes the
    // file without writing one.
    const std::string report
        = Shell("ffmpeg -nostats -hide_banner -i '" + Out("loud.wav") + "' -af ebur128 -f null - 2>&1");
    // The summary after the running values.
    const std::string summary = report.substr(std::min(report.rfind("Summary:"), report.size()));
    std::smatch found;
    // Takes the integrated loudness from the summary: a line with "I: -16.0 LUFS" gives "-16.0" as
    // the first group.
    ASSERT_TRUE(std::regex_search(summary, found, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << report;
    EXPECT_NEAR(std::stod(found[1]), -16.0, 0.5);

    AudioFile written(UString(Out("loud.wav").c_str()), 0, 2);
    ASSERT_TRUE(written.GetMetaData());
    // The value stored in the file has to agree with the target as closely as the level ffmpeg
    // measured, so a reader of the metadata is told what the audio really has.
    EXPECT_NEAR(N::Property::ToDouble(written.GetMetaData()->GetValue(UString("Loudness"))), -16.0, 0.5);

    EXPECT_EQ(ReadFile(kept), "not audio");
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("Audio")))
        EXPECT_EQ(entry.path().filename(), "PreNorm.wav") << "the pre-pass file is deleted";
}

TEST_F(ExportTest, NprOneReachesItsTargetOnAFreshInstall)
{
    if (Shell("command -v ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg not installed";
    // A fresh user data folder: only the machine-wide settings the program ships are there.
    TempDir home;
    // The variable has to change before the configuration and the formats are dropped below,
    // because both are then built again from the new folder. Without the drop, Get could return
    // formats that were loaded for an earlier test.
    ScopedEnv dataHome("XDG_DATA_HOME", home.Path().c_str());
    N::Config::ReleaseAll();
    ExportFormats::Destroy();
    ExportFormats* formats = ExportFormats::Get();
    const int aac = formats->FindFormat(UString("AAC"));
    UStringArray labels;
    int32_t selected = 0;
    ASSERT_TRUE(formats->GetPresets(aac, labels, selected));
    const int npr = labels.Index(UString("NPR One"));
    // A label that is not in the list gives a negative index, which must not be used to look up a
    // preset.
    ASSERT_GE(npr, 0);
    const double target = formats->GetNormalization(aac, npr);
    EXPECT_EQ(target, -20.0);
    WaveFormat* format = nullptr;
    // The format comes from the formats object, so the export is finished before that object is
    // destroyed at the end of the test.
    ASSERT_TRUE(formats->GetWaveFormat(aac, npr, &format));

    const std::string source = dir.File("talk.wav");
    ASSERT_EQ(
        std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + source + "' synth 12 sine 440 vol 0.1").c_str()), 0);
    files.push_back(new AudioFile(UString(source.c_str()), 0, 2));
    AddRegion(AddTrack(), files.back(), 0);
    ASSERT_TRUE(engine->Export(Wx(Out("npr.mp4")), 0, 12000, format, target));
    Finish();
    const std::string report
        = Shell("ffmpeg -nostats -hide_banner -i '" + Out("npr.mp4") + "' -af ebur128 -f null - 2>&1");
    // If there is no "Summary:", rfind gives npos, and std::min turns that into the length of the
    // text. substr then returns an empty string instead of throwing, and the failing search prints
    // the report.
    const std::string summary = report.substr(std::min(report.rfind("Summary:"), report.size()));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(summary, found, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << report;
    EXPECT_NEAR(std::stod(found[1]), -20.0, 0.5);
    // Drops what was loaded from the temporary folder, so that the next test that asks for formats
    // or settings does not get those of this one.
    ExportFormats::Destroy();
    N::Config::ReleaseAll();
}

TEST_F(ExportTest, APathThatCannotBeFreedIsSkippedAndTheRunCompletes)
{
    ConstantTrack("in.wav", 132300, 4000);
    // A folder that holds a file cannot be deleted to make room for the export.
    std::filesystem::create_directories(Out("second.wav"));
    WriteFile(Out("second.wav/inside"), "x");
    wxArrayString names;
    names.Add(Wx(Out("first.wav")));
    names.Add(Wx(Out("second.wav")));
    names.Add(Wx(Out("third.wav")));
    LogCapture log;
    // The three files are the first, second and third second of the 132300 frames (3 * 44100). The
    // names, starts and lengths belong together by index, so the skipped second entry must not
    // shift the third one's start.
    ASSERT_TRUE(engine->ExportFiles(
        nullptr, names, { 0, 1000, 2000 }, { 1000, 1000, 1000 }, { nullptr, nullptr, nullptr }, nullptr, 0));
    Finish();
    EXPECT_EQ(Soxi("-s", Out("first.wav")), "44100");
    EXPECT_EQ(Soxi("-s", Out("third.wav")), "44100");
    EXPECT_TRUE(std::filesystem::is_directory(Out("second.wav")));
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    // The display is told of the files that are written; the skipped one gets no message of its
    // own, and the run still counts as complete.
    EXPECT_EQ(g_display->messages, (std::vector<std::string> { "Writing: first.wav", "Writing: third.wav" }));
    // One record for the one folder in the way: the skip itself adds no second error.
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u) << "the pool's own message";
    // Only the first file is linked.
    EXPECT_NE(g_finalMessage.find("first.wav</a>"), std::string::npos) << g_finalMessage;
}

TEST_F(ExportTest, AFailedWriteEndsTheRunAndKeepsWhatWasWritten)
{
    ConstantTrack("in.wav", 132300, 4000);
    WaveFormat flac = Format(0xF1AC, 2, 44100, 16, 0);
    wxArrayString names;
    names.Add(Wx(Out("one.flac")));
    // The folder "missing" does not exist, so the writer cannot open its file. Unlike a path that
    // cannot be freed beforehand, this ends the run: the first file stays complete and the third
    // is not begun.
    names.Add(Wx(Out("missing/two.flac")));
    names.Add(Wx(Out("three.flac")));
    LogCapture log;
    ASSERT_TRUE(engine->ExportFiles(nullptr, names, { 0, 0, 0 }, { 1000, 1000, 1000 }, {}, &flac, 0));
    Finish();
    EXPECT_EQ(Probe("stream=codec_name", Out("one.flac")), "flac");
    // The time base of the FLAC stream is one sample, so 1000 ms at 44.1 kHz give a duration of
    // 44100.
    EXPECT_EQ(Probe("stream=duration_ts", Out("one.flac")), "44100");
    EXPECT_FALSE(Exists(Out("three.flac")));
    ASSERT_TRUE(g_display);
    EXPECT_FALSE(g_display->completed);
    EXPECT_EQ(g_display->finished, 1);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to write \"" + Out("missing/two.flac") + "\"."));
}

TEST_F(ExportTest, AFullDiskNeverEndsWithDone)
{
    ConstantTrack("in.wav", 44100 * 40, 4000);
    // The process may write files of at most 2 MiB: the mapped pass runs out of room.
    FileSizeLimit full(2 << 20);
    LogCapture log;
    // 30 seconds of 16-bit stereo need 30 * 44100 * 4 = 5292000 bytes, and the cap is 2097152, so
    // the writing stops after roughly 12 seconds of audio.
    ASSERT_TRUE(engine->Export(Wx(Out("full.wav")), 0, 30000, nullptr, 0));
    Finish();
    ASSERT_TRUE(g_display);
    EXPECT_FALSE(g_display->completed);
    delete g_display;
    g_display = nullptr;
    bool warned = false;
    // Other warnings may be logged as well, so one that contains the text is enough.
    for (const std::string& text : log.Texts(wxLOG_Warning))
        warned = warned || text.find("samples not written to file. Out of disk space?") != std::string::npos;
    EXPECT_TRUE(warned);

    // The track files of the one-file-per-track export, which the mixer writes.
    wxArrayString names;
    names.Add(Wx(Out("track.wav")));
    // This path reports differently: the failure is expected as an error that names the file,
    // where the single export above gave a warning about lost samples. In both cases completed has
    // to stay false.
    ASSERT_TRUE(engine->ExportTracks({ 0 }, names, 0, 30000, nullptr, 0));
    Finish();
    full.Lift();
    ASSERT_TRUE(g_display);
    EXPECT_FALSE(g_display->completed);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to write \"" + Out("track.wav") + "\"."));
}

TEST_F(ExportTest, OneFilePerTrackWithTheTracksOwnChannels)
{
    ConstantTrack("mono.wav", 88200, 3000, 1);
    ConstantTrack("stereo.wav", 88200, 5000, 2);
    wxArrayString names;
    names.Add(Wx(Out("track1.wav")));
    names.Add(Wx(Out("track2.wav")));
    WaveFormat format = Format(1, 2, 44100, 16, 0);
    // The request says two channels, but each file gets those of its track. 1500 ms at 44.1 kHz
    // are 66150 samples.
    ASSERT_TRUE(engine->ExportTracks({ 0, 1 }, names, 0, 1500, &format, 0));
    Finish();
    // The caller's format is passed by pointer and serves for all tracks, so it must not come back
    // with the channel count of the mono one.
    EXPECT_EQ(format.channels, 2) << "the options' channels are put back";
    EXPECT_EQ(Soxi("-c", Out("track1.wav")), "1");
    EXPECT_EQ(Soxi("-c", Out("track2.wav")), "2");
    EXPECT_EQ(Soxi("-s", Out("track1.wav")), "66150");
    EXPECT_EQ(Soxi("-s", Out("track2.wav")), "66150");
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    EXPECT_EQ(g_display->messages.front(), "Writing: Multiple files");
    EXPECT_NE(g_finalMessage.find(">Multiple Files</a>"), std::string::npos) << g_finalMessage;
}

TEST_F(ExportTest, CancellingThePrePassWritesNothing)
{
    ConstantTrack("in.wav", 44100 * 6, 4000);
    // The display refuses at its second update. With a loudness target the run starts with the
    // analysis, and six seconds of audio keep it there long enough to be stopped before the real
    // file is opened.
    g_stopAt = 2;
    ASSERT_TRUE(engine->Export(Wx(Out("cancelled.wav")), 0, 6000, nullptr, -23.0));
    Finish();
    EXPECT_FALSE(Exists(Out("cancelled.wav")));
    ASSERT_TRUE(g_display);
    EXPECT_FALSE(g_display->completed);
    EXPECT_EQ(g_display->finished, 1);
    // The folder was made empty by SetUp, so any entry is a temporary file that the cancelled pass
    // did not delete.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("Audio")))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(ExportTest, RequestsThatStartNothingAndEmptyEntries)
{
    ConstantTrack("in.wav", 44100, 4000);
    // No names, names without start times and a path that cannot be freed are all refused at once
    // with false. No worker is started for them, so there is nothing to wait for.
    EXPECT_FALSE(engine->ExportFiles(nullptr, wxArrayString(), {}, {}, {}, nullptr, 0));
    wxArrayString names;
    names.Add(Wx(Out("a.wav")));
    EXPECT_FALSE(engine->ExportFiles(nullptr, names, {}, {}, {}, nullptr, 0)) << "no start time";
    std::filesystem::create_directories(Out("locked.wav"));
    WriteFile(Out("locked.wav/inside"), "x");
    {
        LogCapture log;
        EXPECT_FALSE(engine->Export(Wx(Out("locked.wav")), 0, 1000, nullptr, 0));
    }
    EXPECT_FALSE(g_display) << "nothing started";

    // An entry of no length writes no file; the run goes on.
    names.Add(Wx(Out("b.wav")));
    // The first entry lasts 0 ms and is passed over without failing the run; the second lasts 500
    // ms, which makes 22050 samples.
    ASSERT_TRUE(engine->ExportFiles(nullptr, names, { 0, 0 }, { 0, 500 }, {}, nullptr, 0));
    Finish();
    EXPECT_FALSE(Exists(Out("a.wav")));
    EXPECT_EQ(Soxi("-s", Out("b.wav")), "22050");
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
}

TEST_F(ExportTest, TheCompletionMessageIsSafeHtml)
{
    ConstantTrack("in.wav", 44100, 4000);
    // A name with the characters that matter in HTML text and in a quoted attribute. It also holds
    // a single quote, so the test asks Exists and not Soxi, whose command puts the path in single
    // quotes.
    const std::string path = Out("a & \"b\" <c>'s.wav");
    ASSERT_TRUE(engine->Export(Wx(path), 0, 100, nullptr, 0));
    Finish();
    EXPECT_TRUE(Exists(path));
    // rfind with position 0 can match at the very start only, so this checks that the message
    // begins with the text.
    EXPECT_EQ(g_finalMessage.rfind("Done.  <a href=\"file://", 0), 0u) << g_finalMessage;
    EXPECT_NE(g_finalMessage.find(">a &amp; &quot;b&quot; &lt;c&gt;&#39;s.wav</a>"), std::string::npos)
        << g_finalMessage;
    const std::string href = g_finalMessage.substr(0, g_finalMessage.find("\">"));
    EXPECT_EQ(href.find_first_of("<> &", href.find("file://")), std::string::npos) << href;
    EXPECT_NE(href.find("%26"), std::string::npos) << href;
}

TEST_F(ExportTest, TheMarkersOfTheFilesBecomeTheirItems)
{
    ConstantTrack("in.wav", 88200, 4000);
    Marker* chapter = Markers::Get()->Add(1000, -1, "Second part", true);
    WaveFormat opus = Format(0x704F, 2, 48000, 16, 0);
    opus.SetBitRate(64000);
    wxArrayString names;
    names.Add(Wx(Out("part1.opus")));
    names.Add(Wx(Out("part2.opus")));
    // The items go with the files by index. The first is a pointer with every bit set, a mark and
    // not an element that could be read, and its file is expected to have no track tag. The second
    // is the chapter marker at 1000 ms, where the second file starts.
    ASSERT_TRUE(engine->ExportFiles(nullptr, names, { 0, 1000 }, { 1000, 1000 },
        { reinterpret_cast<N::Element*>(~uintptr_t(0)), chapter }, &opus, 0));
    Finish();
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    EXPECT_EQ(Probe("stream=codec_name", Out("part1.opus")), "opus");
    // The second file's item is its metadata: its "Track" is the file's number.
    const std::string tags
        = Shell("ffprobe -v error -show_entries stream_tags:format_tags '" + Out("part2.opus") + "'");
    EXPECT_NE(tags.find("TAG:track=2\n"), std::string::npos) << tags;
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream_tags:format_tags '" + Out("part1.opus") + "'")
                  .find("TAG:track"),
        std::string::npos);
}

TEST(CreateSink, WritersByTag)
{
    TempDir dir;
    // This test does not use the fixture, so it sets the rate itself. The cases count on it: a PCM
    // file at 44.1 kHz gets a plain file writer, one at 48 kHz a resampler in front of it.
    Session::GetCurrent()->SetSampleRate(44100);
    N::Ref<MetaData> session(new MetaData);
    const N::Property title { UString("Programme") };
    session->SetValue(UString("Title"), &title);
    // Static, so that the lambda below can read it without a capture. The reference in session
    // keeps the object alive while the hook hands out the bare pointer.
    static N::Element* s_session;
    s_session = session.get();
    // Kept so that the end of the test can give later tests their hook back.
    auto previous = GetCodecHooks().GetSessionMetaData;
    GetCodecHooks().GetSessionMetaData = [] { return s_session; };

    struct Case {
        const char* name;
        WaveFormat format;
        const char* kind;
        int width;
        bool metaData;
    };
    const Case cases[] = {
        { "a.opus", Format(0x704F, 2, 48000, 16, 0), "ogg", 0, false },
        { "a.flac", Format(0xF1AC, 2, 44100, 16, 0), "flac", 0, false },
        { "plain.wav", Format(1, 2, 44100, 16, 0), "file", 2, false },
        { "bwf.wav", Format(1, 2, 44100, 16, 0x1000), "file", 2, true },
        { "twenty.wav", Format(1, 2, 44100, 20, 0), "file", 2, false },
        { "deep.wav", Format(1, 2, 44100, 24, 0), "file", 3, false },
        { "48k.wav", Format(1, 2, 48000, 16, 0), "resampler", 2, false },
        { "a.aif", Format(0xA1FF, 2, 44100, 16, 0), "file", 2, false },
        { "48k.aif", Format(0xA1FF, 2, 48000, 16, 0), "resampler", 2, false },
        { "a.mp2", Format(0x50, 2, 44100, 16, 0), "mpeg", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFormat format = c.format;
        // These two tags stand for compressed formats, whose writers get a bit rate; the other
        // formats in the table go without one.
        if (format.formatTag == 0x50 || format.formatTag == 0x704F)
            format.SetBitRate(128000);
        uint64_t frames = 4410;
        std::unique_ptr<AudioSink> sink(
            AudioEngine::CreateSink(wxString::FromUTF8(dir.File(c.name)), 0, frames, &format, nullptr));
        ASSERT_TRUE(sink);
        // The order of the casts decides if a writer fits more than one of the types: the first
        // match gives the name. The general EncoderFile is therefore asked last.
        const std::string kind = dynamic_cast<OggFile*>(sink.get()) ? "ogg"
            : dynamic_cast<FLACFile*>(sink.get())                   ? "flac"
            : dynamic_cast<AudioFileSink*>(sink.get())              ? "file"
            : dynamic_cast<Resampler*>(sink.get())                  ? "resampler"
            : dynamic_cast<EncoderFile*>(sink.get())                ? "mpeg"
                                                                    : "other";
        EXPECT_EQ(kind, c.kind);
        // Stays null for the compressed formats, whose width in the table is 0 and is not checked.
        AudioFile* file = nullptr;
        if (auto* fileSink = dynamic_cast<AudioFileSink*>(sink.get()))
            file = fileSink->GetFile();
        // The resampler passes its output on to a target, so the file to look at is that one.
        if (auto* resampler = dynamic_cast<Resampler*>(sink.get())) {
            file = resampler->GetTarget();
            EXPECT_EQ(resampler->GetOutputRate(), 48000);
        }
        if (file) {
            // The width is in bytes: 24 bits give 3, while 20 bits give 2, as in the exported file
            // of the first test.
            EXPECT_EQ(file->GetSampleWidth(), c.width);
            // Compares addresses: the writer must hold the session's own metadata object, and that
            // only in the case with the 0x1000 option.
            EXPECT_EQ(file->GetMetaData() == session.get(), c.metaData);
        }
        // CreateSink takes the count by reference and may change it, as the video case below
        // shows. For audio formats it has to come back as it was.
        EXPECT_EQ(frames, 4410u);
        sink->Finish();
    }

    // AAC and ALAC go to the platform coder, and so does a video export whose session has no
    // video (after the video writer's text and error); a tag it does not know gives no writer.
    const struct {
        WaveFormat format;
        const char* codec; // null: no writer
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
    } platform[] = {
        { Format(0x6C61, 2, 44100, 16, 0), "alac", {}, {} },
        { Format(0xAAC0, 2, 44100, 16, 0), "aac", {}, {} },
        { Format(0xAAC0, 2, 44100, 16, 0x80), "aac", { "The session has no video file" },
            { "Could not locate a suitable video encoder." } },
        { Format(0x1234, 2, 44100, 16, 0), nullptr, { "Unknown format tag: 1234" },
            { "Could not locate a suitable audio encoder." } },
    };
    // Clears the path, so that the case with the 0x80 option really finds no video and falls back
    // to plain AAC, after one warning and one error.
    Session::GetCurrent()->SetVideoPath(UString());
    for (const auto& p : platform) {
        SCOPED_TRACE(p.codec ? p.codec : "none");
        LogCapture log;
        WaveFormat format = p.format;
        format.SetBitRate(128000);
        uint64_t frames = 4410;
        std::unique_ptr<AudioSink> sink(
            AudioEngine::CreateSink(wxString::FromUTF8(dir.File("x.m4a")), 0, frames, &format, nullptr));
        EXPECT_EQ(log.Texts(wxLOG_Warning), p.warnings);
        EXPECT_EQ(log.Texts(wxLOG_Error), p.errors);
        for (const auto& entry : log.entries)
            EXPECT_EQ(entry.function, "CreateSink");
        // For the unknown tag both sides are false. The loop then goes on, as there is no writer
        // to feed.
        ASSERT_EQ(sink != nullptr, p.codec != nullptr);
        if (!sink)
            continue;
        EXPECT_TRUE(dynamic_cast<CoreAudioFile*>(sink.get()));
        EXPECT_EQ(frames, 4410u);
        // 4410 stereo frames are 8820 values.
        std::vector<int16_t> block(2 * 4410, 100);
        EXPECT_EQ(sink->WriteNative(block.data(), 4410, 0), 4410u);
        sink->Finish();
        // The writer is destroyed before ffprobe opens the file, so nothing can be left in its
        // buffers.
        sink.reset();
        EXPECT_EQ(Probe("stream=codec_name", dir.File("x.m4a")), p.codec);
    }
    // With the copy of the session's video path the export runs for the length of the video,
    // in frames at the session rate (a resampler makes the file's 48 kHz); the live session's
    // path is not read.
    if (!Shell("command -v ffmpeg").empty()) {
        const std::string video = dir.File("clip.mp4");
        Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1.5 -c:v mpeg4 '" + video + "'");
        // Points the live session at a file that was not made. If CreateSink read this path
        // instead of the copy, the length could not come out as that of the clip.
        Session::GetCurrent()->SetVideoPath(UString(dir.File("elsewhere.mp4").c_str()));
        ExportSinkCopies copies;
        copies.videoPath = UString(video.c_str());
        WaveFormat format = Format(0xAAC0, 2, 48000, 16, 0x80);
        format.SetBitRate(128000);
        uint64_t frames = 100;
        std::unique_ptr<AudioSink> sink(AudioEngine::CreateSink(
            wxString::FromUTF8(dir.File("movie.mov")), 0, frames, &format, nullptr, &copies));
        ASSERT_TRUE(dynamic_cast<VideoEncoder*>(sink.get()));
        // 1.5 seconds at the session's 44100 are 66150 frames. The count of 100 that went in is
        // replaced, and the file's own rate of 48000 does not enter into it.
        EXPECT_EQ(frames, 66150u);
        Session::GetCurrent()->SetVideoPath(UString());
    }
    if (ExtEncoderFile::IsAvailable()) {
        WaveFormat mp3 = Format(0x55, 2, 44100, 16, 0x2000);
        mp3.SetBitRate(128000);
        uint64_t frames = 100;
        std::unique_ptr<AudioSink> sink(
            AudioEngine::CreateSink(wxString::FromUTF8(dir.File("a.mp3")), 0, frames, &mp3, nullptr));
        EXPECT_TRUE(dynamic_cast<ExtEncoderFile*>(sink.get()));
        if (sink)
            sink->Finish();
    }
    GetCodecHooks().GetSessionMetaData = previous;
}

TEST_F(ExportTest, Mp3FilesCarryTheSessionsTagsAsCopiedAtTheStart)
{
    if (!ExtEncoderFile::IsAvailable())
        GTEST_SKIP() << "no LAME";
    ConstantTrack("a.wav", 88200, 3000, 1);
    ConstantTrack("b.wav", 88200, 5000, 2);
    const N::Property title { UString("Morning Show") };
    Session::GetCurrent()->GetMetaData()->SetValue(UString("Title"), &title);
    WaveFormat mp3 = Format(0x55, 2, 44100, 16, 0x2000);
    mp3.SetBitRate(128000);
    // The session has a mono and a stereo track; the mix follows the format and gets two channels,
    // while the export per track further down makes one file with one channel and one with two.
    ASSERT_TRUE(engine->Export(Wx(Out("show.mp3")), 0, 1500, &mp3, 0));
    // What the UI changes once the run has started does not reach its files.
    const N::Property changed { UString("Changed") };
    Session::GetCurrent()->GetMetaData()->SetValue(UString("Title"), &changed);
    Finish();
    EXPECT_EQ(Probe("stream=codec_name,channels", Out("show.mp3")), "mp3\n2");
    EXPECT_EQ(Probe("format_tags=title", Out("show.mp3")), "Morning Show");
    delete g_display;
    g_display = nullptr;

    // The title is set back before the second export, which makes its own copy when it starts.
    Session::GetCurrent()->GetMetaData()->SetValue(UString("Title"), &title);
    wxArrayString names;
    names.Add(Wx(Out("a.mp3")));
    names.Add(Wx(Out("b.mp3")));
    ASSERT_TRUE(engine->ExportTracks({ 0, 1 }, names, 0, 1500, &mp3, 0));
    Finish();
    EXPECT_EQ(Probe("stream=channels", Out("a.mp3")), "1");
    EXPECT_EQ(Probe("stream=channels", Out("b.mp3")), "2");
    EXPECT_EQ(Probe("format_tags=title", Out("b.mp3")), "Morning Show");
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    // The session outlives the test, so the title is taken out again; a null property removes the
    // value.
    Session::GetCurrent()->GetMetaData()->SetValue(UString("Title"), nullptr);
}

TEST_F(ExportTest, M4aFilesCarryTheSessionsChaptersCoverAndTextsAsCopiedAtTheStart)
{
    // The cover is expected as a PNG stream, which wxImage can write once the handler is
    // registered. It is added only if absent, because the list of handlers is global to the
    // process.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    ConstantTrack("a.wav", 132300, 3000);
    Session* session = Session::GetCurrent();
    const N::Property title { UString("Morning Show") };
    session->GetMetaData()->SetValue(UString("Title"), &title);
    Markers::Get()->Add(0, -1, "Opening", true);
    Markers::Get()->Add(1500, -1, "Second half", true);
    // The last argument is false, unlike that of the two chapters. This marker lies inside the
    // exported range, so its absence from the list of chapters tests the kind and not the time.
    Markers::Get()->Add(2000, -1, "Plain marker", false);
    wxImage cover(64, 48);
    cover.SetRGB(wxRect(0, 0, 64, 48), 200, 40, 40);
    session->SetImage(cover);

    // AAC at the session rate, ALAC through the resampler.
    const struct {
        const char* name;
        WaveFormat format;
        const char* codec;
    } cases[] = {
        { "show.m4a", Format(0xAAC0, 2, 44100, 16, 0), "aac" },
        { "show48.m4a", Format(0x6C61, 2, 48000, 16, 0), "alac" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFormat format = c.format;
        format.SetBitRate(128000);
        ASSERT_TRUE(engine->Export(Wx(Out(c.name)), 0, 3000, &format, 0));
        // What the UI changes once the run has started does not reach the file.
        const N::Property changed { UString("Changed") };
        // Changed while the worker may still be running. Finish comes before the title is set
        // back, or the worker could read the right title by luck and hide a missing copy.
        session->GetMetaData()->SetValue(UString("Title"), &changed);
        Finish();
        session->GetMetaData()->SetValue(UString("Title"), &title);
        ASSERT_TRUE(g_display);
        EXPECT_TRUE(g_display->completed);
        delete g_display;
        g_display = nullptr;

        const std::string path = Out(c.name);
        EXPECT_EQ(Probe("format_tags=title", path), "Morning Show");
        const std::string chapters
            = Shell("ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 '" + path + "'");
        EXPECT_EQ(chapters, "Opening\nSecond half\n");
        // The cover: a PNG picture stream next to the audio.
        const std::string streams
            = Shell("ffprobe -v error -show_entries stream=codec_name:stream_disposition=attached_pic -of csv=p=0 '"
                + path + "'");
        // The output has one line per stream with the codec and the attached-picture flag: "aac,0"
        // is the audio and "png,1" the cover. Both are searched for, since the order of the
        // streams does not matter here.
        EXPECT_NE(streams.find(std::string(c.codec) + ",0"), std::string::npos) << streams;
        EXPECT_NE(streams.find("png,1"), std::string::npos) << streams;
    }
    session->SetImage(wxImage());
    session->GetMetaData()->SetValue(UString("Title"), nullptr);
}

TEST_F(ExportTest, M4aChaptersWithoutAPictureShowTheDefaultChapterPicture)
{
    if (Shell("command -v ffmpeg").empty())
        GTEST_SKIP() << "no ffmpeg";
    // The test makes and reads pictures in more than one format, JPEG among them, so all handlers
    // are registered.
    wxInitAllImageHandlers();
    // The package's default chapter picture (52) is green; one chapter has a red picture of its
    // own, the other none, and the session has no cover.
    wxImage green(900, 900);
    green.SetRGB(wxRect(0, 0, 900, 900), 20, 200, 40);
    // Builds a package with one entry, number 52, in the test's folder and loads it below, so the
    // expected colour does not depend on the resources of an installed program.
    TestPackage::Write(Out("Quillstone.res"), { { 52, 0, TestPackage::Encode(green) } });
    Resources::LoadFrom(Wx(Out("Quillstone.res")));
    ConstantTrack("a.wav", 132300, 3000);
    Markers::Get()->Add(0, -1, "No picture", true);
    wxImage red(400, 400);
    red.SetRGB(wxRect(0, 0, 400, 400), 230, 20, 20);
    Markers::Get()->Add(1500, -1, "With picture", true)->SetImageData(new wxImage(red));
    WaveFormat format = Format(0xAAC0, 2, 44100, 16, 0);
    format.SetBitRate(128000);
    ASSERT_TRUE(engine->Export(Wx(Out("chapters.m4a")), 0, 3000, &format, 0));
    Finish();
    delete g_display;
    g_display = nullptr;
    // The chapter pictures are the JPEGs of the file's picture track, in chapter order: the
    // chapter at 0 shows the default picture, the second its own.
    Shell("ffmpeg -nostdin -v error -y -i '" + Out("chapters.m4a") + "' -map 0:v:0 -c copy -f image2 '"
        + Out("picture%d.jpg") + "'");
    std::vector<wxImage> pictures;
    // ffmpeg numbers the pictures from 1, and the first missing number ends the loop.
    for (int i = 1; std::filesystem::exists(Out(("picture" + std::to_string(i) + ".jpg").c_str())); ++i)
        pictures.emplace_back(Wx(Out(("picture" + std::to_string(i) + ".jpg").c_str())), wxBITMAP_TYPE_JPEG);
    ASSERT_GE(pictures.size(), 2u);
    // There may be more than two pictures, so the rule is by position: the last one is the red one
    // of the second chapter, and those before it have to be the green default.
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_TRUE(pictures[i].IsOk()) << i;
        // Looks at the middle, away from the edges, where scaling or a border could change the
        // colour. The tolerance of 12 allows for the losses of JPEG.
        const int x = pictures[i].GetWidth() / 2, y = pictures[i].GetHeight() / 2;
        const bool last = i + 1 == pictures.size();
        EXPECT_NEAR(pictures[i].GetRed(x, y), last ? 230 : 20, 12) << i;
        EXPECT_NEAR(pictures[i].GetGreen(x, y), last ? 20 : 200, 12) << i;
    }
    Markers::Get()->Clear();
}

TEST_F(ExportTest, AVideoSessionsExportLastsAsLongAsTheVideo)
{
    if (Shell("command -v ffmpeg").empty())
        GTEST_SKIP() << "no ffmpeg";
    // One second of audio, a request of 500 ms and a video of 1.5 seconds: the three lengths
    // differ, so the duration in the file shows which of them was used.
    ConstantTrack("a.wav", 44100, 3000);
    const std::string video = Out("clip.mp4");
    Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1.5 -c:v mpeg4 '" + video + "'");
    Session* session = Session::GetCurrent();
    // A file at the session rate and one through the resampler; the request asks for 500 ms.
    const struct {
        const char* name;
        uint32_t rate;
    } cases[] = { { "movie.mp4", 44100 }, { "movie48.mov", 48000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because the path is cleared as soon as the run has started.
        session->SetVideoPath(UString(video.c_str()));
        WaveFormat format = Format(0xAAC0, 2, c.rate, 16, 0x80);
        format.SetBitRate(128000);
        ASSERT_TRUE(engine->Export(Wx(Out(c.name)), 0, 500, &format, 0));
        // The worker reads the path as it was when the run started.
        session->SetVideoPath(UString());
        Finish();
        ASSERT_TRUE(g_display);
        EXPECT_TRUE(g_display->completed);
        delete g_display;
        g_display = nullptr;
        const std::string path = Out(c.name);
        const std::string codecs = Probe("stream=codec_name", path);
        EXPECT_NE(codecs.find("mpeg4"), std::string::npos) << codecs;
        EXPECT_NE(codecs.find("aac"), std::string::npos) << codecs;
        const double seconds = std::atof(
            Shell("ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 '" + path + "'")
                .c_str());
        // AAC is stored in frames of 1024 samples, about 23 ms at 44.1 kHz, so the audio can run
        // over the video by a frame or two.
        EXPECT_NEAR(seconds, 1.5, 0.06);
    }
}

TEST_F(ExportTest, AWriterThatFailsOnlyWhenCompletingBehindTheResamplerFailsTheRun)
{
    // Silence encodes into a few hundred bytes that stay in the writer's buffer until it
    // completes the file, which a limit of 64 bytes per file then refuses.
    ConstantTrack("silence.wav", 132300, 0);
    // The rate differs from the session's, which puts the resampler between the mixer and the
    // writer. An error that arises when the writer completes the file has to come back through it.
    WaveFormat flac = Format(0xF1AC, 2, 48000, 16, 0);
    FileSizeLimit full(64);
    LogCapture log;
    // The results are kept in variables and asserted after the cap is lifted, so a failed start
    // does not leave the test before the second export is tried.
    const bool started = engine->Export(Wx(Out("short.flac")), 0, 3000, &flac, 0);
    if (started)
        Finish();
    delete g_display;
    g_display = nullptr;
    bool startedTracks = false;
    wxArrayString names;
    names.Add(Wx(Out("track.flac")));
    startedTracks = engine->ExportTracks({ 0 }, names, 0, 3000, &flac, 0);
    if (startedTracks)
        Finish();
    full.Lift();
    ASSERT_TRUE(started);
    ASSERT_TRUE(startedTracks);
    ASSERT_TRUE(g_display);
    EXPECT_FALSE(g_display->completed);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to write \"" + Out("short.flac") + "\"."));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to write \"" + Out("track.flac") + "\"."));
}

TEST_F(ExportTest, TwentyFourBitFlacAtAnotherRateKeepsTheLevel)
{
    // A 1 kHz sine at half scale, exported as 24-bit FLAC at 48 kHz from a 44.1 kHz session:
    // one file and one file per track, both through the resampler.
    files.push_back(MakeFile(dir.File("sine.wav"), 132300, [](uint64_t i, int) {
        // The amplitude of 16384 is half of the 16-bit full scale of 32768, which is the 0.5
        // expected as the maximum below.
        return int16_t(std::lround(16384.0 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0)));
    }));
    AddRegion(AddTrack(), files.back(), 0);
    WaveFormat flac = Format(0xF1AC, 2, 48000, 24, 0);
    ASSERT_TRUE(engine->Export(Wx(Out("deep.flac")), 0, 3000, &flac, 0));
    Finish();
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);
    delete g_display;
    g_display = nullptr;
    wxArrayString names;
    names.Add(Wx(Out("deep-track.flac")));
    ASSERT_TRUE(engine->ExportTracks({ 0 }, names, 0, 3000, &flac, 0));
    Finish();
    ASSERT_TRUE(g_display);
    EXPECT_TRUE(g_display->completed);

    for (const char* name : { "deep.flac", "deep-track.flac" }) {
        SCOPED_TRACE(name);
        const std::string path = Out(name);
        EXPECT_EQ(Soxi("-r", path), "48000");
        EXPECT_EQ(Soxi("-b", path), "24");
        const std::string wav = path + ".wav";
        // sox gets a WAV file that the flac tool decoded, so the measurement does not depend on
        // whether the installed sox can read FLAC.
        Shell("flac -d -s -f -o '" + wav + "' '" + path + "'");
        // The left channel (the right is the same).
        const std::string stats = Shell("sox '" + wav + "' -n remix 1 stat 2>&1");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(stats, m, std::regex("RMS     amplitude: +([0-9.]+)"))) << stats;
        // A sine has an RMS of its peak divided by the square root of 2, here about 0.354. Samples
        // scaled for 16 bits but written as 24 would be off by a factor of 256. The peak and the
        // frequency are checked too, since a wrong wave or a wrong speed could still have the
        // right RMS.
        EXPECT_NEAR(std::atof(m[1].str().c_str()), 0.5 / std::sqrt(2.0), 0.005) << stats;
        ASSERT_TRUE(std::regex_search(stats, m, std::regex("Maximum amplitude: +([0-9.]+)"))) << stats;
        EXPECT_NEAR(std::atof(m[1].str().c_str()), 0.5, 0.01) << stats;
        ASSERT_TRUE(std::regex_search(stats, m, std::regex("Rough   frequency: +([0-9]+)"))) << stats;
        EXPECT_NEAR(std::atof(m[1].str().c_str()), 1000, 20) << stats;
    }
}
