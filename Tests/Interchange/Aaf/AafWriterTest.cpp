// The AAF writer, checked from outside: the written file is walked by aaf_check.py (olefile),
// its essence compared in sox with the WAV it came from, its format named by mediainfo.
#include "Interchange/Aaf/AAFWriter.h"

#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Session/Document/AAFComposition.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/zstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// The template the build made, inflated as the session's export does.
std::string LoadTemplate()
{
    std::unique_ptr<wxInputStream> file(ResourceFile("AAFTemplate.z").Open());
    if (!file)
        return std::string();
    wxZlibInputStream zlib(*file, wxZLIB_AUTO);
    std::string bytes;
    char buffer[65536];
    while (zlib.CanRead() || !zlib.Eof()) {
        zlib.Read(buffer, sizeof buffer);
        if (zlib.LastRead() == 0)
            break;
        bytes.append(buffer, zlib.LastRead());
    }
    return bytes;
}

// A 16-bit PCM WAV of a ramp the frame number gives, with a "LIST" chunk before its data.
void WriteWav(const std::string& path, int channels, int rate, int frames)
{
    std::string data;
    for (int i = 0; i < frames * channels; ++i) {
        const int16_t sample = int16_t((i * 37) % 65536 - 32768);
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::string fmt = u16(1) + u16(uint16_t(channels)) + u32(uint32_t(rate)) + u32(uint32_t(rate * channels * 2))
        + u16(uint16_t(channels * 2)) + u16(16);
    std::string list = "INFOISFT" + u32(6) + std::string("test\0\0", 6);
    std::string body = "WAVE" + std::string("fmt ") + u32(uint32_t(fmt.size())) + fmt + "LIST"
        + u32(uint32_t(list.size())) + list + "data" + u32(uint32_t(data.size())) + data;
    WriteFile(path, "RIFF" + u32(uint32_t(body.size())) + body);
}

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult Command(const std::string& command)
{
    CommandResult run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    run.status = pclose(pipe);
    return run;
}

std::string Checker()
{
    const char* source = getenv("QS_SOURCE_DIR");
    return std::string("/usr/bin/python3 ") + (source ? source : ".") + "/Tests/Interchange/aaf_check.py";
}

// Answers the progress functions headless: cancels at the given update (0: never) and keeps
// the messages the prompts showed.
class ScriptedProgress : public ProgressHandler {
public:
    explicit ScriptedProgress(int cancelAt = 0) : m_cancelAt(cancelAt)
    {
        Current() = this;
        GetPromptHooks().ShowMessage = [](const wxString& text, const wxString&) {
            if (Current())
                Current()->messages.push_back(text.utf8_string());
        };
    }
    ~ScriptedProgress() override
    {
        GetPromptHooks().ShowMessage = nullptr;
        Current() = nullptr;
        EndProgress(true);
    }
    bool Update(int, const wxString&) override { return m_cancelAt == 0 || ++m_updates < m_cancelAt; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }

    std::vector<std::string> messages;

private:
    static ScriptedProgress*& Current()
    {
        static ScriptedProgress* current = nullptr;
        return current;
    }
    int m_cancelAt;
    int m_updates = 0;
};

class AafWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templ = LoadTemplate();
        ASSERT_FALSE(templ.empty()) << "AAFTemplate.z is missing from the resources folder";
        WriteWav(dir.File("Voice.wav"), 1, 48000, 48000 * 3);
        WriteWav(dir.File("Music.wav"), 1, 44100, 44100 * 2);
    }

    // Two tracks: a gap before and between clips, an overlap, a gain, a pan, fades and a
    // source that is not usable.
    AAFComposition Sample() const
    {
        AAFComposition composition(1000);
        const AAFComposition::Timestamp stamp = AAFComposition::TimestampOf(wxDateTime(1, wxDateTime::Mar, 2026, 10, 20, 30));
        const int voice = composition.AddSource(true, 7, UString(dir.File("Voice.wav").c_str()), "Voice.wav", 48000 * 3, 48000, stamp);
        const int music = composition.AddSource(true, 9, UString(dir.File("Music.wav").c_str()), "Music.wav", 44100 * 2, 44100, stamp);
        const int lost = composition.AddSource(false, 11, "/nowhere/Lost.wav", "Lost.wav", 0, 48000, {});
        const int host = composition.AddTrack("Host", 6000, 1, 2);
        composition.AddClip(host, 500, 1000, 200, 100, 50, voice, 1, 1);
        composition.AddClip(host, 2000, 1500, 1000, 0, 0, voice, 5012, 10000);
        composition.AddClip(host, 3200, 900, 100, 0, 300, music, 1, 1);
        const int bed = composition.AddTrack("Bed \xc3\xa9t\xc3\xa9", 2500, 0, 10000);
        composition.AddClip(bed, 0, 2000, 0, 0, 0, music, 1, 1);
        composition.AddClip(bed, 2000, 400, 0, 0, 0, lost, 1, 1);
        return composition;
    }

    TempDir dir;
    std::string templ;
};

