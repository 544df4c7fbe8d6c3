// Input through the host window: mouse (left button) and key events, with modifiers.
#include "Probe.h"
#include "ProbeHost.h"
#include "WidgetWindow.h"

#include <cstdlib>
#include <sstream>

namespace {

// Modifiers as names joined by '+' ("shift", "ctrl" or "cmd", "alt") or as the modifier word
// (1 Alt, 2 Ctrl, 4 Shift).
bool Modifiers(Probe& probe, const Probe::Line& line, size_t index, uint32_t& word)
{
    word = 0;
    if (line.Count() <= index)
        return true;
    const std::string& text = line[index];
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && !*end) {
        if (number < 0 || number > 7)
            return probe.Error("modifier word '" + text + "' out of range");
        word = uint32_t(number);
        return true;
    }
    std::istringstream names(text);
    std::string name;
    while (std::getline(names, name, '+')) {
        if (name == "alt")
            word |= 1;
        else if (name == "ctrl" || name == "cmd")
            word |= 2;
        else if (name == "shift")
            word |= 4;
        else
            return probe.Error("unknown modifier '" + name + "'");
    }
    return true;
}

bool MouseCommand(Probe& probe, const Probe::Line& line)
{
    ProbeHost::MouseAction action;
    if (line[1] == "down")
        action = ProbeHost::MouseAction::kDown;
    else if (line[1] == "move")
        action = ProbeHost::MouseAction::kMove;
    else if (line[1] == "up")
        action = ProbeHost::MouseAction::kUp;
    else
        return probe.Error("mouse down, move or up, not '" + line[1] + "'");
    int x, y;
    uint32_t modifiers;
    if (!probe.Integer(line[2], x) || !probe.Integer(line[3], y) || !Modifiers(probe, line, 4, modifiers))
        return false;
    if (WidgetWindow* window = probe.GetHost().GetWidgetWindow()) {
        window->Mouse(action, x, y, modifiers);
        return true;
    }
    if (!probe.GetRoot())
        return probe.Error("no root");
    probe.GetHost().Mouse(action, x, y, modifiers);
    return true;
}

bool KeyCommand(Probe& probe, const Probe::Line& line)
{
    int code;
    uint32_t modifiers;
    if (!probe.Integer(line[1], code) || !Modifiers(probe, line, 2, modifiers))
        return false;
    if (code <= 0)
        return probe.Error("key codes are positive");
    if (WidgetWindow* window = probe.GetHost().GetWidgetWindow()) {
        window->Key(code, modifiers);
        return true;
    }
    if (!probe.GetRoot())
        return probe.Error("no root");
    probe.GetHost().Key(code, modifiers);
    return true;
}

const ProbeCommands s_commands {
    { "mouse", "down|move|up <x> <y> [mods]", &MouseCommand, 3 },
    { "key", "<code> [mods]", &KeyCommand, 1 },
};

} // namespace
