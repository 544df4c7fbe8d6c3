// The manuscript pane in the real program: a session with a title, an album, an author, a chapter
// with a link but no link title and two tracks whose transcripts carry S1 and Anna shows the
// header row with its icon, a purple chapter row whose link text is the URL, and blocks labelled
// "F1 S1" and "Anna" beside their words, which an OCR read of the pane finds again. A session
// without a title and without transcripts shows no row. Following the transport: playback moves
// the current block from row to row, a locate on the ruler marks the word there, a right-click
// in another row moves the play position to its start, a jump far below scrolls the word into
// the pane, a time selection dragged in the track view selects the words between its marks, and
// playing in real time moves the highlight from word to word as the words are spoken.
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

wxImage Shot(ProgramRun& run, const std::string& name)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string file = run.Folder().File(name + ".png");
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    wxImage image(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"); keep && image.IsOk())
        std::filesystem::copy_file(
            file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
    return image;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
    bool Empty() const { return count == 0; }
};

bool Is(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 0)
{
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance
        && std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

// The pixels of a colour inside a box (the whole image without one).
Box Find(const wxImage& image, int r, int g, int b, int tolerance, const Box* inside = nullptr)
{
    Box found;
    const int x0 = inside ? inside->left : 0, y0 = inside ? inside->top : 0;
    const int x1 = inside ? inside->right : image.GetWidth() - 1, y1 = inside ? inside->bottom : image.GetHeight() - 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Is(image, x, y, r, g, b, tolerance))
                found.Add(x, y);
    return found;
}

// The rows' block background (light theme) marks the manuscript's area on the screen: the
// lowest band of lines that are mostly that colour, with gaps of text and borders inside it,
// grown upwards over the white current block above it (the header at time 0).
Box Rows(const wxImage& image)
{
    Box band;
    if (!image.IsOk())
        return band;
    auto count = [&](int y, bool white) {
        int n = 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            n += Is(image, x, y, 250, 250, 250) || (white && Is(image, x, y, 255, 255, 255));
        return n;
    };
    int bottom = image.GetHeight() - 1;
    while (bottom >= 0 && count(bottom, false) <= 500)
        --bottom;
    if (bottom < 0)
        return band;
    int top = bottom, gap = 0;
    for (int y = bottom - 1; y >= 0 && gap < 40; --y) {
        if (count(y, false) > 500)
            top = y, gap = 0;
        else
            ++gap;
    }
    // Across the one-line borders between rows too.
    for (int y = top - 1, gapUp = 0; y >= 0 && gapUp < 3; --y) {
        if (count(y, true) > 500)
            top = y, gapUp = 0;
        else
            ++gapUp;
    }
    int left = image.GetWidth(), right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Is(image, x, y, 250, 250, 250))
                left = std::min(left, x), right = std::max(right, x), ++band.count;
    band.left = left, band.right = right, band.top = top, band.bottom = bottom;
    return band;
}

// The words tesseract reads in a part of a screenshot, lower case, punctuation dropped.
std::vector<std::string> Ocr(ProgramRun& run, const wxImage& screen, const Box& box, const std::string& name)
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
        const std::vector<std::string> words = Ocr(run, screen, rows, "manuscript-ocr-" + std::to_string(view));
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
    const std::vector<std::string> read = Ocr(run, screen, rows, "manuscript-jump-ocr");
    EXPECT_NE(std::find(read.begin(), read.end(), "word190"), read.end()) << "the rows around 95 s show";
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// The word rows of the playing session shown and their parts on the screen: the whole pane,
// Anna's row above Bob's, and the region on the first track that times a click on the ruler.
struct PlayingView {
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

// Locates by a click on the ruler and gives the box of the word that then takes the highlight
// colour (another word's than the one marked before).
Box LocateWord(ProgramRun& run, PlayingView& view, double seconds, const Box& before, const std::string& name)
{
    run.Tool("xdotool mousemove " + std::to_string(RulerX(view, seconds)) + " 53 click 1");
    Box word;
    ProgramRun::WaitUntil(
        [&] {
            view.screen = Shot(run, name);
            word = Find(view.screen, 53, 137, 255, 30, &view.rows);
            return word.count > 10 && !SameBox(word, before, 0);
        },
        15000);
    return word;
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
    AddIconFont(run);
    const std::string session = WritePlayingSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    PlayingView view;
    ASSERT_TRUE(ShowPlayingSession(run, view, "manuscript-marks-0")) << run.Output();
    EXPECT_LT(Selection(view.screen, view.rows).count, 20);

    // "golf" runs from 3.0 to 3.4 s, "juliet" from 4.5 to 4.9 s, both of Anna's row.
    const Box golf = LocateWord(run, view, 3.2, Box(), "manuscript-marks-golf");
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
    auto selected = [&](const std::string& name) {
        Box selection;
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                view.screen = Shot(run, name);
                selection = Selection(view.screen, view.rows);
                return selection.count > 200;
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
// word with the transport, two words (half a second apart) between screenshots taken a second
// apart, and the row of the highlighted word is the current block, Anna's and then Bob's.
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
    AddIconFont(run);
    const std::string session = WritePlayingSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    PlayingView view;
    ASSERT_TRUE(ShowPlayingSession(run, view, "manuscript-realtime-0")) << run.Output();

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

    // Play from 0 (Ctrl+Home), and take two screenshots a second apart once playing has passed the
    // first word.
    run.Tool("xdotool key ctrl+Home");
    ASSERT_TRUE(
        ProgramRun::WaitUntil([&] { return marked(Shot(run, "manuscript-realtime-home")) == 0; }, 15000));
    run.Tool("xdotool key space");
    ASSERT_TRUE(
        ProgramRun::WaitUntil([&] { return marked(Shot(run, "manuscript-realtime-playing")) >= 1; }, 20000))
        << run.Output();
    // Each screenshot shows the screen at some moment of its grab: the times before and after
    // each grab bound how far apart the two moments are.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point first = Clock::now();
    const wxImage a = Shot(run, "manuscript-realtime-a");
    const Clock::time_point firstDone = Clock::now();
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1000));
    const Clock::time_point second = Clock::now();
    const wxImage b = Shot(run, "manuscript-realtime-b");
    const Clock::time_point secondDone = Clock::now();
    auto ms = [](Clock::duration d) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    const int least = ms(second - firstDone), most = ms(secondDone - first);
    // Playing on into Bob's words: his row becomes the current block and Anna's a block again.
    wxImage later;
    int wordLater = -1;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            later = Shot(run, "manuscript-realtime-bob");
            wordLater = marked(later);
            return wordLater >= 12;
        },
        20000));
    run.Tool("xdotool key space");
    EXPECT_TRUE(current(later, wordLater)) << "word " << wordLater;
    EXPECT_TRUE(Is(later, view.rows.right - 30, (view.anna.top + view.anna.bottom) / 2, 250, 250, 250));
    const int wordA = marked(a), wordB = marked(b);
    ASSERT_GE(wordA, 1);
    ASSERT_GE(wordB, 1);
    // A word starts every 500 ms and stays marked until the next starts: in real time the
    // screenshots are as many words apart as the time between them holds.
    const std::string apart
        = "screenshots " + std::to_string(least) + " to " + std::to_string(most) + " ms apart";
    EXPECT_GE(wordB - wordA, std::max(1, least / 500)) << apart;
    EXPECT_LE(wordB - wordA, (most + 499) / 500) << apart;
    EXPECT_TRUE(current(a, wordA)) << "word " << wordA;
    EXPECT_TRUE(current(b, wordB)) << "word " << wordB;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
