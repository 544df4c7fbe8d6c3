// The session's Export in the real program, driven from outside with xdotool on the program's
// display: names typed into the chooser without an extension, with another format's, with an
// upper-case one and with an unknown one; every written file read back with ffprobe. A
// screenshot of the chooser is kept in the working folder. The export options opened from the
// chooser and confirmed leave it open above the main window.
#include "ManuscriptScreen.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// What ffprobe reads of the first audio stream, "" when it reads nothing.
std::string Probe(const std::string& file)
{
    std::string text;
    const std::string command = "ffprobe -v error -select_streams a:0 -show_entries "
                                "stream=codec_name,channels,sample_rate,bit_rate -of default=nw=1 '"
        + file + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

class ExportChooserProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
        std::filesystem::create_directories(run.Folder().File("Show Files"));
        std::filesystem::create_directories(run.Folder().File("out"));
        ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + run.Folder().File("Show Files/tone.wav")
                                  + "' synth 3 sine 440 gain -12")
                                  .c_str()),
            0);
        std::ofstream(run.Folder().File("Show.qstx"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"44100\">\n"
               " <AudioPool Path=\"Show Files\" Location=\""
            << run.Folder().Path()
            << "\">\n"
               "  <File Id=\"1\" Name=\"tone.wav\" Duration=\"3.000\"/>\n"
               " </AudioPool>\n"
               " <Tracks><Track Name=\"One\"><Region Ref=\"1\" Name=\"t\" Start=\"00.000\" Length=\"3.000\"/></Track>"
               "</Tracks>\n"
               "</Session>\n";
        ASSERT_TRUE(run.Start({ run.Folder().File("Show.qstx") })) << run.Output();
        ASSERT_TRUE(run.WaitForWindow("Show - Quillstone PRO")) << run.Output();
    }

    // Ctrl+E in the main window, the name typed into the chooser and confirmed; true once the
    // file is written (ffprobe reads it).
    bool ExportAs(const std::string& typed, const std::string& written, const std::string& shot = std::string())
    {
        const std::string main = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Show - Quillstone PRO$' | head -1"));
        run.Tool("xdotool windowfocus --sync " + main + " key ctrl+e");
        if (!run.WaitForWindow("Export")) {
            run.Tool("import -window root '" + (std::filesystem::current_path() / "ExportChooserProgram-failed.png").string() + "'");
            for (const std::string& name : run.VisibleWindowNames())
                ADD_FAILURE() << "window shown: " << name;
            return false;
        }
        const std::string chooser = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Export$' | head -1"));
        if (!shot.empty())
            run.Tool("sleep 0.5; import -window root '" + (std::filesystem::current_path() / shot).string() + "'");
        run.Tool("xdotool windowfocus --sync " + chooser + " key ctrl+a type --delay 20 '" + run.Folder().File("out/" + typed)
            + "'");
        run.Tool("xdotool windowfocus --sync " + chooser + " key Return");
        const std::string file = run.Folder().File("out/" + written);
        if (ProgramRun::WaitUntil([&] { return std::filesystem::exists(file) && !Probe(file).empty(); }, 30000)
            && run.WaitForWindow("Quillstone")) {
            // The progress display says "Done." until it is closed.
            const std::string done = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Quillstone$' | head -1"));
            run.Tool("xdotool windowfocus --sync " + done + " key Return");
            return run.WaitForWindowGone("Quillstone", 30000);
        }
        run.Tool("import -window root '" + (std::filesystem::current_path() / "ExportChooserProgram-failed.png").string() + "'");
        for (const std::string& name : run.VisibleWindowNames())
            ADD_FAILURE() << "window shown: " << name;
        return false;
    }

    ProgramRun run;
};

} // namespace

