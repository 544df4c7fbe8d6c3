// The program's progress dialog and information dialog from outside: an export shows its
// progress, then "Done.", the link to the written file and "Close"; a click on the link hands the
// file to the desktop's opener. A session whose audio folder was moved away asks with its action
// rows and icons, and "Locate Folder" opens the folder chooser.
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>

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

// The visible window of exactly that name: its id, or empty.
std::string WindowId(ProgramRun& run, const std::string& name)
{
    return Trimmed(run.Tool("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1"));
}

bool WindowGone(ProgramRun& run, const std::string& name)
{
    return ProgramRun::WaitUntil([&] { return WindowId(run, name).empty(); }, 30000);
}

// A screenshot of the whole screen; kept in QS_SCREENSHOT_DIR under the name when that is set.
wxImage Shot(ProgramRun& run, const std::string& name)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string file = run.Folder().File(name + ".png");
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    wxImage image(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"); keep && image.IsOk())
        std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
            std::filesystem::copy_options::overwrite_existing);
    return image;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
    }
    std::string Centre() const { return std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2); }
};

// The shapes of pixels inside the window's area that match the test, from the top down: each
// box holds the matching rows up to the next row without any.
template <class Test>
std::vector<Box> Shapes(const wxImage& screen, int x, int y, int width, int height, Test matches)
{
    std::vector<Box> shapes;
    bool open = false;
    for (int row = std::max(y, 0); row < std::min(y + height, screen.GetHeight()); ++row) {
        bool any = false;
        for (int column = std::max(x, 0); column < std::min(x + width, screen.GetWidth()); ++column)
            if (matches(screen.GetRed(column, row), screen.GetGreen(column, row), screen.GetBlue(column, row))) {
                if (!open)
                    shapes.emplace_back();
                open = true;
                shapes.back().Add(column, row);
                any = true;
            }
        open = any;
    }
    return shapes;
}

// The box around every pixel inside the window's area that matches the test.
template <class Test>
Box AllMatching(const wxImage& screen, int x, int y, int width, int height, Test matches)
{
    Box box;
    for (int row = std::max(y, 0); row < std::min(y + height, screen.GetHeight()); ++row)
        for (int column = std::max(x, 0); column < std::min(x + width, screen.GetWidth()); ++column)
            if (matches(screen.GetRed(column, row), screen.GetGreen(column, row), screen.GetBlue(column, row)))
                box.Add(column, row);
    return box;
}

// Link blue: much more blue than red, as the toolkit's link colour and none of the dialog's
// greys and blacks.
bool IsLinkBlue(int r, int g, int b)
{
    return b > 150 && b - r > 90 && b - g > 40;
}

// Keys go to the window of that name, which gets the keyboard first.
void KeysTo(ProgramRun& run, const std::string& name, const std::string& keys)
{
    const std::string id = WindowId(run, name);
    run.Tool("xdotool windowfocus --sync " + id + " key --delay 30 " + keys);
}

} // namespace

