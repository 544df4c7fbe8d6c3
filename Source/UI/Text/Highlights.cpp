/*
 * The brush reset has an empty body, so calling it changes nothing.
 */
#include "UI/Text/Highlights.h"

void Highlights::ResetAllBrushes()
{
}
