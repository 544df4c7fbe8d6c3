// The exports as other programs read them: ffprobe and ffmpeg take the subtitles, jq the JSON
// and Python's HTML parser the HTML. Each check is skipped when its tool is not installed.
#include "ExportTestSupport.h"

#include "Support/TempDir.h"

#include <cstdio>
#include <sstream>

using namespace ExportTest;

namespace {

// Writes the same built session in each format and hands the files to outside programs, comparing
// what those read with fixed text or with times parsed from the file itself. A test builds the
// session first, exports into a temporary folder and then runs a shell command whose output and
// status it checks. The commands mostly merge the error stream into the output, so that a tool's
// complaint shows up in the comparison. The check of line lengths needs no outside program and
// always runs.
class TranscriptTools : public ExportFixture { };

// Asks the shell whether it can find the command and looks only at the exit status. The name goes
// into the command unquoted, so it must be a plain word.
bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The command's standard output and its exit status.
std::pair<std::string, int> RunTool(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return { out, -1 };
    char block[4096];
    size_t n;
    // Reads until the tool closes its output, so that the pipe can't fill up and leave the tool
    // waiting while pclose waits for it.
    while ((n = std::fread(block, 1, sizeof block, p)) > 0)
        out.append(block, n);
    // pclose returns a wait status, not the bare exit code: on Linux an exit code of 1 arrives as
    // 256. Compare it only with 0 unless it is decoded first.
    return { out, ::pclose(p) };
}

// Keeps the shell from splitting or expanding the path. The path itself must not hold a single
// quote, which would end the quoting.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The cue times the file holds, as "start,duration" lines in milliseconds.
std::string CueTimes(const std::string& text, const std::string& arrow, char separator)
{
    // Turns one cue time into milliseconds. With a comma as separator "00:00:01,100" gives 1100.
    // The fraction is added as it stands, so it must have three digits.
    auto ms = [separator](const std::string& t) {
        int h = 0, m = 0, s = 0, f = 0;
        const std::string format = std::string("%d:%d:%d") + separator + "%d";
        // WebVTT allows the hours to be left out. With one colon the first number is minutes, so
        // "00:01.100" also gives 1100, and the hours stay 0.
        if (std::count(t.begin(), t.end(), ':') == 2)
            std::sscanf(t.c_str(), format.c_str(), &h, &m, &s, &f);
        else
            std::sscanf(t.c_str(), (std::string("%d:%d") + separator + "%d").c_str(), &m, &s, &f);
        return ((h * 60 + m) * 60 + s) * 1000 + f;
    };
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        // Only timing lines hold the arrow, so cue numbers, text and a file header are passed
        // over.
        const size_t at = line.find(arrow);
        if (at == std::string::npos)
            continue;
        const int start = ms(line.substr(0, at)), end = ms(line.substr(at + arrow.size()));
        // The second number is a duration and not the end, to match what ffprobe prints: a cue
        // from 1100 to 1400 becomes "1100,300".
        out += std::to_string(start) + "," + std::to_string(end - start) + "\n";
    }
    return out;
}

} // namespace

TEST_F(TranscriptTools, SubtitlesAreReadByFfprobeAndFfmpeg)
{
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe or ffmpeg is not installed";
    BuildFixture();
    TempDir dir;
    const struct {
        int format;
        const char* codec;
        char separator;
        const char* convertTo;
    } cases[] = { { 1, "subrip", ',', "vtt" }, { 2, "webvtt", '.', "srt" } };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string("x.") + GetManuscriptFormat(c.format)->extension);
        Export(c.format, path);
        const std::string written = ReadFile(path);
        const std::string times = CueTimes(written, " --> ", c.separator);
        // A fixed count guards the comparison with ffprobe below, which would also hold if both
        // sides were empty.
        EXPECT_EQ(std::count(times.begin(), times.end(), '\n'), c.format == 1 ? 6 : 7);

        auto [streams, status] = RunTool("ffprobe -v error -show_entries stream=codec_type,codec_name "
                                     "-of default=noprint_wrappers=1 "
            + Quote(path) + " 2>&1");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(streams, std::string("codec_name=") + c.codec + "\ncodec_type=subtitle\n");
        // One packet per cue, at the times the walk wrote.
        auto [packets, packetStatus] = RunTool("ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 "
            + Quote(path) + " 2>&1");
        EXPECT_EQ(packetStatus, 0);
        EXPECT_EQ(packets, times) << c.codec;

        const std::string converted = dir.File(std::string("y.") + c.convertTo);
        // The -nostdin option keeps ffmpeg from reading the test's terminal, and -y from asking
        // before it overwrites. At the error level a good conversion prints nothing, hence the
        // empty log expected below.
        auto [log, convertStatus] = RunTool("ffmpeg -nostdin -v error -y -i " + Quote(path) + " " + Quote(converted) + " 2>&1");
        EXPECT_EQ(convertStatus, 0) << log;
        EXPECT_EQ(log, "");
        // The phrase has 29 characters and must survive on one line of the converted file, since
        // the search allows no line break in it.
        EXPECT_NE(ReadFile(converted).find("extraordinarily long sentence"), std::string::npos);
    }
}