TEST(ProgressProgram, AnExportEndsWithDoneAndALinkThatOpensTheFile)
{
    ProgramRun run;
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/local/share:/usr/share").c_str());
    // The desktop's opener is a stub that records what it is given.
    std::filesystem::create_directories(run.Folder().File("bin"));
    const std::string opened = run.Folder().File("opened.txt");
    std::ofstream(run.Folder().File("bin/xdg-open")) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\n";
    std::filesystem::permissions(run.Folder().File("bin/xdg-open"), std::filesystem::perms::owner_all);
    run.SetEnv("PATH", (run.Folder().File("bin") + ":" + std::string(getenv("PATH") ? getenv("PATH") : "")).c_str());
    std::ofstream(run.PreferencesFile()) << "AutomaticLeveling=0\n";

    const std::string doc = run.Folder().File("Take.wav");
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + doc + "' synth 20 sine 440 gain -6 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(run.Start({ doc })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    // The document is in once its region shows in the first track (the timeline starts 134
    // pixels right of the window's edge at 5 pixels a second, the track 125 pixels down).
    {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(run.WindowGeometry("Quillstone PRO", x, y, width, height));
        const auto pixel = [&](int seconds) {
            return run.Tool("import -window root -crop 1x1+" + std::to_string(x + 134 + seconds * 5) + "+"
                + std::to_string(y + 125) + " txt:- 2>/dev/null | tail -1");
        };
        ASSERT_TRUE(ProgramRun::WaitUntil(
            [&] {
                const std::string region = pixel(10);
                return !region.empty() && region.substr(region.find(':')) != pixel(250).substr(pixel(250).find(':'));
            },
            60000))
            << run.Output();
    }

    // The export chooser, answered with a name holding an "&".
    const std::string out = run.Folder().File("Show & Tell.wav");
    // The first presses can come before the window takes keys (the program is still starting).
    bool asked = false;
    for (int attempt = 0; attempt < 8 && !asked; ++attempt) {
        KeysTo(run, ProgramRun::kUntitledTitle, "ctrl+e");
        asked = run.WaitForWindow("Export", 5000);
    }
    ASSERT_TRUE(asked) << [&] {
        std::string names;
        for (const std::string& name : run.VisibleWindowNames())
            names += "[" + name + "] ";
        return names;
    }() << run.Output();
    KeysTo(run, "Export", "ctrl+a");
    run.Tool("xdotool type --delay 15 '" + out + "'");
    KeysTo(run, "Export", "Return");
    if (!ProgramRun::WaitUntil([&] { return WindowId(run, "Export").empty(); }, 1500))
        KeysTo(run, "Export", "Return");
    ASSERT_TRUE(WindowGone(run, "Export")) << run.Output();

    // The progress dialog, then its finished state with the link to the file.
    ASSERT_TRUE(run.WaitForWindow("Quillstone")) << run.Output();
    Shot(run, "program-export-running");
    int x = 0, y = 0, width = 0, height = 0;
    Box link;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            if (!run.WindowGeometry("^Quillstone$", x, y, width, height))
                return false;
            // The link line above the gauge, which is blue as well: only the finished state has both.
            const std::vector<Box> shapes = Shapes(Shot(run, "program-export-done"), x, y, width, height, IsLinkBlue);
            if (shapes.size() != 2)
                return false;
            link = shapes[0];
            return link.count > 20 && link.bottom - link.top < 30 && shapes[1].right - shapes[1].left > width / 2;
        },
        60000))
        << run.Output();
    EXPECT_TRUE(std::filesystem::exists(out));
    run.Tool("xdotool mousemove " + link.Centre() + " click 1");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Trimmed(ProgramRun::ReadFile(opened)) == out; }, 30000))
        << ProgramRun::ReadFile(opened) << run.Output();
    EXPECT_EQ(Trimmed(ProgramRun::ReadFile(opened)), out) << "the path, once";

    // The file is whole: ffprobe reads its format and length.
    const std::string probe = Trimmed(run.Tool("ffprobe -v error -show_entries format=format_name,duration -of "
                                               "default=noprint_wrappers=1 '" + out + "' 2>&1"));
    EXPECT_NE(probe.find("format_name=wav"), std::string::npos) << probe;
    const size_t at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe;
    EXPECT_NEAR(atof(probe.c_str() + at + 9), 20.0, 0.05) << probe;

    // Close (Escape, as the link has the keyboard now) ends the finished state; the dialog goes
    // and the program ends as asked.
    KeysTo(run, "Quillstone", "Escape");
    EXPECT_TRUE(WindowGone(run, "Quillstone")) << run.Output();
    KeysTo(run, ProgramRun::kUntitledTitle, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(ProgressProgram, AMovedAudioFolderAsksWithIconRowsAndLocateFolderOpensTheChooser)
{
    ProgramRun run;
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/local/share:/usr/share").c_str());
    // The real resource package: the rows' icons are its pictures.
    const char* resources = getenv("QUILLSTONE_RESOURCES");
    ASSERT_TRUE(resources) << "the tests' environment names the build's resources";
    run.SetEnv("QUILLSTONE_RESOURCES", resources);

    // A session whose audio folder was moved away.
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Moved");
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Moved/a.wav' synth 1 sine 440 2>/dev/null").c_str()), 0);
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                              "Samplerate=\"44100\"><AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"a.wav\" "
                              "Duration=\"01.000\" Channels=\"1\"/></AudioPool><Tracks Count=\"1\"><Track Name=\"One\">"
                              "<Region Ref=\"1\" Start=\"00.000\" Length=\"01.000\" Name=\"Tone\"/></Track></Tracks>"
                              "</Session>\n";
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow("Missing Audio Files")) << run.Output();

    // The action rows with their icons: the folder's yellow and the page's pale grey.
    int x = 0, y = 0, width = 0, height = 0;
    Box folderIcon, fileIcon;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            if (!run.WindowGeometry("^Missing Audio Files$", x, y, width, height))
                return false;
            const wxImage screen = Shot(run, "program-missing-files");
            folderIcon = AllMatching(
                screen, x, y, width, height, [](int r, int g, int b) { return r == 250 && g == 202 && b == 92; });
            fileIcon = AllMatching(
                screen, x, y, width, height, [](int r, int g, int b) { return r == 238 && g == 240 && b == 244; });
            return folderIcon.count > 50 && fileIcon.count > 50;
        },
        30000))
        << folderIcon.count << " " << fileIcon.count << run.Output();
    EXPECT_LT(folderIcon.bottom, fileIcon.top) << "Locate Folder comes first";
    EXPECT_LT(folderIcon.right - folderIcon.left, 40);
    EXPECT_LT(folderIcon.left - x, 60) << "the icon stands at the row's left";

    // "Locate Folder": the folder chooser opens.
    run.Tool("xdotool mousemove " + folderIcon.Centre() + " click 1");
    ASSERT_TRUE(run.WaitForWindow("Locate \"Audio\"")) << run.Output();
    EXPECT_TRUE(WindowId(run, "Missing Audio Files").empty()) << "the question has ended";
    Shot(run, "program-locate-folder");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
