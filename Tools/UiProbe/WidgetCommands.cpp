// The host window of window-less controls: window, button, counter, char, call, theme, package,
// paint and render-gc; print, mouse, key, render and pixel work on it once it is open.
#include "Probe.h"
#include "ProbeHost.h"
#include "WidgetWindow.h"

#include "Foundation/Files/Resources.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Widgets/TimeCounter.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Widget geometry and times take the whole int range.
bool Number(Probe& probe, const std::string& word, int& value)
{
    return probe.Integer(word, value, -2147483647L - 1, 2147483647L);
}

WidgetWindow* Window(Probe& probe)
{
    WidgetWindow* window = probe.GetHost().GetWidgetWindow();
    if (!window)
        probe.Error("no window");
    return window;
}

bool OpenWindow(Probe& probe, const Probe::Line& line)
{
    int width, height;
    if (!Number(probe, line[1], width) || !Number(probe, line[2], height))
        return false;
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return probe.Error("the size must lie between 1 and 10000");
    probe.GetHost().OpenWidgetWindow(probe.Out(), width, height);
    return true;
}

bool AddControl(Probe& probe, const std::string& id, SimpleControl* control)
{
    WidgetWindow* window = probe.GetHost().GetWidgetWindow();
    if (!window->Add(id, control))
        return probe.Error("the id '" + id + "' is taken");
    return true;
}

bool Button(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    int v[7];
    if (!window)
        return false;
    for (int i = 0; i < 7; ++i)
        if (!Number(probe, line[size_t(i + 2)], v[i]))
            return false;
    auto* button = new SimpleButton(window->GetPanel(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], UString(line.Rest(9).c_str()));
    return AddControl(probe, line[1], button);
}

bool Counter(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    int x, y, type;
    if (!window || !Number(probe, line[2], x) || !Number(probe, line[3], y) || !Number(probe, line[4], type))
        return false;
    return AddControl(probe, line[1], new TimeCounter(window->GetPanel(), x, y, type));
}

bool Char(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    int code;
    if (!window || !Number(probe, line[1], code))
        return false;
    if (code <= 0)
        return probe.Error("character codes are positive");
    window->Char(code);
    return true;
}

bool Call(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    if (!window)
        return false;
    SimpleControl* control = window->Find(line[1]);
    if (!control)
        return probe.Error("unknown id '" + line[1] + "'");
    const std::string& name = line[2];
    std::vector<int> args;
    for (size_t i = 3; i < line.Count(); ++i) {
        int value;
        if (!Number(probe, line[i], value))
            return false;
        args.push_back(value);
    }
    auto need = [&](size_t count) {
        return args.size() == count || probe.Error(name + " takes " + std::to_string(count) + " numbers");
    };
    if (auto* counter = dynamic_cast<TimeCounter*>(control)) {
        if (name == "SetTime" && need(1))
            counter->SetTime(args[0]);
        else if (name == "SetOrigin" && need(1))
            counter->SetOrigin(args[0]);
        else if (name == "SetMarkPoint" && need(2))
            counter->SetMarkPoint(args[0], args[1]);
        else if (name == "EndEdit" && need(1))
            counter->EndEdit(args[0] != 0);
        else if (name == "Blink" && need(0))
            counter->Blink();
        else if (name != "SetTime" && name != "SetOrigin" && name != "SetMarkPoint" && name != "EndEdit" && name != "Blink")
            return probe.Error("a counter has no operation '" + name + "'");
        else
            return false;
        window->ProcessQueued();
        return true;
    }
    auto* button = dynamic_cast<SimpleButton*>(control);
    if (!button)
        return probe.Error("'" + line[1] + "' has no operations");
    if (name == "SetFrame" && need(1))
        probe.Out() << (button->SetFrame(args[0]) ? "true" : "false") << '\n';
    else if (name == "ReloadFrames" && need(1))
        button->ReloadFrames(args[0]);
    else if (name == "SetBackground" && need(1))
        button->SetBackground(args[0] < 0 ? wxColour() : wxColour((args[0] >> 16) & 255, (args[0] >> 8) & 255, args[0] & 255));
    else if (name != "SetFrame" && name != "ReloadFrames" && name != "SetBackground")
        return probe.Error("a button has no operation '" + name + "'");
    else
        return false;
    return true;
}

bool Theme(Probe& probe, const Probe::Line& line)
{
    if (line[1] != "Dark" && line[1] != "Default")
        return probe.Error("the theme is Dark or Default");
    SystemColors::SetTheme(UString(line[1].c_str()));
    return true;
}

