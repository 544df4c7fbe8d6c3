// The manuscript pane in the real program: a session with a title, an album, an author, a chapter
// with a link but no link title and two tracks whose transcripts carry S1 and Anna shows the
// header row with its icon, a purple chapter row whose link text is the URL, and blocks labelled
// "F1 S1" and "Anna" beside their words, which an OCR read of the pane finds again. A session
// without a title and without transcripts shows no row. Following the transport: playback moves
// the current block from row to row, a locate on the ruler marks the word there, a right-click
// in another row moves the play position to its start, a jump far below scrolls the word into
// the pane, a time selection dragged in the track view selects the words between its marks, and
// playing in real time moves the highlight from word to word as the words are spoken.
#include "ManuscriptScreen.h"
#include "PrivatePulse.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kMain = "Show - Quillstone PRO";

// A session of two one-second tones; with words, file 1 speaks as S1 and file 2 as Anna, and the
// session has its title, album, author and a chapter at 0.5 s linking to a URL without a title.
std::string WriteSession(ProgramRun& run, bool withWords)
{
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    for (const char* name : { "host", "guest" })
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/" + name + ".wav' synth 4 sine 440 2>/dev/null").c_str()), 0);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">";
    if (withWords)
        xml << "<Info Title=\"Morning Show\" Album=\"Season One\" Author=\"Jane Doe\"/>";
    xml << "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"host.wav\">";
    if (withWords)
        xml << "<Transcription Revision=\"1\"><p><w s=\"0.1\" l=\"0.3\" sp=\"S1\">welcome</w> <w s=\"0.5\" l=\"0.2\">to</w> "
               "<w s=\"0.8\" l=\"0.2\">the</w> <w s=\"1.1\" l=\"0.4\">breakfast</w> <w s=\"1.6\" l=\"0.4\">programme</w> "
               "<w s=\"2.1\" l=\"0.4\">everyone</w></p></Transcription>";
    xml << "</File><File Id=\"2\" Name=\"guest.wav\">";
    if (withWords)
        xml << "<Transcription Revision=\"1\"><p><w s=\"0.1\" l=\"0.3\" sp=\"Anna\">thanks</w> <w s=\"0.5\" l=\"0.2\">for</w> "
               "<w s=\"0.8\" l=\"0.3\">having</w> <w s=\"1.2\" l=\"0.2\">me</w> <w s=\"1.5\" l=\"0.3\">here</w> "
               "<w s=\"1.9\" l=\"0.4\">today</w></p></Transcription>";
    xml << "</File></AudioPool><Tracks Count=\"2\"><Track Name=\"One\">"
           "<Region Ref=\"1\" Start=\"00.000\" Length=\"04.000\" Name=\"Host\"/></Track><Track Name=\"Two\">"
           "<Region Ref=\"2\" Start=\"06.000\" Length=\"04.000\" Name=\"Guest\"/></Track></Tracks>";
    if (withWords)
        xml << "<Markers><Marker Id=\"1\" Name=\"Opening\" Time=\"05.000\" Type=\"Chapter\" "
               "URL=\"https://example.org/notes\"/></Markers>";
    xml << "</Session>\n";
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << xml.str();
    return session;
}

// The run's resources get the build's icon font, which draws the rows' icons.
void AddIconFont(ProgramRun& run)
{
    std::error_code ignored;
    std::filesystem::copy_file(std::filesystem::path(GetBuildShareFolder()) / "Quilly-Icons-10.ttf",
        run.ResourcesFolder() + "/Quilly-Icons-10.ttf", std::filesystem::copy_options::overwrite_existing, ignored);
}

using ManuscriptScreen::Box;
using ManuscriptScreen::Find;
using ManuscriptScreen::Is;
using ManuscriptScreen::Rows;
using ManuscriptScreen::Shot;

// The words tesseract reads in a part of a screenshot, lower case, punctuation dropped but for
// what a link keeps ("/", ".", ":" inside a word) and digits.
std::vector<std::string> ReadText(ProgramRun& run, const wxImage& screen, const Box& box, const std::string& name)
{
    const wxImage part = screen.GetSubImage(wxRect(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1));
    const std::string file = run.Folder().File(name + ".png");
    // Twice the size reads more reliably.
    part.Scale(part.GetWidth() * 2, part.GetHeight() * 2, wxIMAGE_QUALITY_BICUBIC).SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"))
        std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
    std::istringstream text(run.Tool("tesseract '" + file + "' - 2>/dev/null"));
    std::vector<std::string> words;
    std::string word;
    while (text >> word) {
        std::string clean;
        for (char c : word)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == ':')
                clean += char(std::tolower(static_cast<unsigned char>(c)));
        while (!clean.empty() && (clean.back() == '.' || clean.back() == ':'))
            clean.pop_back();
        if (!clean.empty())
            words.push_back(clean);
    }
    return words;
}

} // namespace

