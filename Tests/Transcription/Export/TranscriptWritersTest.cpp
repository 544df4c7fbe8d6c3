// The five transcript writers: each export of the fixture session byte for byte, the options,
// an empty session, the time texts, and failed writes that must leave the old file alone.
#include "ExportTestSupport.h"

#include "Support/FullDisk.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Transcription/Export/JSONWriter.h"
#include "Transcription/Export/SRTWriter.h"
#include "Transcription/Export/VTTWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

using namespace ExportTest;

namespace {

// Adds nothing to its base. It gives TEST_F a suite name for the tests that export a session,
// while the table and time-text tests need no fixture and use plain TEST.
class TranscriptWriters : public ExportFixture { };

// The values are the indexes that GetManuscriptFormat and CreateManuscriptWriter take, so their
// order must stay that of the format table, which the next test checks by name.
enum { kText, kSrt, kVtt, kJson, kHtml };

// Gives the extension without a dot. Text is answered here without asking the table, and the
// result must also match the golden names, as in "fixture." + "srt".
std::string Extension(int format) { return format == kText ? "txt" : GetManuscriptFormat(format)->extension; }

} // namespace

TEST(ManuscriptFormats, TableAndExtensions)
{
    const char* names[] = { "Text", "SRT", "VTT", "JSON", "HTML" };
    for (int i = 0; i < kManuscriptFormatCount; ++i) {
        EXPECT_STREQ(GetManuscriptFormat(i)->name, names[i]);
        // An empty path still makes a writer, but one with no file open, so the format can be
        // asked without touching the disk.
        std::unique_ptr<ManuscriptWriter> writer(CreateManuscriptWriter(i, UString()));
        EXPECT_EQ(writer->GetFormat(), i);
        EXPECT_FALSE(writer->IsOpen());
    }
    // One past the last index and one below the first both give null, even when a path is passed.
    EXPECT_EQ(GetManuscriptFormat(5), nullptr);
    EXPECT_EQ(CreateManuscriptWriter(-1, UString("/tmp/x")), nullptr);
    EXPECT_EQ(GetManuscriptFormatFilter(1), "SRT Files (*.srt)|*.srt");
    // The lookup ignores case, and 0 is also the answer for an unknown or empty extension, so a
    // result of 0 does not prove that "txt" was matched.
    const std::pair<const char*, int> extensions[] = { { "srt", 1 }, { "VTT", 2 }, { "json", 3 }, { "html", 4 },
        { "txt", 0 }, { "htm", 0 }, { "", 0 } };
    for (const auto& [extension, index] : extensions)
        EXPECT_EQ(FindManuscriptFormat(UString(extension)), index) << extension;
}

TEST_F(TranscriptWriters, FixtureExportsEqualTheirGoldenFiles)
{
    BuildFixture();
    TempDir dir;
    // The table below keeps pointers to these values, so they must outlive the loop.
    const N::Property twenty(20), zero(0), negative(-5), thirtyTwo(32), five(5);
    const struct {
        int format;
        const char* option; // null: the defaults
        const N::Property* value;
        const char* golden;
    } cases[] = {
        { kText, nullptr, nullptr, "fixture.txt" },
        { kSrt, nullptr, nullptr, "fixture.srt" },
        { kVtt, nullptr, nullptr, "fixture.vtt" },
        { kJson, nullptr, nullptr, "fixture.json" },
        { kHtml, nullptr, nullptr, "fixture.html" },
        { kText, "Speakers", N::GetFalse(), "fixture-nospeakers.txt" },
        { kSrt, "Speakers", N::GetFalse(), "fixture-nospeakers.srt" },
        { kVtt, "Speakers", N::GetFalse(), "fixture-nospeakers.vtt" },
        { kJson, "Speakers", N::GetFalse(), "fixture-nospeakers.json" },
        { kHtml, "Speakers", N::GetFalse(), "fixture-nospeakers.html" },
        { kText, "TimeStamps", N::GetFalse(), "fixture-notimestamps.txt" },
        { kHtml, "TimeStamps", N::GetFalse(), "fixture.html" }, // HTML always has times
        { kText, "MoreTimeStamps", N::GetTrue(), "fixture-moretimestamps.txt" },
        { kSrt, "MaxChars", &twenty, "fixture-maxchars20.srt" },
        { kSrt, "MaxChars", &zero, "fixture.srt" }, // below 1: 32
        { kSrt, "MaxChars", &negative, "fixture.srt" },
        { kVtt, "MaxChars", &thirtyTwo, "fixture.vtt" },
        { kText, "MaxChars", &five, "fixture.txt" }, // not a text option
    };
    for (const auto& c : cases) {
        // Destroyed at the end of each pass, so one row's option scope does not reach the next
        // row. It stays empty for rows that run with the defaults.
        std::optional<OptionScope> option;
        if (c.option)
            option.emplace(GetManuscriptFormat(c.format)->name, c.option, *c.value);
        // Rows of one format share a path, so each export replaces the one before it. The entry
        // count at the end relies on this.
        const std::string path = dir.File("out." + Extension(c.format));
        Export(c.format, path);
        EXPECT_EQ(ReadFile(path), Golden(c.golden)) << c.golden << " " << (c.option ? c.option : "");
    }
    // Both options off: the text writes no speaker lines at all.
    OptionScope speakers("Text", "Speakers", *N::GetFalse());
    OptionScope times("Text", "TimeStamps", *N::GetFalse());
    Export(kText, dir.File("bare.txt"));
    EXPECT_EQ(ReadFile(dir.File("bare.txt")), Golden("fixture-nospeakers-notimestamps.txt"));
    // Export leaves nothing beside the file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // Five out files, one per format, and bare.txt.
    EXPECT_EQ(entries, 6u);
}

