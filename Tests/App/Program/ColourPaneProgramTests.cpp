// The colour and system monitor panes in the real program, driven from outside with xdotool on
// the run's display: the swatches' pixels, two regions coloured by a click on a swatch (read
// back from the saved session), the keys still reaching the track view, and the System pane.
#include "TrackViewProgram.h"

#include "UI/Visuals/Graphics/Color.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TrackViewProgramTest;

namespace {

// The build's compiled markup, copied into the run's resources folder.
void CopyMarkup(ProgramRun& run)
{
    const std::filesystem::path built = std::filesystem::path(QS_PROGRAM).parent_path() / "share/quillstone/XAML";
    const std::filesystem::path target = run.Folder().File("resources/XAML");
    std::filesystem::create_directories(target);
    for (const char* name : { "Colours.baml", "SystemMonitor.baml" })
        std::filesystem::copy_file(built / name, target / name, std::filesystem::copy_options::overwrite_existing);
}

// The centre of the box of pixels of exactly that colour (the swatch), or false when none shows.
bool FindColour(const wxImage& image, const wxColour& colour, int& x, int& y)
{
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int row = 0; row < image.GetHeight(); ++row)
        for (int column = 0; column < image.GetWidth(); ++column)
            if (image.GetRed(column, row) == colour.Red() && image.GetGreen(column, row) == colour.Green()
                && image.GetBlue(column, row) == colour.Blue()) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    if (right < 0 || right - left > 60 || bottom - top > 60)
        return false;
    x = (left + right) / 2;
    y = (top + bottom) / 2;
    return true;
}

wxColour Hue(int hue) { return Color(Color::HsvToArgb(hue, 0.43, 1.0, 1.0)).ToWxColour(); }

} // namespace

TEST(ProgramColourPane, SwatchColoursTheSelectedRegionsAndKeysStayWithTheTrackView)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.run.PrepareDisplay());
    CopyMarkup(program.run);
    ASSERT_TRUE(program.Open()) << program.run.Output();

    // "a" selected, then "b" added with Shift; Alt+C shows the Colours pane.
    program.MovePointer(255, 90);
    program.run.Tool("xdotool click 1");
    program.MovePointer(530, 180);
    program.run.Tool("xdotool keydown shift click 1 keyup shift");
    program.Keys("alt+c");

    // Swatches 0, 1 and 17 show the colours of hues 1, 21 and 341.
    int x = 0, y = 0;
    wxImage screen;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            screen = program.Grab();
            return screen.IsOk() && FindColour(screen, Hue(1), x, y);
        },
        30000));
    for (int hue : { 21, 341 })
        EXPECT_TRUE(FindColour(screen, Hue(hue), x, y)) << hue;

    // A click on swatch 2 (number 41, hue 41).
    ASSERT_TRUE(FindColour(screen, Hue(41), x, y));
    program.run.Tool("xdotool mousemove --sync " + std::to_string(x + 4) + " " + std::to_string(y + 4)
        + " mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    // The outline: the swatch's edge turns the mark's colour.
    const N::Ref<Color> outline(Color::FromText(UString("#FFF8")));
    ASSERT_TRUE(outline);
    const wxColour mark = outline->ToWxColour();
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            const wxImage image = program.Grab();
            int mx = 0, my = 0;
            return image.IsOk() && FindColour(image, Hue(41), mx, my) && [&] {
                for (int dx = 0; dx < 20; ++dx) {
                    const int px = mx + dx;
                    if (px < image.GetWidth() && image.GetRed(px, my) == mark.Red() && image.GetGreen(px, my) == mark.Green()
                        && image.GetBlue(px, my) == mark.Blue())
                        return true;
                }
                return false;
            }();
        },
        10000));

    // The next key goes to the track view: End moves the play position.
    SavedSession before = program.Save();
    program.Keys("End");
    const SavedSession saved = program.Save();
    EXPECT_NE(saved.playPosition, before.playPosition);
    std::smatch match;
    for (const char* name : { "a", "b" }) {
        const std::regex region(std::string("<Region[^>]*Name=\"") + name + "\"[^>]*>");
        ASSERT_TRUE(std::regex_search(saved.text, match, region)) << name;
        EXPECT_EQ(Attribute(match[0].str(), "Colour"), "41") << name;
    }
    ASSERT_TRUE(std::regex_search(saved.text, match, std::regex("<Region[^>]*Name=\"c\"[^>]*>")));
    EXPECT_EQ(Attribute(match[0].str(), "Colour"), "");
    // xmllint reads the saved session as well-formed XML.
    EXPECT_EQ(program.run.Tool("xmllint --noout '" + program.SessionPath() + "' 2>&1; echo $?"), "0\n");

    // View > Toolbars > System Monitor shows the System pane as a window of its own.
    // (Each menu opens before the next key.)
    program.run.Tool("xdotool key alt+v sleep 0.5 key t sleep 0.5 key s");
    ASSERT_TRUE(program.run.WaitForWindow("System Monitor", 15000));
    int sx = 0, sy = 0, sw = 0, sh = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^System Monitor$", sx, sy, sw, sh));

    // Playing on the null device: the disk meter is as full as df shows the audio folder's
    // volume (meters are 100 pixels wide), and the audio thread's meter below it rises above 0.
    FILE* df = popen(("df --output=pcent '" + program.run.Folder().File("three Files") + "' | tail -1").c_str(), "r");
    ASSERT_NE(df, nullptr);
    int percent = -1;
    ASSERT_EQ(fscanf(df, " %d%%", &percent), 1);
    pclose(df);
    program.MovePointer(700, 450);
    program.run.Tool("xdotool click 1");
    program.Keys("space");
    bool diskShown = false, audioThreadShown = false;
    std::string seen;
    ProgramRun::WaitUntil(
        [&] {
            const wxImage image = program.Grab();
            if (!image.IsOk())
                return false;
            // Bands of rows holding the meters' fill colour, with their widest run.
            struct Band {
                int top, bottom, width;
            };
            std::vector<Band> bands;
            for (int row = sy; row < sy + sh && row < image.GetHeight(); ++row) {
                int count = 0;
                for (int column = sx; column < sx + sw && column < image.GetWidth(); ++column)
                    count += image.GetRed(column, row) == 0 && image.GetGreen(column, row) == 0
                        && image.GetBlue(column, row) == 255;
                if (count == 0)
                    continue;
                if (!bands.empty() && bands.back().bottom == row - 1) {
                    bands.back().bottom = row;
                    bands.back().width = std::max(bands.back().width, count);
                } else {
                    bands.push_back({ row, row, count });
                }
            }
            seen.clear();
            diskShown = audioThreadShown = false;
            int diskTop = -1;
            for (const Band& band : bands) {
                seen += std::to_string(band.top) + ":" + std::to_string(band.width) + " ";
                if (diskTop < 0 && std::abs(band.width - percent) <= 2)
                    diskTop = band.top;
            }
            diskShown = diskTop >= 0;
            // The next row (rows are 18 pixels apart): any pixel tinted by the fill, as a small
            // value draws only a blended edge.
            for (int row = diskTop + 12; diskShown && row < diskTop + 26 && row < image.GetHeight(); ++row)
                for (int column = sx; column < sx + sw && column < image.GetWidth(); ++column)
                    audioThreadShown |= image.GetBlue(column, row) - image.GetRed(column, row) > 30;
            return diskShown && audioThreadShown;
        },
        15000);
    EXPECT_TRUE(diskShown) << percent << "% bands " << seen;
    EXPECT_TRUE(audioThreadShown) << seen;
    program.Keys("space");
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