// package <file> <type>/<id>=<w>x<h>:<rrggbb>|bad ...: writes a resource package of solid PNG
// pictures (bad: data that is no picture) into the temporary folder and loads it in place of the
// resources folder's.
bool Package(Probe& probe, const Probe::Line& line)
{
    std::string bytes("QS\0\0", 4);
    for (size_t i = 2; i < line.Count(); ++i) {
        int type, id, width = 0, height = 0;
        unsigned colour = 0;
        char what[8] = {};
        std::string data;
        if (std::sscanf(line[i].c_str(), "%d/%d=%dx%d:%x", &type, &id, &width, &height, &colour) == 5) {
            if (type < 0 || type > 65535 || id < 0 || id > 65535 || width < 1 || height < 1 || width > 4000 || height > 4000)
                return probe.Error("'" + line[i] + "' is out of range");
            wxImage image(width, height);
            image.SetRGB(wxRect(0, 0, width, height), (colour >> 16) & 255, (colour >> 8) & 255, colour & 255);
            wxMemoryOutputStream out;
            image.SaveFile(out, wxBITMAP_TYPE_PNG);
            data.resize(out.GetLength());
            out.CopyTo(data.data(), data.size());
        } else if (std::sscanf(line[i].c_str(), "%d/%d=%3s", &type, &id, what) == 3 && std::string(what) == "bad"
            && type >= 0 && type <= 65535 && id >= 0 && id <= 65535) {
            data = "no picture";
        } else {
            return probe.Error("'" + line[i] + "' is no entry (type/id=WxH:rrggbb or type/id=bad)");
        }
        const uint32_t n = uint32_t(data.size());
        const char header[8] = { char(n), char(n >> 8), char(n >> 16), char(n >> 24), char(type), char(type >> 8),
            char(id), char(id >> 8) };
        bytes.append(header, 8);
        bytes += data;
    }
    // Written to the temporary folder, never beside the scripts.
    const char* folder = std::getenv("TMPDIR");
    const std::string path = line[1][0] == '/' ? line[1] : std::string(folder && *folder ? folder : "/tmp") + "/" + line[1];
    std::ofstream file(path, std::ios::binary);
    if (!file.write(bytes.data(), std::streamsize(bytes.size())) || !file.flush())
        return probe.Error("cannot write '" + path + "'");
    file.close();
    wxLogNull quiet;
    Resources::LoadFrom(wxString::FromUTF8(path.c_str()));
    return true;
}

bool Paint(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    int v[4];
    if (!window)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Number(probe, line[size_t(i + 1)], v[i]))
            return false;
    if (!probe.GetHost().HasPicture())
        return probe.Error("nothing rendered yet");
    window->Paint(probe.GetHost().Picture(), wxRect(v[0], v[1], v[2], v[3]));
    return true;
}

bool RenderContext(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    int width, height;
    if (!window || !Number(probe, line[1], width) || !Number(probe, line[2], height))
        return false;
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return probe.Error("the size must lie between 1 and 10000");
    probe.GetHost().Picture() = window->Render(width, height, true);
    if (line.Count() > 3) {
        const std::string path = probe.ResolvePath(line.Rest(3));
        if (!probe.GetHost().SavePng(path))
            return probe.Error("cannot write '" + path + "'");
    }
    return true;
}

std::string RectText(const wxRect& r)
{
    std::ostringstream text;
    text << '(' << r.x << ',' << r.y << ',' << r.width << ',' << r.height << ')';
    return text.str();
}

void PrintControl(Probe& probe, const std::string& id, SimpleControl* control)
{
    std::ostream& out = probe.Out();
    out << id;
    auto* button = dynamic_cast<SimpleButton*>(control);
    auto* counter = dynamic_cast<TimeCounter*>(control);
    out << (counter ? " TimeCounter" : button ? " SimpleButton" : " SimpleControl");
    if (button)
        out << " frame=" << button->GetFrame() << " count=" << button->GetFrameCount();
    out << " rect=" << RectText(control->GetRect());
    if (button && !counter) {
        const wxBitmap& bitmap = button->GetBitmap();
        out << " key=" << button->GetKeyCode() << " picture="
            << (bitmap.IsOk() ? std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) : "none");
    }
    if (counter) {
        TimeCounterDigits& digits = counter->GetDigits();
        out << " text=\"" << digits.GetVisibleText().utf8_str().data() << "\" glyphs=";
        const auto& codes = digits.GetShownCodes();
        for (size_t i = 0; i < codes.size(); ++i)
            out << (i ? "," : "") << int(codes[i]);
        out << " cursor=" << digits.GetCursor() << " blink=" << digits.GetBlink() << " edit=" << counter->GetEditTime();
        const char* names[3] = { "in", "out", "length" };
        for (int row = 0; row < 3; ++row)
            out << ' ' << names[row] << "=\"" << counter->GetRowText(row).utf8_str().data() << '"';
    }
    out << '\n';
}

const ProbeCommands s_commands {
    { "window", "<w> <h>", &OpenWindow, 2 },
    { "button", "<id> <x> <y> <type> <key> <frames> <w> <h> [label]", &Button, 8 },
    { "counter", "<id> <x> <y> <type>", &Counter, 4 },
    { "char", "<code>", &Char, 1 },
    { "call", "<id> <operation> [numbers]", &Call, 2 },
    { "theme", "Dark|Default", &Theme, 1 },
    { "package", "<file> <type>/<id>=<w>x<h>:<rrggbb>|<type>/<id>=bad ...", &Package, 1 },
    { "paint", "<x> <y> <w> <h>", &Paint, 4 },
    { "render-gc", "<w> <h> [png]", &RenderContext, 2 },
};

} // namespace

bool PrintWidgets(Probe& probe, const std::vector<std::string>& words)
{
    WidgetWindow* window = probe.GetHost().GetWidgetWindow();
    if (!window)
        return false;
    if (words.size() > 1) {
        if (wxWindow* text = window->FindWindow(words[1])) {
            PrintTextWindow(probe, words[1], text);
            return true;
        }
        SimpleControl* control = window->Find(words[1]);
        if (!control)
            return false;
        PrintControl(probe, words[1], control);
        return true;
    }
    if (probe.GetRoot())
        return false;
    for (const auto& entry : window->GetControls())
        PrintControl(probe, entry.first, entry.second.get());
    for (const auto& entry : window->GetWindows())
        if (entry.second)
            PrintTextWindow(probe, entry.first, entry.second.get());
    if (!window->GetWindows().empty())
        probe.Out() << "focus=" << window->WindowId(wxWindow::FindFocus()) << '\n';
    const std::vector<int> keys = window->TakeKeys();
    probe.Out() << "keys=";
    for (size_t i = 0; i < keys.size(); ++i)
        probe.Out() << (i ? "," : "") << keys[i];
    probe.Out() << (keys.empty() ? "none" : "") << '\n';
    return true;
}