TEST_F(TranscriptWriters, SessionWithoutTranscripts)
{
    TempDir dir;
    // The chapters are at 3 s and 65 s, which the text export shows as 0:03 and 1:05.
    Markers::Get()->Add(3000, -1, "Intro", true);
    Markers::Get()->Add(65000, -1, "Outro", true);
    // The UTF-8 byte order mark, expected at the start of the text export even when there is no
    // header.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string chapters = "\n ------ Intro ------  0:03\n\n\n ------ Outro ------  1:05\n\n";
    // The segments array is written even when empty, and the two markers do not appear in it.
    const std::string json = "{\n  \"version\": \"1.0.0\",\n  \"segments\": [\n  ]\n}\n";
    const struct {
        const char* title;
        int format;
        std::string expected;
    } cases[] = {
        { "Show", kText, bom + "Show\nSeason\nAnna\n\n" + chapters },
        { "", kText, bom + chapters }, // no title, no header
        { "Show", kSrt, "" },
        { "Show", kVtt, "WEBVTT\n\n" },
        { "Show", kJson, json },
        { "Show", kHtml, "" },
    };
    for (const auto& c : cases) {
        // Season and Anna are set for every row, so the row with the empty title shows that the
        // title alone decides whether the header is written.
        SetMeta(c.title, "Season", "Anna");
        const std::string path = dir.File("empty." + Extension(c.format));
        Export(c.format, path);
        EXPECT_EQ(ReadFile(path), c.expected) << c.format << " " << c.title;
    }
}

