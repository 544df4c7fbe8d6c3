// A "quillstone:" link of 100,000 characters: the program started with it asks about it in a
// question that fits the screen, and a second launch with it hands it over and ends (no second
// program) and the first asks again, inside the screen.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Waits for the download question, checks that it lies inside the 1600 x 1000 screen and
// answers no; false when it did not show.
bool QuestionInsideTheScreen(ProgramRun& run)
{
    if (!run.WaitForWindow("Download"))
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(run.WindowGeometry("^Download$", x, y, width, height));
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_GT(width, 0);
    EXPECT_LE(x + width, 1600) << width;
    EXPECT_LE(y + height, 1000) << height;
    const std::string id
        = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Download$' 2>/dev/null | head -1"));
    run.Tool("xdotool windowfocus --sync " + id + " key --clearmodifiers Escape");
    return ProgramRun::WaitUntil(
        [&] {
            return Trimmed(run.Tool("xdotool search --onlyvisible --name '^Download$' 2>/dev/null")).empty();
        },
        10000);
}

} // namespace

TEST(LongLink, AHundredThousandCharacterLinkIsAskedInsideTheScreenAndHandedOver)
{
    // Nothing listens on port 9 of the loopback: the question is answered no in any case.
    const std::string link = "quillstone://http://127.0.0.1:9/" + std::string(100000, 'a') + ".wav";
    ProgramRun run;
    ASSERT_TRUE(run.Start({ link }));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    EXPECT_TRUE(QuestionInsideTheScreen(run)) << run.Output();

    EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ link }, run.Folder().Path()), 30000), 0)
        << run.Output();
    EXPECT_TRUE(QuestionInsideTheScreen(run)) << run.Output();
    EXPECT_EQ(run.VisibleWindowNames(), std::vector<std::string> { ProgramRun::kUntitledTitle });
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
