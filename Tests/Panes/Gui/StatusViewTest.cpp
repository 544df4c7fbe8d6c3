#include "Panes/StatusView.h"
#include "ViewTestSupport.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace

TEST(StatusView, SmallTextlessStepsAreDroppedAtTheSourceAndTheRestQueued)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Status");
    auto* view = new StatusView(frame);
    EXPECT_EQ(StatusView::Get(), view);
    EXPECT_FALSE(view->IsShown());
    EXPECT_EQ(view->GetText(), "Initializing...");
    std::vector<int> arrived;
    view->Bind(StatusProgressEvent, [&](wxCommandEvent& event) {
        arrived.push_back(event.GetInt());
        event.Skip();
    });
    std::thread([] { StatusView::SetProgress("Copying: a.wav", 0.10); }).join();
    ASSERT_TRUE(WaitFor([&] { return arrived.size() == 1; }));
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(view->GetText(), "Copying: a.wav");
    EXPECT_DOUBLE_EQ(view->GetFraction(), 0.10);

    // 0.12 and 0.14 are within 0.05 of the shown 0.10; 0.16, a step back, a text and the end
    // go through. The task manager's progress comes here too.
    std::thread([] {
        for (double fraction : { 0.12, 0.14, 0.16, 0.05 })
            StatusView::SetProgress(wxString(), fraction);
        ShowTaskProgress("Decoding: b.wav", -1.0);
        StatusView::SetProgress(wxString(), 1.0);
    }).join();
    ASSERT_TRUE(WaitFor([&] { return arrived.size() == 5; }));
    EXPECT_EQ(arrived, (std::vector<int> { 100, 160, 50, -1000, 1000 }));
    EXPECT_EQ(view->GetText(), "Decoding: b.wav");
    EXPECT_DOUBLE_EQ(view->GetFraction(), 1.0);

    // Finished: after a quiet period it fades out and hides.
    ASSERT_TRUE(WaitFor([&] { return !view->IsShown(); }, 10000));
    EXPECT_LE(view->GetAlpha(), 10);
    // Any update brings it back opaque.
    StatusView::SetProgress("Loading: c", 0.5);
    ASSERT_TRUE(WaitFor([&] { return view->IsShown(); }));
    EXPECT_EQ(view->GetAlpha(), 255);

    view->Destroy();
    frame->Destroy();
    WaitFor([] { return StatusView::Get() == nullptr; });
    EXPECT_EQ(StatusView::Get(), nullptr);
    StatusView::SetProgress("after", 0.5);
    EXPECT_EQ(GetTaskManagerHooks().SetProgress, nullptr);
}

namespace {

// A status window over a frame of its own, shown at 0.10 with a text.
struct ShownStatus : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Status", wxPoint(100, 100), wxSize(400, 300));
        frame->Show();
        view = new StatusView(frame);
        view->Bind(StatusProgressEvent, [this](wxCommandEvent& event) {
            ++arrived;
            event.Skip();
        });
        Send("Copying: a.wav", 0.10);
    }
    void TearDown() override
    {
        view->Destroy();
        frame->Destroy();
        WaitFor([] { return StatusView::Get() == nullptr; });
    }
    void Send(const wxString& text, double fraction)
    {
        const int before = arrived;
        StatusView::SetProgress(text, fraction);
        WaitFor([&] { return arrived > before; }, 500);
    }

    wxFrame* frame = nullptr;
    StatusView* view = nullptr;
    int arrived = 0;
};

} // namespace

TEST_F(ShownStatus, UpdatesAsTheyAreDrawnOrDropped)
{
    const struct {
        const char* text;
        double fraction;
        bool queued;
        double shown; // the window's fraction afterwards
        const char* shownText;
    } cases[] = {
        { "", 0.12, false, 0.10, "Copying: a.wav" },
        { "", 0.14, false, 0.10, "Copying: a.wav" },
        { "", 0.16, true, 0.16, "Copying: a.wav" },
        { "", 0.16, true, 0.16, "Copying: a.wav" }, // equal: queued, nothing to draw
        { "", 0.05, true, 0.05, "Copying: a.wav" }, // lower: a new operation, drawn
        { "Decoding: b.wav", -1.0, true, 0.05, "Decoding: b.wav" }, // the text only
        { "", 0.06, false, 0.05, "Decoding: b.wav" },
        { "", 0.11, true, 0.11, "Decoding: b.wav" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.fraction);
        const int before = arrived;
        Send(wxString(c.text), c.fraction);
        EXPECT_EQ(arrived > before, c.queued);
        EXPECT_DOUBLE_EQ(view->GetFraction(), c.shown);
        EXPECT_EQ(view->GetShownText(), c.shownText);
    }

    // The same text again is not measured again.
    const int measures = view->GetTextMeasures();
    Send("Decoding: b.wav", 0.5);
    EXPECT_EQ(view->GetTextMeasures(), measures);
    Send("Loading: c", 0.5);
    EXPECT_EQ(view->GetTextMeasures(), measures + 1);

    // A text wider than the bar ends in "...".
    Send(wxString("Copying: ") + wxString('w', 200) + ".wav", -1.0);
    EXPECT_TRUE(view->GetShownText().EndsWith("...")) << view->GetShownText();
    EXPECT_LT(view->GetShownText().length(), 200u);
}

TEST_F(ShownStatus, TheBarIsDrawnInTheHighlightColourOverTheGreyTrough)
{
    Send("Copying: a.wav", 0.5);
    view->Update();
    ASSERT_TRUE(WaitFor([&] { return view->IsShownOnScreen(); }));
    const wxRect bar = view->GetBarRect();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // Half of the inner width (186) is filled: up to x = 7 + 93.
    const int y = bar.y + bar.height / 2;
    ASSERT_TRUE(WaitFor([&] { return Near(PixelAt(Capture(view), bar.x + 40, y), highlight); }))
        << PixelAt(Capture(view), bar.x + 40, y).GetAsString().ToStdString();
    const wxImage image = Capture(view);
    EXPECT_TRUE(Near(PixelAt(image, bar.x + 150, y), wxColour(64, 64, 64)))
        << PixelAt(image, bar.x + 150, y).GetAsString().ToStdString();
    // The text's first line stands at (6, 2): some pixel of its row differs from the trough's.
    bool text = false;
    const wxColour ink = IsDarkTheme() ? *wxWHITE : *wxBLACK;
    for (int x = 6; x < 60 && !text; ++x)
        for (int ty = 2; ty < 18 && !text; ++ty)
            text = Near(PixelAt(image, x, ty), ink);
    EXPECT_TRUE(text);
}

TEST(StatusView, ReportersWhileTheWindowIsDestroyedReachNothingAfterIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Status");
    new StatusView(frame);
    std::atomic<bool> stop { false };
    std::vector<std::thread> reporters;
    for (int i = 0; i < 10; ++i)
        reporters.emplace_back([&stop, i] {
            // A pause between calls lets the UI thread keep up with the queue.
            for (int n = 0; !stop.load(); ++n) {
                StatusView::SetProgress(n % 7 == 0 ? wxString::Format("Copying: %d", i) : wxString(), (n % 100) / 100.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    WaitFor([] { return false; }, 200);
    frame->Close(true);
    frame->Destroy();
    WaitFor([] { return StatusView::Get() == nullptr; });
    EXPECT_EQ(StatusView::Get(), nullptr);
    WaitFor([] { return false; }, 100);
    stop = true;
    for (std::thread& reporter : reporters)
        reporter.join();
    StatusView::SetProgress("after", 0.5);
    wxYield();
}
