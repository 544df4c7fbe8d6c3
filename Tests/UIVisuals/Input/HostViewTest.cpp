#include "UI/Visuals/Input/HostView.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

TEST(HostView, TheProgramsBackgroundStylesMapToWxStyles)
{
    const struct {
        int style, wx;
    } cases[] = {
        { 0, wxBG_STYLE_ERASE },
        { 1, wxBG_STYLE_PAINT }, // custom drawing
        { 2, wxBG_STYLE_PAINT },
        { 3, wxBG_STYLE_TRANSPARENT },
        { 4, wxBG_STYLE_PAINT }, // the program's own number, never handed to wx
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostView::ToWxBackgroundStyle(c.style), c.wx) << c.style;
}
