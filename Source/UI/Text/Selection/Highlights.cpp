#include "UI/Text/Selection/Highlights.h"

void Highlights::ResetAllBrushes()
{
}