TEST(TranscriptTimes, ClockCueAndJsonTexts)
{
    // Times round to the nearest second with halves going up, and the carry runs through to the
    // hours: 3599500 ms becomes 3600 s, so 1:00:00 and not 59:60.
    const std::pair<int, const char*> clocks[] = { { 0, "0:00" }, { 499, "0:00" }, { 500, "0:01" },
        { 5000, "0:05" }, { 754000, "12:34" }, { 3599499, "59:59" }, { 3599500, "1:00:00" },
        { 3723400, "1:02:03" }, { 90061000, "25:01:01" } };
    for (const auto& [ms, text] : clocks)
        EXPECT_EQ(ManuscriptClockText(ms), text) << ms;

    // Only FormatTime is used, so no path is given. With parentheses instead of braces this line
    // would declare a function.
    SRTWriter srt{ UString() };
    VTTWriter vtt{ UString() };
    // SRT writes the hours every time and a comma before the milliseconds. VTT uses a point and
    // leaves the hours out below 3600000 ms. Neither rounds: 3599999 stays at 59 minutes and
    // 59.999 seconds.
    const struct {
        int ms;
        const char* srt;
        const char* vtt;
    } cues[] = {
        { 0, "00:00:00,000", "00:00.000" },
        { 62500, "00:01:02,500", "01:02.500" },
        { 3599999, "00:59:59,999", "59:59.999" },
        { 3600000, "01:00:00,000", "01:00:00.000" },
        { 90000000, "25:00:00,000", "25:00:00.000" }, // hours go on past a day
    };
    for (const auto& c : cues) {
        EXPECT_EQ(srt.FormatTime(c.ms), c.srt) << c.ms;
        EXPECT_EQ(vtt.FormatTime(c.ms), c.vtt) << c.ms;
    }

    // Seconds keep their millisecond where six significant digits would lose it.
    const std::pair<int, const char*> seconds[] = { { 0, "0" }, { 500, "0.5" }, { 1000, "1" },
        { 999999, "999.999" }, { 1000000, "1000" }, { 1000500, "1000.5" }, { 1000123, "1000.123" },
        { 3600001, "3600.001" }, { 86399999, "86399.999" } };
    // Trailing zeros go, and the point with them when nothing follows: 500 gives 0.5 and 1000
    // gives 1. Six digits would turn 1000123 ms into 1000.12.
    for (const auto& [ms, text] : seconds)
        EXPECT_EQ(JSONWriter::Seconds(ms), text) << ms;

    EXPECT_EQ(JSONWriter::Quote(UString("a\"b\\c\nd\te\x01")), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
    // Bytes beyond ASCII pass through as UTF-8 and are not escaped.
    EXPECT_EQ(JSONWriter::Quote(UString("caf\xC3\xA9")), "\"caf\xC3\xA9\"");
}

TEST_F(TranscriptWriters, FailedExportLeavesTheOldFile)
{
    BuildFixture();
    TempDir dir;
    const std::string old = "the user's own file\n";
    for (int format = 0; format < kManuscriptFormatCount; ++format) {
        const std::string path = dir.File("kept." + Extension(format));
        WriteFile(path, old);
        // Set by chmod so that the umask cannot alter it, which lets the check below compare the
        // exact mode.
        chmod(path.c_str(), 0640);
        LogCapture log;
        {
            // The inner block ends the full disk before the file is read back and exported again,
            // so only the first export fails.
            FullDisk full;
            Export(format, path);
        }
        EXPECT_EQ(ReadFile(path), old) << format;
        const std::vector<std::string> errors = log.Texts(wxLOG_Error);
        // An assertion that stops the test, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << format;
        EXPECT_NE(errors[0].find("\"" + path + "\""), std::string::npos) << errors[0];
        // A successful export replaces it and keeps its mode.
        Export(format, path);
        EXPECT_EQ(ReadFile(path), Golden("fixture." + Extension(format)));
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // Counted before the locked folder is made, which would add an entry of its own.
    EXPECT_EQ(entries, size_t(kManuscriptFormatCount)) << "no temporary file stays behind";

    // A folder that does not exist, or (for anyone but root, whom permissions do not stop) one
    // without write permission: nothing opens, the error names the path, the old file stays.
    const std::string locked = dir.File("locked");
    // Writable at first so that the old file can be put inside, then cut to 0500 below.
    mkdir(locked.c_str(), 0700);
    const std::string inLocked = locked + "/out.srt";
    WriteFile(inLocked, old);
    chmod(locked.c_str(), 0500);
    std::vector<std::string> paths = { dir.File("no/such/folder/out.srt") };
    if (geteuid() != 0)
        paths.push_back(inLocked);
    for (const std::string& path : paths) {
        LogCapture log;
        // The file is opened on construction, so IsOpen tells the outcome at once. The writer is
        // destroyed before the log is read, so the single error allowed covers its destructor too.
        std::unique_ptr<ManuscriptWriter> writer(CreateManuscriptWriter(kSrt, UString(path.c_str())));
        EXPECT_FALSE(writer->IsOpen());
        writer.reset();
        const std::vector<std::string> errors = log.Texts(wxLOG_Error);
        ASSERT_EQ(errors.size(), 1u) << path;
        EXPECT_NE(errors[0].find(path), std::string::npos);
    }
    EXPECT_EQ(ReadFile(inLocked), old);
    // Deleting out.srt needs write permission on its folder, so this must come before the
    // temporary folder is cleared away.
    chmod(locked.c_str(), 0700);
}
