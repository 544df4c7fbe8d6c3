#include "Panes/StatusView.h"

#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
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
