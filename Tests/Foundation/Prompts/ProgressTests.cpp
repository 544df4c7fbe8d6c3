/*
 * Runs the progress functions through passes, steps, cancels, errors and endings, and checks both
 * the value on the 0 to 1000 scale and what a display receives. BeginProgress opens a pass,
 * StepProgress and SetProgressFraction move inside it, and EndProgress or FinishProgress closes
 * it. RecordingDisplay hears of changes when ProcessProgressOnIdle runs, while SteppedDisplay
 * hears them from the reporting call itself. The pass count and the hooks are global state, so the
 * fixture sets them before a test and resets them after it.
 */
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A display that records what it was asked to show.
class RecordingDisplay : public ProgressHandler {
public:
    struct Shown {
        int value;
        std::string message;
    };
    std::vector<Shown> shown;
    int finished = 0;
    // Returned by Update; false is how a display asks the run to stop.
    bool answer = true;

    bool Update(int value, const wxString& message) override
    {
        shown.push_back({ value, message.utf8_string() });
        return answer;
    }
    void Finish() override { ++finished; }
};

// The display made by the latest run. Tests that delete it also null it, because TearDown deletes
// whatever is still here.
RecordingDisplay* g_display = nullptr;
std::vector<std::string> g_messages;

class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook returns nothing: the new display becomes known to the progress code through its
        // ProgressHandler base, and g_display is the test's own handle on it.
        GetPromptHooks().CreateProgressHandler = [](const wxString&) { g_display = new RecordingDisplay; };
        GetPromptHooks().ShowMessage = [](const wxString& text, const wxString& caption) {
            g_messages.push_back((caption + ": " + text).utf8_string());
        };
        g_messages.clear();
        SetProgressPasses(1);
    }
    void TearDown() override
    {
        delete g_display;
        g_display = nullptr;
        GetPromptHooks() = PromptHooks();
        SetProgressPasses(1);
    }
};

} // namespace

TEST_F(Progress, PassesShareTheRangeAndStepsStopAtTheirUnits)
{
    SetProgressPasses(3);
    const struct {
        int units;
        // Three passes share 1000, with starts at the whole numbers 333 and 666. A fourth
        // BeginProgress has no share of its own and starts again at 666. One of 10 units moves a
        // tenth of a third, about 33.3.
        double start;
    } passes[] = { { 10, 0 }, { 10, 333 }, { 10, 666 }, { 10, 666 } };
    for (const auto& pass : passes) {
        EXPECT_TRUE(BeginProgress(pass.units, "ignored"));
        EXPECT_DOUBLE_EQ(GetProgressValue(), pass.start);
        EXPECT_TRUE(StepProgress(1, "step"));
        EXPECT_NEAR(GetProgressValue(), pass.start + 100.0 / 3, 1e-9);
    }
    // More units than remain move by what remains; then only the message changes.
    EXPECT_TRUE(StepProgress(100, ""));
    // Nine units were left, so 100 counts as 9: 666 + 33.3 + 300 is about 999.3, which the display
    // gets as 999.
    EXPECT_NEAR(GetProgressValue(), 666 + 1000.0 / 3, 1e-9);
    ProcessProgressOnIdle();
    ASSERT_TRUE(g_display);
    // Five steps before one idle call give one update, carrying the latest value and the last
    // message that was not empty.
    ASSERT_EQ(g_display->shown.size(), 1u);
    EXPECT_EQ(g_display->shown[0].value, 999);
    EXPECT_EQ(g_display->shown[0].message, "step");

    // Backwards is not allowed; ending a middle pass is not the end of the run.
    SetProgressPasses(2);
    BeginProgress(100, "");
    SetProgressFraction(50);
    EXPECT_DOUBLE_EQ(GetProgressValue(), 250);
    SetProgressFraction(10);
    EXPECT_DOUBLE_EQ(GetProgressValue(), 250);
    EXPECT_FALSE(SetProgressFraction(-1));
    // The first of two passes closes without ending the run, so m_end stays unset until the second
    // one ends.
    EXPECT_FALSE(EndProgress(false));
    EXPECT_FALSE(g_display->m_end);
    BeginProgress(10, "");
    EXPECT_TRUE(EndProgress(false));
    ProcessProgressOnIdle();
    EXPECT_EQ(g_display->finished, 1);
    EXPECT_EQ(g_display->shown.back().value, 999) << "ended without its finished state";
}

