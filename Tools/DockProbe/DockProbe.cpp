// qs-dock-probe: puts the panes named on its command line into a frame of its own under the
// program's pane manager and dock art, then runs a script of one command a line (standard input,
// or --script=FILE) and prints what the manager did as text, so that a layout can be checked
// without reading the code.
//
//   qs-dock-probe [--size=WxH] [--flags=N] [--known=A,B] [--script=FILE | FILE.probe] PANE...
//   PANE: NAME[:OPTION,...] with the options dir=N layer=N row=N pos=N prop=N best=WxH min=WxH
//         caption=TEXT toolbar nowindow maximize pin fixed
//
// Panes with a window and the names given with --known are the ones whose create-pane request
// the probe answers (with a plain coloured panel); any other request stays unanswered.
//
// Commands: pane PANE | known NAME,... | update | save | load FILE | loadtext TEXT | rects |
//           parts | state NAME | button NAME ID (a synthesised press and release on that
//           caption button) | maximize NAME | restore | close NAME | float NAME | setart |
//           screenshot FILE.png | screen FILE.png (the whole display: floating frames and the
//           hint window too) | size WxH
// Dragging, with synthesised mouse events on the managed window:
//   press KIND NAME (the left button down in the middle of that pane's part; KIND as `parts`
//   prints it) | press X Y | move DX DY (motion with the button down, relative to the press) |
//   moveto X Y | release DX DY | releaseat X Y | action (the action and its window's pane)
// Moving floating frames, with the pointer and keys scripted (no window manager moves them):
//   movefloat NAME X Y (the button down, the pointer at X Y of the managed window and the frame
//   moved so that it holds the pointer 20, 10 inside) | drop (the button released) |
//   ctrl on|off | hint (the hint window's state and screen rectangle, or the drawn rectangle
//   hint's) | flags N (the manager's flags)
// A relative FILE to load is found beside the script; screenshots go to the current folder.
#include "Docking/DockArt.h"
#include "Docking/Manager/PaneFloatingFrame.h"
#include "Docking/Manager/PaneInputState.h"
#include "Docking/Manager/PaneManager.h"
#include "Docking/Manager/PaneManagerEvent.h"
#include "Foundation/Text/TimeText.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/minifram.h>
#include <wx/panel.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>
#include <wx/txtstrm.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace {

const char* const kPartKinds[] = { "caption", "gripper", "dock", "docksash", "pane", "panesash", "background",
    "paneborder", "button" };

wxSize ParseSize(const wxString& text)
{
    long w = -1, h = -1;
    text.BeforeFirst('x').ToLong(&w);
    text.AfterFirst('x').ToLong(&h);
    return wxSize(int(w), int(h));
}

wxColour PanelColour(const wxString& name)
{
    unsigned hash = 0;
    for (wxUniChar c : name)
        hash = hash * 31 + unsigned(c.GetValue());
    return wxColour(64 + hash % 160, 64 + (hash / 160) % 160, 64 + (hash / 25600) % 160);
}

class ProbeFrame : public wxFrame {
public:
    ProbeFrame(const wxSize& size, unsigned flags)
        : wxFrame(nullptr, wxID_ANY, "qs-dock-probe", wxPoint(0, 0), size)
        , m_manager(this, flags)
    {
        m_manager.SetArtProvider(new DockArt);
        Bind(PANE_EVT_CREATE, &ProbeFrame::OnCreatePane, this);
    }

    // The manager never deletes its last art: its owner does.
    ~ProbeFrame() override
    {
        m_manager.UnInit();
        delete m_manager.GetArtProvider();
    }

    PaneManager& Manager() { return m_manager; }
    std::set<wxString> known;

    wxWindow* MakeWindow(const wxString& name)
    {
        auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(120, 90));
        panel->SetBackgroundColour(PanelColour(name));
        return panel;
    }

private:
    void OnCreatePane(PaneManagerEvent& event)
    {
        PaneInfo* pane = event.GetPane();
        if (!pane || !known.count(pane->name))
            return;
        PaneInfo info = *pane;
        m_manager.AddPane(MakeWindow(pane->name), info);
    }

    PaneManager m_manager;
};

