// The manuscript's search in the real program, from outside: a query typed into the pane's
// search box fills its matches and moves the play position to the first one (read back from the
// saved session), Ctrl+G and Ctrl+Shift+G step through the matches and stop at both ends, the
// tagged words are underlined in green, and clearing the box removes the fill. Then the whole
// chain with the speech service: espeak-ng's passage transcribed through the dialog, its words
// shown in the pane, a locate to a stored word's start marking that word, and "Export..." from
// the pane's context menu writing show.srt and show.vtt, read back with ffprobe and compared with
// the saved session's words and the passage.
#include "ManuscriptScreen.h"
#include "SpokenPassage.h"
#include "TrackViewProgram.h"

#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace ManuscriptScreen;

namespace {

const std::string kMain = "Show - Quillstone PRO";

// The word of every half second from 0, on one 12-second tone; Anna speaks them all; charlie
// and kilo carry tags.
const char* const kWords[] = { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
    "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo", "sierra",
    "tango", "uniform", "victor", "whiskey", "xray" };

std::string WriteSession(ProgramRun& run)
{
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    EXPECT_EQ(
        system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/talk.wav' synth 12 sine 440 2>/dev/null")
                   .c_str()),
        0);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
           "Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"talk.wav\"><Transcription Revision=\"1\"><p>";
    for (int i = 0; i < 24; ++i) {
        xml << (i ? " " : "") << "<w s=\"" << i * 0.5 << "\" l=\"0.4\"";
        if (i == 0)
            xml << " sp=\"Anna\"";
        if (i == 2 || i == 10)
            xml << " tags=\"laughter\"";
        xml << ">" << kWords[i] << "</w>";
    }
    xml << "</p></Transcription></File></AudioPool><Tracks Count=\"1\"><Track Name=\"One\">"
           "<Region Ref=\"1\" Start=\"00.000\" Length=\"12.000\" "
           "Name=\"Talk\"/></Track></Tracks></Session>\n";
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << xml.str();
    return session;
}

void AddIconFont(ProgramRun& run)
{
    std::error_code ignored;
    std::filesystem::copy_file(std::filesystem::path(GetBuildShareFolder()) / "Quilly-Icons-10.ttf",
        run.ResourcesFolder() + "/Quilly-Icons-10.ttf", std::filesystem::copy_options::overwrite_existing,
        ignored);
}

// Ctrl+S and the saved session's play position, once the file changed.
int SavedPosition(ProgramRun& run, const std::string& session)
{
    std::error_code error;
    const auto before = std::filesystem::last_write_time(session, error);
    run.Tool("xdotool key --delay 40 ctrl+s");
    ProgramRun::WaitUntil(
        [&] {
            std::error_code e;
            return std::filesystem::last_write_time(session, e) != before && !e;
        },
        10000);
    return TrackViewProgramTest::ParseSession(ProgramRun::ReadFile(session)).playPosition;
}

wxColour FillColour()
{
    const N::Ref<Color> colour(Color::FromHsv(49, 0.2, 0.9, 1));
    return colour->ToWxColour();
}

} // namespace