TEST(ManuscriptProgram, TheSessionsHeaderChapterAndSpeakerBlocksShowAndReadBack)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WriteSession(run, true);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();

    // The pane builds on its first tick after the session opened: wait for the four rows.
    wxImage screen;
    Box rows;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-program");
            rows = Rows(screen);
            return rows.count > 20000 && !Find(screen, 191, 108, 217, 40, &rows).Empty();
        },
        30000))
        << run.Output();

    // A purple chapter row (its icon and title) and the grey header icon, both inside the rows.
    const Box purple = Find(screen, 191, 108, 217, 40, &rows);
    EXPECT_GT(purple.count, 50);
    const Box icon = Find(screen, 205, 204, 204, 6, &rows);
    EXPECT_GT(icon.count, 30) << "the header icon";
    EXPECT_LT(icon.top, purple.top) << "the header comes before the chapter";

    // The pane shows a few rows at a time: read it, then scroll it with the wheel and read again
    // until the last words are in view.
    std::vector<std::string> read;
    const std::string centre = std::to_string((rows.left + rows.right) / 2) + " " + std::to_string((rows.top + rows.bottom) / 2);
    for (int view = 0; view < 6; ++view) {
        const std::vector<std::string> words = ReadText(run, screen, rows, "manuscript-ocr-" + std::to_string(view));
        read.insert(read.end(), words.begin(), words.end());
        if (std::find(words.begin(), words.end(), "today") != words.end())
            break;
        run.Tool("xdotool mousemove " + centre + " click --repeat 3 --delay 50 5");
        const wxImage before = screen;
        ProgramRun::WaitUntil(
            [&] {
                screen = Shot(run, "manuscript-program-" + std::to_string(view + 1));
                return screen.IsOk() && memcmp(screen.GetData(), before.GetData(), size_t(before.GetWidth()) * before.GetHeight() * 3) != 0;
            },
            5000);
    }
    std::string seen;
    for (const std::string& word : read)
        seen += word + " ";
    const std::vector<std::string> expected = { "morning", "show", "season", "one", "jane", "doe", "opening",
        "https//example.org/notes", "f1", "s1", "welcome", "to", "the", "breakfast", "programme", "everyone", "anna",
        "thanks", "for", "having", "me", "here", "today" };
    // Colons and the blank of a short label ("F1 S1") are the parts OCR loses most often.
    std::set<std::string> pool;
    for (std::string word : read) {
        word.erase(std::remove(word.begin(), word.end(), ':'), word.end());
        pool.insert(word);
        if (const size_t s = word.find('s'); word.size() >= 4 && word[0] == 'f' && s != std::string::npos && s > 1)
            pool.insert(word.substr(0, s)), pool.insert(word.substr(s));
    }
    int missing = 0;
    for (const std::string& word : expected)
        missing += pool.count(word) == 0;
    // A small word error rate: at most two of the 23 words misread.
    EXPECT_LE(missing, 2) << "OCR read: " << seen;

    // The order of the rows: title, first speaker, chapter link, then Anna.
    auto at = [&](const std::string& word) { return std::find(read.begin(), read.end(), word) - read.begin(); };
    EXPECT_LT(at("morning"), at("welcome")) << seen;
    EXPECT_LT(at("welcome"), at("opening")) << seen;
    EXPECT_LT(at("opening"), at("thanks")) << seen;

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(ManuscriptProgram, ASessionWithoutTitleAndTranscriptsShowsNoRow)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WriteSession(run, false);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    // The pane exists and has built (the first tick comes half a second after it was made);
    // after another two ticks no row shows.
    run.Tool("sleep 1.5");
    const wxImage screen = Shot(run, "manuscript-program-empty");
    ASSERT_TRUE(screen.IsOk());
    EXPECT_LT(Rows(screen).count, 200);
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// A session of one 12-second tone whose transcript has a word every half second: Anna speaks
// the first six seconds, Bob the rest.
std::string WritePlayingSession(ProgramRun& run)
{
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/talk.wav' synth 12 sine 440 2>/dev/null").c_str()), 0);
    const char* const words[] = { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
        "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo", "sierra", "tango",
        "uniform", "victor", "whiskey", "xray" };
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"talk.wav\"><Transcription Revision=\"1\"><p>";
    for (int i = 0; i < 24; ++i) {
        xml << (i ? " " : "") << "<w s=\"" << i * 0.5 << "\" l=\"0.4\"";
        if (i == 0)
            xml << " sp=\"Anna\"";
        if (i == 12)
            xml << " sp=\"Bob\"";
        xml << ">" << words[i] << "</w>";
    }
    xml << "</p></Transcription></File></AudioPool><Tracks Count=\"1\"><Track Name=\"One\">"
           "<Region Ref=\"1\" Start=\"00.000\" Length=\"12.000\" Name=\"Talk\"/></Track></Tracks></Session>\n";
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << xml.str();
    return session;
}

} // namespace