TEST_F(AafWriterTest, AnOutsideReaderFindsTheCompositionThatWasWritten)
{
    ScriptedProgress progress;
    const AAFComposition composition = Sample();
    ASSERT_TRUE(composition.Check());
    const std::string path = dir.File("Show.aaf");
    ASSERT_TRUE(AAFWriter::Write(wxString::FromUTF8(path), templ, composition, "Saving: Show.aaf"));
    EXPECT_TRUE(progress.messages.empty());
    // The permissions of a new file, not those of the private temporary one it was written as.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    const CommandResult check = Command(Checker() + " '" + path + "'");
    ASSERT_EQ(check.status, 0) << check.output;
    const std::string voiceSize = std::to_string(std::filesystem::file_size(dir.File("Voice.wav")));
    const std::string musicSize = std::to_string(std::filesystem::file_size(dir.File("Music.wav")));
    const std::string expected = std::string("{\"composition\":\"Show\",")
        + "\"identification\":{\"company\":\"Quillstone Systems\",\"platform\":\"Linux\",\"product\":\"Quillstone\"},"
        + "\"sources\":[{\"essence\":" + voiceSize + ",\"frames\":144000,\"name\":\"Voice.wav\",\"rate\":48000},"
        + "{\"essence\":" + musicSize + ",\"frames\":88200,\"name\":\"Music.wav\",\"rate\":44100},"
        + "{\"essence\":0,\"frames\":0,\"name\":\"Lost.wav\",\"rate\":48000}],"
        + "\"tracks\":[{\"clips\":["
        + "{\"fadeIn\":100,\"fadeOut\":50,\"gain\":[1,1],\"length\":1000,\"offset\":200,\"source\":\"Voice.wav\",\"start\":500},"
        + "{\"fadeIn\":0,\"fadeOut\":0,\"gain\":[5012,10000],\"length\":1500,\"offset\":1000,\"source\":\"Voice.wav\",\"start\":2000},"
        + "{\"transition\":300},"
        + "{\"fadeIn\":0,\"fadeOut\":300,\"gain\":[1,1],\"length\":900,\"offset\":100,\"source\":\"Music.wav\",\"start\":3200}],"
        + "\"length\":6000,\"name\":\"Host\",\"pan\":[1,2]},"
        + "{\"clips\":["
        + "{\"fadeIn\":0,\"fadeOut\":0,\"gain\":[1,1],\"length\":2000,\"offset\":0,\"source\":\"Music.wav\",\"start\":0},"
        + "{\"fadeIn\":0,\"fadeOut\":0,\"gain\":[1,1],\"length\":400,\"offset\":0,\"source\":\"Lost.wav\",\"start\":2000}],"
        + "\"length\":2500,\"name\":\"Bed \\u00e9t\\u00e9\",\"pan\":[0,10000]}]}\n";
    EXPECT_EQ(check.output, expected);
}

