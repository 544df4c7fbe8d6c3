// Defaults of the flow-text classes that need the visuals library: the text element classes live
// in the object model, below the brushes, so this library declares these on their types when it
// is loaded.
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"

namespace {

bool DeclareHyperlinkForeground()
{
    // One brush shared by every link.
    static SolidColorBrush* const linkBlue = new SolidColorBrush(85, 136, 255, 255);
    new N::PropertyDescriptor(GetHyperlinkType(), "Foreground", linkBlue);
    return true;
}

const bool s_declared = DeclareHyperlinkForeground();

} // namespace