// ALSA's null device keeps no time, so playback runs through the session far faster than
// real time: what is seen from outside is the current block following the transport, from
// Anna's row before playing to Bob's once the position passed his first word.
TEST(ManuscriptProgram, PlayingMovesTheCurrentBlockFromRowToRow)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WritePlayingSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    wxImage screen;
    Box rows;
    // The two speaker rows, 250 grey, one of them white as the current block: each 65 px high
    // with its border, Bob's the lowest; the right end of a row is background.
    auto rowColour = [&](int row) {
        const int y = rows.bottom - 32 - (1 - row) * 65;
        return Is(screen, rows.right - 30, y, 255, 255, 255) ? "current" : Is(screen, rows.right - 30, y, 250, 250, 250) ? "block" : "other";
    };
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-play-before");
            rows = Rows(screen);
            return rows.count > 20000 && std::string(rowColour(0)) == "current";
        },
        30000))
        << run.Output();
    EXPECT_STREQ(rowColour(1), "block");

    // Play from 0: the main window takes the space key after a click into the track view.
    run.Tool("xdotool mousemove 600 400 click 1 sleep 0.3 key space");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-play-after");
            return std::string(rowColour(1)) == "current" && std::string(rowColour(0)) == "block";
        },
        30000));
    run.Tool("xdotool key space");
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Locating by a click on the time ruler: the word at the position takes the highlight colour and
// its row becomes the current block, first in Anna's row, then in Bob's.
TEST(ManuscriptProgram, LocatingMarksTheWordThereAndItsRow)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WritePlayingSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    wxImage screen;
    Box rows;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-locate-0");
            rows = Rows(screen);
            // The track view may paint its region after the pane showed its rows.
            return rows.count > 20000 && Find(screen, 108, 119, 140, 0).count > 100;
        },
        30000))
        << run.Output();
    // The region of the 12 s file on the first track, and the ruler above the tracks.
    const Box region = Find(screen, 108, 119, 140, 0);
    const int rulerY = 53;
    Box anna = rows, bob = rows;
    anna.top = rows.bottom - 130, anna.bottom = rows.bottom - 66;
    bob.top = rows.bottom - 64;
    struct Step {
        double seconds;
        const Box* row;
        const Box* other;
        const char* name;
    };
    const Step steps[] = { { 3.2, &anna, &bob, "manuscript-locate-anna" }, { 9.2, &bob, &anna, "manuscript-locate-bob" } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int x = region.left + int((region.right - region.left + 1) * step.seconds / 12.0);
        run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(rulerY) + " click 1");
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                screen = Shot(run, step.name);
                return Find(screen, 53, 137, 255, 30, step.row).count > 10
                    && Find(screen, 53, 137, 255, 30, step.other).count == 0
                    && Is(screen, rows.right - 30, (step.row->top + step.row->bottom) / 2, 255, 255, 255);
            },
            15000));
    }
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// A right-click in another speaker row moves the play position to the row's start (Bob's first
// word takes the highlight); the menu then closes with Escape.
TEST(ManuscriptProgram, ARightClickInAnotherRowMovesThePlayPositionThere)
{
    ProgramRun run;
    AddIconFont(run);
    const std::string session = WritePlayingSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    wxImage screen;
    Box rows;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-context-0");
            rows = Rows(screen);
            return rows.count > 20000;
        },
        30000))
        << run.Output();
    Box bob = rows;
    bob.top = rows.bottom - 64;
    const int y = (bob.top + bob.bottom) / 2;
    run.Tool("xdotool mousemove " + std::to_string(rows.right - 60) + " " + std::to_string(y) + " click 3");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-context-bob");
            // The menu lies over the row's right end: its background is read at the left.
            return Find(screen, 53, 137, 255, 30, &bob).count > 10 && Is(screen, rows.left + 30, y, 255, 255, 255);
        },
        15000));
    run.Tool("sleep 0.5; xdotool key Escape");
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// A locate far below the part of the manuscript in view scrolls the word there into the pane.
TEST(ManuscriptProgram, AJumpFarBelowScrollsTheWordIntoThePane)
{
    ProgramRun run;
    AddIconFont(run);
    // 200 words half a second apart, the speaker changing every five words: 40 rows.
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + folder + "/Audio/long.wav' synth 100 sine 440 2>/dev/null").c_str()), 0);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"long.wav\"><Transcription Revision=\"1\"><p>";
    for (int i = 0; i < 200; ++i) {
        xml << (i ? " " : "") << "<w s=\"" << i * 0.5 << "\" l=\"0.4\"";
        if (i % 5 == 0)
            xml << " sp=\"" << (i / 5 % 2 ? "Bob" : "Anna") << "\"";
        xml << ">word" << i << "</w>";
    }
    xml << "</p></Transcription></File></AudioPool><Tracks Count=\"1\"><Track Name=\"One\">"
           "<Region Ref=\"1\" Start=\"00.000\" Length=\"01:40.000\" Name=\"Long\"/></Track></Tracks></Session>\n";
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << xml.str();
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    wxImage screen;
    Box rows;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = Shot(run, "manuscript-jump-0");
            rows = Rows(screen);
            return rows.count > 20000;
        },
        30000))
        << run.Output();
    // The region's body: its colour depends on whether the region is drawn selected.
    Box region = Find(screen, 108, 119, 140, 0);
    if (region.count < 100)
        region = Find(screen, 200, 210, 230, 0);
    ASSERT_GT(region.count, 100);
    // At 0 the first word is marked; the 190th row word at 95.2 s lies far below the view.
    const int x = region.left + int((region.right - region.left + 1) * 95.2 / 100.0);
    run.Tool("xdotool mousemove " + std::to_string(x) + " 53 click 1 sleep 2");
    screen = Shot(run, "manuscript-jump-2s");
    const Box highlight = Find(screen, 53, 137, 255, 30, &rows);
    EXPECT_GT(highlight.count, 10) << "the marked word is inside the pane 2 s later";
    const std::vector<std::string> read = ReadText(run, screen, rows, "manuscript-jump-ocr");
    EXPECT_NE(std::find(read.begin(), read.end(), "word190"), read.end()) << "the rows around 95 s show";
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// The word rows of the playing session shown and their parts on the screen: the whole pane,
// Anna's row above Bob's, and the region on the first track that times a click on the ruler.
struct PlayingView {
    std::string session; // the session file
    wxImage screen;
    Box rows, anna, bob, region;
};

bool ShowPlayingSession(ProgramRun& run, PlayingView& view, const std::string& name)
{
    if (!ProgramRun::WaitUntil(
            [&] {
                view.screen = Shot(run, name);
                view.rows = Rows(view.screen);
                return view.rows.count > 20000;
            },
            30000))
        return false;
    view.anna = view.bob = view.rows;
    view.anna.top = view.rows.bottom - 130, view.anna.bottom = view.rows.bottom - 66;
    view.bob.top = view.rows.bottom - 64;
    // The session fitted into the view (Ctrl+F6, after a click below the track that gives the
    // view the keys) times the ruler finely: the region is then most of the view wide.
    run.Tool("xdotool mousemove 600 400 click 1 sleep 0.3 key ctrl+F6");
    return ProgramRun::WaitUntil(
        [&] {
            view.screen = Shot(run, name + "-fitted");
            view.region = Find(view.screen, 108, 119, 140, 0);
            if (view.region.count < 100)
                view.region = Find(view.screen, 200, 210, 230, 0);
            return view.region.count > 100 && view.region.right - view.region.left > 600;
        },
        15000);
}

// The set-up of the input tests: the playing session written, opened in the program (with the
// icon font; whatever else the run needs is set before) and shown fitted, its parts in the view.
::testing::AssertionResult OpenPlayingSession(ProgramRun& run, PlayingView& view, const std::string& name)
{
    AddIconFont(run);
    view.session = WritePlayingSession(run);
    if (!run.Start({ view.session }))
        return ::testing::AssertionFailure() << "the program did not start\n" << run.Output();
    if (!run.WaitForWindow(kMain))
        return ::testing::AssertionFailure() << "no main window\n" << run.Output();
    if (!ShowPlayingSession(run, view, name))
        return ::testing::AssertionFailure() << "the session's rows and region did not show\n" << run.Output();
    return ::testing::AssertionSuccess();
}

// The x of a time on the ruler above the 12 s region.
int RulerX(const PlayingView& view, double seconds)
{
    return view.region.left + int((view.region.right - view.region.left + 1) * seconds / 12.0);
}

bool SameBox(const Box& a, const Box& b, int tolerance)
{
    return !a.Empty() && !b.Empty() && std::abs(a.left - b.left) <= tolerance
        && std::abs(a.right - b.right) <= tolerance && std::abs(a.top - b.top) <= tolerance
        && std::abs(a.bottom - b.bottom) <= tolerance;
}

// Screenshots (into view.screen) until more than ten pixels of that colour inside the area make
// a box the check takes; the last box found (its count 10 or less when none came in time).
template <class Check>
Box WaitForBox(ProgramRun& run, PlayingView& view, int r, int g, int b, int tolerance, const Box& area,
    const std::string& name, Check takes)
{
    Box box;
    ProgramRun::WaitUntil(
        [&] {
            view.screen = Shot(run, name);
            box = Find(view.screen, r, g, b, tolerance, &area);
            return box.count > 10 && takes(box);
        },
        15000);
    return box;
}

