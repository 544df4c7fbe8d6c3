#include "UI/Controls/Widgets/PotButton.h"

#include <wx/graphics.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kStart = -0.19 * M_PI; // the angle of value 0
constexpr double kSweep = 1.37 * M_PI;  // from value 0 to value 1
constexpr double kStep = kSweep / 8;    // between two of the nine LEDs
constexpr int kDark = 96;

int Partial(double amount)
{
    return kDark + int(amount * 2 * (255 - kDark));
}

} // namespace

PotButton::PotButton(const wxRect& rect, int colourChannel, double value, double centre)
    : rect(rect)
    , centre(centre)
    , value(value)
    , colourChannel(colourChannel)
{
}

PotButton::~PotButton() = default;

bool PotButton::Contains(const wxPoint& point) const
{
    return rect.Contains(point);
}

wxColour PotButton::LedColour(int i) const
{
    const double m = value * 8, c = centre * 8, d = i;
    int lit = kDark;
    if (centre == 0.0) {
        if (m > d)
            lit = 255;
        else if (i > 0 && m > d - 0.5)
            lit = Partial(m - (d - 0.5));
    } else if (m == c && c == d) {
        lit = 255;
    } else if (std::fabs(d - c) < 1) {
        lit = 200;
    } else if ((d > c && m > d) || (c > d && d > m)) {
        lit = 255;
    } else if (d > c && m > c && m > d - 0.5) {
        lit = Partial(m - (d - 0.5));
    } else if (c > d && c > m && d + 0.5 > m) {
        lit = Partial((d + 0.5) - m);
    }
    int rgb[3] = { kDark, kDark, kDark };
    const int k = colourChannel >= 0 && colourChannel < 3 ? colourChannel : 0;
    rgb[k] = lit;
    // A blue LED would look violet against the grey red: the red dims as the blue lights.
    if (k == 2 && rgb[2] != kDark)
        rgb[0] -= rgb[2] / 4;
    return wxColour(rgb[0], rgb[1], rgb[2], 255);
}

void PotButton::Draw(wxGraphicsContext* gc) const
{
    if (!gc)
        return;
    const int half = rect.width / 2;
    const double cx = rect.x + half, cy = rect.y + half;
    const double R = double(rect.height / 3 - rect.height / 40 - 1);

    // The pointer.
    wxGraphicsPath pointer = gc->CreatePath();
    const double thickness = R / 30 + 2;
    pointer.AddRectangle(-R, -thickness / 2, R / 2, thickness);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(*wxBLACK_BRUSH);
    gc->PushState();
    gc->Translate(cx, cy);
    const double angle = value * kSweep + kStart;
    gc->Rotate(angle);
    gc->FillPath(pointer, wxODDEVEN_RULE);
    gc->Rotate(-angle);
    gc->PopState();

    // The dark scale dots, a little larger and higher than the LEDs, so each LED has a dark rim
    // at its top.
    gc->PushState();
    gc->Translate(cx, cy - R / 25);
    wxGraphicsPath dot = gc->CreatePath();
    dot.AddCircle(-1.7 * R, 0, R / 8);
    gc->Rotate(kStart);
    const wxBrush dark(wxColour(34, 34, 34));
    for (int i = 0; i < 9; ++i) {
        gc->SetBrush(dark);
        gc->FillPath(dot);
        gc->Rotate(kStep);
    }
    gc->PopState();

    // The LED ring.
    gc->PushState();
    gc->Translate(cx, cy);
    wxGraphicsPath led = gc->CreatePath();
    led.AddCircle(-1.7 * R, 0, R / 9);
    gc->Rotate(kStart);
    for (int i = 0; i < 9; ++i) {
        gc->SetBrush(wxBrush(LedColour(i)));
        gc->FillPath(led);
        gc->Rotate(kStep);
    }
    gc->PopState();
}
