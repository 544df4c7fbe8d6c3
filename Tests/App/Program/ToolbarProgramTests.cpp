// The main toolbar of the real program with its real pictures, read from the screen: its Undo,
// Redo and zoom tools are the track view's whatever pane has the keyboard focus.
#include "TrackViewProgram.h"

#include "TrackView/Drawing/TrackViewColours.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TrackViewProgramTest;

namespace {

// Each tool's picture and label in the window of the first-start layout.
const wxRect kCopy(326, 28, 38, 34);
const wxRect kUndo(546, 28, 38, 34);
const wxRect kRedo(586, 28, 36, 34);
const wxRect kZoomOut(640, 28, 38, 34);
const wxRect kZoomIn(680, 28, 34, 34);
// The time ruler's strip, which changes with the zoom.
const wxRect kRuler(150, 72, 1000, 16);
// A column of the lanes right of every region, and a place inside the Clipboard pane's list
// below its rows.
constexpr int kLaneColumn = 1200;
const wxPoint kClipboardRow(1383, 140), kClipboardEmpty(1383, 390);

class Screen {
public:
    Screen(TrackViewProgram& program) : m_program(program) { }

    // Grabs the screen; false when the grab failed.
    bool Grab()
    {
        m_image = m_program.Grab();
        return m_image.IsOk() && m_image.GetWidth() >= m_program.WindowX() + 1520;
    }
    // The pixels of a rectangle of the window.
    std::string Pixels(const wxRect& rect) const
    {
        std::string pixels;
        for (int y = rect.y; y < rect.GetBottom(); ++y)
            for (int x = rect.x; x < rect.GetRight(); ++x) {
                const int sx = m_program.WindowX() + x, sy = m_program.WindowY() + y;
                pixels += char(m_image.GetRed(sx, sy));
                pixels += char(m_image.GetGreen(sx, sy));
                pixels += char(m_image.GetBlue(sx, sy));
            }
        return pixels;
    }
    // Whether the rectangle shows more than one colour (a tool's picture drawn).
    bool Drawn(const wxRect& rect) const
    {
        const std::string pixels = Pixels(rect);
        for (size_t i = 3; i < pixels.size(); ++i)
            if (pixels[i] != pixels[i % 3])
                return true;
        return false;
    }
    // Whether the current track's row shows the view's focus: 1 in its focused shading, 0 in
    // the other one, -1 when the column shows neither.
    int TrackViewFocus() const
    {
        for (bool dark : { false, true }) {
            const wxColour focused = TrackViewColours::Get(TrackViewColours::CurrentTrackBackFocused, dark);
            const wxColour other = TrackViewColours::Get(TrackViewColours::CurrentTrackBack, dark);
            int focusedRun = 0, otherRun = 0;
            const int x = m_program.WindowX() + kLaneColumn;
            for (int y = m_program.WindowY(); y < m_image.GetHeight(); ++y) {
                const wxColour c(m_image.GetRed(x, y), m_image.GetGreen(x, y), m_image.GetBlue(x, y));
                focusedRun += c == focused;
                otherRun += c == other;
            }
            if (focusedRun >= 20 && otherRun < 20)
                return 1;
            if (otherRun >= 20 && focusedRun < 20)
                return 0;
        }
        return -1;
    }

private:
    TrackViewProgram& m_program;
    wxImage m_image;
};

std::string Places(const SavedSession& session)
{
    std::string text;
    for (const SavedRegion& region : session.regions)
        text += (text.empty() ? "" : " ") + region.name + ":" + region.track;
    return text;
}

} // namespace

TEST(ProgramToolbar, UndoRedoAndZoomToolsStayTheTrackViewsWhileASidePaneHasTheFocus)
{
    TrackViewProgram program;
    program.run.SetEnv("QUILLSTONE_RESOURCES", GetBuildShareFolder());
    ASSERT_TRUE(program.Open()) << program.run.Output();
    Screen screen(program);
    const auto click = [&](const wxPoint& point) {
        program.MovePointer(point.x, point.y);
        program.run.Tool("xdotool click 1");
    };

    // Nothing to undo or redo yet: both tools grey, the zoom tools drawn. The toolbar is
    // painted once two grabs in a row agree.
    std::string undoOff, redoOff, last;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            if (!screen.Grab() || !screen.Drawn(kZoomIn) || !screen.Drawn(kUndo))
                return false;
            std::string now = screen.Pixels(kUndo) + screen.Pixels(kRedo);
            std::swap(now, last);
            return now == last;
        },
        30000));
    undoOff = screen.Pixels(kUndo);
    redoOff = screen.Pixels(kRedo);

    // An edit in the track view, which has the focus: "a" taken to track Two.
    program.Keys("Home shift+Right ctrl+Down");
    ASSERT_EQ(Places(program.Save()), "a:Two b:Two c:Three");
    std::string undoOn, copyOn, zoomOutOn, zoomInOn;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return screen.Grab() && screen.Pixels(kUndo) != undoOff && screen.TrackViewFocus() == 1; }, 30000));
    undoOn = screen.Pixels(kUndo);
    copyOn = screen.Pixels(kCopy);
    zoomOutOn = screen.Pixels(kZoomOut);
    zoomInOn = screen.Pixels(kZoomIn);

    // A click into the Clipboard pane gives it the focus: the view shows it lost the focus, and
    // Copy, which is the focused pane's, turns grey once the toolbar has been updated for it.
    click(kClipboardRow);
    program.MovePointer(kClipboardEmpty.x, kClipboardEmpty.y);
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return screen.Grab() && screen.TrackViewFocus() == 0 && screen.Pixels(kCopy) != copyOn; }, 30000))
        << "focus " << screen.TrackViewFocus();
    // In that same update Undo and the zoom tools stayed as they were.
    // (Pixels compared as a whole: their bytes would only flood the report.)
    EXPECT_TRUE(screen.Pixels(kUndo) == undoOn) << "Undo turned grey";
    EXPECT_TRUE(screen.Pixels(kZoomOut) == zoomOutOn) << "Zoom Out changed";
    EXPECT_TRUE(screen.Pixels(kZoomIn) == zoomInOn) << "Zoom In changed";
    EXPECT_TRUE(screen.Pixels(kRedo) == redoOff) << "Redo changed";

    // Undo clicked while the side pane keeps the focus: the view's edit is undone, Redo can take
    // it again, and the focus stayed in the pane.
    const std::string ruler = screen.Pixels(kRuler);
    click(wxPoint(kUndo.x + kUndo.width / 2, kUndo.y + kUndo.height / 2));
    program.MovePointer(kClipboardEmpty.x, kClipboardEmpty.y);
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return screen.Grab() && screen.Pixels(kRedo) != redoOff && screen.Pixels(kUndo) == undoOff
                && screen.TrackViewFocus() == 0;
        },
        30000))
        << "focus " << screen.TrackViewFocus();
    EXPECT_EQ(Places(program.Save()), "a:One b:Two c:Three");

    // Zoom In zooms the view: its ruler changes.
    click(wxPoint(kZoomIn.x + kZoomIn.width / 2, kZoomIn.y + kZoomIn.height / 2));
    program.MovePointer(kClipboardEmpty.x, kClipboardEmpty.y);
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] { return screen.Grab() && screen.Pixels(kRuler) != ruler && screen.TrackViewFocus() == 0; }, 30000));
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
