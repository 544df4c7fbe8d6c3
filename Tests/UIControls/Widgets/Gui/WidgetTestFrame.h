// A real frame for the wx widgets' tests: shown and raised (on a display without a window
// manager, raising gives the frame the keyboard focus), with keys handed to GTK as the display
// would deliver them, so they take GTK's and wx's own way to the focused window.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <thread>

namespace WidgetTest {

// Runs the event loop until the condition holds or two seconds have passed.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Lets queued calls and idle work (deletions scheduled for idle time) run.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

inline void SendKey(wxWindow* frame, guint keyval, bool down, guint state = 0)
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

inline void Tap(wxWindow* frame, guint keyval, guint state = 0)
{
    SendKey(frame, keyval, true, state);
    SendKey(frame, keyval, false, state);
}

inline void Type(wxWindow* frame, const wxString& text)
{
    for (wxUniChar c : text)
        Tap(frame, gdk_unicode_to_keyval(guint32(c.GetValue())));
}

// What the screen shows of a window (its client area).
inline wxImage Capture(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxClientDC screen(window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage();
}

inline wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

struct Frame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(0, 0), wxSize(400, 300));
    wxPanel* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300), wxWANTS_CHARS);

    void Open()
    {
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
        Settle();
    }
    ~Frame()
    {
        Settle();
        delete frame;
        Settle();
    }
};

} // namespace WidgetTest