TEST_F(TranscriptTools, SubRipLinesFitMaxChars)
{
    BuildFixture();
    TempDir dir;
    for (int max : { 32, 20, 12 }) {
        // Has to be set before the export and is removed at the end of each pass, so one limit
        // can't reach the next pass or another test.
        OptionScope option("SRT", "MaxChars", N::Property(max));
        const std::string path = dir.File("lines.srt");
        Export(1, path);
        std::istringstream lines(ReadFile(path));
        std::string line;
        int textLines = 0;
        while (std::getline(lines, line)) {
            // Leaves only spoken text: blank lines, timing lines and cue numbers are skipped. A
            // text line made up of digits alone would be skipped as well.
            if (line.empty() || line.find(" --> ") != std::string::npos
                || line.find_first_not_of("0123456789") == std::string::npos)
                continue;
            ++textLines;
            // The limit may be broken only by a word that can't be split. The 34-letter word in
            // the session exceeds all three limits, and "extraordinarily" with 15 letters exceeds
            // 12.
            if (line.size() > size_t(max))
                EXPECT_EQ(line.find(' '), std::string::npos) << "only a single word is longer: " << line;
        }
        // Makes sure the loop really saw text, as an empty file would pass the checks above.
        EXPECT_GT(textLines, 5) << max;
    }
}

TEST_F(TranscriptTools, JqReadsTheWords)
{
    if (!HaveTool("jq"))
        GTEST_SKIP() << "jq is not installed";
    BuildFixture();
    TempDir dir;
    const std::string path = dir.File("x.json");
    Export(3, path);
    // Prints the version and then one tab-separated line for each segment. The -r option writes
    // strings without JSON quotes.
    auto [out, status] = RunTool("jq -r '.version, (.segments[] | [.speaker, .body, .startTime, .endTime] | @tsv)' "
        + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    // The blanks between words, which the walk reports without times, form no segments.
    // Milliseconds appear as seconds, so Bob's "Hi" from 1100 to 1400 reads 1.1 and 1.4.
    EXPECT_EQ(out,
        "1.0.0\n"
        "Anna\tHello\t0\t0.5\n"
        "Anna\tworld\t0.6\t1\n"
        "Bob & Co\tHi\t1.1\t1.4\n"
        "Bob & Co\tthere\t1.5\t1.8\n"
        "Anna\tagain\t2\t2.5\n"
        "Anna\tlater\t5\t5.5\n"
        "F1 S1\tnext\t6\t6.4\n"
        "F1 S1\tsay\"\\\\\t6.5\t6.8\n" // @tsv writes the backslash escaped
        "F1 S1\tquite\t6.9\t7.1\n"
        "F1 S1\ta\t7.2\t7.3\n"
        "F1 S1\tremarkable\t7.4\t7.7\n"
        "F1 S1\textraordinarily\t7.8\t8.2\n"
        "F1 S1\tlong\t8.3\t8.5\n"
        "F1 S1\tsentence\t8.6\t8.9\n"
        "F1 S1\tSupercalifragilisticexpialidocious\t9.2\t9.8\n");
    // Indexes start at 0, so 7 is the eighth word. Read without @tsv the body shows its single
    // backslash, which proves that the doubled one above came from the table output.
    auto [raw, rawStatus] = RunTool("jq -r '.segments[7].body' " + Quote(path));
    EXPECT_EQ(raw, "say\"\\\n");
}

TEST_F(TranscriptTools, TextStartsWithAByteOrderMarkAndHtmlParses)
{
    BuildFixture();
    TempDir dir;
    const std::string text = dir.File("x.txt");
    Export(0, text);
    // Stands before the Python check, so it is also tested where Python is missing.
    EXPECT_EQ(ReadFile(text).substr(0, 3), "\xEF\xBB\xBF");

    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string html = dir.File("x.html");
    Export(4, html);
    const std::string script = dir.File("read.py");
    // The script prints each piece of text with the tag that was opened last. An end tag clears
    // it, so white space between elements is not printed. Character references are converted by
    // the parser, which is why "Bob & Co" is expected with a plain ampersand.
    WriteFile(script,
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class Reader(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True)\n"
        "        self.tag = None\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        self.tag = tag\n"
        "    def handle_endtag(self, tag):\n"
        "        self.tag = None\n"
        "    def handle_data(self, data):\n"
        "        if self.tag:\n"
        "            print(self.tag + '=' + data)\n"
        "r = Reader()\n"
        "r.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "r.close()\n");
    auto [out, status] = RunTool("python3 " + Quote(script) + " " + Quote(html) + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    // The chapter at 2000 falls between "again" and the blank after it. The speaker is therefore
    // named again at 0:02 and the blank gets a paragraph of its own; the pause before "later" then
    // starts another. Times are cut to whole seconds, so 1100 shows as 0:01.
    EXPECT_EQ(out,
        "cite=Anna:\ntime=0:00\np=Hello world \n"
        "cite=Bob & Co:\ntime=0:01\np=Hi there\n"
        "cite=Anna:\ntime=0:02\np=again\n"
        "cite=Anna:\ntime=0:02\np= \np=later\n"
        "cite=F1 S1:\ntime=0:06\n"
        "p=next say\"\\ quite a remarkable extraordinarily long sentence Supercalifragilisticexpialidocious\n");
}
