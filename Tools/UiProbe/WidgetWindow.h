// WidgetWindow: the probe's host window for window-less controls, a frame whose panel keeps its
// controls in a list as the program's wx views do: its paint handler paints them, its mouse
// handlers hit-test them, its key-down handler ends a counter's entry on Enter and its character
// handler passes characters to the counters. A transport hub of its own takes committed times,
// and a listener of it feeds the played position back to the counters, as the transport view
// does. What the panel hears (hits, key-downs, transport times) is written to the probe's output
// or kept for print. The panel also hosts wx text windows (the in-place editor, whose results it
// handles and keeps, and dialog fields): while one of them has the focus, keys and typed text
// go to GTK as the display would deliver them, so they take the toolkit's own way to it.
#pragma once

#include "ProbeHost.h"

#include <wx/image.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CommandCenter;
class SimpleControl;
class wxFrame;
class wxWindow;
class WidgetPanel;

class WidgetWindow {
public:
    WidgetWindow(std::ostream& out, int width, int height);
    ~WidgetWindow();

    // Takes the control (owned from now on); false when the id is taken.
    bool Add(const std::string& id, SimpleControl* control);
    SimpleControl* Find(const std::string& id) const;
    // The parent of the controls.
    wxWindow* GetPanel() const;
    const std::vector<std::pair<std::string, std::unique_ptr<SimpleControl>>>& GetControls() const;

    void Mouse(ProbeHost::MouseAction action, int x, int y, uint32_t modifiers);
    // Key down, the character (also for the arrows, as GTK sends them), key up.
    void Key(int code, uint32_t modifiers);
    void Char(int code);
    // Runs what was queued to the window (the counter's Escape after a commit).
    void ProcessQueued();
    // The key-downs the panel got since the last call.
    std::vector<int> TakeKeys();

    // Windows of the panel by id (a window that went away is no longer found).
    bool AddWindow(const std::string& id, wxWindow* window);
    wxWindow* FindWindow(const std::string& id) const;
    std::string WindowId(const wxWindow* window) const;
    const std::vector<std::pair<std::string, wxWeakRef<wxWindow>>>& GetWindows() const { return m_windows; }
    // Raises the frame, which gives it the keyboard focus on a display without a window manager.
    void Activate();
    // Gives the window the focus and waits (two seconds at most) until it has it.
    bool Focus(wxWindow* window);
    // Types the text into the focused window, as key presses of the display.
    void Type(const wxString& text);
    // Lets queued calls and idle work (deletions scheduled for idle time) run.
    void Settle();
    // The in-place editor results the panel got since the last call: text and key code.
    std::vector<std::pair<wxString, long>> TakeResults();

    // Paints the controls on white as the paint handler does (update: the whole picture), or
    // draws their graphics-context form.
    wxImage Render(int width, int height, bool context) const;
    // Paints the controls over the picture with the update rectangle.
    void Paint(wxImage& picture, const wxRect& update) const;

private:
    // A key press and release handed to GTK for the focused text window; false when the focus
    // is not in one.
    bool KeyToText(int code, uint32_t modifiers);

    std::vector<std::pair<std::string, wxWeakRef<wxWindow>>> m_windows;
    wxFrame* m_frame = nullptr;
    WidgetPanel* m_panel = nullptr;
    std::unique_ptr<CommandCenter> m_hub;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    long m_clock = 0;
    bool m_buttonDown = false;
};

class Probe;
// print for the host window: with an id of one of its controls that control, without an id
// (and no markup root) every control and the key-downs since the last print. False when the
// line is not about the window.
bool PrintWidgets(Probe& probe, const std::vector<std::string>& words);
// The print line of a text window of the host window.
void PrintTextWindow(Probe& probe, const std::string& id, wxWindow* window);