// Lets the display map and size the frame, and runs the deferred deletions.
void Settle()
{
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

bool AddPaneArgument(ProbeFrame& frame, const wxString& argument)
{
    PaneInfo info;
    info.name = argument.BeforeFirst(':');
    info.caption = info.name;
    bool window = true;
    wxStringTokenizer options(argument.AfterFirst(':'), ",");
    while (options.HasMoreTokens()) {
        const wxString option = options.GetNextToken();
        const wxString key = option.BeforeFirst('=');
        const wxString value = option.AfterFirst('=');
        long number = 0;
        value.ToLong(&number);
        if (key == "dir")
            info.direction = int(number);
        else if (key == "layer")
            info.layer = int(number);
        else if (key == "row")
            info.row = int(number);
        else if (key == "pos")
            info.position = int(number);
        else if (key == "prop")
            info.proportion = int(number);
        else if (key == "best")
            info.best_size = ParseSize(value);
        else if (key == "min")
            info.min_size = ParseSize(value);
        else if (key == "caption")
            info.caption = value;
        else if (key == "toolbar")
            info.state = (info.state | PaneInfo::Toolbar | PaneInfo::Gripper)
                & ~(PaneInfo::Caption | PaneInfo::CloseButton | PaneInfo::PaneBorder);
        else if (key == "nowindow")
            window = false;
        else if (key == "maximize")
            info.state |= PaneInfo::MaximizeButton;
        else if (key == "pin")
            info.state |= PaneInfo::PinButton;
        else if (key == "fixed")
            info.state |= PaneInfo::DockFixed;
        else {
            fprintf(stderr, "qs-dock-probe: unknown pane option \"%s\"\n", option.utf8_str().data());
            return false;
        }
    }
    if (window)
        frame.known.insert(info.name);
    frame.Manager().AddPane(window ? frame.MakeWindow(info.name) : nullptr, info);
    return true;
}

void PrintRect(const wxString& label, const wxRect& rect)
{
    printf("%s %d %d %d %d\n", label.utf8_str().data(), rect.x, rect.y, rect.width, rect.height);
}

bool SaveScreenshot(ProbeFrame& frame, const wxString& file)
{
    const wxSize size = frame.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxClientDC screen(&frame);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

// Presses and releases the left button at a point of the managed window, as wx would deliver it.
void Click(ProbeFrame& frame, const wxPoint& point)
{
    for (wxEventType type : { wxEVT_LEFT_DOWN, wxEVT_LEFT_UP }) {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(&frame);
        frame.GetEventHandler()->ProcessEvent(event);
    }
}

// Sends one mouse event to the managed window.
void SendMouse(ProbeFrame& frame, wxEventType type, const wxPoint& point, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.m_leftDown = leftDown;
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

// The scripted pointer, button and Ctrl key that floating frame moves read.
bool s_leftDown = false;
bool s_ctrl = false;
wxPoint s_mouse;

void ScriptInputState()
{
    PaneInputState& state = GetPaneInputState();
    state.GetMouseState = [] {
        wxMouseState mouse;
        mouse.SetLeftDown(s_leftDown);
        mouse.SetPosition(s_mouse);
        return mouse;
    };
    state.GetKeyState = [](wxKeyCode key) { return key == WXK_CONTROL && s_ctrl; };
    state.GetMousePosition = [] { return s_mouse; };
}

bool SaveScreen(const wxString& file)
{
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

wxString s_scriptFolder;
wxPoint s_press;

int RunCommand(ProbeFrame& frame, const wxString& line)
{
    PaneManager& manager = frame.Manager();
    const wxString command = line.BeforeFirst(' ');
    const wxString rest = line.AfterFirst(' ');
    if (command == "pane") {
        return AddPaneArgument(frame, rest) ? 0 : 1;
    } else if (command == "known") {
        for (const wxString& name : wxStringTokenize(rest, ","))
            frame.known.insert(name);
    } else if (command == "update") {
        manager.Update();
        Settle();
    } else if (command == "save") {
        printf("%s\n", manager.SavePerspective().utf8_str().data());
    } else if (command == "load" || command == "loadtext") {
        wxString text = rest;
        if (command == "load") {
            wxFileName path(rest);
            if (path.IsRelative() && !s_scriptFolder.empty())
                path.MakeAbsolute(s_scriptFolder);
            wxFileInputStream stream(path.GetFullPath());
            if (!stream.IsOk()) {
                fprintf(stderr, "qs-dock-probe: cannot read \"%s\"\n", rest.utf8_str().data());
                return 1;
            }
            wxTextInputStream lines(stream);
            text = lines.ReadLine();
        }
        printf("%s\n", manager.LoadPerspective(text) ? "loaded" : "refused");
        Settle();
    } else if (command == "rects") {
        for (const PaneInfo* pane : manager.GetAllPanes()) {
            if (pane->state & PaneInfo::Hidden)
                printf("%s hidden\n", pane->name.utf8_str().data());
            else if (pane->state & PaneInfo::Floating)
                PrintRect(pane->name + " floating", pane->frame ? pane->frame->GetScreenRect() : wxRect());
            else
                PrintRect(pane->name, pane->rect);
        }
    } else if (command == "parts") {
        for (const LayoutPart* part : manager.GetParts()) {
            wxString label = kPartKinds[part->kind];
            if (part->pane)
                label << " " << part->pane->name;
            if (part->kind == LayoutPart::PaneButton)
                label << " " << part->button;
            PrintRect(label, part->rect);
        }
    } else if (command == "state") {
        printf("%s 0x%X\n", rest.utf8_str().data(), unsigned(manager.GetPane(rest).state));
    } else if (command == "button") {
        const wxString name = rest.BeforeFirst(' ');
        long id = 0;
        rest.AfterFirst(' ').ToLong(&id);
        for (const LayoutPart* part : manager.GetParts()) {
            if (part->kind == LayoutPart::PaneButton && part->pane && part->pane->name == name && part->button == id) {
                const wxPoint centre(part->rect.x + part->rect.width / 2, part->rect.y + part->rect.height / 2);
                Click(frame, centre);
                Settle();
                return 0;
            }
        }
        fprintf(stderr, "qs-dock-probe: no button %ld on \"%s\"\n", id, name.utf8_str().data());
        return 1;
    } else if (command == "maximize" || command == "close" || command == "float") {
        PaneInfo& pane = manager.GetPane(rest);
        if (pane.name.empty()) {
            fprintf(stderr, "qs-dock-probe: no pane \"%s\"\n", rest.utf8_str().data());
            return 1;
        }
        if (command == "maximize")
            manager.MaximizePane(pane);
        else if (command == "close")
            manager.ClosePane(pane);
        else
            pane.state |= PaneInfo::Floating;
        manager.Update();
        Settle();
    } else if (command == "restore") {
        manager.RestoreMaximizedPane();
        manager.Update();
        Settle();
    } else if (command == "setart") {
        manager.SetArtProvider(new DockArt);
        manager.Update();
        Settle();
    } else if (command == "size") {
        frame.SetClientSize(ParseSize(rest));
        Settle();
    } else if (command == "press") {
        const wxString first = rest.BeforeFirst(' ');
        const wxString name = rest.AfterFirst(' ');
        long x = 0, y = 0;
        if (first.ToLong(&x) && name.ToLong(&y)) {
            s_press = wxPoint(int(x), int(y));
        } else {
            const LayoutPart* found = nullptr;
            for (const LayoutPart* part : manager.GetParts())
                if (first == kPartKinds[part->kind] && part->pane && part->pane->name == name)
                    found = part;
            for (const LayoutPart* part : manager.GetParts())
                if (!found && first == kPartKinds[part->kind] && !part->pane && part->dock && part->dock->panes.size()
                    && part->dock->panes.front()->name == name)
                    found = part;
            if (!found) {
                fprintf(stderr, "qs-dock-probe: no %s of \"%s\"\n", first.utf8_str().data(), name.utf8_str().data());
                return 1;
            }
            s_press = wxPoint(found->rect.x + found->rect.width / 2, found->rect.y + found->rect.height / 2);
        }
        printf("press %d %d\n", s_press.x, s_press.y);
        s_leftDown = true;
        s_mouse = frame.ClientToScreen(s_press);
        SendMouse(frame, wxEVT_LEFT_DOWN, s_press, true);
        Settle();
    } else if (command == "move" || command == "moveto" || command == "release" || command == "releaseat") {
        long x = 0, y = 0;
        rest.BeforeFirst(' ').ToLong(&x);
        rest.AfterFirst(' ').ToLong(&y);
        wxPoint point { int(x), int(y) };
        if (command == "move" || command == "release")
            point += s_press;
        const bool up = command.StartsWith("release");
        s_leftDown = !up;
        s_mouse = frame.ClientToScreen(point);
        SendMouse(frame, up ? wxEVT_LEFT_UP : wxEVT_MOTION, point, !up);
        Settle();
    } else if (command == "action") {
        wxString window = "none";
        for (const PaneInfo* pane : manager.GetAllPanes())
            if (manager.GetActionWindow() && (pane->window == manager.GetActionWindow()
                    || static_cast<wxWindow*>(pane->frame) == manager.GetActionWindow()))
                window = pane->name + (pane->window == manager.GetActionWindow() ? "" : " frame");
        if (manager.GetAction() == PaneManager::ActionNone)
            printf("action 0\n");
        else
            printf("action %d %s\n", manager.GetAction(), window.utf8_str().data());
    } else if (command == "movefloat") {
        const wxString name = rest.BeforeFirst(' ');
        long x = 0, y = 0;
        rest.AfterFirst(' ').BeforeFirst(' ').ToLong(&x);
        rest.AfterFirst(' ').AfterFirst(' ').ToLong(&y);
        PaneInfo& pane = manager.GetPane(name);
        if (!pane.frame) {
            fprintf(stderr, "qs-dock-probe: \"%s\" does not float\n", name.utf8_str().data());
            return 1;
        }
        s_leftDown = true;
        s_mouse = frame.ClientToScreen(wxPoint(int(x), int(y)));
        pane.frame->Move(s_mouse - wxPoint(20, 10));
        Settle();
    } else if (command == "drop") {
        s_leftDown = false;
        Settle();
    } else if (command == "flags") {
        manager.SetFlags(unsigned(strtoul(rest.utf8_str().data(), nullptr, 0)));
    } else if (command == "ctrl") {
        s_ctrl = rest == "on";
    } else if (command == "hint") {
        const wxMiniFrame* hint = manager.GetHintWindow();
        if (hint && hint->IsShown())
            PrintRect("hint shown", hint->GetScreenRect());
        else if (!hint && !manager.GetLastHintRect().IsEmpty())
            PrintRect("hint drawn", manager.GetLastHintRect());
        else
            printf("hint hidden\n");
    } else if (command == "screen") {
        if (!SaveScreen(rest)) {
            fprintf(stderr, "qs-dock-probe: cannot write \"%s\"\n", rest.utf8_str().data());
            return 1;
        }
        printf("screen %s\n", rest.utf8_str().data());
    } else if (command == "screenshot") {
        if (!SaveScreenshot(frame, rest)) {
            fprintf(stderr, "qs-dock-probe: cannot write \"%s\"\n", rest.utf8_str().data());
            return 1;
        }
        printf("screenshot %s\n", rest.utf8_str().data());
    } else {
        fprintf(stderr, "qs-dock-probe: unknown command \"%s\"\n", line.utf8_str().data());
        return 1;
    }
    fflush(stdout);
    return 0;
}

class ProbeApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        return true;
    }

    int OnRun() override
    {
        wxSize size(1000, 700);
        unsigned flags = 0xCF;
        wxString script;
        wxArrayString panes;
        std::set<wxString> known;
        for (int i = 1; i < argc; ++i) {
            const wxString argument = argv[i];
            if (argument.StartsWith("--size="))
                size = ParseSize(argument.Mid(7));
            else if (argument.StartsWith("--flags="))
                flags = unsigned(strtoul(argument.Mid(8).utf8_str().data(), nullptr, 0));
            else if (argument.StartsWith("--known="))
                for (const wxString& name : wxStringTokenize(argument.Mid(8), ","))
                    known.insert(name);
            else if (argument.StartsWith("--script="))
                script = argument.Mid(9);
            else if (argument.EndsWith(".probe"))
                script = argument;
            else
                panes.push_back(argument);
        }

        ScriptInputState();
        auto* frame = new ProbeFrame(size, flags);
        frame->known = known;
        int status = 0;
        for (const wxString& pane : panes)
            if (!AddPaneArgument(*frame, pane))
                status = 2;
        frame->SetClientSize(size);
        frame->Show();
        Settle();
        frame->Manager().Update();
        Settle();

        if (!script.empty())
            s_scriptFolder = wxFileName(script).GetPath();
        if (status == 0) {
            FILE* input = script.empty() ? stdin : fopen(script.utf8_str().data(), "r");
            if (!input) {
                fprintf(stderr, "qs-dock-probe: cannot read \"%s\"\n", script.utf8_str().data());
                status = 2;
            }
            char buffer[65536];
            while (input && fgets(buffer, sizeof buffer, input)) {
                wxString line = wxString::FromUTF8(buffer);
                line.Trim(true).Trim(false);
                if (line.empty() || line.StartsWith("#"))
                    continue;
                if (RunCommand(*frame, line) != 0)
                    status = 1;
            }
            if (input && input != stdin)
                fclose(input);
        }
        frame->Destroy();
        Settle();
        return status;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(ProbeApp);

// GTK and fontconfig keep caches for the life of the process: in a sanitizer build the probe
// checks memory errors, not leaks.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    InitProcessLocale();
    return wxEntry(argc, argv);
}
