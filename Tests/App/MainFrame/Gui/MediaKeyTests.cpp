/*
 * Sends made-up key events to the main window's content and checks that the media keys for the
 * next and previous track wind the transport only while held. Each press must start a wind and
 * each release must stop it again.
 */
#include "App/MainFrame/MainFrame.h"

#include "Engine/EngineTestSupport.h"

#include "Engine/Core/AudioEngine.h"

#include <gtest/gtest.h>

namespace {

bool SendKey(wxWindow* window, int key, bool down, int modifiers = 0)
{
    wxKeyEvent event(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    event.m_keyCode = key;
    event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    event.SetEventObject(window);
    // Handled before the call returns, so the transport's state can be checked at once, without
    // pumping events or giving the window the focus.
    return window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(MainWindowMediaKeys, TrackKeysWindWhileHeld)
{
    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    {
        auto* frame = new MainFrame;
        CommandCenter& transport = frame->GetTransport();
        wxWindow* content = frame->GetContent();
        SendKey(content, WXK_MEDIA_NEXT_TRACK, true);
        EXPECT_EQ(transport.GetState(), CommandCenter::kWindForward4);
        SendKey(content, WXK_MEDIA_NEXT_TRACK, false);
        EXPECT_EQ(transport.GetState(), CommandCenter::kStopped);
        SendKey(content, WXK_MEDIA_PREV_TRACK, true);
        EXPECT_EQ(transport.GetState(), CommandCenter::kWindBackward4);
        SendKey(content, WXK_MEDIA_PREV_TRACK, false);
        EXPECT_EQ(transport.GetState(), CommandCenter::kStopped);
        delete frame;
    }
    AudioEngine::SetStreamFactory(nullptr);
}
