// Helpers of the application's in-process window tests: waiting on the event loop and
// screenshots of a window (ImageMagick's import, on the test's own display). Keys are typed with
// SyntheticKeys.
#pragma once

#include "Support/TestMain.h"
#include "SyntheticInput/SyntheticKeys.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <sys/stat.h>

// From gdk/gdkx.h, whose X11 headers define names (Region, None, Status) that clash with ours.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace AppTest {

// Runs the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Runs the event loop for a while (to show that something does not happen).
inline void Pump(int ms)
{
    WaitFor([] { return false; }, ms);
}

// A file's bytes (empty when it cannot be read), and its inode (0 when it does not exist): a file
// replaced by a rename has another inode than the one written over.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ino_t Inode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline unsigned long GetXWindow(wxWindow* window)
{
    return gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle())));
}

// Runs a command line of outside tools (xdotool, import) on the test's display; its status.
inline int Run(const std::string& command)
{
    return system(command.c_str());
}

// What the display shows of a window, taken with ImageMagick's import.
inline wxImage Screenshot(wxWindow* window)
{
    const std::string file = TestSupport::GetTestHome() + "/screenshot.png";
    char id[32];
    snprintf(id, sizeof id, "0x%lx", GetXWindow(window));
    if (Run(std::string("import -window ") + id + " '" + file + "'") != 0)
        return wxImage();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return image;
}

// Collects the errors logged while it exists, in order.
class ErrorLog : public wxLog {
public:
    ErrorLog()
        : m_old(wxLog::SetActiveTarget(this))
    {
    }
    ~ErrorLog() override { wxLog::SetActiveTarget(m_old); }
    std::vector<std::string> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            errors.push_back(text.utf8_string());
    }

private:
    wxLog* m_old;
};

} // namespace AppTest
