// ProbeHost: where the probe's tree lives. Layout and drawing happen on memory bitmaps of the
// size a command asks for; input goes through a real host window (a CoreView in a frame of its
// own, shown but never painted by the probe), so mouse and key events take the paths they take
// in the program. The frame is made with the host, before any tree is hosted.
#pragma once

#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

class CoreView;
class WidgetWindow;
class FrameworkElement;
class wxFrame;

class ProbeHost {
public:
    ProbeHost();
    ~ProbeHost();

    // Hosts the root in the view (counted there); null empties it.
    void SetRoot(FrameworkElement* root);
    // Replaces the view by a pane built from the markup of that name, filling the frame as the
    // pane manager would place it; the pane's content (null when it loaded none) is the root.
    void ViewMarkup(const std::string& name);
    FrameworkElement* GetRoot() const;
    CoreView* GetView() const { return m_view; }
    wxFrame* GetFrame() const { return m_frame; }

    // Measures and arranges the root for the size, whatever its flags say.
    bool Layout(int width, int height);
    // Draws the root on a white bitmap of the size, laying it out first when it needs it, as a
    // paint of the view does; the picture stays for Pixel and SavePng.
    bool Render(int width, int height);
    bool HasPicture() const { return m_picture.IsOk(); }
    // "rrggbb" of a pixel of the last picture; false outside it.
    bool Pixel(int x, int y, std::string& text) const;
    bool SavePng(const std::string& path) const;

    enum class MouseAction { kDown, kMove, kUp };
    // A left-button event at the window point with the modifier word (1 Alt, 2 Ctrl, 4 Shift).
    void Mouse(MouseAction action, int x, int y, uint32_t modifiers);
    // Key down, the character it types (for codes below the special keys), key up.
    void Key(int code, uint32_t modifiers);

    // The host window of window-less controls, once a script opened it (replacing an earlier
    // one); mouse, key and render commands go to it from then on.
    WidgetWindow* OpenWidgetWindow(std::ostream& out, int width, int height);
    WidgetWindow* GetWidgetWindow() const { return m_widgets.get(); }
    // The picture Pixel and SavePng read.
    wxImage& Picture() { return m_picture; }

private:
    std::unique_ptr<WidgetWindow> m_widgets;
    wxFrame* m_frame = nullptr;
    CoreView* m_view = nullptr;
    wxImage m_picture;
    int m_layoutWidth = -1, m_layoutHeight = -1;
    bool m_buttonDown = false;
    // Event times advance a second per event: presses never count as double clicks.
    long m_clock = 0;
};
