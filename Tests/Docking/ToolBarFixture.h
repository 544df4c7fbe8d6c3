// Toolbar tests: a plain frame shown under the test display, a panel in it as the toolbar's
// parent (so that the frame does not stretch the toolbar), synthesised mouse events, the
// commands and toolbar events that reach the panel, and small test icons and packages.
#pragma once

#include "Docking/ToolBar/PaneToolBar.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Files/Resources.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace DockTest {

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// A solid test icon.
inline wxBitmap SolidIcon(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return wxBitmap(image, 24);
}

// Puts the resources folder's own package back after a test loaded one of its own.
inline void LoadProgramPackage() { Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res"); }

struct Command {
    int id;
    int value;
    bool operator==(const Command& other) const { return id == other.id && value == other.value; }
};

inline std::ostream& operator<<(std::ostream& out, const Command& c)
{
    return out << "{" << c.id << ", " << c.value << "}";
}

struct ToolEvent {
    wxEventType type;
    int id;
    int toolId;
    wxPoint point;
    bool dropDown;
};

class ToolBarFixture : public testing::Test {
protected:
    void SetUp() override
    {
        SetDarkTheme(false);
        SetInterfaceScale(1.0);
        frame = new wxFrame(nullptr, wxID_ANY, "Toolbar", wxPoint(40, 40), wxSize(900, 240));
        panel = new wxPanel(frame);
        panel->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back({ e.GetId(), e.GetInt() }); });
        for (const wxEventTypeTag<PaneToolBarEvent>& type :
            { PANE_TOOLBAR_EVT_TOOL_DROPDOWN, PANE_TOOLBAR_EVT_OVERFLOW_CLICK, PANE_TOOLBAR_EVT_RIGHT_CLICK,
                PANE_TOOLBAR_EVT_MIDDLE_CLICK, PANE_TOOLBAR_EVT_BEGIN_DRAG })
            panel->Bind(type, [this](PaneToolBarEvent& e) {
                events.push_back(
                    { e.GetEventType(), e.GetId(), e.GetToolId(), e.GetClickPoint(), e.IsDropDownClicked() });
                e.Skip(!handleToolEvents);
            });
        frame->Show();
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        delete frame;
        SetDarkTheme(false);
        SetInterfaceScale(1.0);
        GetBackgroundTile() = wxBitmap();
    }

    std::vector<ToolEvent> EventsOf(wxEventType type) const
    {
        std::vector<ToolEvent> found;
        for (const ToolEvent& e : events)
            if (e.type == type)
                found.push_back(e);
        return found;
    }

    static wxPoint Centre(PaneToolBar* toolbar, size_t index)
    {
        const PaneToolBarItem* item = toolbar->GetToolByIndex(index);
        if (!item || !item->sizerItem)
            return wxPoint(-100, -100);
        const wxRect rect = item->sizerItem->GetRect();
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }

    // A mouse event of the type at the point with the modifiers (wxMOD_*), handled as wx would.
    static void Mouse(wxWindow* window, wxEventType type, const wxPoint& point, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetMetaDown((modifiers & wxMOD_META) != 0);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    static void Click(wxWindow* window, const wxPoint& point, int modifiers = 0)
    {
        Mouse(window, wxEVT_LEFT_DOWN, point, modifiers);
        Mouse(window, wxEVT_LEFT_UP, point, modifiers);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<Command> commands;
    std::vector<ToolEvent> events;
    bool handleToolEvents = false; // the panel takes the toolbar's events instead of skipping them
};

} // namespace DockTest