TEST(ManuscriptSearchProgram, ATypedQueryFillsItsMatchesAndCtrlGStepsThroughThem)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WriteSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    // The one speaker row is the current block, white: the text is found by its first word,
    // alpha, in the current word's colour; the search box lies above the row.
    wxImage screen;
    Box alpha;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "search-0");
            alpha = Find(screen, 53, 137, 255, 30);
            return alpha.count > 20;
        },
        30000))
        << run.Output();
    Box rows;
    rows.left = std::max(0, alpha.left - 40), rows.right = std::min(screen.GetWidth() - 1, alpha.left + 900);
    rows.top = alpha.top - 12, rows.bottom = alpha.bottom + 40;
    const wxColour fill = FillColour();
    auto filled = [&](const wxImage& image) {
        return Find(image, fill.Red(), fill.Green(), fill.Blue(), 2, &rows).count;
    };
    EXPECT_EQ(filled(screen), 0);
    // The tags' green underline below charlie and kilo.
    const Box green = Find(screen, 0, 136, 0, 60, &rows);
    EXPECT_GT(green.count, 10) << "the tagged words are underlined";

    // The search box lies above the rows; "ra" is in bravo, sierra and xray.
    const int boxY = alpha.top - 42;
    // The box's text area, from the search glyph (the last dark column left of the click, on the
    // screen before typing) to the click: the columns holding pixels of the text's dark colour.
    // The pane sets no placeholder, so none before typing.
    auto dark = [](const wxImage& image, int x, int y) {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 330;
    };
    auto darkColumn = [&](const wxImage& image, int x) {
        for (int y = boxY - 10; y <= boxY + 10; ++y)
            if (dark(image, x, y))
                return true;
        return false;
    };
    int glyphRight = alpha.left;
    while (glyphRight > 0 && !darkColumn(screen, glyphRight))
        --glyphRight;
    ASSERT_GT(glyphRight, 0) << "the search glyph left of the box's text";
    auto textColumns = [&](const wxImage& image) {
        int columns = 0;
        for (int x = glyphRight + 1; x < alpha.left; ++x)
            columns += darkColumn(image, x);
        return columns;
    };
    EXPECT_EQ(textColumns(screen), 0) << "the empty box shows no text";
    run.Tool("xdotool mousemove " + std::to_string(alpha.left) + " " + std::to_string(boxY) + " click 1");
    run.Tool("sleep 0.3; xdotool type --delay 60 ra");
    // The search runs at the pane's next tick, which may come between the two keys: "r" fills
    // nine words, and a step taken then would be undone by the search for "ra". So the screen is
    // read until it shows the three separate fills of "ra".
    auto fillAreas = [&](const wxImage& image) {
        const int width = rows.right - rows.left + 1;
        std::vector<char> seen(size_t(width) * size_t(rows.bottom - rows.top + 1), 0);
        auto isFill = [&](int x, int y) {
            return std::abs(image.GetRed(x, y) - fill.Red()) <= 2 && std::abs(image.GetGreen(x, y) - fill.Green()) <= 2
                && std::abs(image.GetBlue(x, y) - fill.Blue()) <= 2;
        };
        int areas = 0;
        std::vector<std::pair<int, int>> stack;
        for (int y = rows.top; y <= rows.bottom && y < image.GetHeight(); ++y)
            for (int x = rows.left; x <= rows.right && x < image.GetWidth(); ++x) {
                if (seen[size_t(y - rows.top) * size_t(width) + size_t(x - rows.left)] || !isFill(x, y))
                    continue;
                int size = 0;
                stack.assign(1, { x, y });
                seen[size_t(y - rows.top) * size_t(width) + size_t(x - rows.left)] = 1;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    ++size;
                    // Fill pixels up to 3 px apart belong together: the glyphs cross a word's fill.
                    for (int ny = py - 3; ny <= py + 3; ++ny)
                        for (int nx = px - 3; nx <= px + 3; ++nx) {
                            if (nx < rows.left || nx > rows.right || ny < rows.top || ny > rows.bottom
                                || nx >= image.GetWidth() || ny >= image.GetHeight())
                                continue;
                            char& mark = seen[size_t(ny - rows.top) * size_t(width) + size_t(nx - rows.left)];
                            if (!mark && isFill(nx, ny)) {
                                mark = 1;
                                stack.push_back({ nx, ny });
                            }
                        }
                }
                if (size >= 40)
                    ++areas;
            }
        return areas;
    };
    int areas = 0;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "search-typed");
            return (areas = fillAreas(screen)) == 3;
        },
        15000))
        << areas << " filled areas";
    // The typed query is drawn in the box: two letters span more columns than the caret's one.
    EXPECT_GE(textColumns(screen), 5) << "the typed query shows in the search box";
    // The caret is the tallest dark column of the text area (the small letters are shorter), and
    // it stands after the last letter: no column of the letters lies right of it, also a moment
    // later.
    auto caretAfterText = [&](const wxImage& image, std::string& why) {
        int caret = -1, tallest = 0, lastLetter = -1;
        std::vector<int> heights;
        for (int x = glyphRight + 1; x < alpha.left; ++x) {
            int height = 0;
            for (int y = boxY - 10; y <= boxY + 10; ++y)
                height += dark(image, x, y);
            heights.push_back(height);
            if (height >= tallest && height > 0)
                tallest = height, caret = x;
        }
        for (int x = glyphRight + 1; x < alpha.left; ++x) {
            const int height = heights[size_t(x - glyphRight - 1)];
            if (height > 0 && height + 3 <= tallest)
                lastLetter = x;
        }
        why = "caret column " + std::to_string(caret) + " (" + std::to_string(tallest) + " rows), last letter column "
            + std::to_string(lastLetter);
        return caret > 0 && lastLetter > 0 && lastLetter < caret;
    };
    std::string why;
    EXPECT_TRUE(caretAfterText(screen, why)) << why;
    run.Tool("sleep 1.5");
    EXPECT_TRUE(caretAfterText(Shot(run, "search-typed-later"), why)) << why;
    // Three separate fills on one line of text or more.
    const int fills = filled(screen);
    EXPECT_GT(fills, 300) << "three words are filled";
    int typed = -1;
    ProgramRun::WaitUntil([&] { return (typed = SavedPosition(run, session)) == 500; }, 15000);
    EXPECT_EQ(typed, 500) << "the play position is at the first match, bravo";
    // The current word's colour marks bravo: its box lies inside the filled area.
    const Box current = Find(screen, 53, 137, 255, 30, &rows);
    const Box fillBox = Find(screen, fill.Red(), fill.Green(), fill.Blue(), 2, &rows);
    EXPECT_GT(current.count, 10);
    EXPECT_GT(current.left, alpha.right) << "bravo, after alpha";
    EXPECT_GE(current.left, fillBox.left - 2);

    // Ctrl+G forward to the end, Ctrl+Shift+G back to the start; each end stops.
    struct Step {
        const char* keys;
        int position;
    };
    const Step steps[] = { { "ctrl+g", 9000 }, { "ctrl+g", 11500 }, { "ctrl+g", 11500 },
        { "ctrl+shift+g", 9000 }, { "ctrl+shift+g", 500 }, { "ctrl+shift+g", 500 } };
    // The transport publishes its position on its own timer: saved until it shows (a bound only
    // a hung run reaches), and at an end saved once more a moment later, still unmoved.
    int previous = 500;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        run.Tool(std::string("xdotool key --delay 40 ") + step.keys);
        int saved = -1;
        ProgramRun::WaitUntil([&] { return (saved = SavedPosition(run, session)) == step.position; }, 15000);
        EXPECT_EQ(saved, step.position);
        if (step.position == previous) {
            run.Tool("sleep 0.5");
            EXPECT_EQ(SavedPosition(run, session), step.position) << "the step stops at the end";
        }
        previous = step.position;
    }

    // Clearing the box removes the fill; the tags' underline stays.
    run.Tool("xdotool key --delay 40 ctrl+a BackSpace");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "search-cleared");
            return filled(screen) == 0;
        },
        15000));
    EXPECT_GT(Find(screen, 0, 136, 0, 60, &rows).count, 10);
    EXPECT_LE(textColumns(screen), 2) << "the cleared box shows its caret alone";

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// Clicks the middle of a word read on the screen.
void Click(ProgramRun& run, const ReadWord& word)
{
    run.Tool("xdotool mousemove " + std::to_string((word.box.left + word.box.right) / 2) + " "
        + std::to_string((word.box.top + word.box.bottom) / 2) + " click 1");
}

