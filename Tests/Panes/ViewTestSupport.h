// What the host view's window tests share: running the event loop until a condition holds, and
// the view's tree drawn on white into a memory bitmap.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

inline bool PumpUntil(const std::function<bool()>& done, int ms = 30000)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        wxTheApp->Yield(true);
        if (done())
            return true;
        wxMilliSleep(10);
    }
    return done();
}

inline wxImage DrawTree(FrameworkElement* root, const wxSize& size)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        FrameworkElement::RenderRoot(root, gc.get(), wxRect(size));
    }
    return bitmap.ConvertToImage();
}

inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
