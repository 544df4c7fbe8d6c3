#include "App/MainFrame/MainFrame.h"

#include "Engine/EngineTestSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Platform/SoundCardMonitor.h"
#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"
#include "SyntheticInput/SyntheticKeys.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class KeyListener : public CommandCenter::Listener {
public:
    void OnCommand(int code, int key, bool flag) override
    {
        commands.push_back(std::to_string(code) + " " + std::to_string(key) + " " + std::to_string(int(flag)));
    }
    std::vector<std::string> commands;
};

// Runs the event loop until the condition holds or thirty seconds (a hung run) have passed.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// As WaitFor, for what the housekeeping timer's ticks do (an activation while audio is not set up
// yet arms the next one 5 s later).
bool AppTestWaitLong(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        frame = new MainFrame;
        listener = std::make_unique<KeyListener>();
        frame->GetContent()->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
            chars.push_back(event.GetKeyCode());
            event.Skip();
        });
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
        frame->GetContent()->SetFocus();
        WaitFor([this] { return wxWindow::FindFocus() == frame->GetContent(); });
    }
    void TearDown() override
    {
        listener.reset();
        delete frame;
        AudioEngine::SetStreamFactory(nullptr);
    }

    MainFrame* frame = nullptr;
    std::unique_ptr<KeyListener> listener;
    std::vector<int> chars;
};

} // namespace

TEST_F(MainFrameTest, KeysReachTheTransportAndUnhandledKeysArePassedOn)
{
    ASSERT_EQ(wxWindow::FindFocus(), frame->GetContent());
    CommandCenter& transport = frame->GetTransport();
    // The go-to-start key: handled on press and release, so no character event follows. Plain
    // Backspace is the track view's Clear; with a modifier the view hands it on.
    SyntheticKeys::Tap(frame, GDK_KEY_BackSpace, GDK_SHIFT_MASK);
    ASSERT_TRUE(WaitFor([&] { return listener->commands.size() >= 2; }));
    EXPECT_EQ(listener->commands[0], "16 8 1");
    EXPECT_EQ(listener->commands[1], "16 8 0");
    EXPECT_NE(transport.GetEngine(), nullptr) << "the key opened the audio";

    // Space starts play; its release is not the transport's and is passed on.
    SyntheticKeys::Send(frame, GDK_KEY_space, true);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kPlaying; }));
    SyntheticKeys::Send(frame, GDK_KEY_space, false);
    // Shift+Space stops and returns to the play start.
    SyntheticKeys::Send(frame, GDK_KEY_space, true, GDK_SHIFT_MASK);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kStopCommand; }));
    SyntheticKeys::Send(frame, GDK_KEY_space, false, GDK_SHIFT_MASK);
    EXPECT_EQ(listener->commands.back(), "2 388 0") << "the release in state 2 is announced";
    // Control+R is the record key; with no track armed nothing starts, and the key is still taken.
    SyntheticKeys::Tap(frame, GDK_KEY_r, GDK_CONTROL_MASK);
    EXPECT_EQ(transport.GetState(), CommandCenter::kStopCommand);
    EXPECT_TRUE(chars.empty()) << "handled keys produce no characters";

    // "E" is neither a transport key nor an edit key of the track view: it goes on to the
    // character event.
    SyntheticKeys::Tap(frame, GDK_KEY_e);
    ASSERT_TRUE(WaitFor([&] { return !chars.empty(); }));
    EXPECT_EQ(chars.front(), 'e');
}

TEST_F(MainFrameTest, TheControlSurfaceAndAudioDeviceEventsReachTheTransport)
{
    CommandCenter& transport = frame->GetTransport();
    EXPECT_EQ(transport.GetEngine(), nullptr);
    // The housekeeping timer's first tick opens audio; device notices only ask for restarts.
    ASSERT_TRUE(AppTestWaitLong([&] { return transport.GetEngine() != nullptr; }));

    wxCommandEvent press(ControlSurfaceCommandEvent, 6249);
    press.SetInt(0);
    wxPostEvent(frame, press);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kPlaying; }));
    wxCommandEvent release(ControlSurfaceCommandEvent, 6249);
    release.SetInt(1);
    wxPostEvent(frame, release);
    wxCommandEvent stop(ControlSurfaceCommandEvent, 6251);
    stop.SetInt(0);
    wxPostEvent(frame, stop);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kStopCommand; }));
}

TEST_F(MainFrameTest, TheMediaPlayPauseKeyIsSpace)
{
    CommandCenter& transport = frame->GetTransport();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_MEDIA_PLAY_PAUSE;
    down.SetEventObject(frame->GetContent());
    frame->GetContent()->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(transport.GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(listener->commands.back(), "32 324 1");
}

TEST_F(MainFrameTest, TheTrackViewsSampleRateQuestionChangesTheRateOnlyOnYes)
{
    static std::vector<std::string> asked;
    static int answer = wxNO;
    asked.clear();
    GetPromptHooks().AskQuestion = [](const wxString& text, const wxString&, long style) {
        asked.push_back(text.ToStdString());
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        return answer;
    };
    Session::GetCurrent()->SetSampleRate(44100);
    for (int reply : { wxNO, wxCANCEL, wxYES }) {
        answer = reply;
        ASSERT_TRUE(TrackView::PromptSampleRateHook());
        EXPECT_EQ(TrackView::PromptSampleRateHook()(48000), reply);
        EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), reply == wxYES ? 48000 : 44100);
    }
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.front(), "Do you want to change the sample rate of the session to 48000 Hz?");
    GetPromptHooks().AskQuestion = nullptr;
    Session::GetCurrent()->SetSampleRate(44100);
}
