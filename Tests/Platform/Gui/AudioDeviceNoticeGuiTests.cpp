/*
 * Checks that device changes reported from a worker thread and then from the main thread reach the
 * application's top window as events, in order and on the main thread.
 */
#include "Platform/SoundCardMonitor.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <thread>
#include <vector>

TEST(AudioDeviceNotice, ReachesTheTopWindowOnTheUiThread)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Top");
    wxWindow* previous = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(frame);
    std::vector<int> values;
    bool onUiThread = true;
    frame->Bind(AudioDeviceChangedEvent, [&](wxCommandEvent& event) {
        values.push_back(event.GetInt());
        onUiThread = onUiThread && wxThread::IsMain();
    });
    // Joining before the next call fixes the expected order, 1 before 0.
    std::thread([] { NotifyAudioDeviceChange(1); }).join();
    NotifyAudioDeviceChange(0);
    for (int i = 0; i < 50 && values.size() < 2; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    EXPECT_EQ(values, (std::vector<int>{ 1, 0 }));
    EXPECT_TRUE(onUiThread);
    wxTheApp->SetTopWindow(previous);
    frame->Destroy();
}