// Locates by a click on the ruler and gives the box of the word that then takes the highlight
// colour; before is the word marked before the click (empty when none is, or when it is the word
// at seconds).
Box LocateWord(ProgramRun& run, PlayingView& view, double seconds, const Box& before, const std::string& name)
{
    run.Tool("xdotool mousemove " + std::to_string(RulerX(view, seconds)) + " 53 click 1");
    // A screenshot between the old word's redraw and the new one's shows both words marked, and
    // one during the new word's paint a part of it: the box taken holds nothing of the old word's
    // middle and is the same in two screenshots in a row.
    Box last;
    return WaitForBox(run, view, 53, 137, 255, 30, view.rows, name, [&](const Box& word) {
        const bool holdsBefore = !before.Empty() && word.left <= (before.left + before.right) / 2
            && word.right >= (before.left + before.right) / 2 && word.top <= (before.top + before.bottom) / 2
            && word.bottom >= (before.top + before.bottom) / 2;
        const bool steady = SameBox(word, last, 0);
        last = word;
        return steady && !holdsBefore;
    });
}

// The box of the word marked now: the highlight's box once two screenshots in a row show the same
// one (empty when none shows in time).
Box MarkedWord(ProgramRun& run, PlayingView& view, const std::string& name)
{
    Box last;
    const Box box = WaitForBox(run, view, 53, 137, 255, 30, view.rows, name, [&](const Box& word) {
        const bool steady = SameBox(word, last, 0);
        last = word;
        return steady;
    });
    return box.count > 10 ? box : Box();
}

// As above, from the word the highlight marks before the click (another word than the one at
// seconds).
Box LocateWord(ProgramRun& run, PlayingView& view, double seconds, const std::string& name)
{
    const Box before = MarkedWord(run, view, name + "-before");
    return LocateWord(run, view, seconds, before, name);
}

// The selection's background colour (light theme) inside the manuscript's rows; a few pixels at
// the edges of the highlighted word's letters come near it too.
Box Selection(const wxImage& screen, const Box& rows) { return Find(screen, 211, 229, 255, 2, &rows); }

} // namespace

