// A real frame on the test display with a pane manager over it (flags 0xCF, a DockArt), standing
// in for the main window: it answers the create-pane event for the names it is told, records
// the manager's events, and can veto them.
#pragma once

#include "Docking/DockArt.h"
#include "Docking/Manager/PaneManager.h"
#include "Docking/Manager/PaneManagerEvent.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace DockTest {

// Lets the display map and size the windows and runs deferred deletions, until done() holds
// (or a bound that only a hung run reaches passes).
inline void SettleUntil(const std::function<bool()>& done)
{
    const wxLongLong end = wxGetLocalTimeMillis() + 30000;
    while (wxGetLocalTimeMillis() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        if (done && done())
            return;
        wxMilliSleep(5);
    }
}

inline void Settle()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

// A toolbar's window: like the program's toolbars, it never takes the focus.
class ToolbarWindow : public wxWindow {
public:
    ToolbarWindow(wxWindow* parent, const wxSize& size)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, size)
    {
    }
    bool AcceptsFocus() const override { return false; }
};

class PaneHost : public wxFrame {
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;

    PaneHost()
        : wxFrame(nullptr, wxID_ANY, "Pane host", wxPoint(20, 20), wxSize(kWidth, kHeight))
        , manager(this, 201)
    {
        manager.SetArtProvider(new DockArt);
        manager.SetFlags(0xCF);
        SetClientSize(kWidth, kHeight);
        Bind(PANE_EVT_CREATE, &PaneHost::OnCreate, this);
        for (const auto& type : { PANE_EVT_CLOSE, PANE_EVT_MAXIMIZE, PANE_EVT_RESTORE, PANE_EVT_ACTIVATED })
            Bind(type, &PaneHost::OnRecord, this);
    }

    ~PaneHost() override
    {
        manager.UnInit();
        delete manager.GetArtProvider();
    }

    // Shows the frame and lays it out. Showing gives a pane window the focus, which activates
    // its pane: the tests start from no active pane and no recorded events.
    void ShowAndSettle()
    {
        Show();
        SettleUntil([this] { return IsShownOnScreen() && GetClientSize() == wxSize(kWidth, kHeight); });
        manager.Update();
        Settle();
        manager.SetActivePane(manager.GetAllPanes(), nullptr);
        events.clear();
    }

    wxWindow* MakeWindow(const wxSize& size = wxSize(80, 60))
    {
        return new wxPanel(this, wxID_ANY, wxDefaultPosition, size);
    }

    // Adds a pane with a window (or without one) from a description.
    PaneInfo& Add(const wxString& name, int direction, const wxSize& best = wxSize(-1, -1), bool window = true)
    {
        PaneInfo info;
        info.name = name;
        info.caption = name;
        info.direction = direction;
        info.best_size = best;
        EXPECT_TRUE(manager.AddPane(window ? MakeWindow() : nullptr, info));
        return manager.GetPane(name);
    }

    PaneInfo& AddToolbar(const wxString& name, const wxSize& best)
    {
        PaneInfo info;
        info.name = name;
        info.direction = PaneDirectionTop;
        info.best_size = best;
        info.state = (info.state | PaneInfo::Toolbar | PaneInfo::Gripper)
            & ~(PaneInfo::Caption | PaneInfo::CloseButton | PaneInfo::PaneBorder);
        EXPECT_TRUE(manager.AddPane(new ToolbarWindow(this, best), info));
        return manager.GetPane(name);
    }

    const LayoutPart* FindPart(int kind, const wxString& pane, int button = 0) const
    {
        for (const LayoutPart* part : manager.GetParts())
            if (part->kind == kind && part->pane && part->pane->name == pane && (!button || part->button == button))
                return part;
        return nullptr;
    }

    std::vector<const LayoutPart*> Parts(int kind) const
    {
        std::vector<const LayoutPart*> found;
        for (const LayoutPart* part : manager.GetParts())
            if (part->kind == kind)
                found.push_back(part);
        return found;
    }

    PaneManager manager;
    std::set<wxString> answered;        // names whose create-pane event gets a window
    std::vector<std::string> events;    // "CLOSE name", "MAXIMIZE name", ...
    std::set<wxEventType> veto;         // event types this host vetoes

private:
    void OnCreate(PaneManagerEvent& event)
    {
        events.push_back("CREATE " + std::string(event.GetPane()->name.utf8_str()));
        if (!answered.count(event.GetPane()->name))
            return;
        PaneInfo info = *event.GetPane();
        manager.AddPane(MakeWindow(wxSize(120, 90)), info);
    }

    void OnRecord(PaneManagerEvent& event)
    {
        const wxEventType type = event.GetEventType();
        const char* name = type == PANE_EVT_CLOSE ? "CLOSE"
            : type == PANE_EVT_MAXIMIZE           ? "MAXIMIZE"
            : type == PANE_EVT_RESTORE            ? "RESTORE"
                                                  : "ACTIVATED";
        events.push_back(std::string(name) + " " + std::string(event.GetPane()->name.utf8_str()));
        if (veto.count(type))
            event.Veto();
    }
};

// A frame shown for one test and destroyed after it (frames end with Destroy()).
class PaneHostTest : public testing::Test {
protected:
    void SetUp() override { host = new PaneHost; }
    void TearDown() override
    {
        host->Destroy();
        Settle();
    }

    PaneManager& Manager() { return host->manager; }

    PaneHost* host = nullptr;
};

} // namespace DockTest
