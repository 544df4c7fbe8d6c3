// A real frame for the wx widgets' tests: shown and raised (on a display without a window
// manager, raising gives the frame the keyboard focus), with keys handed to GTK as the display
// would deliver them, so they take GTK's and wx's own way to the focused window.
#pragma once

#include "SyntheticInput/SyntheticKeys.h"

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

// Runs the event loop until the condition holds or thirty seconds (a hung run) have passed.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

// Keys typed into the frame, as SyntheticKeys hands them to GTK.
using SyntheticKeys::Tap;
using SyntheticKeys::Type;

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