// A time selection dragged in the track view shows in the manuscript as a selection from the
// start of the word at mark-in to the end of the word at mark-out; clearing the in mark or the
// out mark (Ctrl+Shift+click on it in the ruler) takes the selection away.
TEST(ManuscriptProgram, ATimeSelectionShowsFromTheWordAtMarkInToTheWordAtMarkOut)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-marks-0"));
    EXPECT_LT(Selection(view.screen, view.rows).count, 20);

    // "golf" runs from 3.0 to 3.4 s, "juliet" from 4.5 to 4.9 s, both of Anna's row.
    const Box golf = LocateWord(run, view, 3.2, "manuscript-marks-golf");
    ASSERT_GT(golf.count, 10);
    const Box juliet = LocateWord(run, view, 4.7, golf, "manuscript-marks-juliet");
    ASSERT_GT(juliet.count, 10);
    // A drag below the track, where no region is, from 3.2 to 4.7 s.
    auto drag = [&] {
        const std::string from = std::to_string(RulerX(view, 3.2)), to = std::to_string(RulerX(view, 4.7));
        run.Tool("xdotool mousemove " + from + " 400 mousedown 1 sleep 0.2 mousemove "
            + std::to_string(RulerX(view, 3.2) + 10) + " 400 sleep 0.2 mousemove " + to
            + " 400 sleep 0.2 mouseup 1");
    };
    drag();

    // The selection covers both words and ends at their outer edges: nothing of "foxtrot" before
    // golf nor of "kilo" after juliet.
    // A screenshot taken while the program still follows the drag shows a part of the selection:
    // the wait is for one that reaches both words.
    auto selected = [&](const std::string& name) {
        Box selection;
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                view.screen = Shot(run, name);
                selection = Selection(view.screen, view.rows);
                return selection.count > 200 && selection.top <= std::min(golf.top, juliet.top)
                    && selection.bottom >= std::max(golf.bottom, juliet.bottom)
                    && (golf.top != juliet.top || (selection.left <= golf.left && selection.right >= juliet.right));
            },
            15000))
            << name;
        SCOPED_TRACE(name);
        EXPECT_LE(selection.top, std::min(golf.top, juliet.top));
        EXPECT_GE(selection.bottom, std::max(golf.bottom, juliet.bottom));
        if (golf.top == juliet.top) {
            EXPECT_LE(selection.left, golf.left);
            EXPECT_GE(selection.left, golf.left - 4);
            EXPECT_GE(selection.right, juliet.right);
            EXPECT_LE(selection.right, juliet.right + 4);
        }
    };
    selected("manuscript-marks-selected");

    struct Clear {
        double seconds;
        const char* name;
    };
    const Clear clears[]
        = { { 3.2, "manuscript-marks-in-cleared" }, { 4.7, "manuscript-marks-out-cleared" } };
    for (const Clear& clear : clears) {
        SCOPED_TRACE(clear.name);
        run.Tool("xdotool mousemove " + std::to_string(RulerX(view, clear.seconds))
            + " 53 keydown ctrl+shift click 1 keyup ctrl+shift");
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                view.screen = Shot(run, clear.name);
                return Selection(view.screen, view.rows).count < 20;
            },
            15000));
        if (&clear == &clears[0]) {
            // The same drag again gives the same selection.
            drag();
            selected("manuscript-marks-selected-again");
        }
    }
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Playing in real time, on a private PulseAudio server: the highlight colour moves from word to
// word with the transport, moving on and never ahead of real time (a word every half second), and
// the row of the highlighted word is the current block, Anna's and then Bob's.
TEST(ManuscriptProgram, PlayingInRealTimeMovesTheHighlightWithTheWords)
{
    if (std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pulseaudio and pactl are needed";
    ProgramRun run;
    PrivatePulse pulse(run.Folder().File("pulse"));
    ASSERT_TRUE(pulse.Ready()) << pulse.Log();
    std::ofstream(run.Folder().File(".asoundrc"))
        << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    run.SetEnv("PULSE_SERVER", pulse.Server().c_str());
    run.SetEnv("JACK_NO_START_SERVER", "1");
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-realtime-0"));

    // Where each of the 24 words shows when marked, from a locate into its middle.
    std::vector<Box> words;
    for (int i = 0; i < 24; ++i) {
        words.push_back(LocateWord(run, view, i * 0.5 + 0.2, words.empty() ? Box() : words.back(),
            "manuscript-realtime-word-" + std::to_string(i)));
        ASSERT_GT(words.back().count, 10) << "word " << i;
    }
    auto marked = [&](const wxImage& screen) {
        const Box box = Find(screen, 53, 137, 255, 30, &view.rows);
        for (size_t i = 0; i < words.size(); ++i)
            if (SameBox(box, words[i], 2))
                return int(i);
        return -1;
    };
    auto current = [&](const wxImage& screen, int word) {
        const Box& row = word < 12 ? view.anna : view.bob;
        return Is(screen, view.rows.right - 30, (row.top + row.bottom) / 2, 255, 255, 255);
    };

    // Play from 0 (Ctrl+Home), and take screenshots once playing has passed the first word.
    run.Tool("xdotool key ctrl+Home");
    ASSERT_TRUE(
        ProgramRun::WaitUntil([&] { return marked(Shot(run, "manuscript-realtime-home")) == 0; }, 15000));
    run.Tool("xdotool key space");
    ASSERT_TRUE(
        ProgramRun::WaitUntil([&] { return marked(Shot(run, "manuscript-realtime-playing")) >= 1; }, 20000))
        << run.Output();
    // Each screenshot shows the screen at some moment of its grab: the times before and after
    // each grab bound how far apart two moments are. Screenshots are taken for two seconds.
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point before, after;
        int word = -1;
    };
    std::vector<Sample> samples;
    const Clock::time_point start = Clock::now();
    // Two seconds, and on until four screenshots while the clip lasts: one grab can take seconds
    // on a loaded machine (longer than all of that at times), so two are taken in any case.
    auto sampling = [&] {
        const Clock::duration spent = Clock::now() - start;
        return spent < std::chrono::milliseconds(2000) || (samples.size() < 4 && spent < std::chrono::seconds(5))
            || (samples.size() < 2 && spent < std::chrono::seconds(30));
    };
    while (sampling()) {
        Sample sample;
        sample.before = Clock::now();
        const wxImage screen = Shot(run, "manuscript-realtime-sample");
        sample.after = Clock::now();
        sample.word = marked(screen);
        // A grab can fall between the old word's redraw and the new one's.
        if (sample.word < 0)
            continue;
        EXPECT_TRUE(current(screen, sample.word)) << "word " << sample.word;
        samples.push_back(sample);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto ms = [](Clock::duration d) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    // Playing on into Bob's words: his row becomes the current block and Anna's a block again.
    // The wait goes on while the highlight moves: on a loaded machine the sound can stall for a
    // while, but not for 20 s with no word played.
    wxImage later;
    int wordLater = -1;
    int seen = -1;
    const bool reachedBob = ProgramRun::WaitWhileMoving(
        [&](bool& moved) {
            later = Shot(run, "manuscript-realtime-bob");
            wordLater = marked(later);
            moved = wordLater > seen;
            seen = std::max(seen, wordLater);
            return wordLater >= 12;
        },
        20000);
    EXPECT_TRUE(reachedBob) << "word " << wordLater << "\n" << run.Output() << pulse.Log();
    run.Tool("xdotool key space");
    EXPECT_TRUE(current(later, wordLater)) << "word " << wordLater;
    EXPECT_TRUE(Is(later, view.rows.right - 30, (view.anna.top + view.anna.bottom) / 2, 250, 250, 250));
    // A word starts every 500 ms and stays marked until the next starts. The highlight is never
    // ahead of real time: two screenshots are at most as many words apart as the time between
    // them holds. It has moved on by the time Bob's words play. It follows the transport's
    // position, not the wall's time: on a loaded machine the sound itself can stall (also for
    // all the seconds of the samples), so no lower bound in wall time holds.
    ASSERT_GE(samples.size(), 2u);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].word, 1) << "screenshot " << i;
        for (size_t j = i + 1; j < samples.size(); ++j) {
            const int most = ms(samples[j].after - samples[i].before);
            EXPECT_GE(samples[j].word, samples[i].word) << "screenshots " << i << " and " << j;
            EXPECT_LE(samples[j].word - samples[i].word, (most + 499) / 500)
                << "screenshots " << i << " and " << j << ", at most " << most << " ms apart";
        }
    }
    // Moved on, unless slow screenshots already reached the last word.
    EXPECT_TRUE(wordLater > samples.back().word || wordLater == int(words.size()) - 1)
        << "the highlight moved on from word " << samples.back().word << " to " << wordLater;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// The lengths of the session file's regions added up, in milliseconds ("SS.mmm" or "M:SS.mmm").
int RegionLengths(const std::string& file)
{
    const std::string text = ProgramRun::ReadFile(file);
    int total = 0;
    for (size_t at = text.find("<Region "); at != std::string::npos; at = text.find("<Region ", at + 1)) {
        const size_t end = text.find('>', at);
        const size_t length = text.find("Length=\"", at);
        if (length == std::string::npos || length > end)
            continue;
        const std::string value = text.substr(length + 8, text.find('"', length + 8) - length - 8);
        double seconds = 0;
        size_t colon = value.rfind(':');
        if (colon != std::string::npos)
            seconds = std::stod(value.substr(0, colon)) * 60 + std::stod(value.substr(colon + 1));
        else
            seconds = std::stod(value);
        total += int(seconds * 1000 + 0.5);
    }
    return total;
}

// Ctrl+S, and the session file's text once the save changed it.
void Save(ProgramRun& run, const std::string& session, const std::string& before)
{
    run.Tool("xdotool key --clearmodifiers ctrl+s");
    ProgramRun::WaitUntil([&] { return ProgramRun::ReadFile(session) != before; }, 15000);
}

std::string ClipboardText(ProgramRun& run) { return run.Tool("xclip -o -selection clipboard 2>/dev/null"); }

} // namespace