// The words read in a window of that title, with their places on the screen.
std::vector<ReadWord> ReadWindow(ProgramRun& run, const std::string& title, const std::string& name)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!run.WindowGeometry("^" + title + "$", x, y, width, height))
        return {};
    Box box;
    box.Add(x, y);
    box.Add(x + width - 1, y + height - 1);
    return OcrPlaces(run, Shot(run, name), box, name + "-ocr");
}

} // namespace

// The export panel's Format pop-up switched to SRT and "Options..." pressed: the SRT options
// show; "Include Speakers" unchecked there and confirmed with a click on OK leaves False in
// Config.xml and the panel open; the name typed there then writes the SubRip file without the
// speaker, and the format and folder are stored.
TEST(ManuscriptSearchProgram, ThePanelsOptionsFollowItsFormatAndReachTheSettings)
{
    if (!SpokenPassage::Have("tesseract") || !SpokenPassage::Have("xmllint"))
        GTEST_SKIP() << "tesseract and xmllint are needed";
    ProgramRun run;
    // The file chooser's icons are found through the shared MIME database.
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    AddIconFont(run);
    const std::string session = WriteSession(run);
    std::filesystem::create_directories(run.Folder().File("out"));
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    wxImage screen;
    Box alpha;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "options-0");
            alpha = Find(screen, 53, 137, 255, 30);
            return alpha.count > 20;
        },
        30000))
        << run.Output();

    run.Tool("xdotool mousemove " + std::to_string(alpha.right + 200) + " " + std::to_string(alpha.top + 4)
        + " click 3");
    run.Tool("sleep 0.8; xdotool key e");
    ASSERT_TRUE(run.WaitForWindow("Export Manuscript")) << run.Output();
    run.Tool("sleep 1");
    // The pop-up shows the first format; its list offers SRT.
    std::vector<ReadWord> read = ReadWindow(run, "Export Manuscript", "options-panel");
    // The pop-up's label, "Text Files (*.txt)": the lowest "Text" of the panel (the file list
    // above names types too).
    const ReadWord* popup = nullptr;
    for (const ReadWord& word : read)
        if (word.text.compare(0, 4, "Text") == 0 && (!popup || word.box.top > popup->box.top))
            popup = &word;
    const ReadWord* options = FindWord(read, "Options");
    ASSERT_NE(popup, nullptr) << "the Format pop-up";
    ASSERT_NE(options, nullptr) << "the Options... button";
    const ReadWord optionsButton = *options;
    Click(run, *popup);
    run.Tool("sleep 0.8");
    Box all;
    all.Add(0, 0);
    all.Add(1599, 999);
    const std::vector<ReadWord> list = OcrPlaces(run, Shot(run, "options-list"), all, "options-list-ocr");
    const ReadWord* srt = FindWord(list, "SRT");
    ASSERT_NE(srt, nullptr) << "SRT in the pop-up's list";
    Click(run, *srt);
    run.Tool("sleep 0.5");
    Click(run, optionsButton);
    ASSERT_TRUE(run.WaitForWindow("SRT Export Options"))
        << "the options of the format shown, not of the first";
    run.Tool("sleep 0.8");
    read = ReadWindow(run, "SRT Export Options", "options-srt");
    EXPECT_NE(FindWord(read, "Characters"), nullptr) << "the SubRip options";
    const ReadWord* include = FindWord(read, "Include");
    const ReadWord* ok = FindWord(read, "OK");
    ASSERT_NE(include, nullptr);
    ASSERT_NE(ok, nullptr);
    const ReadWord okButton = *ok;
    Click(run, *include);
    run.Tool("sleep 0.3");
    Shot(run, "options-unchecked");
    Click(run, okButton);
    ASSERT_TRUE(run.WaitForWindowGone("SRT Export Options"));
    // The panel still shows after the options' OK, above the main window and with the keys; the
    // name typed into its Name field (Alt+N: the list had the focus) and Return write the file in
    // the format shown, with the option just stored (no speaker's name).
    run.Tool("sleep 0.5");
    ASSERT_TRUE(run.IsShowing("Export Manuscript")) << "the export panel was closed by the options' OK";
    EXPECT_TRUE(run.StandsAbove("Export Manuscript", kMain)) << "the main window was raised over the export panel";
    std::string chooser = run.Tool("xdotool search --onlyvisible --name '^Export Manuscript$' | head -1");
    while (!chooser.empty() && (chooser.back() == '\n' || chooser.back() == ' '))
        chooser.pop_back();
    const std::string written = run.Folder().File("out/Take.srt");
    run.Tool("xdotool windowfocus --sync " + chooser + " key alt+n ctrl+a type --delay 20 '" + written + "'");
    run.Tool("xdotool windowfocus --sync " + chooser + " key Return");
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return std::filesystem::exists(written) && !ProgramRun::ReadFile(written).empty(); }, 20000))
        << run.Output();
    ASSERT_TRUE(run.WaitForWindowGone("Export Manuscript"));
    const std::string subtitles = ProgramRun::ReadFile(written);
    EXPECT_NE(subtitles.find("alpha"), std::string::npos) << subtitles;
    EXPECT_EQ(subtitles.find("Anna"), std::string::npos) << subtitles;

    // The settings are written at exit: the option, the format and the folder of the export.
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    auto setting = [&](const std::string& xpath) {
        return SpokenPassage::Output(
            "xmllint --xpath 'string(" + xpath + ")' '" + run.SettingsFile() + "' 2>&1");
    };
    EXPECT_EQ(setting("/Config/ManuscriptWriter/SRT/@Speakers"), "False\n")
        << ProgramRun::ReadFile(run.SettingsFile());
    EXPECT_EQ(setting("/Config/ManuscriptWriter/@Default"), "SRT\n");
    EXPECT_EQ(setting("/Config/ManuscriptWriter/@Path"), run.Folder().File("out") + "\n");
}

