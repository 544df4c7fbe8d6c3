// PotButton: the rotary knob of the built-in effects' editors and of a side view: a pointer that
// sweeps 246.6 degrees from down-left (value 0) to down-right (value 1) over a knob image that
// the host draws, with a ring of nine dark scale dots and nine LEDs outside it. A unipolar knob
// (centre 0) lights the LEDs from the start up to its value; a bipolar one lights those between
// its centre and its value. The LEDs glow in one colour component: 0 red, 1 green, 2 blue.
// The host owns the knob, writes its value directly and calls Draw from its paint handler.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxGraphicsContext;

class PotButton {
public:
    PotButton(const wxRect& rect, int colourChannel, double value, double centre);
    virtual ~PotButton();

    // Whether the point lies in rect.
    bool Contains(const wxPoint& point) const;
    // The pointer, the scale dots and the LED ring for the current value.
    void Draw(wxGraphicsContext* gc) const;
    // The colour of LED i (0 to 8) for the current value and centre.
    wxColour LedColour(int i) const;

    wxRect rect;
    double centre;
    double value;
    int colourChannel;
};
