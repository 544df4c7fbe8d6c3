#include "Docking/PaneInfo.h"

PaneInfo& PaneInfo::operator=(const PaneInfo& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    if (!other.caption.empty())
        caption = other.caption;
    window = other.window;
    frame = other.frame;
    state = other.state;
    direction = other.direction;
    layer = other.layer;
    row = other.row;
    position = other.position;
    best_size = other.best_size;
    min_size = other.min_size;
    max_size = other.max_size;
    floating_position = other.floating_position;
    floating_size = other.floating_size;
    proportion = other.proportion;
    buttons = other.buttons;
    rect = other.rect;
    return *this;
}

PaneInfo& GetNullPaneInfo()
{
    static PaneInfo pane;
    return pane;
}
