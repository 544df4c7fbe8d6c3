// The real program's track view on its display, grabbed from outside with ImageMagick's
// import: the default session's four track rows in the colours of the theme in force.
#include "ProgramRun.h"

#include "TrackView/Drawing/TrackViewColours.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

namespace Colours = TrackViewColours;

wxImage Grab(ProgramRun& run)
{
    const std::string file = run.Folder().File("root.png");
    std::remove(file.c_str());
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (std::ifstream(file).good())
        image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return image;
}

// The rows of one theme found in a column: runs of at least 20 pixels of a lane colour, the
// current track's colours counted apart. Returns the number of rows; current gets how many
// of them are the current track's.
int RowsInColumn(const wxImage& image, int x, bool dark, int& current)
{
    const wxColour lane = Colours::Get(Colours::TrackAreaBack, dark);
    const wxColour band = Colours::Get(Colours::CurrentTrackBack, dark);
    const wxColour focused = Colours::Get(Colours::CurrentTrackBackFocused, dark);
    int rows = 0, run = 0;
    bool runIsCurrent = false;
    current = 0;
    auto close = [&] {
        if (run >= 20) {
            ++rows;
            current += runIsCurrent;
        }
        run = 0;
    };
    for (int y = 0; y < image.GetHeight(); ++y) {
        const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        const bool isCurrent = c == band || c == focused;
        if (c == lane || isCurrent) {
            if (run > 0 && isCurrent != runIsCurrent)
                close();
            runIsCurrent = isCurrent;
            ++run;
        } else {
            close();
        }
    }
    close();
    return rows;
}

} // namespace

TEST(ProgramTrackView, TheFourTrackRowsShowInTheColoursOfTheTheme)
{
    ProgramRun run;
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    // Screenshots are taken until the rows show (the first paints may come late), within a bound
    // that only a hung run reaches.
    bool found = false;
    std::string seen;
    ProgramRun::WaitUntil(
        [&] {
            const wxImage image = Grab(run);
            if (!image.IsOk())
                return false;
            for (bool dark : { true, false })
                for (int x = 150; x < image.GetWidth() && !found; x += 37) {
                    int current = 0;
                    const int rows = RowsInColumn(image, x, dark, current);
                    found = rows == 4 && current == 1;
                    if (rows > 0)
                        seen = std::to_string(rows) + " rows, " + std::to_string(current) + " current at x = "
                            + std::to_string(x) + (dark ? " (dark)" : " (light)");
                }
            return found;
        },
        30000);
    EXPECT_TRUE(found) << seen << "\n" << run.Output();
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
