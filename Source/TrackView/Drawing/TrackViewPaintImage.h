#pragma once
// The image a window's paints draw into, kept from paint to paint, and its copy to the window.
//
// At scale 1 the image is made like the window's own surface: on X11 it then lies in memory
// shared with the display server, which reads it from there, so that the copy to the window
// costs a request instead of a pass over every pixel. Cairo waits for the server to have read
// it before the image is drawn into again. At other scales it is a bitmap whose memory DC
// scales the context to the device pixels.
#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <functional>

class wxGCDC;
struct _cairo;
struct _cairo_surface;

class TrackViewPaintImage {
public:
    TrackViewPaintImage() = default;
    ~TrackViewPaintImage();
    TrackViewPaintImage(const TrackViewPaintImage&) = delete;
    TrackViewPaintImage& operator=(const TrackViewPaintImage&) = delete;

    // An image of the size (in window units) at the scale for the window's surface; the last
    // one stays when it has both. False when none could be made.
    bool Prepare(_cairo_surface* window, const wxSize& size, double scale);
    void Release();
    bool IsOk() const { return m_surface || m_bitmap.IsOk(); }
    wxSize GetDIPSize() const { return IsOk() ? m_size : wxSize(); }
    double GetScaleFactor() const { return m_scale; }

    // Draws into the prepared image through a DC whose texts take the window's font options
    // (antialiasing, hinting, subpixel order, which an image has not of its own), then copies
    // the update rectangle to the window's context.
    void Paint(_cairo* window, const wxRect& update, const std::function<void(wxGCDC&)>& draw);

    // An image onto a context under its clip, the pattern mapping the context's units to the
    // image's pixels (sx, sy): whole pixels at the same scale, a plain copy with no filtering
    // or blending.
    static void Copy(_cairo* cr, _cairo_surface* image, double sx, double sy);

private:
    _cairo_surface* m_surface = nullptr; // at scale 1
    wxBitmap m_bitmap; // at other scales
    wxSize m_size;
    double m_scale = 1;
};