TEST_F(ExportChooserProgram, TypedNamesChooseTheFormatByTheExtensionRule)
{
    // No extension: the current format's (Wave file at first).
    ASSERT_TRUE(ExportAs("Take", "Take.wav", "ExportChooserProgram-wav.png")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take.wav")), "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nbit_rate=1411200\n");
    // Another format's extension switches to it, with its current encoding (MP3 "Med Quality").
    ASSERT_TRUE(ExportAs("Take2.mp3", "Take2.mp3")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take2.mp3")), "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n");
    // Remembered: a name without extension now gets MP3's.
    ASSERT_TRUE(ExportAs("Take3", "Take3.mp3")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take3.mp3")), "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n");
    // Upper case names no pattern: the format (MP3) and the typed case stay.
    ASSERT_TRUE(ExportAs("Take4.WAV", "Take4.WAV")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take4.WAV")), "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n");
    // FLAC by its extension, then an unknown extension keeps FLAC and the extension.
    ASSERT_TRUE(ExportAs("Take5.flac", "Take5.flac")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take5.flac")).substr(0, 16), "codec_name=flac\n");
    ASSERT_TRUE(ExportAs("Take6.xyz", "Take6.xyz")) << run.Output();
    EXPECT_EQ(Probe(run.Folder().File("out/Take6.xyz")).substr(0, 16), "codec_name=flac\n");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST_F(ExportChooserProgram, TheFilterComboListsTheFormatsAndItsChoiceIsTheExportsFormat)
{
    const std::string main = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Show - Quillstone PRO$' | head -1"));
    run.Tool("xdotool windowfocus --sync " + main + " key ctrl+e");
    ASSERT_TRUE(run.WaitForWindow("Export")) << run.Output();
    const std::string chooser = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Export$' | head -1"));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^Export$", x, y, width, height));
    // The filter combo lies at the right of the row above Cancel and Save; its list opens with
    // the current format (the first) under the pointer, the second one row below.
    const int comboX = x + width - 100, comboY = y + height - 70;
    run.Tool("sleep 0.5; xdotool mousemove --sync " + std::to_string(comboX) + " " + std::to_string(comboY) + " click 1");
    run.Tool("sleep 0.5; import -window root '" + (std::filesystem::current_path() / "ExportChooserProgram-formats.png").string()
        + "'");
    run.Tool("xdotool mousemove --sync " + std::to_string(comboX) + " " + std::to_string(comboY + 29) + " click 1");
    run.Tool("sleep 0.5; import -window root '" + (std::filesystem::current_path() / "ExportChooserProgram-mp3.png").string()
        + "'");
    // The typed name took MP3's extension; confirmed as it is.
    run.Tool("xdotool windowfocus --sync " + chooser + " key ctrl+a type --delay 20 '" + run.Folder().File("out/Take7")
        + "'");
    run.Tool("xdotool windowfocus --sync " + chooser + " key Return");
    const std::string file = run.Folder().File("out/Take7.mp3");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(file) && !Probe(file).empty(); }, 30000))
        << run.Output();
    EXPECT_EQ(Probe(file), "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// The chooser's "Options..." opens the export options over it; a click on their OK leaves the
// chooser open above the main window, and the name typed into it then writes the file.
TEST_F(ExportChooserProgram, TheOptionsOkLeavesTheChooserOpenAndTheExportGoesOn)
{
    using namespace ManuscriptScreen;
    if (std::system("command -v tesseract >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tesseract is needed";
    // The words read in a window of that title, with their places on the screen.
    auto read = [&](const std::string& title, const std::string& name) {
        int x = 0, y = 0, width = 0, height = 0;
        if (!run.WindowGeometry("^" + title + "$", x, y, width, height))
            return std::vector<ReadWord>();
        Box box;
        box.Add(x, y);
        box.Add(x + width - 1, y + height - 1);
        return OcrPlaces(run, Shot(run, name), box, name + "-ocr");
    };
    auto click = [&](const ReadWord& word) {
        run.Tool("xdotool mousemove --sync " + std::to_string((word.box.left + word.box.right) / 2) + " "
            + std::to_string((word.box.top + word.box.bottom) / 2) + " click 1");
    };
    const std::string main = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Show - Quillstone PRO$' | head -1"));
    run.Tool("xdotool windowfocus --sync " + main + " key ctrl+e");
    ASSERT_TRUE(run.WaitForWindow("Export")) << run.Output();
    run.Tool("sleep 1");
    std::vector<ReadWord> words = read("Export", "export-options-chooser");
    const ReadWord* options = FindWord(words, "Options");
    ASSERT_NE(options, nullptr) << "the Options... button";
    click(*options);
    ASSERT_TRUE(run.WaitForWindow("Export Options")) << run.Output();
    run.Tool("sleep 0.8");
    words = read("Export Options", "export-options-dialog");
    const ReadWord* ok = FindWord(words, "OK");
    ASSERT_NE(ok, nullptr) << "the options' OK";
    click(*ok);
    ASSERT_TRUE(run.WaitForWindowGone("Export Options"));
    run.Tool("sleep 0.5");
    ASSERT_TRUE(run.IsShowing("Export")) << "the chooser was closed by the options' OK";
    EXPECT_TRUE(run.StandsAbove("Export", "Show - Quillstone PRO")) << "the main window was raised over the chooser";

    const std::string chooser = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Export$' | head -1"));
    const std::string file = run.Folder().File("out/Take8.wav");
    run.Tool("xdotool windowfocus --sync " + chooser + " key alt+n ctrl+a type --delay 20 '" + file + "'");
    run.Tool("xdotool windowfocus --sync " + chooser + " key Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(file) && !Probe(file).empty(); }, 30000))
        << run.Output();
    EXPECT_EQ(Probe(file), "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nbit_rate=1411200\n");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
