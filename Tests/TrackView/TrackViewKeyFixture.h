// The key tests' harness: the view in a frame that is the application's top window and records
// what reaches it (forwarded key events, menu commands), answering update-UI requests from a
// table of its own; key events sent through the view's handlers with the modifiers set.
#pragma once

#include "TrackViewGestureFixture.h"

#include "UI/Controls/Widgets/InlineEdit.h"

#include <wx/app.h>

#include <map>
#include <set>

namespace TrackViewTest {

class RecordingFrame : public wxFrame {
public:
    RecordingFrame() : wxFrame(nullptr, wxID_ANY, "Track view key test")
    {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { keys.push_back(event.GetKeyCode()); });
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            const auto found = enabled.find(event.GetId());
            if (found != enabled.end())
                event.Enable(found->second);
            else if (enableAll)
                event.Enable(true);
        });
    }

    // The key codes of the key-down events handed to the frame's handler.
    std::vector<int> keys;
    // The ids of the menu commands that reached the frame.
    std::vector<int> commands;
    // Update-UI answers by id; ids not listed are enabled while enableAll is set.
    std::map<int, bool> enabled;
    bool enableAll = true;
};

class TrackViewKeyFixture : public TrackViewGestureFixture {
protected:
    void SetUp() override
    {
        TrackViewGestureFixture::SetUp();
        ::OneKeyEdit() = true;
        InlineEdit::SetActivityQuery(&Active);
    }

    void TearDown() override
    {
        if (wxTheApp->GetTopWindow() == recorder)
            wxTheApp->SetTopWindow(nullptr);
        recorder = nullptr;
        TrackViewGestureFixture::TearDown();
        InlineEdit::SetActivityQuery(nullptr);
        ::OneKeyEdit() = true;
    }

    TrackView* CreateKeyView(const wxSize& client = wxSize(1000, 500))
    {
        recorder = new RecordingFrame;
        wxTheApp->SetTopWindow(recorder);
        return CreateView(client, nullptr, recorder);
    }

    wxKeyEvent MakeKey(wxEventType type, int key, int modifiers)
    {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetEventObject(view);
        return event;
    }

    // A key-down through the view's handlers; true when the event was not skipped.
    bool Down(int key, int modifiers = 0)
    {
        wxKeyEvent event = MakeKey(wxEVT_KEY_DOWN, key, modifiers);
        return view->ProcessWindowEvent(event);
    }
    bool Up(int key, int modifiers = 0)
    {
        wxKeyEvent event = MakeKey(wxEVT_KEY_UP, key, modifiers);
        return view->ProcessWindowEvent(event);
    }
    void Tap(int key, int modifiers = 0)
    {
        Down(key, modifiers);
        Up(key, modifiers);
    }

    // The open in-place editor on the view, or null.
    InlineEdit* Editor() const
    {
        for (wxWindow* child : view->GetChildren())
            if (auto* editor = dynamic_cast<InlineEdit*>(child); editor && !editor->IsEnded())
                return editor;
        return nullptr;
    }

    static bool Active() { return true; }

    RecordingFrame* recorder = nullptr;
};

} // namespace TrackViewTest