// Shift+Backspace on a word outside an edit clears the word's audio in the track view and leaves
// the clipboard alone; Backspace on a word cuts its audio and puts the word on the clipboard;
// Ctrl+Backspace returns the play position to the start, where the first word is marked.
TEST(ManuscriptProgram, BackspaceCutsOrDeletesTheWordsAudioAndCtrlBackspaceReturnsToTheStart)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-backspace-0"));
    ASSERT_EQ(RegionLengths(view.session), 12000);

    // "golf" 3.0 to 3.4 s: a click on it gives the manuscript the keys with the caret there.
    // Shift+Backspace clears its audio (the region keeps its place after it) and leaves the
    // clipboard as it was.
    const Box golf = LocateWord(run, view, 3.2, "manuscript-backspace-golf");
    ASSERT_GT(golf.count, 10);
    auto click = [&](const Box& word) {
        run.Tool("xdotool mousemove " + std::to_string((word.left + word.right) / 2) + " "
            + std::to_string((word.top + word.bottom) / 2) + " click 1 sleep 0.3");
    };
    run.OwnClipboard("before");
    click(golf);
    run.Tool("xdotool key shift+BackSpace");
    std::string before = ProgramRun::ReadFile(view.session);
    Save(run, view.session, before);
    EXPECT_EQ(RegionLengths(view.session), 11600) << ProgramRun::ReadFile(view.session);
    EXPECT_EQ(ClipboardText(run), "before");

    // Backspace on "india" (4.0 to 4.4 s) cuts its audio and puts the word on the clipboard.
    const Box india = LocateWord(run, view, 4.2, golf, "manuscript-backspace-india");
    ASSERT_GT(india.count, 10);
    click(india);
    run.Tool("xdotool key BackSpace");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return ClipboardText(run) == "india"; }, 10000)) << ClipboardText(run);
    before = ProgramRun::ReadFile(view.session);
    Save(run, view.session, before);
    EXPECT_EQ(RegionLengths(view.session), 11200) << ProgramRun::ReadFile(view.session);

    // Ctrl+Backspace: the first word, left of and above the others, takes the highlight.
    run.Tool("xdotool key ctrl+BackSpace");
    Box first;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            view.screen = Shot(run, "manuscript-backspace-start");
            first = Find(view.screen, 53, 137, 255, 30, &view.rows);
            return first.count > 10 && first.left < golf.left && first.top <= golf.top;
        },
        15000));
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// A chapter's link opens through the desktop's opener (here a script of the test in front of
// the real one on the PATH, which writes down its arguments) only for a web address: a press
// on a file: link opens nothing.
TEST(ManuscriptProgram, AChapterLinkGoesToTheOpenerOnlyForWebAddresses)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = { { "https://example.org/notes", true }, { "file:///etc/passwd", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ProgramRun run;
        AddIconFont(run);
        const std::string bin = run.Folder().File("bin"), opened = run.Folder().File("opened.txt");
        std::filesystem::create_directories(bin);
        // The stub writes its arguments beside the file and renames it, so that the file appears
        // whole: the shell makes a redirection's file empty before the text is written.
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".part' && mv '" << opened
                                         << ".part' '" << opened << "'\n";
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        run.SetEnv("PATH", (bin + ":" + getenv("PATH")).c_str());
        std::string session = WritePlayingSession(run);
        // A chapter at 6 s with the case's link.
        std::string text = ProgramRun::ReadFile(session);
        text.replace(text.find("</Session>"), 10,
            std::string("<Markers><Marker Id=\"1\" Name=\"Notes\" Time=\"06.000\" Type=\"Chapter\" URL=\"") + c.url
                + "\"/></Markers></Session>");
        std::ofstream(session) << text;
        ASSERT_TRUE(run.Start({ session })) << run.Output();
        ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
        // The link's text, in the link colour (its small letters drawn lighter), inside the rows.
        wxImage screen;
        Box rows, link;
        ASSERT_TRUE(ProgramRun::WaitUntil(
            [&] {
                screen = Shot(run, std::string("manuscript-link-") + (c.opens ? "web" : "file"));
                rows = Rows(screen);
                // Below the chapter's purple title.
                const Box title = Find(screen, 191, 108, 217, 40, &rows);
                if (rows.count < 20000 || title.count < 30)
                    return false;
                Box below = rows;
                below.top = title.bottom + 2, below.bottom = title.bottom + 60;
                link = Find(screen, 105, 150, 254, 22, &below);
                return link.count > 30;
            },
            30000))
            << run.Output();
        run.Tool("xdotool mousemove " + std::to_string(link.left + 8) + " " + std::to_string((link.top + link.bottom) / 2)
            + " click 1");
        if (c.opens) {
            EXPECT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(opened); }, 10000));
            EXPECT_EQ(ProgramRun::ReadFile(opened), std::string(c.url) + "\n");
        } else {
            // The refusal is logged; by then no opener ran.
            EXPECT_TRUE(ProgramRun::WaitUntil([&] { return run.Output().find("Refused to open") != std::string::npos; }, 10000))
                << run.Output();
            EXPECT_FALSE(std::filesystem::exists(opened));
        }
        EXPECT_TRUE(run.Signal(SIGTERM));
        EXPECT_EQ(run.Wait(), 0) << run.Output();
        EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    }
}

namespace {

// The "s" of the saved word with that text, or -1.
double SavedWordStart(const std::string& text, const std::string& word)
{
    const size_t end = text.find(">" + word + "</w>");
    const size_t open = end == std::string::npos ? std::string::npos : text.rfind("<w ", end);
    const size_t s = open == std::string::npos ? std::string::npos : text.find(" s=\"", open);
    return s == std::string::npos || s > end ? -1 : std::stod(text.substr(s + 4));
}

} // namespace