TEST_F(Progress, FinishingCompletesARunThatWasNotCancelled)
{
    SetProgressPasses(4);
    BeginProgress(10, "");
    EXPECT_FALSE(FinishProgress(false));
    SkipToLastPass();
    EXPECT_TRUE(FinishProgress(false));
    ProcessProgressOnIdle();
    ASSERT_TRUE(g_display);
    ASSERT_FALSE(g_display->shown.empty());
    EXPECT_EQ(g_display->shown.back().value, 1000);
    EXPECT_EQ(g_display->finished, 1);

    // A cancel: the next step says stop, and the end shows no finished state.
    delete g_display;
    g_display = nullptr;
    SetProgressPasses(1);
    BeginProgress(10, "");
    // The refusal travels in two stages: Update returns false during the idle call, and the
    // following StepProgress passes that on to the reporter.
    g_display->answer = false;
    StepProgress(1, "a");
    ProcessProgressOnIdle();
    EXPECT_FALSE(StepProgress(1, "b"));
    // Agreeing again does not undo the cancel: the forced finish still closes the display, but
    // without the value 1000.
    g_display->answer = true;
    FinishProgress(true);
    ProcessProgressOnIdle();
    EXPECT_NE(g_display->shown.back().value, 1000);
    EXPECT_EQ(g_display->finished, 1);
}

TEST_F(Progress, AnErrorStopsTheRunAndIsShownCaptionedMessage)
{
    BeginProgress(10, "");
    // The main thread is blocked in join, so the message hook runs on the worker; g_messages is
    // read after the join and needs no lock.
    std::thread worker([] { ProgressError("Failed to write \"x.aaf\""); });
    worker.join();
    EXPECT_EQ(g_messages, std::vector<std::string> { "Message: Failed to write \"x.aaf\"" });
    EXPECT_FALSE(StepProgress(1, ""));
    EndProgress(true);
    EXPECT_LT(GetProgressValue(), 1000) << "an error leaves the value where it was";
    ProcessProgressOnIdle();
    EXPECT_EQ(g_display->shown[0].message, "Failed to write \"x.aaf\"");
}

TEST_F(Progress, WithoutADisplayTheConsoleLogsPassesAndTheCompletion)
{
    delete g_display;
    g_display = nullptr;
    GetPromptHooks().CreateProgressHandler = nullptr;
    LogCapture log;
    BeginProgress(10, "", "Done.  <a href=\"file:///tmp/a%20%26%20b.wav\">a &amp; b&lt;1&gt;.wav</a>");
    EXPECT_TRUE(IsProgressActive());
    EXPECT_TRUE(StepProgress(0, "Writing: a.wav"));
    EXPECT_TRUE(StepProgress(1, ""));
    EXPECT_TRUE(StepProgress(1, "Writing: a.wav"));
    EXPECT_TRUE(StepProgress(0, "Finalizing File..."));
    EXPECT_TRUE(FinishProgress(false));
    EXPECT_FALSE(IsProgressActive()) << "the console display goes with its run";
    // The repeated "Writing: a.wav" is logged once, and empty messages add nothing. The anchor
    // becomes its decoded label followed by the address in angle brackets.
    EXPECT_EQ(log.Texts(wxLOG_Message),
        (std::vector<std::string> { "Writing: a.wav", "Finalizing File...",
            "Done.  a & b<1>.wav <file:///tmp/a%20%26%20b.wav>" }));

    // A failed run ends without the completion message.
    log.entries.clear();
    BeginProgress(10, "", "Done.");
    StepProgress(0, "Analyzing: a.wav");
    EXPECT_TRUE(EndProgress(false));
    EXPECT_FALSE(IsProgressActive());
    EXPECT_EQ(log.Texts(wxLOG_Message), (std::vector<std::string> { "Analyzing: a.wav" }));
}

namespace {

// A display driven by the reporting calls themselves: it sees every step on the reporting
// thread and stops the run at the step it is told.
class SteppedDisplay : public ProgressHandler {
public:
    bool Update(int value, const wxString& message) override
    {
        values.push_back(value);
        if (!message.empty())
            messages.push_back(message.utf8_string());
        // False just for the update whose number is stopAt; later ones agree again, so the run has
        // to remember the cancel. The default -1 matches no count.
        return int(values.size()) != stopAt;
    }
    void Finish() override { ++finished; }
    bool IsDrivenByReports() const override { return true; }

    std::vector<int> values;
    std::vector<std::string> messages;
    int stopAt = -1;
    int finished = 0;
};

} // namespace

TEST_F(Progress, AHandlerDrivenByReportsSeesEveryStepAndCanCancel)
{
    // Constructed before BeginProgress, which is not handed a display: existing by then is enough
    // for the run to use it.
    SteppedDisplay display;
    display.stopAt = 4;
    BeginProgress(10, "");
    std::vector<bool> answers;
    std::thread worker([&answers] {
        answers.push_back(StepProgress(0, "Writing: x"));
        for (int i = 0; i < 5; ++i)
            answers.push_back(StepProgress(1, ""));
        EndProgress(false);
    });
    worker.join();
    // The first four updates carry 0, 100, 200 and 300. The fourth is refused, so its own step
    // already returns false; with a display served on idle the next step would be the first to do
    // so.
    EXPECT_EQ(answers, (std::vector<bool> { true, true, true, false, false, false }));
    ASSERT_GE(display.values.size(), 6u);
    EXPECT_EQ(display.values[0], 0);
    EXPECT_EQ(display.values[1], 100);
    EXPECT_EQ(display.values[2], 200);
    EXPECT_EQ(display.messages, (std::vector<std::string> { "Writing: x" }));
    EXPECT_EQ(display.finished, 1);
    EXPECT_NE(display.values.back(), 1000) << "a cancelled run is not completed";
}

