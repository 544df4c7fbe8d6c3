// Colour arithmetic of the dock and toolbar arts, in single precision like the rest of their
// drawing.
#pragma once

#include <wx/colour.h>

// (c - target) * factor + target, clamped to 0..255 and truncated.
unsigned char BlendColour(unsigned char c, unsigned char target, float factor);

// amount (clamped to 0..200) below 100 darkens toward black, above 100 lightens toward white;
// 100 gives the colour unchanged. The result is opaque.
wxColour StepColour(const wxColour& colour, int amount);

// A lighter shade of a dark colour (all components below 128, stepped to 160), a slightly
// darker one of any other (stepped to 120).
wxColour LightContrastColour(const wxColour& colour);
