#include "Docking/Manager/PaneInputState.h"

PaneInputState& GetPaneInputState()
{
    static PaneInputState state;
    return state;
}

bool IsDockingSuppressed()
{
    const PaneInputState& state = GetPaneInputState();
    return state.GetKeyState(WXK_CONTROL) || state.GetKeyState(WXK_ALT);
}