TEST_F(Progress, EndingAnswersPerPassAndAfterSkippingToTheLast)
{
    // Three passes; the end is asked for in the pass given, without force unless said.
    const struct {
        int passesBegun;
        bool skip;
        bool force;
        bool finish;
        bool ended;
    } cases[] = {
        { 1, false, false, false, false },
        { 2, false, false, false, false },
        { 3, false, false, false, true },
        { 1, false, false, true, false },
        { 2, false, false, true, false },
        { 3, false, false, true, true },
        { 1, false, true, false, true },
        { 1, false, true, true, true },
        { 1, true, false, false, true },
        { 1, true, false, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "passes " << c.passesBegun << " skip " << c.skip << " force " << c.force
                                        << " finish " << c.finish);
        delete g_display;
        g_display = nullptr;
        SetProgressPasses(3);
        for (int pass = 0; pass < c.passesBegun; ++pass)
            BeginProgress(10, "");
        if (c.skip)
            SkipToLastPass();
        // EndProgress and FinishProgress answer alike: true in the third pass, after a skip or by
        // force. They differ in the final 1000, which FinishProgress alone sends.
        const bool ended = c.finish ? FinishProgress(c.force) : EndProgress(c.force);
        EXPECT_EQ(ended, c.ended);
        ASSERT_TRUE(g_display);
        EXPECT_EQ(bool(g_display->m_end), c.ended);
        EXPECT_EQ(GetProgressPasses(), c.ended ? 1 : 3) << "a run that ended leaves a single pass";
        // A middle pass that ended set the value to 1000, but no value above 999 reaches the
        // display unless the run completes.
        ProcessProgressOnIdle();
        for (size_t i = 0; i < g_display->shown.size(); ++i)
            if (!(c.ended && c.finish && i + 1 == g_display->shown.size())) {
                EXPECT_LE(g_display->shown[i].value, 999) << i;
            }
        if (c.ended && c.finish) {
            EXPECT_EQ(g_display->shown.back().value, 1000);
        }
        SetProgressPasses(1);
    }
}

TEST_F(Progress, AFourPassRunLeavesTheNextRunItsWholeScale)
{
    SetProgressPasses(4);
    for (int pass = 0; pass < 4; ++pass) {
        BeginProgress(4, "");
        EXPECT_DOUBLE_EQ(GetProgressValue(), 250.0 * pass);
        // Four units of 62.5 fill the pass's share of 250, so the next pass starts exactly where
        // this one stopped.
        StepProgress(4, "pass");
    }
    EXPECT_TRUE(FinishProgress(false));
    ProcessProgressOnIdle();
    EXPECT_EQ(g_display->shown.back().value, 1000);
    EXPECT_EQ(g_display->finished, 1);
    delete g_display;
    g_display = nullptr;

    // One pass of 10 units: each step moves a tenth of the whole, and its end ends the run.
    BeginProgress(10, "");
    // The finished run put the pass count back to one, so 5 of 10 units is 500 and not 125.
    EXPECT_EQ(GetProgressPass(), 0);
    StepProgress(5, "half");
    EXPECT_DOUBLE_EQ(GetProgressValue(), 500);
    ProcessProgressOnIdle();
    EXPECT_TRUE(FinishProgress(false));
    ProcessProgressOnIdle();
    ASSERT_EQ(g_display->shown.size(), 2u);
    EXPECT_EQ(g_display->shown[0].value, 500);
    EXPECT_EQ(g_display->shown[1].value, 1000);
    EXPECT_EQ(g_display->finished, 1);
    delete g_display;
    g_display = nullptr;

    // A four-pass run whose display went before its end (the user closed it) ends too.
    SetProgressPasses(4);
    BeginProgress(4, "");
    delete g_display;
    // Nulled because TearDown would otherwise delete it a second time.
    g_display = nullptr;
    EXPECT_FALSE(StepProgress(1, ""));
    SkipToLastPass();
    EXPECT_FALSE(FinishProgress(false)) << "no display to complete";
    EXPECT_EQ(GetProgressPasses(), 1);
    // Even without a display the last pass resets the state: one pass for the next run, and -1 for
    // no pass begun.
    EXPECT_EQ(GetProgressPass(), -1);
}

TEST_F(Progress, APassWithoutUnitsMovesNothing)
{
    BeginProgress(0, "");
    // Zero units leave nothing to divide the share by, so the value stays put while the step still
    // succeeds and its message goes through.
    EXPECT_TRUE(StepProgress(5, "still"));
    EXPECT_DOUBLE_EQ(GetProgressValue(), 0);
    EXPECT_TRUE(SetProgressFraction(3));
    EXPECT_DOUBLE_EQ(GetProgressValue(), 0);
    ProcessProgressOnIdle();
    EXPECT_EQ(g_display->shown.back().value, 0);
    EXPECT_EQ(g_display->shown.back().message, "still");
}