#ifdef QS_TRANSCRIPTION_SERVER_DIR

namespace {

struct SavedWord {
    int start = 0, end = 0; // session ms
    std::string text;
};

// The words of the saved session's transcript, at session times (the region starts at 2 s).
std::vector<SavedWord> SavedWords(const std::string& session)
{
    std::vector<SavedWord> words;
    const std::string text = ProgramRun::ReadFile(session);
    const std::regex word("<w\\b([^>]*)>([^<]*)</w>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string attributes = " " + (*it)[1].str();
        const double s = std::atof(TrackViewProgramTest::Attribute(attributes, "s").c_str());
        const double l = std::atof(TrackViewProgramTest::Attribute(attributes, "l").c_str());
        SavedWord w;
        w.start = SpokenPassage::Passage::kRegionStart + int(s * 1000 + 0.5);
        w.end = w.start + int(l * 1000 + 0.5);
        w.text = (*it)[2].str();
        words.push_back(w);
    }
    return words;
}

struct Cue {
    int start = 0, end = 0;
    std::string text;
};

// "00:01:02,500" (SubRip), "01:02.500" or "01:01:02.500" (WebVTT) as ms; -1 when it is no cue
// time.
int CueTime(const std::string& text)
{
    int a = 0, b = 0, c = 0, ms = 0;
    char sep = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c%d", &a, &b, &c, &sep, &ms) == 5 && (sep == ',' || sep == '.'))
        return ((a * 60 + b) * 60 + c) * 1000 + ms;
    if (std::sscanf(text.c_str(), "%d:%d.%d", &a, &b, &ms) == 3)
        return (a * 60 + b) * 1000 + ms;
    return -1;
}

// The cues of a SubRip or WebVTT file: times and text, the voice tags and the speaker's name
// before the first line of a turn ("Host: ") taken off.
std::vector<Cue> ReadCues(const std::string& file, const std::string& speaker)
{
    std::vector<Cue> cues;
    std::istringstream in(ProgramRun::ReadFile(file));
    std::string line;
    Cue* open = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t arrow = line.find(" --> ");
        if (arrow != std::string::npos) {
            const std::string end = line.substr(arrow + 5);
            cues.push_back(
                { CueTime(line.substr(0, arrow)), CueTime(end.substr(0, end.find(' '))), std::string() });
            open = &cues.back();
            continue;
        }
        if (line.empty()) {
            open = nullptr;
            continue;
        }
        if (!open)
            continue;
        line = std::regex_replace(line, std::regex("<[^>]*>"), "");
        if (line.compare(0, speaker.size() + 2, speaker + ": ") == 0)
            line.erase(0, speaker.size() + 2);
        open->text += (open->text.empty() ? "" : " ") + line;
    }
    return cues;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

class ManuscriptChainProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = passage.Make(program.run); !missing.empty())
            GTEST_SKIP() << missing;
        if (!SpokenPassage::Have("ffprobe") || !SpokenPassage::Have("tesseract"))
            GTEST_SKIP() << "ffprobe and tesseract are needed";
        AddIconFont(program.run);
    }
    void TearDown() override { passage.Clean(); }

    // Waits until the window shows and stands still for a moment.
    bool WaitForSteady(const std::string& title)
    {
        int x = 0, y = 0, width = 0, height = 0;
        if (!program.run.WaitForWindow(title)
            || !program.run.WindowGeometry("^" + title + "$", x, y, width, height))
            return false;
        wxImage last = program.Grab();
        return ProgramRun::WaitUntil(
            [&] {
                program.run.Tool("sleep 0.6");
                wxImage next = program.Grab();
                const bool same = SameArea(last, next, x, y, width, height);
                last = next;
                return same;
            },
            60000);
    }

    // "Export..." from the pane's context menu, the name typed into the panel; true once the
    // file is written.
    bool ExportFromMenu(const Box& rows, const std::string& path)
    {
        ProgramRun& run = program.run;
        run.Tool("xdotool mousemove " + std::to_string(rows.right - 60) + " "
            + std::to_string((rows.top + rows.bottom) / 2) + " click 3");
        run.Tool("sleep 0.8; xdotool key e");
        if (!WaitForSteady("Export Manuscript")) {
            Shot(run, "chain-export-missing");
            for (const std::string& name : run.VisibleWindowNames())
                ADD_FAILURE() << "window shown: " << name;
            return false;
        }
        const std::string chooser
            = program.run.Tool("xdotool search --onlyvisible --name '^Export Manuscript$' | head -1");
        run.Tool("xdotool windowfocus --sync " + chooser.substr(0, chooser.find('\n'))
            + " key ctrl+a type --delay 20 '" + path + "'");
        run.Tool("xdotool key Return");
        return ProgramRun::WaitUntil(
            [&] {
                return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0
                    && !program.Shows("Export Manuscript");
            },
            30000);
    }

    TrackViewProgramTest::TrackViewProgram program;
    SpokenPassage::Passage passage;
};

} // namespace

