#include "Panes/PaneHooks.h"

PaneHooks& GetPaneHooks()
{
    static PaneHooks hooks;
    return hooks;
}