// Editing in the real program: Return on a word opens an edit, the typed words replace it and
// Return commits them, and the saved session holds them inside the old word's span; Shift+Return
// breaks the paragraph before a word; a cut inside an edit leaves the clipboard as it was; a
// press on a speaker label, a new name and Return rename the speaker.
TEST(ManuscriptProgram, TypedWordsABreakAndASpeakerRenameReachTheSavedSession)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-typing-0"));
    auto click = [&](int x, int y) { run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 sleep 0.3"); };

    // "golf" (3.0 to 3.4 s) becomes "new words".
    const Box golf = LocateWord(run, view, 3.2, "manuscript-typing-golf");
    ASSERT_GT(golf.count, 10);
    click((golf.left + golf.right) / 2, (golf.top + golf.bottom) / 2);
    run.Tool("xdotool key Return sleep 0.2 type --delay 60 'new words'");
    run.Tool("xdotool sleep 0.2 key Return sleep 0.5");
    std::string before = ProgramRun::ReadFile(view.session);
    Save(run, view.session, before);
    std::string saved = ProgramRun::ReadFile(view.session);
    const double first = SavedWordStart(saved, "new"), second = SavedWordStart(saved, "words");
    EXPECT_GE(first, 3.0) << saved;
    EXPECT_GT(second, first) << saved;
    EXPECT_LT(second, 3.4) << saved;
    EXPECT_EQ(saved.find(">golf</w>"), std::string::npos) << saved;

    // Shift+Return on "kilo" (5.0 s) puts a break before it.
    const Box kilo = LocateWord(run, view, 5.2, "manuscript-typing-kilo");
    ASSERT_GT(kilo.count, 10);
    click((kilo.left + kilo.right) / 2, (kilo.top + kilo.bottom) / 2);
    run.Tool("xdotool key shift+Return sleep 0.5");
    before = saved;
    Save(run, view.session, before);
    saved = ProgramRun::ReadFile(view.session);
    const size_t br = saved.find("<br");
    EXPECT_NE(br, std::string::npos) << saved;
    EXPECT_LT(br, saved.find(">kilo</w>")) << saved;
    EXPECT_GT(br, saved.find(">juliet</w>")) << saved;

    // A cut inside an edit of "alpha" leaves the clipboard alone; Escape drops the edit.
    const Box alpha = LocateWord(run, view, 0.2, "manuscript-typing-alpha");
    ASSERT_GT(alpha.count, 10);
    run.OwnClipboard("kept");
    click((alpha.left + alpha.right) / 2, (alpha.top + alpha.bottom) / 2);
    run.Tool("xdotool key Return sleep 0.2 key ctrl+x sleep 0.3");
    EXPECT_EQ(ClipboardText(run), "kept");
    run.Tool("xdotool key Escape sleep 0.5");

    // Anna's label lies left of her first word, in the label colour of the row's text (once
    // the row is drawn again after the dropped edit).
    Box labelArea = view.rows;
    labelArea.top = alpha.top - 4, labelArea.bottom = alpha.bottom + 4, labelArea.right = alpha.left - 40;
    const Box label
        = WaitForBox(run, view, 0, 0, 0, 110, labelArea, "manuscript-typing-label", [](const Box&) { return true; });
    ASSERT_GT(label.count, 10);
    click((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    run.Tool("xdotool key End BackSpace BackSpace BackSpace BackSpace sleep 0.1 type --delay 60 Host");
    run.Tool("xdotool sleep 0.2 key Return sleep 0.5");
    before = saved;
    Save(run, view.session, before);
    saved = ProgramRun::ReadFile(view.session);
    EXPECT_NE(saved.find("sp=\"Host\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("sp=\"Anna\""), std::string::npos) << saved;

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Keys with the search box focused stay in it, except Return and Escape, which move the focus to
// the text (Ctrl+Backspace then returns to the start); a press that moves 4 pixels selects
// nothing and one that moves 10 selects the word; Ctrl+Z on an edit with nothing typed drops it,
// and after typing undoes the keystroke with the edit still open.
TEST(ManuscriptProgram, TheSearchBoxKeepsItsKeysAndAPressSelectsOnlyPastFourPixels)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-search-0"));
    const Box golf = LocateWord(run, view, 3.2, "manuscript-search-golf");
    ASSERT_GT(golf.count, 10);
    // The search box spans the pane above the first row, its middle 46 pixels above the row's
    // first line of words.
    const std::string box = std::to_string((view.rows.left + view.rows.right) / 2) + " " + std::to_string(golf.top - 46);
    auto marked = [&](const std::string& name) {
        view.screen = Shot(run, name);
        return Find(view.screen, 53, 137, 255, 30, &view.rows);
    };
    for (const char* key : { "Return", "Escape" }) {
        SCOPED_TRACE(key);
        run.Tool("xdotool mousemove " + box + " click 1 sleep 0.3 type zz");
        run.Tool("xdotool key ctrl+BackSpace sleep 0.2 key " + std::string(key) + " sleep 0.5");
        EXPECT_TRUE(SameBox(marked(std::string("manuscript-search-") + key), golf, 1)) << "the box kept Ctrl+Backspace";
        run.Tool("xdotool key ctrl+BackSpace");
        Box first;
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                first = marked(std::string("manuscript-search-start-") + key);
                return first.count > 10 && first.left < golf.left;
            },
            10000));
        // Back to golf for the next round.
        LocateWord(run, view, 3.2, first, std::string("manuscript-search-golf-") + key);
    }

    // A press on golf moved by 4 pixels, then one moved by 10.
    const int x = (golf.left + golf.right) / 2, y = (golf.top + golf.bottom) / 2;
    auto press = [&](int dx) {
        run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.2 mousemove "
            + std::to_string(x + dx) + " " + std::to_string(y) + " sleep 0.2 mouseup 1 sleep 0.5");
    };
    press(4);
    EXPECT_LT(Selection(Shot(run, "manuscript-press-4"), view.rows).count, 20);
    press(10);
    Box selection;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            selection = Selection(Shot(run, "manuscript-press-10"), view.rows);
            return selection.count > 50;
        },
        10000));
    EXPECT_LE(selection.left, golf.left + 2);
    EXPECT_GE(selection.right, golf.right - 2);

    // The edit colour shows while an edit is open.
    auto editing = [&](const std::string& name) { return Find(Shot(run, name), 255, 24, 165, 40, &view.rows).count > 6; };
    run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 sleep 0.3 key Return sleep 0.3");
    EXPECT_TRUE(editing("manuscript-undo-open"));
    run.Tool("xdotool key ctrl+z sleep 0.5");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !editing("manuscript-undo-dropped"); }, 10000));
    run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 sleep 0.3 key Return sleep 0.3 type --delay 80 qrst");
    run.Tool("xdotool key ctrl+z sleep 0.5");
    EXPECT_TRUE(editing("manuscript-undo-keystroke"));
    run.Tool("xdotool key Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !editing("manuscript-undo-escaped"); }, 10000));

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Left while the transport plays (in real time, on a private PulseAudio server) stops it and
// moves the caret a word back; releasing the key plays on from there.
TEST(ManuscriptProgram, LeftWhilePlayingStopsTheTransportAndItsReleasePlaysOn)
{
    if (std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pulseaudio and pactl are needed";
    ProgramRun run;
    PrivatePulse pulse(run.Folder().File("pulse"));
    ASSERT_TRUE(pulse.Ready()) << pulse.Log();
    std::ofstream(run.Folder().File(".asoundrc")) << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    run.SetEnv("PULSE_SERVER", pulse.Server().c_str());
    run.SetEnv("JACK_NO_START_SERVER", "1");
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-left-0"));
    // A held key sends one down and one up.
    run.Tool("xset r off");
    const Box alpha = LocateWord(run, view, 0.2, Box(), "manuscript-left-alpha");
    ASSERT_GT(alpha.count, 10);
    run.Tool("xdotool mousemove " + std::to_string((alpha.left + alpha.right) / 2) + " "
        + std::to_string((alpha.top + alpha.bottom) / 2) + " click 1 sleep 0.3 key space");
    auto marked = [&](const std::string& name) { return Find(Shot(run, name), 53, 137, 255, 30, &view.rows); };
    // Playing has moved the highlight on by some words. The sound can stall for a while on a
    // loaded machine: the wait goes on while the highlight moves, up to 20 s without a move.
    Box playing, last;
    const bool movedOn = ProgramRun::WaitWhileMoving(
        [&](bool& moved) {
            playing = marked("manuscript-left-playing");
            moved = playing.count > 10 && !SameBox(playing, last, 0);
            if (moved)
                last = playing;
            return playing.count > 10 && playing.left > alpha.right + 100;
        },
        20000);
    ASSERT_TRUE(movedOn) << "highlight at " << playing.left << " (alpha ends at " << alpha.right << ")\n"
                         << run.Output() << pulse.Log();
    run.Tool("xdotool keydown Left sleep 0.5");
    const Box held = marked("manuscript-left-held");
    run.Tool("sleep 1");
    EXPECT_TRUE(SameBox(marked("manuscript-left-held-later"), held, 1)) << "the transport stopped";
    run.Tool("xdotool keyup Left");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            const Box now = marked("manuscript-left-released");
            return now.count > 10 && now.left > held.right;
        },
        10000));
    run.Tool("xdotool key space; xset r on");
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// A drag of the selected words with Ctrl held, dropped on the track after its region, places a
// region of that audio there: the saved session has one region more, as long as the words.
TEST(ManuscriptProgram, ACtrlDragOfTheSelectionDroppedOnTheTrackViewAddsItsAudio)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-drag-0"));
    const Box golf = LocateWord(run, view, 3.2, "manuscript-drag-golf");
    ASSERT_GT(golf.count, 10);
    const int x = (golf.left + golf.right) / 2, y = (golf.top + golf.bottom) / 2;
    // Select golf and hotel with a drag into hotel, then drag the selection with Ctrl from
    // inside golf.
    run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.2 mousemove "
        + std::to_string(golf.right + 25) + " " + std::to_string(y) + " sleep 0.2 mouseup 1 sleep 0.5");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Selection(Shot(run, "manuscript-drag-selected"), view.rows).count > 50; }, 10000));
    // Dropped on the track after the region's end, at 12.6 s.
    const std::string dropX = std::to_string(RulerX(view, 12.6));
    const std::string dropY = std::to_string((view.region.top + view.region.bottom) / 2);
    run.Tool("xdotool keydown ctrl mousemove " + std::to_string(x) + " " + std::to_string(y)
        + " mousedown 1 sleep 0.3 mousemove " + std::to_string(x + 6) + " " + std::to_string(y) + " sleep 0.3 mousemove "
        + std::to_string(x + 20) + " " + std::to_string(y - 20) + " sleep 0.3 mousemove " + dropX
        + " " + dropY + " sleep 0.3 mousemove " + dropX + " " + dropY + " sleep 0.5 mouseup 1 sleep 0.3 keyup ctrl sleep 0.5");
    const std::string before = ProgramRun::ReadFile(view.session);
    Save(run, view.session, before);
    const std::string saved = ProgramRun::ReadFile(view.session);
    size_t regions = 0;
    for (size_t at = saved.find("<Region "); at != std::string::npos; at = saved.find("<Region ", at + 1))
        ++regions;
    EXPECT_EQ(regions, 2u) << saved;
    EXPECT_EQ(RegionLengths(view.session), 12900) << saved; // golf and hotel, 3.0 to 3.9 s
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// End moves the play position to the end of the current block, Anna's (up to 6 s); with Shift it
// also marks the way from the play position there, which the track view shows as its time
// selection over the region.
TEST(ManuscriptProgram, ShiftEndMarksFromThePlayPositionToTheBlocksEnd)
{
    ProgramRun run;
    PlayingView view;
    ASSERT_TRUE(OpenPlayingSession(run, view, "manuscript-end-0"));
    // The region's body drawn inside a time selection.
    Box track = view.region;
    track.top = (view.region.top + view.region.bottom) / 2;
    auto selected = [&](const std::string& name) { return Find(Shot(run, name), 58, 68, 90, 6, &track); };
    // "echo", 2.0 to 2.4 s.
    const Box echo = LocateWord(run, view, 2.2, "manuscript-end-echo");
    ASSERT_GT(echo.count, 10);
    const std::string at = std::to_string((echo.left + echo.right) / 2) + " " + std::to_string((echo.top + echo.bottom) / 2);
    run.Tool("xdotool mousemove " + at + " click 1 sleep 0.3 key End");
    Box marked;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            view.screen = Shot(run, "manuscript-end-moved");
            marked = Find(view.screen, 53, 137, 255, 30, &view.rows);
            return marked.count > 10 && marked.left > echo.right;
        },
        10000));
    EXPECT_LT(selected("manuscript-end-unmarked").count, 50);

    run.Tool("xdotool mousemove " + at + " click 1 sleep 0.3 key shift+End");
    Box band;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            band = selected("manuscript-end-marked");
            return band.count > 200;
        },
        10000));
    EXPECT_NEAR(band.left, RulerX(view, 2.0), 4);
    EXPECT_GE(band.right, RulerX(view, 5.9) - 4);
    EXPECT_LE(band.right, RulerX(view, 6.0) + 4);
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
