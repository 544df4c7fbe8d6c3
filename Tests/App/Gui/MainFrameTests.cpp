#include "App/MainFrame.h"

#include "Engine/EngineTestSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Platform/SoundCardMonitor.h"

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

// Hands a key press or release to GTK as the display would deliver it to the frame, so that it
// takes GTK's and wx's own way to the focused window. Synthesised here rather than through the
// display's test extension: the display is shared by tests running side by side, and its
// keyboard focus may be another program's window.
void SendKey(wxWindow* frame, guint keyval, bool down, GdkModifierType state = GdkModifierType(0))
{
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle()));
    GdkDisplay* display = gdk_window_get_display(window);
    GdkEvent* event = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        event->key.hardware_keycode = guint16(keys[0].keycode);
        event->key.group = guint8(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void Tap(wxWindow* frame, guint keyval, GdkModifierType state = GdkModifierType(0))
{
    SendKey(frame, keyval, true, state);
    SendKey(frame, keyval, false, state);
}

// Runs the event loop until the condition holds or two seconds have passed.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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
    // The go-to-start key: handled on press and release, so no character event follows.
    Tap(frame, GDK_KEY_BackSpace);
    ASSERT_TRUE(WaitFor([&] { return listener->commands.size() >= 2; }));
    EXPECT_EQ(listener->commands[0], "16 8 1");
    EXPECT_EQ(listener->commands[1], "16 8 0");
    EXPECT_NE(transport.GetEngine(), nullptr) << "the key opened the audio";

    // Space starts play; its release is not the transport's and is passed on.
    SendKey(frame, GDK_KEY_space, true);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kPlaying; }));
    SendKey(frame, GDK_KEY_space, false);
    // Shift+Space stops and returns to the play start.
    SendKey(frame, GDK_KEY_space, true, GDK_SHIFT_MASK);
    ASSERT_TRUE(WaitFor([&] { return transport.GetState() == CommandCenter::kStopCommand; }));
    SendKey(frame, GDK_KEY_space, false, GDK_SHIFT_MASK);
    EXPECT_EQ(listener->commands.back(), "2 388 0") << "the release in state 2 is announced";
    // Control+R is the record key; with no track armed nothing starts, and the key is still taken.
    Tap(frame, GDK_KEY_r, GDK_CONTROL_MASK);
    EXPECT_EQ(transport.GetState(), CommandCenter::kStopCommand);
    EXPECT_TRUE(chars.empty()) << "handled keys produce no characters";

    // "Q" is no transport key: it goes on to the character event.
    Tap(frame, GDK_KEY_q);
    ASSERT_TRUE(WaitFor([&] { return !chars.empty(); }));
    EXPECT_EQ(chars.front(), 'q');
}

TEST_F(MainFrameTest, TheControlSurfaceAndAudioDeviceEventsReachTheTransport)
{
    CommandCenter& transport = frame->GetTransport();
    EXPECT_EQ(transport.GetEngine(), nullptr);
    wxCommandEvent device(AudioDeviceChangedEvent);
    device.SetInt(1);
    wxPostEvent(frame, device);
    ASSERT_TRUE(WaitFor([&] { return transport.GetEngine() != nullptr; }));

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
