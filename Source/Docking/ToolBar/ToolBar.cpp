#include "Docking/ToolBar/ToolBar.h"

#include "Docking/ToolBar/ToolBarArt.h"

// Style 3: labels shown, plus a bit kept from the toolbar's callers that nothing reads.
ToolBar::ToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : PaneToolBar(parent, id, position, size, TB_TEXT | 0x2)
{
    SetArtProvider(new ToolBarArt);
}
