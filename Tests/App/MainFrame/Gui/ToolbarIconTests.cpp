// The main toolbar's icons as the toolbar art draws them: a disabled tool is grey in every part,
// in the light and the dark theme alike, for every tool of the toolbar; no pixel keeps a colour of
// its enabled icon.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"

#include "Docking/ToolBar/PaneToolBar.h"
#include "Docking/ToolBar/PaneToolBarArt.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The button as the art draws it over a plain mid grey.
wxImage DrawnButton(PaneToolBar* toolbar, const PaneToolBarItem& item)
{
    const wxSize size(60, 48);
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        toolbar->GetArtProvider()->DrawButton(dc, toolbar, item, wxRect(wxPoint(0, 0), size));
    }
    return bitmap.ConvertToImage();
}

// The most a pixel's channels differ: 0 for a grey.
int MostColour(const wxImage& image)
{
    int most = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        most = std::max({ most, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2]) });
    return most;
}

} // namespace

TEST(ToolbarIcons, EveryDisabledToolIsGreyInEveryPartInBothThemes)
{
    const bool wasDark = IsDarkTheme();
    auto* frame = new MainFrame;
    ToolBar* toolbar = frame->GetMainToolBar();
    ASSERT_NE(toolbar, nullptr);
    int coloured = 0;
    size_t tools = 0;
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
        const PaneToolBarItem* tool = toolbar->GetToolByIndex(i);
        if (!tool->bitmap.IsOk())
            continue;
        ++tools;
        for (const bool dark : { false, true }) {
            SCOPED_TRACE(std::string(tool->label.utf8_string()) + (dark ? ", dark" : ", light"));
            SetDarkTheme(dark);
            PaneToolBarItem enabled = *tool;
            enabled.state &= ~uint32_t(STATE_DISABLED);
            if (MostColour(DrawnButton(toolbar, enabled)) > 24)
                ++coloured;
            PaneToolBarItem disabled = *tool;
            disabled.state |= STATE_DISABLED;
            const wxImage drawn = DrawnButton(toolbar, disabled);
            EXPECT_LE(MostColour(drawn), 6);
            // Something of the icon was drawn.
            bool any = false;
            const unsigned char* p = drawn.GetData();
            for (int n = 0; n < drawn.GetWidth() * drawn.GetHeight() && !any; ++n, p += 3)
                any = p[0] != 128;
            EXPECT_TRUE(any);
        }
    }
    SetDarkTheme(wasDark);
    delete frame;
    EXPECT_GE(tools, 16u);
    // The enabled icons have their colours, so the check above sees something to take away.
    EXPECT_GT(coloured, 0);
}
