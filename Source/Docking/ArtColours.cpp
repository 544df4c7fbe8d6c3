/*
 * Shades colours by moving each channel linearly toward black or white, with one blend function
 * doing the arithmetic for both directions.
 */
#include "Docking/ArtColours.h"

#include <algorithm>

unsigned char BlendColour(unsigned char c, unsigned char target, float factor)
{
    float value = (float(c) - float(target)) * factor + float(target);
    return (unsigned char)std::clamp(value, 0.0f, 255.0f);
}

wxColour StepColour(const wxColour& colour, int amount)
{
    amount = std::clamp(amount, 0, 200);
    if (amount == 100)
        return colour;
    unsigned char target = 0;
    float factor = float(amount) / 100.0f;
    // The factor is the share of the distance to white that remains: amount 150 gives 0.5, so a
    // channel of 55 becomes 155.
    if (amount > 100) {
        target = 255;
        factor = 1.0f - float(amount - 100) / 100.0f;
    }
    return wxColour(BlendColour(colour.Red(), target, factor), BlendColour(colour.Green(), target, factor),
        BlendColour(colour.Blue(), target, factor));
}

wxColour LightContrastColour(const wxColour& colour)
{
    bool dark = colour.Red() < 128 && colour.Green() < 128 && colour.Blue() < 128;
    return StepColour(colour, dark ? 160 : 120);
}