TEST_F(AafWriterTest, TheEmbeddedAudioReadsInSoxAsTheWavItCameFrom)
{
    ScriptedProgress progress;
    const std::string path = dir.File("Show.aaf");
    ASSERT_TRUE(AAFWriter::Write(wxString::FromUTF8(path), templ, Sample(), "Saving"));
    for (const char* name : { "Voice.wav", "Music.wav" }) {
        SCOPED_TRACE(name);
        const std::string out = dir.File(std::string("out-") + name);
        const CommandResult extract = Command(Checker() + " '" + path + "' --essence " + name + " '" + out + "'");
        ASSERT_EQ(extract.status, 0) << extract.output;
        const CommandResult frames = Command("soxi -s '" + out + "'");
        const CommandResult expectedFrames = Command("soxi -s '" + dir.File(name) + "'");
        ASSERT_EQ(frames.status, 0) << frames.output;
        EXPECT_EQ(frames.output, expectedFrames.output);
        const CommandResult samples = Command("sox '" + out + "' -t s16 - | md5sum");
        const CommandResult expectedSamples = Command("sox '" + dir.File(name) + "' -t s16 - | md5sum");
        EXPECT_EQ(samples.output, expectedSamples.output);
    }
}

TEST_F(AafWriterTest, MediainfoNamesTheFormatAaf)
{
    ScriptedProgress progress;
    const std::string path = dir.File("Show.aaf");
    ASSERT_TRUE(AAFWriter::Write(wxString::FromUTF8(path), templ, Sample(), "Saving"));
    const CommandResult info = Command("mediainfo --Inform='General;%Format%' '" + path + "'");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(info.output, "AAF\n");
}

// A failed or cancelled write leaves the earlier file of the name as it was, and no
// temporary file beside it.
TEST_F(AafWriterTest, AFailureOrACancelWritesNothing)
{
    std::string damaged = templ;
    damaged.resize(damaged.size() / 2);
    std::string scrambled = templ;
    for (size_t i = 512; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    WriteFile(dir.File("Folder"), "a file, not a folder");
    const struct {
        const char* what;
        std::string templ;
        std::string target;
        int cancelAt;
        bool reported;
    } cases[] = {
        { "missing template", std::string(), "Show.aaf", 0, true },
        { "half a template", damaged, "Show.aaf", 0, true },
        { "scrambled template", scrambled, "Show.aaf", 0, true },
        { "unwritable folder", templ, "Folder/Show.aaf", 0, true },
        { "cancel at the first source", templ, "Show.aaf", 2, false },
        { "cancel at the last source", templ, "Show.aaf", 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir.File("Show.aaf"), "the earlier file");
        std::vector<std::string> messages;
        {
            ScriptedProgress progress(c.cancelAt);
            EXPECT_FALSE(AAFWriter::Write(wxString::FromUTF8(dir.File(c.target)), c.templ, Sample(), "Saving"));
            messages = progress.messages;
        }
        EXPECT_EQ(messages.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(ReadFile(dir.File("Show.aaf")), "the earlier file");
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            ++entries;
        EXPECT_EQ(entries, 4u); // the two sources, the folder stand-in and the earlier file
    }
}

TEST_F(AafWriterTest, ASourceTooLargeForTheContainerFailsNamingTheFile)
{
    // A WAV header followed by a hole: more than 2 GiB on paper, nothing on the disk.
    const std::string big = dir.File("Long take.wav");
    WriteWav(big, 1, 48000, 10);
    ASSERT_EQ(truncate(big.c_str(), off_t(AAFWriter::kMaxStreamSize) + 4096), 0);
    AAFComposition composition(1000);
    const int source = composition.AddSource(true, 1, UString(big.c_str()), "Long take.wav", 48000 * 60, 48000, {});
    composition.AddClip(composition.AddTrack("Long", 1000, 1, 2), 0, 1000, 0, 0, 0, source, 1, 1);
    ScriptedProgress progress;
    EXPECT_FALSE(AAFWriter::Write(wxString::FromUTF8(dir.File("Show.aaf")), templ, composition, "Saving"));
    ASSERT_EQ(progress.messages.size(), 1u);
    EXPECT_NE(progress.messages[0].find(big), std::string::npos) << progress.messages[0];
    EXPECT_FALSE(Exists(dir.File("Show.aaf")));
}

TEST(AafWriterHook, TheInterchangeLibraryInstallsTheWriterForTheSession)
{
    EXPECT_EQ(GetAafExportHooks().Write, &AAFWriter::Write);
}

} // namespace
