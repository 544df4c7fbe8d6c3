// Input from outside the test program, for dialogs that run their own modal loop: xdotool on the
// program's display, the screen read back with ImageMagick's import, and a wait that keeps the
// running loop going.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace OutsideInput {

// Runs xdotool with the arguments; false when it failed.
inline bool Xdo(const std::string& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a shell command, without its last line feed.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The X window of the first visible window of exactly that title, as xdotool names it.
inline std::string WindowNamed(const std::string& title)
{
    return Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
}

// Keeps the current event loop running until the condition holds (false after a bound that only
// a hung run reaches).
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The whole screen as the display shows it, also written to the file.
inline wxImage Screenshot(const std::string& file)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
        return wxImage();
    return wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

// The colour of a screenshot's pixel at a window's client point, as "r,g,b".
inline std::string PixelAt(const wxImage& screen, const wxWindow* window, int x, int y)
{
    const wxPoint at = window->ClientToScreen(wxPoint(x, y));
    if (!screen.IsOk() || at.x < 0 || at.y < 0 || at.x >= screen.GetWidth() || at.y >= screen.GetHeight())
        return "outside";
    return std::to_string(screen.GetRed(at.x, at.y)) + "," + std::to_string(screen.GetGreen(at.x, at.y)) + ","
        + std::to_string(screen.GetBlue(at.x, at.y));
}

inline std::string Rgb(const wxColour& colour)
{
    return std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) + "," + std::to_string(colour.Blue());
}

// "x y" of a window's client point on the screen, for xdotool mousemove.
inline std::string ScreenPoint(const wxWindow* window, int x, int y)
{
    const wxPoint at = window->ClientToScreen(wxPoint(x, y));
    return std::to_string(at.x) + " " + std::to_string(at.y);
}

inline std::string Centre(const wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    return ScreenPoint(window, size.x / 2, size.y / 2);
}

// Asks the window to close as a window manager does when its close box is clicked: a
// WM_DELETE_WINDOW message from another client of the display. False when it was not sent.
bool CloseBox(const std::string& window);

} // namespace OutsideInput