TEST_F(ManuscriptChainProgram, ATranscribedPassageShowsLocatesAndExportsAsSubtitles)
{
    ProgramRun& run = program.run;
    ASSERT_TRUE(run.Start({ passage.session }) && run.WaitForWindow("passage - Quillstone PRO"))
        << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^passage - Quillstone PRO$", x, y, width, height));
    // The region is selected and transcribed through the dialog.
    run.Tool("xdotool mousemove " + std::to_string(x + 700) + " " + std::to_string(y + 450));
    program.Keys("ctrl+alt+a ctrl+shift+t");
    ASSERT_TRUE(WaitForSteady("Transcribe")) << run.Output();
    program.Keys("Return");
    ASSERT_TRUE(passage.WaitForAnswer(180000)) << run.Output();
    ASSERT_TRUE(WaitForSteady("Transcribe"));
    program.Keys("Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Transcribe"); }, 10000));
    const TrackViewProgramTest::SavedSession saved = program.Save();
    const std::vector<SavedWord> words = SavedWords(passage.session);
    ASSERT_GT(words.size(), 20u) << saved.text;
    std::vector<std::string> savedText;
    for (const SavedWord& word : words) {
        const std::vector<std::string> parts = SpokenPassage::Words(word.text);
        savedText.insert(savedText.end(), parts.begin(), parts.end());
    }

    // The pane shows the words, all of them selected as the region is (its mark points): the
    // selection's colour below the track view marks the text. OCR finds most of the first words.
    wxImage screen;
    Box rows;
    Box below;
    below.left = 0, below.top = 500, below.right = 1599, below.bottom = 999;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "chain-manuscript");
            rows = Find(screen, 211, 229, 255, 3, &below);
            return rows.count > 2000;
        },
        30000))
        << run.Output();
    rows.left -= 4, rows.top -= 4, rows.right += 4, rows.bottom += 4;
    const std::vector<std::string> read = Ocr(run, screen, rows, "chain-manuscript-ocr");
    int found = 0;
    for (size_t i = 0; i < 12 && i < savedText.size(); ++i)
        found += std::find(read.begin(), read.end(), savedText[i]) != read.end();
    EXPECT_GE(found, 8) << "OCR read: " << Joined(read);

    // A click on the ruler at a stored word's start marks that word in the pane. Zoom Selection
    // first fits the selected region into the track view, a few pixels for every word; the
    // region spans its track from 2 s.
    program.Keys("ctrl+h");
    run.Tool("sleep 1.5");
    screen = Shot(run, "chain-zoomed");
    Box tracks;
    tracks.left = 0, tracks.top = 60, tracks.right = 1300, tracks.bottom = 300;
    const Box region = Find(screen, 101, 123, 166, 3, &tracks); // the selected region's body
    ASSERT_GT(region.count, 100) << "the region on the track";
    // The longest word of the middle third.
    size_t longest = words.size() / 3;
    for (size_t i = words.size() / 3; i < words.size() * 2 / 3; ++i)
        if (words[i].end - words[i].start > words[longest].end - words[longest].start)
            longest = i;
    const SavedWord& target = words[longest];
    const double perMs = double(region.right - region.left + 1) / passage.length;
    const int clickX
        = region.left + int((target.start + (target.end - target.start) / 4 - 2000) * perMs + 0.5);
    run.Tool("xdotool mousemove " + std::to_string(clickX) + " 53 click 1");
    Box marked;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "chain-located");
            marked = Find(screen, 53, 137, 255, 30, &rows);
            return marked.count > 10;
        },
        15000));
    if (!marked.Empty()) {
        Box word = marked;
        word.left -= 3, word.top -= 3, word.right += 3, word.bottom += 3;
        const std::vector<std::string> markedText = Ocr(run, screen, word, "chain-located-word", "--psm 8");
        EXPECT_EQ(Joined(markedText), Joined(SpokenPassage::Words(target.text))) << "the marked word";
    }

    // Export... writes the subtitles; ffprobe reads one subtitle stream from each.
    struct Format {
        const char* name;
        const char* codec;
    };
    const Format formats[] = { { "show.srt", "subrip" }, { "show.vtt", "webvtt" } };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        const std::string path = run.Folder().File(format.name);
        ASSERT_TRUE(ExportFromMenu(rows, path)) << run.Output();
        EXPECT_EQ(
            SpokenPassage::Output(
                "ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" + path + "'"),
            std::string(format.codec) + ",subtitle\n");
        const std::vector<Cue> cues = ReadCues(path, "Host");
        ASSERT_FALSE(cues.empty()) << ProgramRun::ReadFile(path);
        std::string text;
        int previous = -1;
        for (const Cue& cue : cues) {
            text += cue.text + " ";
            EXPECT_GT(cue.start, previous) << "the cues' times rise";
            EXPECT_GT(cue.end, cue.start);
            EXPECT_GE(cue.start, SpokenPassage::Passage::kRegionStart);
            EXPECT_LE(cue.end, SpokenPassage::Passage::kRegionStart + passage.length);
            previous = cue.start;
        }
        EXPECT_EQ(Joined(SpokenPassage::Words(text)), Joined(savedText))
            << "the cues hold the saved words in order";
        const double rate = SpokenPassage::ErrorRate(
            SpokenPassage::Words(SpokenPassage::kPassage), SpokenPassage::Words(text));
        std::printf("%s: word error rate %.3f\n", format.name, rate);
        EXPECT_LE(rate, 0.6) << text;
    }
    EXPECT_TRUE(program.Quit()) << run.Output();
}

#endif
